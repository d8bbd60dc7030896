#include "platform/machine/machine.h"

namespace umo::platform {

Machine::Machine(std::unique_ptr<Display> display)
    : display_(std::move(display)),
      console_(adapter_, lowMemory_, bios_, keyboard_, *display_, events_) {
  HandleBreaks();
}

Machine::Machine(std::unique_ptr<Display> display, ScreenImage& placedScreen)
    : adapter_(placedScreen),
      display_(std::move(display)),
      console_(adapter_, lowMemory_, bios_, keyboard_, *display_, events_) {
  HandleBreaks();
}

void Machine::HandleBreaks() {
  // A break outside a key read (the window closed, Ctrl+C in the terminal while the program
  // draws) ends the program just as one during a key read does.
  display_->SetBreakHandler([this] { console_.Break(); });
}

}  // namespace umo::platform
