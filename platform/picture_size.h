#pragma once
// How large a picture of the screen is written: at the screen's own size (one picture pixel per
// screen pixel), or at 4:3 with every screen pixel a whole block of picture pixels, as the
// window's screenshots are (5 by 6 for the 320-pixel-wide screens, 5 by 12 for the 640-pixel-wide
// one). What the command-line option `--size` takes.

#include <optional>
#include <string_view>

namespace umo::platform {

enum class PictureSize { screen, fourByThree };

// "screen" or "4:3"; nothing for any other text.
std::optional<PictureSize> ParsePictureSize(std::string_view text);

// The block of picture pixels that one screen pixel becomes, for a screen this many pixels
// across (320 or 640; any other width is written at its own size).
struct PixelBlock {
  int across = 1;
  int down = 1;
};
PixelBlock PictureBlock(PictureSize size, int screenWidth);

}  // namespace umo::platform
