// PNG files in a build made without libpng (the page's, or a machine without libpng): written
// by umo's own encoder (png_encoder.h), with the same pixels and chunks as libpng's; none are
// read, which says why.

#include <cerrno>
#include <cstring>

#include "platform/files/png.h"
#include "platform/files/png_encoder.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"

namespace umo::platform {

namespace {
constexpr const char* withoutPng = "this umo was built without libpng";
}  // namespace

bool WritePngBytes(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& bytes,
                   std::string& why) {
  return EncodePng(image, scaleX, scaleY, bytes, why);
}

bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& why) {
  std::vector<std::uint8_t> bytes;
  if (!EncodePng(image, scaleX, scaleY, bytes, why)) return false;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    why = errno != 0 ? std::strerror(errno) : "cannot write PNG data";
    return false;
  }
  return true;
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
