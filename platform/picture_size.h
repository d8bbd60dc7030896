#pragma once
// The size of a picture made of the screen, as the tools' --size option names it:
//   screen  one picture pixel per screen pixel (320 or 640 by 200);
//   4:3     the screenshot size, every screen pixel a whole block: 1600 by 1200 for the
//           320-pixel screens (5 by 6 blocks), 3200 by 2400 for the 640-pixel one (5 by 12).

#include <optional>
#include <string>
#include <string_view>

namespace umo::platform {

struct PictureSize {
  enum class Kind { screen, fourByThree };
  Kind kind = Kind::screen;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// "screen" or "4:3"; nothing, with the reason in `why`, for any other text.
std::optional<PictureSize> ParsePictureSize(std::string_view text, std::string& why);

// The blocks (scaleX across, scaleY down) that make a screen of this size into a picture of the
// asked size; false where whole blocks cannot make it.
bool BlockScale(const PictureSize& size, int screenWidth, int screenHeight, int& scaleX,
                int& scaleY);

}  // namespace umo::platform
