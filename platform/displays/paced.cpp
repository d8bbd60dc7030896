/*
 * Runs the pacing loops and leaves input and drawing to the back end's hooks. Keys that arrive are
 * handed to the program's keyboard by Deliver, and inKeyRead_ tells Break whether a key read is
 * there to take the break.
 */
#include "platform/displays/paced.h"

#include <thread>

#include "platform/machine/key_interrupt.h"

namespace umo::platform {

void PacedDisplay::FrameDue(const Adapter& adapter) {
  const Clock::time_point now = Clock::now();
  if (!IsOpen() || now - lastLook_ < frameInterval_) return;
  // Set before the work, so the time spent on input and drawing counts towards the next interval.
  lastLook_ = now;
  TakeInput(adapter);
  Show(adapter);
}

void PacedDisplay::WaitForKey(const Adapter& adapter, Keyboard& keyboard) {
  if (!IsOpen()) {
    // Closed: no key can come any more, and a key read must not hang.
    if (keyboard.Empty()) keyboard.Push(spaceKey);
    return;
  }
  KeyReadInterrupt interrupt;
  inKeyRead_ = true;
  Show(adapter);
  Deliver(keyboard);
  while (keyboard.Empty()) {
    if (interrupt.Caught()) {
      keyboard.Push(breakKey);
      break;
    }
    AwaitInput(adapter, keyReadPoll_);
    Deliver(keyboard);
    Show(adapter);
  }
  inKeyRead_ = false;
}

void PacedDisplay::Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  if (!IsOpen()) {
    // A closed display still waits the full time, so the program keeps its timing.
    std::this_thread::sleep_until(end);
    return;
  }
  TakeInput(adapter);
  ShowIfDue(adapter);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    // Nothing draws while the program waits, but a frame not yet shown is shown once due.
    Clock::duration slice = end - now;
    // With a 33 ms interval, a frame begun 10 ms ago and 100 ms left to wait, the slice is 23 ms.
    // A frame already due gives zero or less, which leaves the slice at the whole remainder.
    const Clock::duration untilFrame = lastShown_ + frameInterval_ - now;
    if (untilFrame > Clock::duration::zero() && untilFrame < slice) slice = untilFrame;
    AwaitInput(adapter, slice);
    ShowIfDue(adapter);
  }
  Deliver(keyboard);
}

void PacedDisplay::TakeKeys(const Adapter& adapter, Keyboard& keyboard) {
  if (IsOpen()) TakeInput(adapter);
  Deliver(keyboard);
}

void PacedDisplay::Break() {
  if (inKeyRead_) {
    Queue(breakKey);
    return;
  }
  BreakOutsideKeyRead();
}

}  // namespace umo::platform
