#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display_choice.h"

namespace umo::platform {

Machine::Machine(std::unique_ptr<Display> display)
    : display_(std::move(display)), console_(adapter_, lowMemory_, bios_, keyboard_, *display_) {
  // A break outside a key read (the window closed, Ctrl+C in the terminal while the program
  // draws) ends the program just as one during a key read does.
  display_->SetBreakHandler([this] {
    keyboard_.Flush();
    keyboard_.Push(breakKey);
    console_.ReadKey();
  });
}

Machine& DefaultMachine() {
  static Machine& machine = [] () -> Machine& {
    static Machine m(ChooseDisplay());
    if (const char* names = std::getenv("UMO_KEYS")) {
      std::string bad;
      if (auto keys = ParseKeyNames(names, bad)) {
        for (const Key& key : *keys) m.GetKeyboard().Push(key);
      } else {
        std::fprintf(stderr, "umo: UMO_KEYS: unknown key name '%s' (ignored)\n", bad.c_str());
      }
    }
    m.GetConsole().StartUp();
    return m;
  }();
  return machine;
}

}  // namespace umo::platform
