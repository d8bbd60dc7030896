/*
 * Carries out the video services on the adapter and keeps the mode, the colour-select copy and the
 * cursor in low memory, from which the cursor is read back for each character drawn.
 */
#include "platform/machine/video_bios.h"

namespace umo::platform {

void VideoBios::SetVideoMode(std::uint8_t mode) {
  if (mode > 6) return;
  adapter_.SetMode(mode);
  lowMemory_.Write(videoModeAddress, mode);
  // Must follow SetMode, which loads the register this copies.
  lowMemory_.Write(colorSelectAddress, adapter_.ColorSelect());
  SetCursor({});
}

void VideoBios::SetColorPalette(std::uint8_t bh, std::uint8_t bl) {
  const std::uint8_t reg = adapter_.ColorSelect();
  if (bh == 0) {
    lastColor_ = bl;
    // Register 0x30 with BL 0x4F gives 0x20 | 0x0F = 0x2F, while lastColor_ keeps the whole 0x4F.
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xE0) | (bl & 0x1F)));
  } else if (bh == 1) {
    lastPalette_ = bl;
    adapter_.SetColorSelect(static_cast<std::uint8_t>((reg & 0xDF) | ((bl & 0x01) << 5)));
  }
  lowMemory_.Write(colorSelectAddress, adapter_.ColorSelect());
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
  Teletype(adapter_.Memory(), adapter_.Mode(), cursor, character, color);
  SetCursor(cursor);
}

}  // namespace umo::platform
