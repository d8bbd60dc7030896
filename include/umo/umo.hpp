#pragma once
// umo: the graphics unit's forty operations for a program, as plain calls, and the console of
// its run time (text, keys, waits) and its screen (saved as a PNG or a picture file, read).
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
#include <stdexcept>
#include <string>
#include <string_view>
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

// The console of the program's run time: text on the screen in every mode, keys and waits.
// Console text stands in 25 rows of cells of 8 by 8 pixels, 40 columns in modes 4 and 5 and
// 80 in mode 6 and in text mode 3 (the mode before any mode entry), row 0 at the top and
// column 0 at the left. In the graphics modes the BIOS character service draws each character
// into screen memory: its glyph in the text colour over the whole cell, the rest of the cell
// pixel value 0. The cursor moves on after each character, to the next row after the last
// column; carriage return, line feed, backspace and bell act as on a teletype, and a line
// feed on the last row scrolls the whole screen up one row of cells (8 pixel rows), the new
// row cleared to 0. In text mode 3 the characters go into the 80 by 25 cells with the text
// colour as their attribute. Bytes the font has no glyph for show as a hollow box. Console
// text is not a drawing operation: it ignores the viewport, and a shown turtle sprite puts
// back what it covered when it next moves, as with any write to screen memory.

// Writes text at the cursor.
void WriteText(std::string_view text);
// Moves the cursor; a column or row off the screen is taken as the nearest one on it.
void MoveCursor(std::int16_t column, std::int16_t row);
std::int16_t CursorColumn();  // 0 to 39 (79 in mode 6 and text mode 3)
std::int16_t CursorRow();     // 0 to 24
// The text colour, low 8 bits. In the graphics modes a pixel value (0 to 3, 0 or 1 in mode 6);
// with bit 7 set (0x80 + value) the glyph is combined with what is there by exclusive or, so
// writing the same text twice takes it away. In text mode an attribute: bits 0-3 the
// foreground, 4-6 the background. 7, the start value, is the highest pixel value and light grey
// on black.
void SetTextColour(std::int16_t colour);
// Clears the screen (pixel value 0; in text mode blanks in the text colour) and puts the
// cursor at the top-left.
void ClearText();

// Whether a key waits to be read, without waiting and without taking it: a loop that draws
// and asks KeyWaiting goes on until a key comes. Headless, the keys come from UMO_KEYS, and
// once they are read nobody presses one: a check that finds no key finds a space at the next
// check, so that a loop waiting on KeyWaiting ends there as a ReadKey does.
bool KeyWaiting();
// Waits for one key and gives its character. A key without one (an arrow, a function key,
// Home, End, Page Up, Page Down, Insert, Delete, Alt with a letter) gives 0, and the next
// ReadKey then gives its scan code at once (the arrows: 72 up, 80 down, 75 left, 77 right;
// codes from 128, such as F12's 134, come as negative chars: cast to unsigned char). Ctrl-Break
// (Ctrl+Pause in the window, Ctrl+C in the terminal, or closing the window) ends the program
// with exit code 255. Headless, with no keys left in UMO_KEYS, a key read returns at once as if
// space was pressed.
char ReadKey();

// Waits about this many milliseconds, keeping the display alive meanwhile.
void WaitMilliseconds(std::uint16_t milliseconds);

// --- The screen -----------------------------------------------------------------------------

// What SaveScreen and SavePicture throw when the file cannot be written: what() names the file
// and the reason ("cannot write 'out/x.png': it is a folder"). The file is written whole or not
// at all, so an old file of that name is left as it was; a folder, a device, a pipe or a link
// at the name is refused (a link is never written through), and so is a name whose extension
// says another format ("shot.gif" for SaveScreen, "shot.png" for SavePicture).
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, const std::string& message)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// The screen as a PNG file, in the colours the adapter shows. `size` is "screen" (one PNG
// pixel per screen pixel, 320 or 640 by 200, with the pixel aspect recorded so that viewers
// which honour it show 4:3), "4:3" (1600 by 1200, 3200 by 2400 in mode 6 and text mode 3,
// every screen pixel a whole block) or "WxH" (W by H pixels, 1 to 4,096 each); any other text
// throws std::invalid_argument. Pixels stay sharp at every size.
void SaveScreen(std::string_view path, std::string_view size = "screen");
// The screen as a picture file that umo-title shows: the 7-byte header of a screen dump and the
// 16,384 bytes of screen memory.
void SavePicture(std::string_view path);
// The 16,384 bytes of screen memory, read-only: they change as the program draws. Bank 0
// (offsets 0 to 8,191) holds the even screen rows and bank 1 the odd ones, 80 bytes a row from
// the top, the leftmost pixel in the high bits; in text mode 3 two bytes a cell (character,
// attribute), row after row.
using ScreenMemoryView = std::span<const std::uint8_t, 16384>;
ScreenMemoryView ScreenMemory();

// A frame of the screen as the monitor shows it: one 0xRRGGBB value per pixel, rows from the
// top, 320 by 200 in modes 4 and 5, 640 by 200 in mode 6 and text mode 3. This many pixels hold
// it in every mode.
inline constexpr std::size_t shownFramePixels = 640 * 200;
// Fills the start of `frame` with the screen as shown and gives its width (320 or 640). A frame
// of fewer than width x 200 pixels throws std::length_error and is left as it was.
int ShownFrame(std::span<std::uint32_t> frame);

}  // namespace umo
