// The PNG writer of a build made without libpng (the page's, which makes its PNG files from the
// canvas, or a machine without libpng): it can only say so, and writes no file.
#include "platform/png.h"

namespace umo::platform {

namespace {
constexpr const char* withoutPng = "this umo was built without libpng";
}  // namespace

bool WritePng(std::FILE*, const RgbImage&, int, int, std::string& why) {
  why = withoutPng;
  return false;
}

bool WritePngFile(const std::string& path, const RgbImage&, int, int, std::string& error) {
  error = "cannot write '" + path + "': " + withoutPng;
  return false;
}

}  // namespace umo::platform
