#pragma once
// Inside the graphics unit: the wrap helpers, the modeFlags bits of the one state record
// (GraphState and Unit, in <umo/unit.hpp>), the addressing of a pixel in screen memory, the
// argument routines, and the sprite guard that every drawing operation calls.
//
// Coordinates are internal unless a name says otherwise: x is the column from the left edge,
// y the row counted up from the bottom scan line (0 to 199). Coordinates and sizes are 16-bit
// two's-complement values and their arithmetic wraps modulo 65,536; Wrap16 makes every such
// wrap visible.

#include <cstdint>
#include <umo/unit.hpp>

namespace umo {

// The 16-bit value an int stands for, wrapping modulo 65,536.
constexpr std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(value); }
constexpr std::uint16_t WrapU16(int value) { return static_cast<std::uint16_t>(value); }
constexpr std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value); }

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// modeFlags bits. Bits 5 to 7 are always 0.
inline constexpr std::uint8_t turtleStep = 0x01;     // the line being drawn is a turtle step
inline constexpr std::uint8_t wrapEnabled = 0x02;    // the turtle wraps at the viewport's edges
inline constexpr std::uint8_t pointWrapped = 0x04;   // the last WrapPoint moved its point
inline constexpr std::uint8_t turtleVisible = 0x08;  // the turtle sprite is shown
inline constexpr std::uint8_t penLifted = 0x10;      // the pen is up

// --- Addressing a pixel -------------------------------------------------------------------

// Where a pixel lives: the byte offset into ScreenImage and the bit number of the pixel's
// lowest bit within that byte.
struct ScreenPosition {
  std::uint16_t offset = 0;
  std::uint8_t shift = 0;
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// Accepts any point. Points off the screen get offsets that agree with the one-step moves, so
// a walk may start outside the screen and step into it; nothing is accessed there.
inline ScreenPosition LocatePixel(const GraphState& s, std::int16_t x, std::int16_t y) {
  const int r = 199 - y;      // screen row from the top
  int offset = 40 * (r & ~1);  // 80 bytes for every two rows, also for rows above the screen
  if ((y & 1) == 0) offset += 8192;  // an even internal row is an odd screen row: bank 1
  offset += x >> s.columnShift;
  const int shift = (s.pixelInByteMask - (x & s.pixelInByteMask)) * s.bitsPerPixel;
  return {WrapU16(offset), static_cast<std::uint8_t>(shift)};
}

// The one-step moves. newY is the internal row after the move.
inline void StepUp(ScreenPosition& p, std::int16_t newY) {
  p.offset = WrapU16((newY & 1) ? p.offset - 8192 : p.offset + 8112);
}
inline void StepDown(ScreenPosition& p, std::int16_t newY) {
  p.offset = WrapU16((newY & 1) ? p.offset - 8112 : p.offset + 8192);
}
inline void StepRight(const GraphState& s, ScreenPosition& p) {
  if (p.shift == 0) {
    p.offset = WrapU16(p.offset + 1);
    p.shift = static_cast<std::uint8_t>(8 - s.bitsPerPixel);
  } else {
    p.shift = static_cast<std::uint8_t>(p.shift - s.bitsPerPixel);
  }
}
inline void StepLeft(const GraphState& s, ScreenPosition& p) {
  p.shift = static_cast<std::uint8_t>(p.shift + s.bitsPerPixel);
  if (p.shift == 8) {
    p.offset = WrapU16(p.offset - 1);
    p.shift = 0;
  }
}

// --- Argument routines --------------------------------------------------------------------

// A user point (origin at the viewport's top-left pixel, y down) in internal coordinates.
inline Point PointToInternal(const GraphState& s, std::int16_t x, std::int16_t y) {
  return {Wrap16(x + s.viewLeft), Wrap16(s.viewTop - y)};
}

struct Corners {
  Point first;
  Point second;
};
inline Corners CornersToInternal(const GraphState& s, std::int16_t x1, std::int16_t y1,
                                 std::int16_t x2, std::int16_t y2) {
  return {PointToInternal(s, x1, y1), PointToInternal(s, x2, y2)};
}

// A rectangle by its lower-left corner and size; width and height are at least 1 (as 16-bit
// values they wrap for rectangles wider or higher than 32,767).
struct Extent {
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};
Extent CornersToExtent(Corners corners);

// --- The sprite guard ---------------------------------------------------------------------
// Every operation that draws, reads the screen, moves or turns the turtle, or changes the
// viewport or the wrap setting calls EraseTurtle first and DrawTurtle or ShowAndPause on every
// way out. All three do nothing while the sprite is hidden.

void EraseTurtle(Unit& unit);
void DrawTurtle(Unit& unit);
void ShowAndPause(Unit& unit);

}  // namespace umo
