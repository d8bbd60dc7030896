#pragma once
// The graphics unit as a value of a program's own: its state record, a Unit over a machine,
// and the forty operations and the console calls in the form that takes the Unit first. For
// programs and tests that run several units, draw without any display, or show the screen their own
// way:
//
//   #include <umo/unit.hpp>
//   umo::HeadlessMachine machine;
//   umo::Unit unit(machine);
//   umo::EnterMode4(unit);
//   umo::DrawCircle(unit, 160, 100, 50, 2);
//   const umo::ScreenImage& screen = machine.ScreenMemory();
//
// The operations do just what their plain forms in <umo/umo.hpp> do, on this unit. A unit
// must not be entered from two threads at once; different units are independent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <umo/machine.hpp>
#include <umo/services.hpp>
#include <umo/umo.hpp>

namespace umo {

// Signed 16.16 fixed point, stored as the unsigned fraction word and then the signed integer
// word. The integer word is the floor of the value: the pixel that holds the turtle.
struct Fixed16 {
  std::uint16_t fraction = 0x8000;
  std::int16_t integer = 0;

  constexpr std::uint32_t Raw() const {
    return (std::uint32_t{static_cast<std::uint16_t>(integer)} << 16) | fraction;
  }
  constexpr void SetRaw(std::uint32_t raw) {
    fraction = static_cast<std::uint16_t>(raw);
    integer = static_cast<std::int16_t>(raw >> 16);
  }
  friend bool operator==(const Fixed16&, const Fixed16&) = default;
};
static_assert(sizeof(Fixed16) == 4);

// The unit's whole state, in its fixed order, with the values it starts with: the four-colour
// geometry, the viewport on the whole screen, the turtle at home heading up, sprite hidden,
// pen down, wrap off, ink 3, identity ColorMap. Coordinates here are internal: x the column
// from the left, y the row counted up from the bottom scan line. Mode entry resets it.
//
// Fields are spelt in lower camel case, but for ColorMap: that is the colour translation
// table's own name in the unit's definition, and programs read it as state.ColorMap.
//
// Three fields are caches that the unit keeps for itself, private in their place in the
// order: columnShift and pixelClearMask (mode entry derives them from the mode's pixel
// geometry, which bitsPerPixel and colorMask show) and shapeRef (where in the unit's own
// shape table the sprite's shape lies; shapeFlags says which shape it is). Equality and
// umo-script's State line take them as every other field.
struct GraphState {
  Fixed16 turtleX{0x8000, 159};
  Fixed16 turtleY{0x8000, 100};
  std::int16_t viewLeft = 0;
  std::int16_t viewBottom = 0;
  std::int16_t viewRight = 319;
  std::int16_t viewTop = 199;
  std::int16_t screenMaxX = 319;

 private:
  std::uint8_t columnShift = 2;

 public:
  std::uint8_t pixelInByteMask = 3;
  std::uint8_t bitsPerPixel = 2;
  std::uint8_t colorMask = 3;

 private:
  std::uint8_t pixelClearMask = 0xFC;

 public:
  std::uint8_t inkColor = 3;
  std::uint8_t modeFlags = 0;  // turtle step, wrap, point wrapped, sprite shown, pen up
  const FillPattern* patternRef = &solidPattern;  // the caller's pattern, not a copy
  std::int16_t heading = 90;                      // degrees counter-clockwise from +x
  std::uint8_t headingSigns = 2;
  std::uint16_t headingSine = 65535;
  std::uint16_t headingCosine = 0;
  std::int16_t homeX = 159;
  std::int16_t homeY = 100;
  std::uint16_t stepDelay = 0;
  std::uint8_t colorSelect = 1;
  std::uint8_t shapeFlags = 0;

 private:
  const std::uint8_t* shapeRef = nullptr;  // the sprite's shape as last drawn

 public:
  std::uint16_t savedCount = 0;
  std::array<std::uint8_t, 256> ColorMap = IdentityColorMap();
  std::array<std::uint8_t, 43> savedUnder{};  // screen bytes under the sprite, savedCount of them

  static constexpr std::array<std::uint8_t, 256> IdentityColorMap() {
    std::array<std::uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return map;
  }
  bool Flag(std::uint8_t bit) const { return (modeFlags & bit) != 0; }
  void SetFlag(std::uint8_t bit, bool on) {
    modeFlags = static_cast<std::uint8_t>(on ? (modeFlags | bit) : (modeFlags & ~bit));
  }
  friend bool operator==(const GraphState&, const GraphState&) = default;

 private:
  friend struct StateCaches;  // the unit's way to its caches (graphics/state.h)
};

// One graphics unit: its state and the machine it draws on, which must outlive it.
struct Unit {
  explicit Unit(platform::Services& machine) : services(machine), screen(machine.ScreenMemory()) {}

