#pragma once
// PNG files of the display. A picture at the screen's own size carries the pixel aspect in its
// pHYs chunk (5:6 for 320 by 200, 5:12 for 640 by 200), so that viewers which honour it show
// the 4:3 picture that the monitor showed.

#include <cstdio>
#include <string>

#include "platform/adapter.h"

namespace umo::platform {

// Writes the image into an open file with each pixel repeated scaleX times across and scaleY
// times down (both 1 to 16). Returns false and says why in `why` if it cannot.
bool WritePng(std::FILE* file, const RgbImage& image, int scaleX, int scaleY, std::string& why);

// The same as a file of its own, written whole or not at all. `error` names the file and why.
bool WritePngFile(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
                  std::string& error);

}  // namespace umo::platform
