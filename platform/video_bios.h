#pragma once
// The video BIOS services of interrupt 10h that umo uses, on the emulated adapter.

#include <cstdint>

#include "platform/adapter.h"
#include "platform/low_memory.h"

namespace umo::platform {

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
