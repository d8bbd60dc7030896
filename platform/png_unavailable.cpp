// The PNG writer and reader of a build made without libpng (the page's, which makes its PNG
// files from the canvas): they can only say so, and write and read nothing.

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

bool ReadPng(std::FILE*, RgbaImage& image, std::string& why) {
  image = RgbaImage{};
  why = "this umo was built without PNG support (libpng)";
  return false;
}

bool ReadPngFile(const std::string& path, RgbaImage& image, std::string& error) {
  image = RgbaImage{};
  error = "cannot read '" + path + "': this umo was built without PNG support (libpng)";
  return false;
}

}  // namespace umo::platform
