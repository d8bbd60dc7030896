#include "platform/machine/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/machine/key_interrupt.h"

namespace umo::platform {

void Console::StartUp() {
  const std::uint8_t mode = lowMemory_.Read(videoModeAddress);
  if (mode > 3 && mode != 7) bios_.SetVideoMode(3);
  directVideo_ = true;
}

Key Console::ReadKey() {
  events_.KeyRead(adapter_);
  EndIfAsked();
  for (;;) {
    if (auto key = keyboard_.Take()) {
      if (key->breakRequest) Break();
      return *key;
    }
    display_.WaitForKey(adapter_, keyboard_);
  }
}

void Console::Break() {
  keyboard_.Flush();
  Write("^C\r\n");
  Exit(255);
}

void Console::TextMode() {
  bios_.SetVideoMode(3);
  textAttribute_ = 0x07;
  directVideo_ = true;
}

void Console::WaitMilliseconds(std::uint16_t milliseconds) {
  const std::uint16_t within = events_.Wait(adapter_, milliseconds);
  if (waitsFree_) {
    display_.FrameDue(adapter_);
  } else if (within > 0) {
    Pause(within);
  }
  EndIfAsked();
}

void Console::Pause(std::uint16_t milliseconds) {
  if (!waitInterrupted_ && !EndSignalsTaken()) {
    display_.Wait(adapter_, keyboard_, milliseconds);
    return;
  }
  // In slices short enough that a stop is seen at once; the display is asked for the whole
  // wait, slice by slice.
  constexpr std::uint16_t slice = 20;
  for (std::uint16_t left = milliseconds; left > 0 && !WaitInterrupted();) {
    const std::uint16_t now = std::min(left, slice);
    display_.Wait(adapter_, keyboard_, now);
    left = static_cast<std::uint16_t>(left - now);
  }
}

bool Console::WaitInterrupted() const {
  return EndSignalCaught() || (waitInterrupted_ && waitInterrupted_());
}

void Console::OperationEnded() {
  events_.OperationEnded(adapter_);
  EndIfAsked();
  display_.FrameDue(adapter_);
}

void Console::EndIfAsked() {
  if (const auto code = events_.EndAsked()) Exit(*code);
  if (EndSignalCaught() && !endSignalTaken_) {
    endSignalTaken_ = true;
    Break();
  }
}

void Console::Exit(int code) {
  if (!events_.RunEnded(adapter_) && code == 0) code = 1;
  if (exitHandler_) {
    exitHandler_(code);
    return;
  }
  std::exit(code);
}

void Console::Write(std::string_view text) {
  // The highest pixel value of the mode: 1 in the two-colour mode, 3 in the four-colour ones.
  const std::uint8_t color = adapter_.Mode() == 6 ? 1 : 3;
  for (const char c : text) {
    const auto character = static_cast<std::uint8_t>(c);
    if (directVideo_) {
      WriteDirect(character);
    } else {
      bios_.WriteTeletype(character, color);
    }
  }
}

// Stores character and attribute straight into the cell at the BIOS cursor, the way text mode
// lays its cells out, and lets the BIOS move the cursor and scroll.
void Console::WriteDirect(std::uint8_t character) {
  if (character == '\a' || character == '\b' || character == '\r' || character == '\n') {
    bios_.WriteTeletype(character, 0);
    return;
  }
  const int columns = bios_.TextColumns();
  CursorPosition cursor = bios_.Cursor();
  if (cursor.column >= columns) cursor.column = static_cast<std::uint8_t>(columns - 1);
  if (cursor.row >= VideoBios::textRows) cursor.row = VideoBios::textRows - 1;
  const std::size_t cell =
      (std::size_t{cursor.row} * static_cast<std::size_t>(columns) + cursor.column) * 2;
  ScreenImage& memory = adapter_.Memory();
  memory[cell] = character;
  memory[cell + 1] = textAttribute_;
  if (cursor.column + 1 < columns) {
    ++cursor.column;
    bios_.SetCursor(cursor);
  } else {
    bios_.SetCursor({cursor.row, 0});
    bios_.WriteTeletype('\n', 0);
  }
}

}  // namespace umo::platform
