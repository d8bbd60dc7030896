/*
 * Carries a mode change to both the adapter and low memory, and turns palette calls into masked
 * updates of the colour-select register.
 */
#include "platform/video_bios.h"

namespace umo::platform {

void VideoBios::SetVideoMode(std::uint8_t mode) {
  if (mode > 6) return;
  adapter_.SetMode(mode);
  lowMemory_.Write(videoModeAddress, mode);
}

void VideoBios::SetColorPalette(std::uint8_t bh, std::uint8_t bl) {
  const std::uint8_t reg = adapter_.ColorSelect();
  if (bh == 0) {
    lastColor_ = bl;
    // Register 30h with BL 01h becomes 21h.
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xE0) | (bl & 0x1F)));
  } else if (bh == 1) {
    lastPalette_ = bl;
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xDF) | ((bl & 0x01) << 5)));
  }
}

}  // namespace umo::platform
