/*
 * Switches the adapter into a graphics mode and sets the drawing state to match. The three entry
 * points share one routine, which fills the state from one of two geometry records. The colour
 * routines then work on the colorSelect left by it, so a mode has to be entered first.
 */
#include "graphics/modes.h"

#include "graphics/heading.h"

namespace umo {

namespace {

// Column x lies in byte x >> columnShift of its row, at pixel x & pixelInByteMask: with twoColor,
// column 13 is pixel 5 of byte 1. Both geometries give 80-byte rows, as 639 >> 3 and 319 >> 2 are
// both 79.
struct Geometry {
  std::int16_t screenMaxX;
  std::uint8_t columnShift;
  std::uint8_t pixelInByteMask;
  std::uint8_t bitsPerPixel;
  std::uint8_t colorMask;
  std::uint8_t colorSelect;
};
constexpr Geometry twoColor{639, 3, 7, 1, 1, 0x0F};
constexpr Geometry fourColor{319, 2, 3, 2, 3, 0x00};

void EnterMode(Unit& unit, std::uint8_t mode) {
  GraphState& s = unit.state;
  platform::Services& machine = unit.services;
  machine.SetDirectVideo(false);
  const std::uint8_t equipment = machine.ReadLowMemory(platform::equipmentListAddress);
  // Bits 4 and 5 become 10, colour with 80 columns, and the rest are kept. This precedes the mode
  // call because the BIOS consults these bits when it sets a mode.
  machine.WriteLowMemory(platform::equipmentListAddress,
                         Narrow<std::uint8_t>((equipment & ~0x30) | 0x20));
  machine.SetVideoMode(mode);
  machine.SetColorPalette(1, 0);
  s.viewLeft = 0;
  s.viewBottom = 0;
  s.viewTop = 199;
  // The geometry follows the mode that the adapter reports, not the one requested.
  const Geometry& g = machine.ReadLowMemory(platform::videoModeAddress) == 6 ? twoColor : fourColor;
  s.screenMaxX = g.screenMaxX;
  s.viewRight = g.screenMaxX;
  StateCaches::ColumnShift(s) = g.columnShift;
  s.pixelInByteMask = g.pixelInByteMask;
  s.bitsPerPixel = g.bitsPerPixel;
  s.colorMask = g.colorMask;
  s.colorSelect = g.colorSelect;
  // Ink starts as the highest colour, 3 or 1.
  s.inkColor = s.colorMask;
  StateCaches::PixelClearMask(s) = LowByte(~s.colorMask);
  machine.SetColorPalette(0, s.colorSelect);
  s.ColorMap = GraphState::IdentityColorMap();
  s.patternRef = &solidPattern;
  s.modeFlags = 0;
  HomeTurtle(s);
  s.stepDelay = 0;
}

}  // namespace

void EnterMode4(Unit& unit) {
  EnterMode(unit, 4);
}
void EnterMode5(Unit& unit) {
  EnterMode(unit, 5);
}
void EnterMode6(Unit& unit) {
  EnterMode(unit, 6);
}

void SetBackdrop(Unit& unit, std::int16_t colour) {
  GraphState& s = unit.state;
  // The whole byte is combined: values from 16 up set bits of the upper half too.
  s.colorSelect = Narrow<std::uint8_t>((s.colorSelect & 0xF0) | LowByte(colour));
  unit.services.SetColorPalette(0, s.colorSelect);
}

void SelectPalette(Unit& unit, std::int16_t palette) {
  GraphState& s = unit.state;
  std::uint8_t p = LowByte(palette);
  s.colorSelect = Narrow<std::uint8_t>(s.colorSelect & ~0x10);
  // Mode 4 has two palettes for each intensity; modes 5 and 6 count as having one.
  const std::uint8_t limit = unit.services.ReadLowMemory(platform::videoModeAddress) == 4 ? 2 : 1;
  // In mode 4, palette 3 becomes 1 with bit 0x10 set; in modes 5 and 6, palette 1 becomes 0 with
  // that bit.
  if (p >= limit) {
    p = Narrow<std::uint8_t>(p - limit);
    s.colorSelect = Narrow<std::uint8_t>(s.colorSelect | 0x10);
  }
  unit.services.SetColorPalette(1, p);
  unit.services.SetColorPalette(0, s.colorSelect);
}

}  // namespace umo
