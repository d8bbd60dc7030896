#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/display_choice.h"
#include "platform/settings.h"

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

std::uint8_t SkipMarkerFromText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  unsigned value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 255) return 0;
  }
  return static_cast<std::uint8_t>(value);
}

void TakeSettings(Machine& m, const Settings& settings) {
  if (settings.keys) {
    std::string bad;
    if (auto keys = ParseKeyNames(*settings.keys, bad)) {
      for (const Key& key : *keys) m.GetKeyboard().Push(key);
    } else {
      std::fprintf(stderr, "umo: UMO_KEYS: unknown key name '%s' (ignored)\n", bad.c_str());
    }
  }
  const char* marker = settings.skipMarker ? settings.skipMarker->c_str() : nullptr;
  const std::uint8_t value = SkipMarkerFromText(marker);
  // Any text but a number from 0 to 255 counts as 0; only 0 itself says so.
  if (marker != nullptr && value == 0 &&
      std::string_view(marker).find_first_not_of('0') != std::string_view::npos) {
    std::fprintf(stderr, "umo: UMO_SKIP_MARKER: '%s' is not a number from 0 to 255 (taken as 0)\n",
                 marker);
  }
  m.GetLowMemory().Write(skipMarkerAddress, value);
  if (settings.snapshot) m.GetConsole().SetSnapshot(std::make_unique<Snapshot>(*settings.snapshot));
}

Machine& DefaultMachine() {
  static Machine& machine = []() -> Machine& {
    static Machine m(ChooseDisplay());
    TakeSettings(m, ProgramSettings());
    if (ProgramSettings().snapshot) {
      std::atexit([] { DefaultMachine().GetConsole().WriteEndSnapshot(); });
    }
    m.GetConsole().StartUp();
    return m;
  }();
  return machine;
}

}  // namespace umo::platform
