#pragma once
// What the display back ends share about a frame: whether the screen changed since the last one
// shown, where the 4:3 picture goes in a window, and the size and name of a screenshot.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine/adapter.h"

namespace umo::platform {

// A copy of what decides the picture (screen memory, mode, colour-select register), so that a
// back end shows a frame only when the picture can have changed.
class ShownFrame {
 public:
  bool Differs(const Adapter& adapter) const;
  void Remember(const Adapter& adapter);

 private:
  bool valid_ = false;
  ScreenImage memory_{};
  std::uint8_t mode_ = 0;
  std::uint8_t colorSelect_ = 0;
};

// A rectangle of an output, its top-left corner and its size: in pixels of a window, or in
// character cells of a terminal.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle centred in an output of this size; the rest stays black.
Rect LetterboxRect(int outputWidth, int outputHeight);

// The folder screenshots go into: the one UMO_SCREENSHOTS names (taken from `start` when it is
// relative), else `start`, the folder the program was started in.
std::filesystem::path ScreenshotFolder(const std::optional<std::string>& chosen,
                                       const std::filesystem::path& start);

// "umo-YYYYMMDD-HHMMSS.png" in local time, or with "-2", "-3", ... before ".png" where a file of
// that name exists already.
std::string ScreenshotName(std::time_t when, const std::function<bool(const std::string&)>& exists);

// How long one frame lasts while a program draws or waits: at least 60 frames a second.
inline constexpr std::chrono::milliseconds windowFrameInterval{16};

}  // namespace umo::platform
