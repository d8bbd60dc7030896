#pragma once
// umo: the graphics unit's forty operations for a program, as plain calls.
//
//   #include <umo/umo.hpp>
//   int main() {
//     umo::EnterMode4();
//     umo::DrawCircle(160, 100, 50, 2);
//     umo::ReadKey();
//   }
//
// The calls work on the program's one unit, which draws on an emulated colour graphics
// adapter: 16 KiB of screen memory shown in a window, in the terminal or not at all
// (UMO_DISPLAY=window|terminal|headless; by default a window on a desktop, the terminal over
// SSH, headless in batch runs). Nothing needs setting up: the first call starts the machine.
//
// Parameters are 16-bit integers; coordinates, sizes and their sums wrap modulo 65,536, and a
// colour or palette counts only its low 8 bits. No operation reports an error: points outside
// the viewport are clipped one by one, and what cannot be drawn at all is refused silently.
// Coordinates are user coordinates (the viewport's top-left pixel is (0, 0), y grows
// downwards) unless an operation says otherwise; the viewport operations take screen
// coordinates, the turtle works from its home with y growing upwards and with compass headings
// (0 up, clockwise).
//
// <umo/unit.hpp> has the same operations on a unit of a program's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <umo/version.hpp>

namespace umo {

// --- What a caller passes -----------------------------------------------------------------

// An 8 by 8 stencil for PatternBox, anchored to the box's lower-left corner: byte 7 is the
// bottom row, byte 6 the row above it, up to byte 0, then byte 7 again; bit 7 is the left
// column. A 1 bit draws the box's colour, a 0 bit leaves the pixel as it is.
using FillPattern = std::array<std::uint8_t, 8>;

// The pattern that mode entry selects: every bit set, a plain fill.
inline constexpr FillPattern solidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A picture block: a rectangle of the screen in the caller's memory. Three little-endian
// 16-bit words (pixelBits, width, height), then the rows packed as on the screen, the lowest
// row first, each row starting on a byte. GrabPicture writes one, StampPicture reads one; a
// std::vector<std::uint8_t> or std::array of the size below passes as either.
using PictureBlock = std::span<std::uint8_t>;
using PictureBlockView = std::span<const std::uint8_t>;

// Bytes a block needs for a rectangle of width by height pixels: 6 + height x ceil(width x
// pixelBits / 8). pixelBits is 2 in modes 4 and 5 and 1 in mode 6; the default, 2, is enough
// in every mode. The whole screen takes 16,006 bytes.
constexpr std::size_t PictureBlockBytes(int width, int height, int pixelBits = 2) {
  if (width <= 0 || height <= 0 || pixelBits <= 0) return 6;
  const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBits);
  return 6 + static_cast<std::size_t>(height) * ((bits + 7) / 8);
}

// --- Modes, backdrop and palette ----------------------------------------------------------

void EnterMode4();  // 320 by 200, four colours, colour burst on; clears the screen, resets all
void EnterMode5();  // 320 by 200, four colours, colour burst off
void EnterMode6();  // 640 by 200, two colours
void SetBackdrop(std::int16_t colour);     // modes 4, 5: background colour; mode 6: foreground
void SelectPalette(std::int16_t palette);  // mode 4: 0, 1; 2, 3 bright. Mode 5: 1 bright

// --- Viewport (screen coordinates: x from the left, y from the top) -----------------------

void CenterViewport(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
void SetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// --- Ink, colour map and dots -------------------------------------------------------------

void SetInk(std::int16_t colour);  // the turtle's colour
void SetColorMap(std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3);
void PutDot(std::int16_t x, std::int16_t y, std::int16_t colour);
std::int16_t ReadDot(std::int16_t x, std::int16_t y);  // -1 outside the viewport

// --- Lines --------------------------------------------------------------------------------

void DrawSegment(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour);

// --- Fills and patterns -------------------------------------------------------------------

void FillViewport(std::int16_t colour);
void ClearViewport();
// Keeps a reference to the caller's pattern, not a copy: it must outlive its use, and a change
// to it shows in the next PatternBox.
void SetPattern(const FillPattern& pattern);
void SetPattern(const FillPattern&& pattern) = delete;  // would not outlive the call
void PatternBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour);
void FloodFill(std::int16_t x, std::int16_t y, std::int16_t fillColour, std::int16_t borderColour);

// --- Circles and arcs ---------------------------------------------------------------------

void DrawCircle(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour);
void DrawArc(std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour);

// --- Picture blocks -----------------------------------------------------------------------

void GrabPicture(PictureBlock block, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2);
void StampPicture(PictureBlockView block, std::int16_t x, std::int16_t y);  // lower-left corner

// --- Turtle (from its home, y up; compass degrees, 0 up, clockwise) -----------------------

void TurtleHome();
void PlaceTurtle(std::int16_t x, std::int16_t y);
void TurtleSkip(std::int16_t distance);  // moves without drawing
void TurtleForward(std::int16_t distance);
void TurtleBackward(std::int16_t distance);
void TurnLeftBy(std::int16_t angle);
void TurnRightBy(std::int16_t angle);
void SetCompassHeading(std::int16_t angle);
std::int16_t TurtleXPos();
std::int16_t TurtleYPos();
std::int16_t CompassHeading();
void LowerPen();
void LiftPen();
void SetStepDelay(std::int16_t milliseconds);  // the pause after each move while it is shown
void EnableWrap();
void DisableWrap();

// --- Turtle sprite ------------------------------------------------------------------------

bool TurtleShown();
void ConcealTurtle();
void RevealTurtle();

// --- The console ----------------------------------------------------------------------------

// Waits for one key and gives its character (0 for a key without one). Ctrl-Break (Ctrl+C in
// the terminal, closing the window) ends the program with exit code 255. Headless, the keys
// come from UMO_KEYS, and with none left a key read returns at once as if space was pressed.
char ReadKey();

// Waits about this many milliseconds, keeping the display alive meanwhile.
void WaitMilliseconds(std::uint16_t milliseconds);

}  // namespace umo
