// The PNG writer of a build made without libpng (the page's, which makes its PNG files from the
// canvas): it can only say so, and writes nothing.

#include "platform/png.h"

namespace umo::platform {

bool WritePng(std::FILE*, const RgbImage&, int, int, std::string& why) {
  why = "this umo was built without PNG support (libpng)";
  return false;
}

bool WritePngFile(const std::string& path, const RgbImage&, int, int, std::string& error) {
  error = "cannot write '" + path + "': this umo was built without PNG support (libpng)";
  return false;
}

}  // namespace umo::platform
