#pragma once
// How a picture file is looked at: the mode the adapter runs in and the backdrop and palette the
// program chose, set as a program sets them (mode entry, then SetBackdrop, then SelectPalette),
// with the picture's 16,384 bytes then put into screen memory as the title program puts them.

#include <array>
#include <cstdint>
#include <optional>

#include "graphics/state.h"
#include "platform/machine/adapter.h"
#include "platform/machine/screen.h"

namespace umo::pic {

struct ViewSettings {
  std::uint8_t mode = 4;                 // 4, 5 or 6
  std::optional<std::uint8_t> backdrop;  // SetBackdrop's argument; nothing: not called
  std::optional<std::uint8_t> palette;   // SelectPalette's argument; nothing: not called

  // The title program's: mode 4, backdrop 1, palette 1.
  static ViewSettings Title() { return {4, 1, 1}; }
  // What is used where a setting is not given: the title program's in the four-colour modes,
  // and in the two-colour mode the white on black that mode entry gives.
  static ViewSettings Defaults(std::uint8_t mode);

  int Width() const { return mode == 6 ? 640 : 320; }
  int Colors() const { return mode == 6 ? 2 : 4; }
  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// Enters the mode and sets backdrop and palette on a unit, in the program's order.
void EnterView(Unit& unit, const ViewSettings& settings);

// The colour number (0 to 15) the monitor shows for each pixel value under these settings; the
// two-colour mode uses the first two.
std::array<std::uint8_t, 4> ShownColors(const ViewSettings& settings);

// The picture as the adapter shows it under these settings, one pixel per screen pixel.
platform::RgbImage RenderPicture(const platform::ScreenImage& screen, const ViewSettings& settings);

}  // namespace umo::pic
