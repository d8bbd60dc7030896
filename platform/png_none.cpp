// The machine's PNG writer where no PNG library is at hand (the page's build, where PNG files
// are made from the canvas instead): every PNG file is refused with the reason, and nothing
// is written.

#include "platform/png.h"

namespace umo::platform {

bool WritePng(std::FILE*, const RgbImage&, int, int, std::string& why) {
  why = "PNG files are not written by this build";
  return false;
}

bool WritePngFile(const std::string& path, const RgbImage&, int, int, std::string& error) {
  error = "cannot write '" + path + "': PNG files are not written by this build";
  return false;
}

}  // namespace umo::platform
