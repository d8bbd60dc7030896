// The console calls on a unit: text, cursor, keys, the wait and the picture as shown go to the
// console layer of the unit's machine (platform::Services), which keeps the cursor where the
// BIOS does, in its data area. Console text is not a drawing operation of the unit: it keeps to
// no viewport and calls no sprite hook.

#include "graphics/state.h"

namespace umo {

void WriteText(Unit& unit, std::string_view text) {
  unit.services.WriteText(text);
}

void MoveCursor(Unit& unit, std::int16_t column, std::int16_t row) {
  unit.services.MoveCursor(column, row);
}

std::int16_t CursorColumn(const Unit& unit) {
  return unit.services.ReadLowMemory(platform::cursorColumnAddress);
}

std::int16_t CursorRow(const Unit& unit) {
  return unit.services.ReadLowMemory(platform::cursorRowAddress);
}

void SetTextColour(Unit& unit, std::int16_t colour) {
  unit.services.SetTextColour(LowByte(colour));
}

void ClearText(Unit& unit) {
  unit.services.ClearText();
}

bool KeyWaiting(Unit& unit) {
  return unit.services.KeyWaiting();
}

char ReadKey(Unit& unit) {
  return static_cast<char>(unit.services.ReadKey());
}

void WaitMilliseconds(Unit& unit, std::uint16_t milliseconds) {
  unit.services.WaitMilliseconds(milliseconds);
}

ScreenMemoryView ScreenMemory(const Unit& unit) {
  return unit.screen;
}

int ShownFrame(const Unit& unit, std::span<std::uint32_t> frame) {
  return unit.services.ShownFrame(frame);
}

}  // namespace umo
