/*
 * Passes queued keys on, oldest first; a break discards them for its handler, or without one
 * queues behind them.
 */
#include "platform/machine/display.h"

namespace umo::platform {

void Display::Deliver(Keyboard& keyboard) {
  while (!pending_.empty()) {
    keyboard.Push(pending_.front());
    pending_.pop_front();
  }
}

void Display::BreakOutsideKeyRead() {
  if (breakHandler_) {
    pending_.clear();
    breakHandler_();
    return;
  }
  Queue(breakKey);
}

}  // namespace umo::platform
