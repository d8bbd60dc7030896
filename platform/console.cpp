/*
 * Gives a program its keys, waits, text mode and exit, passing them on to the keyboard buffer,
 * display and BIOS.
 */
#include "platform/console.h"

#include <cstdlib>

namespace umo::platform {

void Console::StartUp() {
  const std::uint8_t mode = lowMemory_.Read(videoModeAddress);
  if (mode > 3 && mode != 7) bios_.SetVideoMode(3);
  directVideo_ = true;
  breakCheck_ = true;
}

Key Console::ReadKey() {
  for (;;) {
    if (auto key = keyboard_.Take()) {
      if (key->breakRequest && breakCheck_) {
        keyboard_.Flush();
        // An exit handler may return; ReadKey then returns the break key itself, with the buffer
        // already flushed.
        Exit(255);
      }
      return *key;
    }
    display_.WaitForKey(adapter_, keyboard_);
  }
}

void Console::TextMode() {
  bios_.SetVideoMode(3);
  directVideo_ = true;
}

void Console::WaitMilliseconds(std::uint16_t milliseconds) {
  display_.Wait(adapter_, keyboard_, milliseconds);
}

void Console::Exit(int code) {
  if (exitHandler_) {
    exitHandler_(code);
    return;
  }
  std::exit(code);
}

}  // namespace umo::platform
