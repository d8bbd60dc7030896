#pragma once
// The emulated colour graphics adapter: 16 KiB of screen memory, the mode it runs in and its
// colour-select register, and how it turns all of that into the colours a monitor shows.
//
// Colour-select register: bits 0-3 a colour (the background in the 320 by 200 modes, the
// foreground in the 640 by 200 mode), bit 4 the intensity of pixel values 1 to 3, bit 5 the
// palette of the 320 by 200 colour mode.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/screen.h"

namespace umo::platform {

// 0xRRGGBB for each of the sixteen colour numbers (RGBI; colour 6 shows as brown).
inline constexpr std::array<std::uint32_t, 16> colorRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A picture of the display, one 0xRRGGBB value per pixel, rows from the top. (A picture read
// from a PNG file is one too, with the alpha in the top byte: RgbaImage in platform/png.h.)
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Pixels across the screen in a mode: 640 in mode 6 and in the 80-column text modes, 320
// otherwise. Every mode has 200 rows.
int ShownWidth(std::uint8_t mode);
// The colour number the monitor shows for a pixel value in a graphics mode, with the
// colour-select register holding `colorSelect`.
std::uint8_t ShownColor(std::uint8_t mode, std::uint8_t colorSelect, std::uint8_t pixelValue);
// The display as shown, ShownWidth(mode) by 200 pixels of 0xRRGGBB into `out`, rows from the
// top: graphics modes pixel by pixel, each screen byte by one look-up; text modes cell by cell,
// 25 rows of 8 by 8 characters in the BIOS font, each in its attribute's colours (bits 0-3 the
// foreground, bits 4-6 the background; bit 7, blinking, is shown as steady).
void RenderScreen(const ScreenImage& memory, std::uint8_t mode, std::uint8_t colorSelect,
                  std::uint32_t* out);

class Adapter {
 public:
  Adapter() = default;
  // Screen memory that lives where the caller put it (the fuzz build puts it between pages
  // that cannot be touched, so that a stray access faults at once); it outlives the adapter.
  explicit Adapter(ScreenImage& placed) : memory_(&placed) {}
  // A copy is the adapter's state at that moment, in memory of its own; assigning copies the
  // state into this adapter's memory, wherever that lives.
  Adapter(const Adapter& other)
      : own_(*other.memory_), mode_(other.mode_), colorSelect_(other.colorSelect_) {}
  Adapter& operator=(const Adapter& other) {
    *memory_ = *other.memory_;
    mode_ = other.mode_;
    colorSelect_ = other.colorSelect_;
    return *this;
  }

  ScreenImage& Memory() { return *memory_; }
  const ScreenImage& Memory() const { return *memory_; }

  std::uint8_t Mode() const { return mode_; }
  std::uint8_t ColorSelect() const { return colorSelect_; }

  // Switches to a mode and clears screen memory: graphics modes to 0, text modes to blank
  // cells (space on light grey over black). The register is loaded with 0x3F for mode 6 and
  // 0x30 otherwise.
  void SetMode(std::uint8_t mode);
  void SetColorSelect(std::uint8_t value) { colorSelect_ = value; }

  bool InGraphicsMode() const { return mode_ >= 4 && mode_ <= 6; }
  // Pixels across: 640 in mode 6 and in the 80-column text modes, 320 otherwise.
  int Width() const;
  static constexpr int height = 200;

  // The colour number the monitor shows for a pixel value in the mode in force.
  std::uint8_t ShownColor(std::uint8_t pixelValue) const;
  // The display as shown (RenderScreen).
  RgbImage Render() const;
  // The same picture drawn into a frame the caller keeps from one frame to the next: every
  // pixel of it is written, and its storage is used again when the size stays.
  void Render(RgbImage& frame) const;

 private:
  alignas(64) ScreenImage own_{};
  ScreenImage* memory_ = &own_;
  std::uint8_t mode_ = 3;
  std::uint8_t colorSelect_ = 0x30;
};

}  // namespace umo::platform
