/*
 * Writes characters into screen memory and moves the cursor with them, in the text and the
 * graphics modes. ConsoleWrite either stores the cell directly or goes through Teletype; both
 * first bring the cursor onto the screen, then put the character and call Advance, which may wrap
 * and scroll. Memory, mode and cursor belong to the caller and nothing is kept between calls, so
 * the mode passed must match the layout of the memory.
 */
#include "platform/machine/teletype.h"

#include <algorithm>

#include "platform/machine/font.h"
#include "platform/machine/screen.h"

namespace umo::platform {

namespace {

constexpr std::size_t cellBytes = 2;  // character and attribute, in the text modes

// With 80 columns, row 1, column 2 is (80 + 2) * 2 = 164.
std::size_t TextCell(std::uint8_t mode, CursorPosition cell) {
  return (std::size_t{cell.row} * static_cast<std::size_t>(TextColumns(mode)) + cell.column) *
         cellBytes;
}

// Each font bit of a glyph row as a two-bit pixel of `colour`: bit 7 lands in bits 15-14.
unsigned PixelPair(std::uint8_t bits, unsigned colour) {
  unsigned pair = 0;
  // Bits 0x81 in colour 3 give 0xC003. The colour must fit in two bits, or it would spill into the
  // pixel beside it; DrawGlyph masks it.
  for (int bit = 7; bit >= 0; --bit) pair = (pair << 2) | (((bits >> bit) & 1) ? colour : 0u);
  return pair;
}

void DrawGlyph(ScreenImage& memory, std::uint8_t mode, CursorPosition cell, std::uint8_t character,
               std::uint8_t colour) {
  if (!IsGraphicsMode(mode)) {
    // The cell keeps its attribute; `colour` plays no part in the text modes.
    memory[TextCell(mode, cell)] = character;
    return;
  }
  const Glyph& glyph = GlyphOf(character);
  // Combining XORs the glyph into the picture, so drawing it again restores what was there.
  // Otherwise the whole 8 by 8 cell is replaced, with 0 around the glyph.
  const bool combine = (colour & xorTextColour) != 0;
  const bool twoColour = mode == 6;
  for (int line = 0; line < 8; ++line) {
    const std::size_t rowStart = RowStart(cell.row * 8 + line);
    const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
    if (twoColour) {
      std::uint8_t& byte = memory[rowStart + cell.column];
      // An even colour draws zeros: it blanks the cell, or changes nothing when combining.
      const auto drawn = static_cast<std::uint8_t>((colour & 1) ? bits : 0);
      byte = combine ? static_cast<std::uint8_t>(byte ^ drawn) : drawn;
      continue;
    }
    const unsigned pair = PixelPair(bits, colour & 3u);
    // Eight two-bit pixels fill two bytes, so a column is two bytes wide here and one in mode 6.
    const std::size_t at = rowStart + std::size_t{cell.column} * 2;
    const auto high = static_cast<std::uint8_t>(pair >> 8);
    const auto low = static_cast<std::uint8_t>(pair);
    memory[at] = combine ? static_cast<std::uint8_t>(memory[at] ^ high) : high;
    memory[at + 1] = combine ? static_cast<std::uint8_t>(memory[at + 1] ^ low) : low;
  }
}

// Everything moves up one row of cells and the bottom row is cleared: blank cells that keep the
// attribute found at the start of that row in the text modes, pixel value 0 in the graphics
// modes.
void ScrollUp(ScreenImage& memory, std::uint8_t mode) {
  if (!IsGraphicsMode(mode)) {
    const std::size_t rowBytes = static_cast<std::size_t>(TextColumns(mode)) * cellBytes;
    const std::size_t textBytes = rowBytes * textRows;
    std::copy(memory.begin() + static_cast<std::ptrdiff_t>(rowBytes),
              memory.begin() + static_cast<std::ptrdiff_t>(textBytes), memory.begin());
    const std::size_t lastRow = textBytes - rowBytes;
    // The copy ended just before this row, so its old attribute is still there to read.
    const std::uint8_t attribute = memory[lastRow + 1];
    for (std::size_t i = lastRow; i < textBytes; i += cellBytes) {
      memory[i] = ' ';
      memory[i + 1] = attribute;
    }
    return;
  }
  // Screen row y of each bank moves to y - 8: four rows of a bank, 320 bytes, per row of cells.
  constexpr std::ptrdiff_t shift = 4 * screenRowBytes;
  // A move of eight screen rows keeps even rows even, so each bank scrolls by itself, and the
  // bytes past its shown part are left alone.
  for (const std::ptrdiff_t bank : {0, bankBytes}) {
    const auto start = memory.begin() + bank;
    const auto end = start + shownBankBytes;
    std::copy(start + shift, end, start);
    std::fill(end - shift, end, std::uint8_t{0});
  }
}

void LineFeed(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor) {
  if (cursor.row < textRows - 1) {
    ++cursor.row;
  } else {
    ScrollUp(memory, mode);
  }
}

// ConsoleWrite sends these to Teletype even with direct video on. Other codes below the space,
// such as a tab, are drawn as glyphs.
bool IsControl(std::uint8_t character) {
  return character == '\a' || character == '\b' || character == '\n' || character == '\r';
}

// The cursor after a character is put into its cell: one on, or the start of the next row.
void Advance(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor) {
  if (cursor.column + 1 < TextColumns(mode)) {
    ++cursor.column;
  } else {
    // The wrap comes at once: filling the last cell of the bottom row scrolls the screen before
    // another character arrives.
    cursor.column = 0;
    LineFeed(memory, mode, cursor);
  }
}

}  // namespace

// A cursor read from low memory can hold any byte; unclamped, it could address cells past the end
// of the screen.
CursorPosition OnScreen(std::uint8_t mode, CursorPosition position) {
  const auto lastColumn = static_cast<std::uint8_t>(TextColumns(mode) - 1);
  const auto lastRow = static_cast<std::uint8_t>(textRows - 1);
  return {std::min(position.row, lastRow), std::min(position.column, lastColumn)};
}

// Clamped as int before narrowing: column 300 becomes the last column, where a cast alone would
// give 44.
CursorPosition Nearest(std::uint8_t mode, int column, int row) {
  return {static_cast<std::uint8_t>(std::clamp(row, 0, textRows - 1)),
          static_cast<std::uint8_t>(std::clamp(column, 0, TextColumns(mode) - 1))};
}

void Teletype(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor,
              std::uint8_t character, std::uint8_t colour) {
  cursor = OnScreen(mode, cursor);
  switch (character) {
    case '\a':
      return;
    case '\b':
      // Only moves the cursor: nothing is erased, and at column 0 it does not go back to the row
      // above.
      if (cursor.column > 0) --cursor.column;
      return;
    case '\r':
      cursor.column = 0;
      return;
    case '\n':
      LineFeed(memory, mode, cursor);
      return;
    default:
      DrawGlyph(memory, mode, cursor, character, colour);
      Advance(memory, mode, cursor);
      return;
  }
}

void ConsoleWrite(ScreenImage& memory, std::uint8_t mode, CursorPosition& cursor,
                  std::uint8_t character, std::uint8_t attribute, bool directVideo) {
  if (!directVideo || IsControl(character)) {
    Teletype(memory, mode, cursor, character, attribute);
    return;
  }
  cursor = OnScreen(mode, cursor);
  const std::size_t cell = TextCell(mode, cursor);
  // Unlike Teletype in a text mode, this path sets the attribute as well as the character.
  memory[cell] = character;
  memory[cell + 1] = attribute;
  Advance(memory, mode, cursor);
}

// Leaves the cursor to the caller; in the graphics modes the attribute is ignored and the pixels
// become 0.
void ClearCells(ScreenImage& memory, std::uint8_t mode, std::uint8_t attribute) {
  if (IsGraphicsMode(mode)) {
    for (const std::ptrdiff_t bank : {0, bankBytes}) {
      const auto start = memory.begin() + bank;
      std::fill(start, start + shownBankBytes, std::uint8_t{0});
    }
    return;
  }
  const std::size_t textBytes = static_cast<std::size_t>(TextColumns(mode)) * textRows * cellBytes;
  for (std::size_t i = 0; i < textBytes; i += cellBytes) {
    memory[i] = ' ';
    memory[i + 1] = attribute;
  }
}

}  // namespace umo::platform
