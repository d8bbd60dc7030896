#pragma once
// The graphics unit's one state record, the screen memory it draws into, the addressing of a
// pixel in that memory, and the sprite guard that every drawing operation calls.
//
// Coordinates are internal unless a name says otherwise: x is the column from the left edge,
// y the row counted up from the bottom scan line (0 to 199). Coordinates and sizes are 16-bit
// two's-complement values and their arithmetic wraps modulo 65,536; Wrap16 makes every such
// wrap visible. A narrowing that cannot lose anything says so with Narrow instead.

#include <array>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/services.h"

namespace umo {

using platform::ScreenImage;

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

// Signed 16.16 fixed point, stored as the unsigned fraction word and then the signed integer
// word. The integer word is the floor of the value: the pixel that holds the turtle.
struct Fixed16 {
  std::uint16_t fraction = 0x8000;
  std::int16_t integer = 0;

  constexpr std::uint32_t Raw() const { return (std::uint32_t{WrapU16(integer)} << 16) | fraction; }
  constexpr void SetRaw(std::uint32_t raw) {
    fraction = WrapU16(raw);
    integer = Wrap16(raw >> 16);
  }
  friend bool operator==(const Fixed16&, const Fixed16&) = default;
};
static_assert(sizeof(Fixed16) == 4);

// The caller's 8-byte stencil for PatternBox: byte 0 first, bit 7 the leftmost pixel.
using FillPattern = std::array<std::uint8_t, 8>;
inline constexpr FillPattern solidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// modeFlags bits. Bits 5 to 7 are always 0.
inline constexpr std::uint8_t turtleStep = 0x01;     // the line being drawn is a turtle step
inline constexpr std::uint8_t wrapEnabled = 0x02;    // the turtle wraps at the viewport's edges
inline constexpr std::uint8_t pointWrapped = 0x04;   // the last WrapPoint moved its point
inline constexpr std::uint8_t turtleVisible = 0x08;  // the turtle sprite is shown
inline constexpr std::uint8_t penLifted = 0x10;      // the pen is up

inline constexpr std::size_t savedUnderSize = 43;

// The unit's whole state, in its fixed order, with the values it starts with: the four-colour
// geometry, the viewport on the whole screen, the turtle at home heading up, sprite hidden,
// pen down, wrap off, ink 3, identity ColorMap.
struct GraphState {
  Fixed16 turtleX{0x8000, 159};
  Fixed16 turtleY{0x8000, 100};
  std::int16_t viewLeft = 0;
  std::int16_t viewBottom = 0;
  std::int16_t viewRight = 319;
  std::int16_t viewTop = 199;
  std::int16_t screenMaxX = 319;
  std::uint8_t columnShift = 2;
  std::uint8_t pixelInByteMask = 3;
  std::uint8_t bitsPerPixel = 2;
  std::uint8_t colorMask = 3;
  std::uint8_t pixelClearMask = 0xFC;
  std::uint8_t inkColor = 3;
  std::uint8_t modeFlags = 0;
  const FillPattern* patternRef = &solidPattern;  // the caller's pattern, not a copy
  std::int16_t heading = 90;
  std::uint8_t headingSigns = 2;
  std::uint16_t headingSine = 65535;
  std::uint16_t headingCosine = 0;
  std::int16_t homeX = 159;
  std::int16_t homeY = 100;
  std::uint16_t stepDelay = 0;
  std::uint8_t colorSelect = 1;
  std::uint8_t shapeFlags = 0;
  const std::uint8_t* shapeRef = nullptr;  // the first byte of a shape in turtleShapes
  std::uint16_t savedCount = 0;
  std::array<std::uint8_t, 256> ColorMap = IdentityColorMap();
  std::array<std::uint8_t, savedUnderSize> savedUnder{};

  static constexpr std::array<std::uint8_t, 256> IdentityColorMap() {
    std::array<std::uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) map[static_cast<std::size_t>(i)] = Narrow<std::uint8_t>(i);
    return map;
  }
  bool Flag(std::uint8_t bit) const { return (modeFlags & bit) != 0; }
  void SetFlag(std::uint8_t bit, bool on) {
    modeFlags = Narrow<std::uint8_t>(on ? (modeFlags | bit) : (modeFlags & ~bit));
  }
};

// One graphics unit: its state and the machine it draws on. A program has one (ActiveUnit);
// tests make their own over a machine of their own.
struct Unit {
  explicit Unit(platform::Services& machine) : services(machine), screen(machine.ScreenMemory()) {}

  GraphState state;
  platform::Services& services;
  ScreenImage& screen;
  // Test seam: when set, WritePixel appends every point it is asked to write, in order.
  std::vector<Point>* writeLog = nullptr;
};

// The program's unit, over platform::DefaultMachine().
Unit& ActiveUnit();

// Runs one public operation on the program's unit and lets the display show a frame if one is
// due. The no-unit forms of the public operations are built on it.
template <typename Operation>
decltype(auto) OnActiveUnit(Operation&& operation) {
  Unit& unit = ActiveUnit();
  struct Ended {
    Unit& unit;
    ~Ended() { unit.services.OperationEnded(); }
  } ended{unit};
  return operation(unit);
}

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
  const int r = 199 - y;             // screen row from the top
  int offset = 40 * (r & ~1);        // 80 bytes for every two rows, also for rows above the screen
  if ((y & 1) == 0) offset += 8192;  // an even internal row is an odd screen row: bank 1
  offset += x >> s.columnShift;
  return {WrapU16(offset), Narrow<std::uint8_t>(PixelShift(s, x))};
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
template <void (*closingHook)(Unit&)>
class BasicSpriteGuard {
 public:
  explicit BasicSpriteGuard(Unit& unit) : unit_(unit) { EraseTurtle(unit); }
  ~BasicSpriteGuard() { closingHook(unit_); }
  BasicSpriteGuard(const BasicSpriteGuard&) = delete;
  BasicSpriteGuard& operator=(const BasicSpriteGuard&) = delete;

 private:
  Unit& unit_;
};
using SpriteGuard = BasicSpriteGuard<DrawTurtle>;
using PausingSpriteGuard = BasicSpriteGuard<ShowAndPause>;

}  // namespace umo
