// The PNG writer and reader of a build made without libpng (the page's, which makes its PNG
// files from the canvas, or a machine without libpng): they can only say so, and write and read
// nothing.

#include "platform/files/png.h"
#include "platform/host/quoted.h"

namespace umo::platform {

namespace {
constexpr const char* withoutPng = "this umo was built without libpng";
}  // namespace

bool WritePng(std::FILE*, const RgbImage&, int, int, std::string& why) {
  why = withoutPng;
  return false;
}

bool WritePngFile(const std::string& path, const RgbImage&, int, int, std::string& error) {
  error = "cannot write " + QuotedPath(path) + ": " + withoutPng;
  return false;
}

bool ReadPng(std::FILE*, RgbaImage& image, std::string& why) {
  image = RgbaImage{};
  why = withoutPng;
  return false;
}

bool ReadPngFile(const std::string& path, RgbaImage& image, std::string& error) {
  image = RgbaImage{};
  error = "cannot read " + QuotedPath(path) + ": " + withoutPng;
  return false;
}

}  // namespace umo::platform
