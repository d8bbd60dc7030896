/*
 * Tells whether the picture can have changed since the last frame, fits a 4:3 picture into an
 * output, and works out where a screenshot goes and what it is called. A back end calls Remember
 * after drawing a frame; without that, Differs keeps reporting a change.
 */
#include "platform/displays/frame.h"

#include <cstdio>

namespace umo::platform {

bool ShownFrame::Differs(const Adapter& adapter) const {
  return !valid_ || mode_ != adapter.Mode() || colorSelect_ != adapter.ColorSelect() ||
         memory_ != adapter.Memory();
}

void ShownFrame::Remember(const Adapter& adapter) {
  valid_ = true;
  memory_ = adapter.Memory();
  mode_ = adapter.Mode();
  colorSelect_ = adapter.ColorSelect();
}

Rect LetterboxRect(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  Rect rect;
  // Cross-multiplied to compare the ratios in whole numbers: 1920 by 1080 gives 5760 >= 4320, so
  // the height is the limit and the picture is 1440 by 1080 at x 240.
  if (outputWidth * 3 >= outputHeight * 4) {
    rect.height = outputHeight;
    rect.width = outputHeight * 4 / 3;
  } else {
    rect.width = outputWidth;
    rect.height = outputWidth * 3 / 4;
  }
  rect.x = (outputWidth - rect.width) / 2;
  rect.y = (outputHeight - rect.height) / 2;
  return rect;
}

std::filesystem::path ScreenshotFolder(const std::optional<std::string>& chosen,
                                       const std::filesystem::path& start) {
  if (!chosen) return start;
  // An absolute chosen path replaces `start` in this join.
  return (start / *chosen).lexically_normal();
}

std::string ScreenshotName(std::time_t when,
                           const std::function<bool(const std::string&)>& exists) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "umo-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".png";
  for (int n = 2; exists(name); ++n) name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  return name;
}

}  // namespace umo::platform
