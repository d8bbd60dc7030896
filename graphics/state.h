#pragma once
// Inside the graphics unit: the wrap helpers, the modeFlags bits of the one state record
// (GraphState and Unit, in <umo/unit.hpp>), the addressing of a pixel in screen memory, the
// argument routines, and the sprite guard that every drawing operation calls.
//
// Coordinates are internal unless a name says otherwise: x is the column from the left edge,
// y the row counted up from the bottom scan line (0 to 199). Coordinates and sizes are 16-bit
// two's-complement values and their arithmetic wraps modulo 65,536; Wrap16 makes every such
// wrap visible. A narrowing that cannot lose anything says so with Narrow instead.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <umo/unit.hpp>
#include <utility>

#include "platform/machine/screen.h"

namespace umo {

// The intended wraps: the 16-bit value (signed or unsigned) that an integer stands for,
// modulo 65,536, and its low byte, unsigned or as a signed byte.
constexpr std::int16_t Wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(value);
}
constexpr std::uint16_t WrapU16(std::int64_t value) {
  return static_cast<std::uint16_t>(value);
}
constexpr std::uint8_t LowByte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}
constexpr std::int8_t SignedByte(std::int64_t value) {
  return static_cast<std::int8_t>(value);
}

// A narrowing that the arithmetic around it keeps in range; debug builds check that it does.
template <typename To, typename From>
constexpr To Narrow(From value) {
  assert(std::in_range<To>(value));
  return static_cast<To>(value);
}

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

// GraphState's caches, private to the unit: the shift from a column to its byte and the mask
// that clears a byte's lowest pixel field (both set by mode entry from the mode's geometry),
// and where the sprite's shape lies in the shape table.
struct StateCaches {
  static std::uint8_t& ColumnShift(GraphState& s) { return s.columnShift; }
  static std::uint8_t ColumnShift(const GraphState& s) { return s.columnShift; }
  static std::uint8_t& PixelClearMask(GraphState& s) { return s.pixelClearMask; }
  static std::uint8_t PixelClearMask(const GraphState& s) { return s.pixelClearMask; }
  static const std::uint8_t*& ShapeRef(GraphState& s) { return s.shapeRef; }
  static const std::uint8_t* ShapeRef(const GraphState& s) { return s.shapeRef; }
};

// The screen bytes savedUnder can hold: one for each point of the largest shape.
inline constexpr std::size_t savedUnderSize = std::tuple_size_v<decltype(GraphState::savedUnder)>;

// The fields of GraphState as text, `name=value` for each in the record's order, separated by
// spaces; a fixed-point position is written integer:fraction. `numbers` gives the fields that
// are numbers (umo-script's State line); `all` adds the two references and the two tables in
// their places, for a test that names the fields in which two states differ.
enum class StateFields { numbers, all };
std::string FormatFields(const GraphState& s, StateFields which);

// --- Addressing a pixel -------------------------------------------------------------------

