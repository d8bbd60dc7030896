#pragma once
// The video BIOS's character cells in every mode, on any machine's screen memory: the teletype
// service (interrupt 10h, function 0Eh) that draws console text in the graphics modes, the
// console layer's direct stores into the text cells, and clearing the cells. The emulated
// machine's BIOS and console use it, and so does a machine of a program's own that leaves its
// console to the defaults of Services.
//
// 25 rows of cells: 40 columns in modes 0, 1, 4 and 5, 80 in modes 2, 3 and 6. In the text modes
// a cell is two bytes (character, attribute), row after row from offset 0. In the graphics modes
// a cell is 8 by 8 pixels: eight scan lines of two bytes (320 across) or one byte (640 across),
// the even lines in bank 0 and the odd ones in bank 1.

#include <cstdint>
#include <umo/screen.hpp>

namespace umo::platform {

// A cursor, or a cell: row 0 at the top, column 0 at the left.
struct CursorPosition {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

inline constexpr int textRows = 25;

constexpr bool IsGraphicsMode(std::uint8_t mode) {
  return mode >= 4 && mode <= 6;
}

// Cells across the screen in a mode: 40 or 80.
constexpr int TextColumns(std::uint8_t mode) {
  return mode == 0 || mode == 1 || mode == 4 || mode == 5 ? 40 : 80;
}

// The cell of the screen nearest to a position: a column or row past the last is the last,
// one before the first the first.
CursorPosition OnScreen(std::uint8_t mode, CursorPosition position);
CursorPosition Nearest(std::uint8_t mode, int column, int row);

// In the graphics modes the colour's bit 7 combines the glyph with the cell by exclusive or.
inline constexpr std::uint8_t xorTextColour = 0x80;

// Teletype output at the cursor, which it moves: a character is drawn and the cursor goes one
// cell on, to the start of the next row after the last column; bell (7) does nothing here,
// backspace (8) moves one column left but not past column 0, line feed (10) one row down,
// carriage return (13) to column 0. Moving down from the last row scrolls the screen up one
// row and the cursor stays on it. In the graphics modes a glyph replaces its whole cell, its
// pixels in the colour's low bits (0-3, or 0-1 in mode 6) and the rest 0, or with bit 7 of
// the colour is combined with the cell by exclusive or; the new bottom row of a scroll is
// pixel value 0. In the text modes only the character byte changes, and the new bottom row is
// blank in the attribute found at its start. A cursor off the screen is taken as the nearest
// cell.
void Teletype(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor,
              std::uint8_t character, std::uint8_t colour);

// Console text as the console layer writes it. With direct video on, a character is stored
// into its cell as the text modes lay cells out, with `attribute`, and the cursor moves on as
// the teletype moves it; the four control characters act as the teletype's. With it off (the
// graphics modes) everything goes through the teletype, `attribute` as the colour.
void ConsoleWrite(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor,
                  std::uint8_t character, std::uint8_t attribute, bool directVideo);

// Clears the 25 rows of cells: pixel value 0 in the graphics modes (the 192 bytes after each
// bank's rows are left as they are), blanks in `attribute` in the text modes.
void ClearCells(ScreenImage& memory, std::uint8_t mode, std::uint8_t attribute);

}  // namespace umo::platform
