#pragma once
// The video BIOS services of interrupt 10h that umo uses, on the emulated adapter.

#include <cstdint>

#include "platform/machine/adapter.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/teletype.h"

namespace umo::platform {

// The cursor of display page 0 is kept where the BIOS keeps it: the column at 0040:0050 and the
// row at 0040:0051 (cursorColumnAddress, cursorRowAddress). Setting a video mode puts it at the
// top-left. The BIOS also keeps its copy of the colour-select register at 0040:0066.

class VideoBios {
 public:
  VideoBios(Adapter& adapter, LowMemory& lowMemory) : adapter_(adapter), lowMemory_(lowMemory) {}

  // Function 00h. Modes 0 to 6 are the adapter's; any other number is ignored. Clears screen
  // memory, records the mode at 0040:0049 and loads the colour-select register (and its copy).
  void SetVideoMode(std::uint8_t mode);

  // Function 0Bh. BH = 0, set colour: register bits 0-4 := BL bits 0-4, the palette bit kept.
  // BH = 1, select palette: register bit 5 := BL bit 0, the other bits kept. Other BH values
  // are ignored.
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl);

  // Functions 02h and 03h for page 0: set and read the cursor. A position off the screen is
  // kept as it is; the next character written goes to the nearest cell on the screen.
  void SetCursor(CursorPosition position);
  CursorPosition Cursor() const;

  // Function 0Eh, teletype output at the cursor of page 0 (Teletype in platform/teletype.h):
  // in the graphics modes the glyph in `color`, bit 7 combining it by exclusive or.
  void WriteTeletype(std::uint8_t character, std::uint8_t color);

  // The last BL values passed to select palette and to set colour (0 before any call).
  std::uint8_t LastPalette() const { return lastPalette_; }
  std::uint8_t LastColor() const { return lastColor_; }

 private:
  Adapter& adapter_;
  LowMemory& lowMemory_;

  std::uint8_t lastPalette_ = 0;
  std::uint8_t lastColor_ = 0;
};

}  // namespace umo::platform
