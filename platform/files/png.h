#pragma once
// PNG files of the display. A picture at the screen's own size carries the pixel aspect in its
// pHYs chunk (5:6 for 320 by 200, 5:12 for 640 by 200), so that viewers which honour it show
// the 4:3 picture that the monitor showed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/adapter.h"

namespace umo::platform {

// Writes the image into an open file with each pixel repeated scaleX times across and scaleY
// times down (both 1 to 16). Returns false and says why in `why` if it cannot.
bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& why);

// The same as a file of its own, written whole or not at all. `error` names the file and why.
bool WritePngFile(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
                  std::string& error);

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
