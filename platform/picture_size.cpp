/*
 * Turns the size option's text into a picture size, and that size into whole-pixel block factors
 * for a given screen.
 */
#include "platform/picture_size.h"

#include "platform/frame.h"

namespace umo::platform {

std::optional<PictureSize> ParsePictureSize(std::string_view text, std::string& why) {
  if (text == "screen") return PictureSize{};
  if (text == "4:3") return PictureSize{PictureSize::Kind::fourByThree};
  // `why` is set only on this path; a recognised size leaves it as it was.
  why = "the size must be screen or 4:3, not '" + std::string(text) + "'";
  return std::nullopt;
}

bool BlockScale(const PictureSize& size, int screenWidth, int screenHeight, int& scaleX,
                int& scaleY) {
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  switch (size.kind) {
    case PictureSize::Kind::screen:
      scaleX = scaleY = 1;
      return true;
    case PictureSize::Kind::fourByThree:
      return ScreenshotScale(screenWidth, scaleX, scaleY);
  }
  // Reached only if `kind` holds a value outside the enumeration.
  return false;
}

}  // namespace umo::platform
