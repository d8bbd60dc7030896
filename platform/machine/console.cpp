/*
 * Ties keyboard, display, BIOS and run events together into the key reads, waits and text output a
 * program uses. Key reads, key checks, waits and ended operations pass through EndIfAsked, which
 * leads to Break or straight to Exit. Both can return when a handler is installed, so code after
 * them must still be sound.
 */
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

std::uint8_t Console::ReadCharacter() {
  // A key with ascii 0 and scan 72 gives 0 on one call and 72 on the next, before the keyboard is
  // looked at again.
  if (pendingScan_) {
    const std::uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  const Key key = ReadKey();
  // A break that a break handler took is no key: no scan code follows it.
  if (key.ascii == 0 && !key.breakRequest) pendingScan_ = key.scan;
  return key.ascii;
}

bool Console::KeyWaiting() {
  // A loop that only looks for a key still ends when asked to.
  EndIfAsked();
  if (pendingScan_) return true;
  display_.TakeKeys(adapter_, keyboard_);
  return !keyboard_.Empty();
}

void Console::Break() {
  keyboard_.Flush();
  // Drops the second half of a half-read key, so the next ReadCharacter starts on a fresh key.
  pendingScan_.reset();
  Write("^C\r\n");
  if (breakHandler_) {
    breakHandler_();
    return;
  }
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
  // Checked after the wait, so a stop that cut it short takes effect here.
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
  // A wait of 50 runs as 20, 20 and 10; the minimum keeps the subtraction from wrapping below
  // zero.
  for (std::uint16_t left = milliseconds; left > 0 && !WaitInterrupted();) {
    const std::uint16_t now = std::min(left, slice);
    display_.Wait(adapter_, keyboard_, now);
    left = static_cast<std::uint16_t>(left - now);
  }
}

bool Console::WaitInterrupted() const {
  return EndSignalCaught() || (waitInterrupted_ && waitInterrupted_());
}

void Console::EndOperation() {
  events_.OperationEnded(adapter_);
  EndIfAsked();
  display_.FrameDue(adapter_);
}

void Console::EndIfAsked() {
  if (events_.Watched()) {
    if (const auto code = events_.EndAsked()) Exit(*code);
  }
  if (EndSignalCaught() && !endSignalTaken_) {
    // Set before Break, whose handler may read a key and come back here; the same signal would
    // otherwise break again.
    endSignalTaken_ = true;
    Break();
  }
}

void Console::Exit(int code) {
  // RunEnded stands first so that it runs for every code; a failure turns 0 into 1 but leaves 255
  // alone.
  if (!events_.RunEnded(adapter_) && code == 0) code = 1;
  if (exitHandler_) {
    exitHandler_(code);
    return;
  }
  std::exit(code);
}

void Console::Write(std::string_view text) {
  // The cursor advances in this local copy and is stored once, after the last character.
  CursorPosition cursor = bios_.Cursor();
  for (const char c : text) {
    if (c == '\a') display_.Bell();
    ConsoleWrite(adapter_.Memory(), adapter_.Mode(), cursor, static_cast<std::uint8_t>(c),
                 textAttribute_, directVideo_);
  }
  bios_.SetCursor(cursor);
}

void Console::ClearText() {
  ClearCells(adapter_.Memory(), adapter_.Mode(), textAttribute_);
  bios_.SetCursor({});
}

}  // namespace umo::platform
