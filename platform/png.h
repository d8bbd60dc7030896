#pragma once
// PNG files of the display. A picture at the screen's own size carries the pixel aspect in its
// pHYs chunk (5:6 for 320 by 200, 5:12 for 640 by 200), so that viewers which honour it show
// the 4:3 picture that the monitor showed.

#include <string>

#include "platform/adapter.h"

namespace umo::platform {

// Writes the image with each pixel repeated scaleX times across and scaleY times down (both 1
// to 16). Returns false and sets `error` if the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, int scaleX, int scaleY,
              std::string& error);

}  // namespace umo::platform
