// The console calls on a unit: text, cursor, keys and the wait go to the console layer of the
// unit's machine (platform::Services), the cursor as the BIOS keeps it in its data area; the
// screen's picture is made from screen memory in the colours the machine's adapter shows.
// Console text is not a drawing operation of the unit: it keeps no viewport and calls no
// sprite hook.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "graphics/state.h"
#include "platform/adapter.h"
#include "platform/teletype.h"

namespace umo {

namespace {

std::uint8_t VideoMode(const Unit& unit) {
  return unit.services.ReadLowMemory(platform::videoModeAddress);
}

}  // namespace

void WriteText(Unit& unit, std::string_view text) {
  unit.services.WriteText(text);
}

void MoveCursor(Unit& unit, std::int16_t column, std::int16_t row) {
  // As the BIOS's cursor does, a position off the screen is the nearest cell on it.
  const int lastColumn = platform::TextColumns(VideoMode(unit)) - 1;
  unit.services.WriteLowMemory(platform::cursorColumnAddress,
                               Narrow<std::uint8_t>(std::clamp<int>(column, 0, lastColumn)));
  unit.services.WriteLowMemory(
      platform::cursorRowAddress,
      Narrow<std::uint8_t>(std::clamp<int>(row, 0, platform::textRows - 1)));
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
  const std::uint8_t mode = VideoMode(unit);
  const int width = platform::ShownWidth(mode);
  const std::size_t pixels = static_cast<std::size_t>(width) * platform::Adapter::height;
  if (frame.size() < pixels) {
    throw std::length_error("ShownFrame: a frame of " + std::to_string(frame.size()) +
                            " pixels cannot hold the screen's " + std::to_string(pixels));
  }
  platform::RenderScreen(unit.screen, mode, unit.services.ColorSelect(), frame.data());
  return width;
}

}  // namespace umo
