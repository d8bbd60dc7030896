#pragma once
// The size of a picture made of the screen, as the tools' --size option names it:
//   screen  one picture pixel per screen pixel (320 or 640 by 200), the pixel aspect recorded in
//           a PNG so that viewers which honour it show the 4:3 picture;
//   4:3     the screenshot size, every screen pixel a whole block: 1600 by 1200 for the
//           320-pixel screens (5 by 6 blocks), 3200 by 2400 for the 640-pixel one (5 by 12);
//   WxH     exactly W by H pixels (1 to 4,096 each), where a tool takes it: whole blocks where W
//           and H are whole multiples of the screen, else each pixel the screen pixel under its
//           centre.
// Pixels stay sharp at every size: nothing is blurred.

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/adapter.h"

namespace umo::platform {

struct PictureSize {
  enum class Kind { screen, fourByThree, exact };
  Kind kind = Kind::screen;
  int width = 0;  // exact sizes only
  int height = 0;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

inline constexpr int pictureMaxSide = 4096;

// "screen" or "4:3", and with `exactToo` "WxH"; nothing, with the reason in `why`, for any other
// text.
std::optional<PictureSize> ParsePictureSize(std::string_view text, std::string& why,
                                            bool exactToo = false);

// A screenshot shows the 4:3 picture with every screen pixel a whole block of pixels: 1600 by
// 1200 for the 320-pixel-wide screens (5 by 6 blocks). The 640-pixel-wide screen has no 4:3
// size of that height with whole blocks across (1600 / 640 is 2.5); its smallest one is 3200 by
// 2400 (5 by 12 blocks). False for any other width.
bool ScreenshotScale(int screenWidth, int& scaleX, int& scaleY);

// The blocks (scaleX across, scaleY down, 1 to 16 each) that make a screen of this size into a
// picture of the asked size; false where whole blocks cannot make it.
bool BlockScale(const PictureSize& size, int screenWidth, int screenHeight, int& scaleX,
                int& scaleY);

// The screen's picture ready for a file of the asked size: `image` with each pixel repeated
// scaleX times across and scaleY times down (as WritePng takes it).
struct SizedPicture {
  RgbImage image;
  int scaleX = 1;
  int scaleY = 1;
};
SizedPicture SizePicture(const RgbImage& screen, const PictureSize& size);

// The picture at width by height, each pixel taken from the picture's pixel under its centre.
RgbImage ResizeSharp(const RgbImage& image, int width, int height);

// The screen's picture as a PNG file of the asked size, written whole or not at all.
bool WriteSizedPngFile(const std::string& path, const RgbImage& screen, const PictureSize& size,
                       std::string& error);

}  // namespace umo::platform
