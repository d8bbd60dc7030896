// The console layer's defaults for a machine of a program's own, which implements only what
// the unit itself needs: the BIOS character service on its screen memory, the cursor where the
// BIOS keeps it, no keyboard, and the screen shown in the colours of the BIOS's copy of the
// colour-select register. The emulated machine keeps the cursor and the picture's defaults.

#include "platform/machine/services.h"

#include <stdexcept>
#include <string>

#include "platform/machine/adapter.h"
#include "platform/machine/teletype.h"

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

void Services::MoveCursor(int column, int row) {
  PutCursor(*this, Nearest(ReadLowMemory(videoModeAddress), column, row));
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

int Services::ShownFrame(std::span<std::uint32_t> frame) {
  const std::uint8_t mode = ReadLowMemory(videoModeAddress);
  const int width = ShownWidth(mode);
  const std::size_t pixels = static_cast<std::size_t>(width) * Adapter::height;
  if (frame.size() < pixels) {
    throw std::length_error("ShownFrame: a frame of " + std::to_string(frame.size()) +
                            " pixels cannot hold the screen's " + std::to_string(pixels));
  }
  RenderScreen(ScreenMemory(), mode, ColorSelect(), frame.data());
  return width;
}

}  // namespace umo::platform
