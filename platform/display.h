#pragma once
// How the emulated screen reaches a person: one small interface that every display back end
// (headless, terminal, window) fills in. The console layer calls it at every key read and
// wait, and the unit's operations tell it when one has ended, so that a back end can present a
// frame when one is due. All of it runs on the program's one thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/adapter.h"
#include "platform/keyboard.h"

namespace umo::platform {

class Display {
 public:
  virtual ~Display() = default;

  virtual std::string_view Name() const = 0;

  // Shows the adapter's picture if a frame is due (never per pixel; about 60 times a second
  // at most while a program draws).
  virtual void FrameDue(const Adapter& adapter) = 0;

  // Shows the picture and waits until the keyboard buffer holds a key or a break request,
  // putting the keys the person presses into it.
  virtual void WaitForKey(const Adapter& adapter, Keyboard& keyboard) = 0;

  // Waits about this many milliseconds, keeping the display alive meanwhile.
  virtual void Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) = 0;

  // Shows the final picture and gives back what the back end took (a window, the terminal).
  virtual void Close(const Adapter&) {}
};

// No display at all: keys come only from the keyboard buffer, and a key read that finds the
// buffer empty returns as if space had been pressed, so that no batch run can hang.
std::unique_ptr<Display> MakeHeadlessDisplay();

}  // namespace umo::platform
