#include "platform/machine/video_bios.h"

#include <algorithm>

#include "platform/machine/font.h"

namespace umo::platform {

void VideoBios::SetVideoMode(std::uint8_t mode) {
  if (mode > 6) return;
  adapter_.SetMode(mode);
  lowMemory_.Write(videoModeAddress, mode);
  SetCursor({});
}

void VideoBios::SetColorPalette(std::uint8_t bh, std::uint8_t bl) {
  const std::uint8_t reg = adapter_.ColorSelect();
  if (bh == 0) {
    lastColor_ = bl;
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xE0) | (bl & 0x1F)));
  } else if (bh == 1) {
    lastPalette_ = bl;
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xDF) | ((bl & 0x01) << 5)));
  }
}

void VideoBios::SetCursor(CursorPosition position) {
  lowMemory_.Write(cursorColumnAddress, position.column);
  lowMemory_.Write(cursorRowAddress, position.row);
}

CursorPosition VideoBios::Cursor() const {
  return {lowMemory_.Read(cursorRowAddress), lowMemory_.Read(cursorColumnAddress)};
}

void VideoBios::WriteTeletype(std::uint8_t character, std::uint8_t color) {
  CursorPosition cursor = Cursor();
  const auto lastColumn = static_cast<std::uint8_t>(TextColumns() - 1);
  const auto lastRow = static_cast<std::uint8_t>(textRows - 1);
  cursor.column = std::min(cursor.column, lastColumn);
  cursor.row = std::min(cursor.row, lastRow);
  switch (character) {
    case '\a':
      return;
    case '\b':
      if (cursor.column > 0) --cursor.column;
      break;
    case '\r':
      cursor.column = 0;
      break;
    case '\n':
      LineFeed(cursor);
      break;
    default:
      DrawGlyph(cursor, character, color);
      if (cursor.column < lastColumn) {
        ++cursor.column;
      } else {
        cursor.column = 0;
        LineFeed(cursor);
      }
      break;
  }
  SetCursor(cursor);
}

void VideoBios::LineFeed(CursorPosition& cursor) {
  if (cursor.row < textRows - 1) {
    ++cursor.row;
  } else {
    ScrollUp();
  }
}

// Text modes: two bytes a cell (character, attribute), row after row. Graphics modes: a cell is
// eight scan lines of one byte (640 across) or two bytes (320 across), the even lines in bank 0
// and the odd ones in bank 1.
void VideoBios::DrawGlyph(CursorPosition cell, std::uint8_t character, std::uint8_t color) {
  ScreenImage& memory = adapter_.Memory();
  if (!adapter_.InGraphicsMode()) {
    memory[(std::size_t{cell.row} * static_cast<std::size_t>(TextColumns()) + cell.column) * 2] =
        character;
    return;
  }
  const Glyph& glyph = GlyphOf(character);
  const bool twoColor = adapter_.Mode() == 6;
  for (std::size_t line = 0; line < 8; ++line) {
    const std::size_t y = std::size_t{cell.row} * 8 + line;
    const std::size_t rowStart = RowStart(static_cast<int>(y));
    const std::uint8_t bits = glyph[line];
    if (twoColor) {
      memory[rowStart + cell.column] = (color & 1) ? bits : 0;
      continue;
    }
    // Each font bit becomes a two-bit pixel: bit 7 lands in bits 15-14 of the pair of bytes.
    unsigned pair = 0;
    for (int bit = 7; bit >= 0; --bit) {
      pair = (pair << 2) | (((bits >> bit) & 1) ? (color & 3u) : 0u);
    }
    memory[rowStart + std::size_t{cell.column} * 2] = static_cast<std::uint8_t>(pair >> 8);
    memory[rowStart + std::size_t{cell.column} * 2 + 1] = static_cast<std::uint8_t>(pair);
  }
}

// Everything moves up one character row; the bottom row is cleared: blank cells that keep the
// attribute found at the start of that row in the text modes, pixel value 0 in the graphics
// modes.
void VideoBios::ScrollUp() {
  ScreenImage& memory = adapter_.Memory();
  if (!adapter_.InGraphicsMode()) {
    const std::size_t rowBytes = static_cast<std::size_t>(TextColumns()) * 2;
    const std::size_t textBytes = rowBytes * textRows;
    std::copy(memory.begin() + static_cast<std::ptrdiff_t>(rowBytes),
              memory.begin() + static_cast<std::ptrdiff_t>(textBytes), memory.begin());
    const std::size_t lastRow = textBytes - rowBytes;
    const std::uint8_t attribute = memory[lastRow + 1];
    for (std::size_t i = lastRow; i < textBytes; i += 2) {
      memory[i] = ' ';
      memory[i + 1] = attribute;
    }
    return;
  }
  // Screen row y of each bank moves to y - 8: four rows of a bank, 320 bytes, per character row.
  constexpr std::ptrdiff_t shift = 4 * screenRowBytes;
  for (const std::ptrdiff_t bank : {0, bankBytes}) {
    const auto start = memory.begin() + bank;
    const auto end = start + shownBankBytes;
    std::copy(start + shift, end, start);
    std::fill(end - shift, end, std::uint8_t{0});
  }
}

}  // namespace umo::platform