// Where a pixel lives: the byte offset into ScreenImage and the bit number of the pixel's
// lowest bit within that byte.
struct ScreenPosition {
  std::uint16_t offset = 0;
  std::uint8_t shift = 0;
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// The bit number of column x's lowest bit within its byte: the leftmost pixel of a byte has the
// highest bits.
inline int PixelShift(const GraphState& s, int x) {
  return (s.pixelInByteMask - (x & s.pixelInByteMask)) * s.bitsPerPixel;
}

// The bits of column x's byte that come before x's own: 0 for the leftmost pixel of a byte.
inline int BitsBeforePixel(const GraphState& s, int x) {
  return (x & s.pixelInByteMask) * s.bitsPerPixel;
}

// Accepts any point. Points off the screen get offsets that agree with the one-step moves, so
// a walk may start outside the screen and step into it; nothing is accessed there.
inline ScreenPosition LocatePixel(const GraphState& s, std::int16_t x, std::int16_t y) {
  using platform::bankBytes, platform::screenRowBytes;
  const int r = 199 - y;  // screen row from the top
  // A row's bytes for every two rows, also for rows above the screen; an even internal row is an
  // odd screen row, in bank 1.
  int offset = screenRowBytes / 2 * (r & ~1);
  if ((y & 1) == 0) offset += bankBytes;
  offset += x >> StateCaches::ColumnShift(s);
  return {WrapU16(offset), Narrow<std::uint8_t>(PixelShift(s, x))};
}

// The one-step moves. newY is the internal row after the move: up from bank 1 to the row above
// in bank 0 (the same place in the other bank), or from bank 0 to the row above that in bank 1.
inline void StepUp(ScreenPosition& p, std::int16_t newY) {
  using platform::bankBytes, platform::screenRowBytes;
  p.offset = WrapU16((newY & 1) ? p.offset - bankBytes : p.offset + (bankBytes - screenRowBytes));
}
inline void StepDown(ScreenPosition& p, std::int16_t newY) {
  using platform::bankBytes, platform::screenRowBytes;
  p.offset = WrapU16((newY & 1) ? p.offset - (bankBytes - screenRowBytes) : p.offset + bankBytes);
}
inline void StepRight(const GraphState& s, ScreenPosition& p) {
  if (p.shift == 0) {
    p.offset = WrapU16(p.offset + 1);
    p.shift = Narrow<std::uint8_t>(8 - s.bitsPerPixel);
  } else {
    p.shift = Narrow<std::uint8_t>(p.shift - s.bitsPerPixel);
  }
}
inline void StepLeft(const GraphState& s, ScreenPosition& p) {
  p.shift = Narrow<std::uint8_t>(p.shift + s.bitsPerPixel);
  if (p.shift == 8) {
    p.offset = WrapU16(p.offset - 1);
    p.shift = 0;
  }
}

// --- Rows and pixel fields at compile time ------------------------------------------------
// For loops that plot many points of the screen, all of them inside the viewport: the same
// addresses as LocatePixel's, from a table of rows and a geometry fixed for the whole loop.

// The offset of the first byte of internal row y (0 to 199).
inline constexpr std::array<std::uint16_t, platform::screenRows> rowOffsets = [] {
  std::array<std::uint16_t, platform::screenRows> rows{};
  for (int y = 0; y < platform::screenRows; ++y) {
    rows[static_cast<std::size_t>(y)] =
        static_cast<std::uint16_t>(platform::RowStart(platform::screenRows - 1 - y));
  }
  return rows;
}();

// The geometry of 2 bits per pixel (320 columns) or 1 bit per pixel (640 columns).
template <int bitsPerPixel>
struct PixelLayout {
  static_assert(bitsPerPixel == 1 || bitsPerPixel == 2);
  static constexpr int perByte = 8 / bitsPerPixel;
  static constexpr int columnShift = bitsPerPixel == 2 ? 2 : 3;
  // The pixel fields of the columns of a byte, the leftmost first; it has the highest bits.
  static constexpr std::array<std::uint8_t, perByte> fields = [] {
    std::array<std::uint8_t, perByte> all{};
    for (int x = 0; x < perByte; ++x) {
      all[static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(((1 << bitsPerPixel) - 1) << (perByte - 1 - x) * bitsPerPixel);
    }
    return all;
  }();
  // The bits of column x's pixel in its byte.
  static constexpr std::uint8_t Field(std::int64_t x) {
    return fields[static_cast<std::size_t>(x & (perByte - 1))];
  }
  // The byte of the point (x, y) on the screen.
  static constexpr int Offset(int x, int y) {
    return rowOffsets[static_cast<std::size_t>(y)] + (x >> columnShift);
  }
};

// Calls f with the PixelLayout of the mode in force.
template <typename F>
void WithPixelLayout(const GraphState& s, F&& f) {
  if (s.bitsPerPixel == 2) {
    f(PixelLayout<2>{});
  } else {
    f(PixelLayout<1>{});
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

// The guard as a scope: EraseTurtle as it is made, and the closing hook as it ends, so that every
// way out of an operation, early returns included, puts the sprite back. SpriteGuard ends with
// DrawTurtle, PausingSpriteGuard (the turtle motions and RevealTurtle) with ShowAndPause.
// The hooks are called only while the sprite is shown (they would do nothing else), so that a
// drawing with the sprite hidden pays a bit test for them and no call.
template <void (*closingHook)(Unit&)>
class BasicSpriteGuard {
 public:
  explicit BasicSpriteGuard(Unit& unit) : unit_(unit) {
    if (unit.state.Flag(turtleVisible)) EraseTurtle(unit);
  }
  ~BasicSpriteGuard() {
    if (unit_.state.Flag(turtleVisible)) closingHook(unit_);
  }
  BasicSpriteGuard(const BasicSpriteGuard&) = delete;
  BasicSpriteGuard& operator=(const BasicSpriteGuard&) = delete;

 private:
  Unit& unit_;
};
using SpriteGuard = BasicSpriteGuard<DrawTurtle>;
using PausingSpriteGuard = BasicSpriteGuard<ShowAndPause>;

}  // namespace umo
