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
    s.ColorMap[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(result);
  }
}

void WritePixel(Unit& unit, std::int16_t x, std::int16_t y) {
  if (unit.writeLog) unit.writeLog->push_back({x, y});
  const GraphState& s = unit.state;
  if (!InViewport(s, x, y)) return;
  ApplyColorRule(s, unit.screen, LocatePixel(s, x, y));
}

void WritePixelAtTurtle(Unit& unit) {
  WritePixel(unit, unit.state.turtleX.integer, unit.state.turtleY.integer);
}

}  // namespace umo
