#pragma once
// PNG files of the display. A picture at the screen's own size carries the pixel aspect in its
// pHYs chunk (5:6 for 320 by 200, 5:12 for 640 by 200), so that viewers which honour it show
// the 4:3 picture that the monitor showed.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/machine/adapter.h"

namespace umo::platform {

// Writes the image into an open file with each pixel repeated scaleX times across and scaleY
// times down (both 1 to 16). Returns false and says why in `why` if it cannot. A build with
// libpng writes through it (png.cpp); one without, through umo's own encoder (png_encoder.h),
// whose files decode to the same pixels with the same chunks.
bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& why);

// The same file's bytes, into `bytes`.
bool WritePngBytes(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& bytes,
                   std::string& why);

// Whether WritePng takes the image at the scale: blocks of 1 to 16 pixels across and down, and
// an image that has pixels. Says why not in `why`.
inline bool PngScaleFits(const RgbImage& image, int scaleX, int scaleY, std::string& why) {
  if (scaleX < 1 || scaleX > 16 || scaleY < 1 || scaleY > 16 || image.width <= 0 ||
      image.height <= 0) {
    why = "bad picture size";
    return false;
  }
  return true;
}

// The pHYs chunk's pixels per unit across and down: a picture at the screen's own size (320 or
// 640 by 200, unscaled) has pixels 5 wide and 6 (or 12) high; any other picture has no pHYs.
struct PngPixelsPerUnit {
  std::uint32_t across = 0;
  std::uint32_t down = 0;
};
inline std::optional<PngPixelsPerUnit> PngPixelAspect(const RgbImage& image, int scaleX,
                                                      int scaleY) {
  if (scaleX != 1 || scaleY != 1 || image.height != 200) return std::nullopt;
  if (image.width == 320) return PngPixelsPerUnit{6, 5};
  if (image.width == 640) return PngPixelsPerUnit{12, 5};
  return std::nullopt;
}

// The same as a file of its own, written whole or not at all. `error` names the file and why.
inline bool WritePngFile(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
                         std::string& error) {
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string& why) { return WritePng(file, image, scaleX, scaleY, why); },
      error);
}

// A picture read from a PNG file: the display's picture with the alpha in the top byte of each
// pixel, 0xAARRGGBB (alpha 255 is opaque).
using RgbaImage = RgbImage;

// The largest PNG that is read: 16,384 pixels across or down, 32 million pixels in all (128 MiB
// as it is held).
inline constexpr std::uint32_t pngMaxSide = 16384;
inline constexpr std::uint64_t pngMaxPixels = std::uint64_t{1} << 25;

// Reads a PNG of any colour type (palette, grey, RGB, with or without alpha or a transparent
// colour, 1 to 16 bits a channel) into 8 bits a channel: 16-bit values rounded to the nearest
// 8-bit one, grey copied to red, green and blue, alpha 255 where the file has none. The values
// are taken as the file holds them; no gamma or colour profile is applied. Returns false and
// says why in `why` if the data is not a PNG, is damaged or too large.
bool ReadPng(std::FILE* file, RgbaImage& image, std::string& why);

// The same from a file of its own; only a regular file is read. `error` names the file and why
// ("cannot read 'in.png': not a PNG file").
bool ReadPngFile(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace umo::platform
