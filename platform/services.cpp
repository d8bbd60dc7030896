// The console layer's defaults for a machine of a program's own, which implements only what
// the unit itself needs: the BIOS character service on its screen memory, the cursor where the
// BIOS keeps it, and no keyboard.

#include "platform/services.h"

#include "platform/teletype.h"

namespace umo::platform {

namespace {

CursorPosition CursorIn(const Services& machine) {
  return {machine.ReadLowMemory(cursorRowAddress), machine.ReadLowMemory(cursorColumnAddress)};
}

void PutCursor(Services& machine, CursorPosition cursor) {
  machine.WriteLowMemory(cursorColumnAddress, cursor.column);
  machine.WriteLowMemory(cursorRowAddress, cursor.row);
}

}  // namespace

void Services::WriteText(std::string_view text) {
  const std::uint8_t mode = ReadLowMemory(videoModeAddress);
  // Direct video is on in the text modes and off in the graphics modes, as mode entry and
  // the return to text mode leave it.
  const bool directVideo = !IsGraphicsMode(mode);
  ScreenImage& memory = ScreenMemory();
  CursorPosition cursor = CursorIn(*this);
  for (const char c : text) {
    ConsoleWrite(memory, mode, cursor, static_cast<std::uint8_t>(c), textColour_, directVideo);
  }
  PutCursor(*this, cursor);
}

void Services::SetTextColour(std::uint8_t colour) {
  textColour_ = colour;
}

void Services::ClearText() {
  ClearCells(ScreenMemory(), ReadLowMemory(videoModeAddress), textColour_);
  PutCursor(*this, {});
}

bool Services::KeyWaiting() {
  return false;
}

std::uint8_t Services::ReadKey() {
  return ' ';
}

std::uint8_t Services::ColorSelect() const {
  return ReadLowMemory(colorSelectAddress);
}

}  // namespace umo::platform
