/*
 * Builds the program's one machine on the first call of DefaultMachine and returns that same
 * machine afterwards. The outputs are made before the display is chosen, so a refused recording
 * ends the program before a display exists. The settings go in next, then the outputs are
 * attached, and the console starts last.
 */
#include "platform/start/default_machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/choice.h"
#include "platform/host/quoted.h"
#include "platform/host/settings.h"
#include "platform/machine/key_interrupt.h"
#include "platform/start/run_outputs.h"

namespace umo::platform {

// "7" and "007" give 7; "256", "-1" and "12a" give 0.
std::uint8_t SkipMarkerFromText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  unsigned value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Checked at each digit, so value stays small however long the text is.
    if (value > 255) return 0;
  }
  return static_cast<std::uint8_t>(value);
}

void TakeSettings(Machine& m, const Settings& settings) {
  if (settings.keys) {
    std::string bad;
    // One unknown name drops the whole list: no key is pushed.
    if (auto keys = ParseKeyNames(*settings.keys, bad)) {
      for (const Key& key : *keys) m.GetKeyboard().Push(key);
    } else {
      std::fprintf(stderr, "umo: UMO_KEYS: unknown key name %s (ignored)\n", Quoted(bad).c_str());
    }
  }
  const char* marker = settings.skipMarker ? settings.skipMarker->c_str() : nullptr;
  const std::uint8_t value = SkipMarkerFromText(marker);
  // Any text but a number from 0 to 255 counts as 0; only 0 itself says so.
  if (marker != nullptr && value == 0 &&
      std::string_view(marker).find_first_not_of('0') != std::string_view::npos) {
    std::fprintf(stderr, "umo: UMO_SKIP_MARKER: %s is not a number from 0 to 255 (taken as 0)\n",
                 Quoted(marker).c_str());
  }
  // Written even without a setting, as 0.
  m.GetLowMemory().Write(skipMarkerAddress, value);
}

Machine& DefaultMachine() {
  static Machine& machine = []() -> Machine& {
    // Taken before the display, which puts its own handlers over them that give the terminal
    // back first.
    CatchEndSignals();
    RunOutputs outputs;
    std::vector<std::string> notes;
    std::string error;
    const bool made = MakeRunOutputs(ProgramSettings(), {}, outputs, notes, error);
    for (const std::string& note : notes) std::fprintf(stderr, "umo: %s\n", note.c_str());
    if (!made) {
      std::fprintf(stderr, "umo: %s\n", error.c_str());
      std::exit(1);
    }
    // Static, because the reference returned from here must outlive the lambda.
    static Machine m(ChooseDisplay());
    TakeSettings(m, ProgramSettings());
    // The last snapshot and the recording are written however the program ends.
    if (outputs.Any()) {
      outputs.AttachTo(m);
      // Registered after m is built, so at exit it runs before m is destroyed.
      std::atexit([] { DefaultMachine().EndRun(); });
    }
    m.GetConsole().StartUp();
    return m;
  }();
  return machine;
}

}  // namespace umo::platform
