#include "platform/picture_size.h"

#include "platform/frame.h"

namespace umo::platform {

std::optional<PictureSize> ParsePictureSize(std::string_view text) {
  if (text == "screen") return PictureSize::screen;
  if (text == "4:3") return PictureSize::fourByThree;
  return std::nullopt;
}

PixelBlock PictureBlock(PictureSize size, int screenWidth) {
  PixelBlock block;
  if (size == PictureSize::fourByThree) ScreenshotScale(screenWidth, block.across, block.down);
  return block;
}

}  // namespace umo::platform
