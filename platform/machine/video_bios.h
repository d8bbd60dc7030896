#pragma once
// The video BIOS services of interrupt 10h that umo uses, on the emulated adapter.

#include <cstdint>

#include "platform/machine/adapter.h"
#include "platform/machine/low_memory.h"

namespace umo::platform {

// The cursor of display page 0, kept where the BIOS keeps it: the column at 0040:0050 and the
// row at 0040:0051. Setting a video mode puts it at the top-left.
inline constexpr RealAddress cursorColumnAddress{0x0040, 0x0050};
inline constexpr RealAddress cursorRowAddress{0x0040, 0x0051};

struct CursorPosition {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class VideoBios {
 public:
  VideoBios(Adapter& adapter, LowMemory& lowMemory) : adapter_(adapter), lowMemory_(lowMemory) {}

  // Function 00h. Modes 0 to 6 are the adapter's; any other number is ignored. Clears screen
  // memory, records the mode at 0040:0049 and loads the colour-select register.
  void SetVideoMode(std::uint8_t mode);

  // Function 0Bh. BH = 0, set colour: register bits 0-4 := BL bits 0-4, the palette bit kept.
  // BH = 1, select palette: register bit 5 := BL bit 0, the other bits kept. Other BH values
  // are ignored.
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl);

  // Functions 02h and 03h for page 0: set and read the cursor. A position off the screen is
  // kept as it is; the next character written goes to the nearest cell on the screen.
  void SetCursor(CursorPosition position);
  CursorPosition Cursor() const;

  // Function 0Eh, teletype output: the character at the cursor, then the cursor one cell on,
  // to the next line after the last column, and the screen scrolled up a line below the last
  // row. Carriage return, line feed and backspace only move the cursor, and the bell does
  // nothing. In the graphics modes the glyph replaces the whole cell, its pixels in `color`
  // (masked to the mode's colours) and the rest in pixel value 0; in the text modes only the
  // character byte changes and the cell keeps its attribute.
  void WriteTeletype(std::uint8_t character, std::uint8_t color);

  // Character cells across the screen in the mode in force (40 or 80) and down (always 25).
  int TextColumns() const { return adapter_.Width() / 8; }
  static constexpr int textRows = 25;

  // The last BL values passed to select palette and to set colour (0 before any call).
  std::uint8_t LastPalette() const { return lastPalette_; }
  std::uint8_t LastColor() const { return lastColor_; }

 private:
  Adapter& adapter_;
  LowMemory& lowMemory_;
  void DrawGlyph(CursorPosition cell, std::uint8_t character, std::uint8_t color);
  void LineFeed(CursorPosition& cursor);
  void ScrollUp();

  std::uint8_t lastPalette_ = 0;
  std::uint8_t lastColor_ = 0;
};

}  // namespace umo::platform
