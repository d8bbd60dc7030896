/*
 * Reads PNG files into 32-bit pixels and writes screens as 8-bit RGB PNGs, both through libpng.
 * The path versions open the file and put its name in the error; the stream versions do the libpng
 * work. libpng reports a failure by calling an error handler, which jumps back to the setjmp in
 * ReadPng or WritePng, where the structs are destroyed and the reason is set. Whatever owns memory
 * across libpng calls must therefore be declared before that setjmp, because the jump runs no
 * destructors.
 */
#include "platform/files/png.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_access.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"

namespace umo::platform {

namespace {

// libpng's own messages would reach standard error beside umo's one line; the reason is told
// by the caller instead.
[[noreturn]] void QuietError(png_structp png, png_const_charp) {
  // libpng requires that an error handler does not return, so it has to leave by the jump.
  png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

// What a read keeps while libpng works. libpng holds its address (as its error pointer), so
// that the buffers are as the read left them when an error jumps back, and are freed.
struct ReadState {
  std::string message;  // libpng's reason, for the caller's one line
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
};

[[noreturn]] void KeptError(png_structp png, png_const_charp message) {
  // The text is copied before the jump, while libpng's message is still valid.
  if (auto* state = static_cast<ReadState*>(png_get_error_ptr(png))) state->message = message;
  png_longjmp(png, 1);
}

}  // namespace

bool ReadPng(std::FILE* file, RgbaImage& image, std::string& why) {
  image = RgbaImage{};
  std::array<png_byte, 8> signature{};
  if (std::fread(signature.data(), 1, signature.size(), file) != signature.size() ||
      png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    // A file shorter than eight bytes is no read error, so it is reported as not a PNG.
    why = std::ferror(file) ? std::strerror(errno) : "not a PNG file";
    return false;
  }
  ReadState state;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, KeptError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "out of memory";
    return false;
  }
  // Cleared so that an errno left by an earlier call is not taken for the cause of a failure here.
  errno = 0;
  // Returns 0 when first passed and nonzero after a jump. png and info are set before it and not
  // changed while a jump can still come, so their values hold in this branch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    image = RgbaImage{};
    why = std::ferror(file) && errno != 0 ? std::string(std::strerror(errno))
          : state.message.empty()         ? std::string("damaged PNG data")
                                          : "damaged PNG data (" + state.message + ")";
    return false;
  }
  png_init_io(png, file);
  // The signature has already been taken from the stream, so libpng must not look for it again.
  png_set_sig_bytes(png, static_cast<int>(signature.size()));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Checked before any pixel memory is taken, with the product in 64 bits. 16,384 by 2,048 is
  // exactly 2^25 pixels and passes; one more row is refused.
  if (width > pngMaxSide || height > pngMaxSide || std::uint64_t{width} * height > pngMaxPixels) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "too large: " + std::to_string(width) + " by " + std::to_string(height) +
          " pixels (at most " + std::to_string(pngMaxSide) + " across and down, " +
          std::to_string(pngMaxPixels) + " in all)";
    return false;
  }
  // Everything becomes 8-bit RGBA: palettes and small greys expanded, a transparent colour
  // (tRNS) made alpha, 16-bit channels rounded, grey spread to three channels.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha only where the image has none; alpha from the file or from tRNS stays.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Must follow all the transformations above, since it makes the row size below count them.
  png_read_update_info(png, info);
  // The row pointers are spaced four bytes a pixel, so a longer row would run past its place in
  // the buffer.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "unexpected PNG layout";
    return false;
  }

  std::vector<png_byte>& data = state.data;
  data.resize(std::size_t{width} * height * 4);
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = data.data() + std::size_t{y} * width * 4;
  png_read_image(png, state.rows.data());
  // Reads on to the end of the file's chunks. Damage found here still fails the read, and image
  // has not been filled yet.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const png_byte* p = &data[i * 4];
    // The bytes come as red, green, blue, alpha: 10 20 30 FF becomes 0xFF102030.
    image.pixels[i] =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  return true;
}

bool ReadPngFile(const std::string& path, RgbaImage& image, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "cannot read " + QuotedPath(path) + ": " + why;
    return false;
  };
  RegularFile opened(path);
  if (!opened.IsOpen()) return fail(opened.Reason());
  std::FILE* file = ::fdopen(opened.Descriptor(), "rb");
  // If fdopen fails, the descriptor still belongs to opened, which is released only once the
  // stream has taken it over.
  if (file == nullptr) return fail(std::strerror(errno));
  opened.Release();  // the stream closes it
  std::string why;
  const bool read = ReadPng(file, image, why);
  std::fclose(file);
  return read ? true : fail(why);
}

bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& error) {
  if (scaleX < 1 || scaleX > 16 || scaleY < 1 || scaleY > 16 || image.width <= 0 ||
      image.height <= 0) {
    error = "bad picture size";
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  const auto outWidth = static_cast<png_uint_32>(image.width * scaleX);
  const auto outHeight = static_cast<png_uint_32>(image.height * scaleY);
  // One finished row of the file, three bytes a pixel: 320 pixels at scaleX 5 take 4,800 bytes.
  // Being declared before setjmp, it is freed normally when the error branch returns.
  std::vector<png_byte> row(static_cast<std::size_t>(outWidth) * 3);
  errno = 0;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = errno != 0 ? std::strerror(errno) : "cannot write PNG data";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, outWidth, outHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only the unscaled screen needs the aspect: 320 / 6 by 200 / 5 units is 53.3 by 40, which is
  // 4:3, and 640 / 12 gives the same width.
  if (scaleX == 1 && scaleY == 1 && image.height == 200 &&
      (image.width == 320 || image.width == 640)) {
    // Pixels per unit across and down: a pixel 5 wide and 6 (or 12) high.
    png_set_pHYs(png, info, image.width == 320 ? 6 : 12, 5, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  // Each screen row is widened once and then written scaleY times, which makes up the outHeight
  // rows promised in the header.
  for (int y = 0; y < image.height; ++y) {
    std::size_t out = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.At(x, y);
      for (int i = 0; i < scaleX; ++i) {
        // Red, green and blue are taken from the low 24 bits; the top byte of the pixel is not
        // written.
        row[out++] = static_cast<png_byte>(rgb >> 16);
        row[out++] = static_cast<png_byte>(rgb >> 8);
        row[out++] = static_cast<png_byte>(rgb);
      }
    }
    for (int i = 0; i < scaleY; ++i) png_write_row(png, row.data());
  }
  // Finishes the PNG data but leaves the stream open, as it belongs to the caller.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
                  std::string& error) {
  // WritePng's reason goes back through why, and WriteFileWhole supplies the open stream.
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string& why) { return WritePng(file, image, scaleX, scaleY, why); },
      error);
}

}  // namespace umo::platform
