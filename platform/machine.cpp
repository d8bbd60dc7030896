#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace umo::platform {

Machine::Machine(std::unique_ptr<Display> display)
    : display_(std::move(display)), console_(adapter_, lowMemory_, bios_, keyboard_, *display_) {}

Machine& DefaultMachine() {
  static Machine& machine = [] () -> Machine& {
    static Machine m;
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
