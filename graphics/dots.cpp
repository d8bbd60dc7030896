#include "graphics/dots.h"

#include "graphics/viewport.h"

namespace umo {

void BuildColorMap(GraphState& s, const std::array<std::uint8_t, 4>& targets) {
  for (int b = 0; b < 256; ++b) {
    int result = 0;
    for (int p = 0; p <= s.pixelInByteMask; ++p) {
      const int at = p * s.bitsPerPixel;
      const int field = (b >> at) & s.colorMask;
      result |= targets[static_cast<std::size_t>(field)] << at;
    }
    s.ColorMap[static_cast<std::size_t>(b)] = Narrow<std::uint8_t>(result);
  }
}

void WritePixel(Unit& unit, std::int16_t x, std::int16_t y) {
  const GraphState& s = unit.state;
  if (!InViewport(s, x, y)) return;
  ApplyColorRule(s, unit.screen, LocatePixel(s, x, y));
}

// The ink is stored unmasked: a mapped colour is a valid ink.
void SetInk(Unit& unit, std::int16_t colour) {
  unit.state.inkColor = LowByte(colour);
}

// Each target is cut to the mode's colours. A two-colour pixel is 0 or 1, so there only c0 and
// c1 are ever looked up.
void SetColorMap(Unit& unit, std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3) {
  GraphState& s = unit.state;
  BuildColorMap(s,
                {DirectColor(s, c0), DirectColor(s, c1), DirectColor(s, c2), DirectColor(s, c3)});
}

void PutDot(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t colour) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point p = PointToInternal(s, x, y);
  const LentInk lent(s, colour);
  WritePixel(unit, p.x, p.y);
}

// The sprite is off the screen during the read, so the picture under it is what is read.
std::int16_t ReadDot(Unit& unit, std::int16_t x, std::int16_t y) {
  const GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point p = PointToInternal(s, x, y);
  if (!InViewport(s, p.x, p.y)) return -1;
  const ScreenPosition at = LocatePixel(s, p.x, p.y);
  return PixelValue(s, unit.screen[at.offset], at.shift);
}

}  // namespace umo
