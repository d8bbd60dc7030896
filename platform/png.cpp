/*
 * Encodes an RGB picture as an 8-bit RGB PNG through libpng, one output row at a time, enlarging
 * it by repeating pixels. WritePngFile passes WritePng to WriteFileWhole as the writer, so the
 * encoder deals only with an open stream. A libpng error comes back as a long jump to the setjmp
 * point in WritePng, which turns it into false and a reason.
 */
#include "platform/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/whole_file.h"

namespace umo::platform {

namespace {

// libpng's own messages would reach standard error beside umo's one line; the reason is told
// by the caller instead.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& error) {
  if (scaleX < 1 || scaleX > 16 || scaleY < 1 || scaleY > 16 || image.width <= 0 ||
      image.height <= 0) {
    error = "bad picture size";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Either pointer may still be null here; the call frees whichever of the two was made.
    png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  const auto outWidth = static_cast<png_uint_32>(image.width * scaleX);
  const auto outHeight = static_cast<png_uint_32>(image.height * scaleY);
  std::vector<png_byte> row(static_cast<std::size_t>(outWidth) * 3);
  // Cleared so that a value found after the jump comes from a system call made since; if it is
  // still 0, the general message is used.
  errno = 0;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = errno != 0 ? std::strerror(errno) : "cannot write PNG data";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, outWidth, outHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // At 320 wide, 6 pixels to a unit across and 5 down make a pixel 1/6 wide and 1/5 high, which is
  // 5:6.
  if (scaleX == 1 && scaleY == 1 && image.height == 200 &&
      (image.width == 320 || image.width == 640)) {
    // Pixels per unit across and down: a pixel 5 wide and 6 (or 12) high.
    png_set_pHYs(png, info, image.width == 320 ? 6 : 12, 5, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    std::size_t out = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.At(x, y);
      for (int i = 0; i < scaleX; ++i) {
        row[out++] = static_cast<png_byte>(rgb >> 16);
        row[out++] = static_cast<png_byte>(rgb >> 8);
        row[out++] = static_cast<png_byte>(rgb);
      }
    }
    // The widened row is built once and written scaleY times.
    for (int i = 0; i < scaleY; ++i) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
                  std::string& error) {
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string& why) { return WritePng(file, image, scaleX, scaleY, why); },
      error);
}

}  // namespace umo::platform