  GraphState state;
  platform::Services& services;
  ScreenImage& screen;
};

// The program's unit, over the machine that the environment picks: the one that the plain
// calls of <umo/umo.hpp> work on. Made on first use (umo::umo).
Unit& ActiveUnit();

// --- Modes, backdrop and palette ----------------------------------------------------------

void EnterMode4(Unit& unit);
void EnterMode5(Unit& unit);
void EnterMode6(Unit& unit);
void SetBackdrop(Unit& unit, std::int16_t colour);
void SelectPalette(Unit& unit, std::int16_t palette);

// --- Viewport (screen coordinates) --------------------------------------------------------

// (x, y) the centre, then the size in pixels.
void CenterViewport(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height);
// The top-left and the bottom-right pixel, both inside; not reordered.
void SetViewport(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// --- Ink, colour map and dots -------------------------------------------------------------

void SetInk(Unit& unit, std::int16_t colour);
void SetColorMap(Unit& unit, std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3);
void PutDot(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t colour);
std::int16_t ReadDot(Unit& unit, std::int16_t x, std::int16_t y);

// --- Lines --------------------------------------------------------------------------------

void DrawSegment(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour);

// --- Fills and patterns -------------------------------------------------------------------

void FillViewport(Unit& unit, std::int16_t colour);
void ClearViewport(Unit& unit);
// Keeps a reference to the caller's pattern, not a copy.
void SetPattern(Unit& unit, const FillPattern& pattern);
void SetPattern(Unit& unit, const FillPattern&& pattern) = delete;  // would not outlive the call
void PatternBox(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour);
void FloodFill(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t fillColour,
               std::int16_t borderColour);

// --- Circles and arcs ---------------------------------------------------------------------

// A negative radius draws nothing; radius 0 draws as 1.
void DrawCircle(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t radius,
                std::int16_t colour);
// Leaves (x, y) along the turtle's heading and turns through angle degrees, clockwise on the
// screen for a positive angle and radius. The turtle is not moved.
void DrawArc(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour);

// --- Picture blocks -----------------------------------------------------------------------

// Neither operation reaches past the span it is given.
void GrabPicture(Unit& unit, PictureBlock block, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2);
void StampPicture(Unit& unit, PictureBlockView block, std::int16_t x, std::int16_t y);

// --- Turtle -------------------------------------------------------------------------------

void TurtleHome(Unit& unit);
void PlaceTurtle(Unit& unit, std::int16_t x, std::int16_t y);
void TurtleSkip(Unit& unit, std::int16_t distance);
void TurtleForward(Unit& unit, std::int16_t distance);
void TurtleBackward(Unit& unit, std::int16_t distance);
void TurnLeftBy(Unit& unit, std::int16_t angle);
void TurnRightBy(Unit& unit, std::int16_t angle);
void SetCompassHeading(Unit& unit, std::int16_t angle);
std::int16_t TurtleXPos(const Unit& unit);
std::int16_t TurtleYPos(const Unit& unit);
std::int16_t CompassHeading(const Unit& unit);
void LowerPen(Unit& unit);
void LiftPen(Unit& unit);
void SetStepDelay(Unit& unit, std::int16_t milliseconds);
void EnableWrap(Unit& unit);
void DisableWrap(Unit& unit);

// --- Turtle sprite ------------------------------------------------------------------------

bool TurtleShown(const Unit& unit);
void ConcealTurtle(Unit& unit);
void RevealTurtle(Unit& unit);

// --- The console --------------------------------------------------------------------------

// The console layer of the unit's machine (platform::Services): its text, its cursor in the
// BIOS data area, its keys and its wait.
void WriteText(Unit& unit, std::string_view text);
void MoveCursor(Unit& unit, std::int16_t column, std::int16_t row);
std::int16_t CursorColumn(const Unit& unit);
std::int16_t CursorRow(const Unit& unit);
void SetTextColour(Unit& unit, std::int16_t colour);
void ClearText(Unit& unit);
bool KeyWaiting(Unit& unit);
char ReadKey(Unit& unit);
void WaitMilliseconds(Unit& unit, std::uint16_t milliseconds);

// --- The screen ---------------------------------------------------------------------------

// SaveScreen and SavePicture write files, so they come with umo::umo (the emulated machine's
// file writers), not with umo::graphics alone.
void SaveScreen(const Unit& unit, std::string_view path, std::string_view size = "screen");
void SavePicture(const Unit& unit, std::string_view path);
ScreenMemoryView ScreenMemory(const Unit& unit);
// In the colours that the machine's ColorSelect() reports.
int ShownFrame(const Unit& unit, std::span<std::uint32_t> frame);

}  // namespace umo
