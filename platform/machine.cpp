#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display_choice.h"
#include "platform/gif.h"
#include "platform/quoted.h"
#include "platform/recording.h"
#include "platform/settings.h"

namespace umo::platform {

Machine::Machine(std::unique_ptr<Display> display)
    : display_(std::move(display)), console_(adapter_, lowMemory_, bios_, keyboard_, *display_) {
  HandleBreaks();
}

Machine::Machine(std::unique_ptr<Display> display, ScreenImage& placedScreen)
    : adapter_(placedScreen),
      display_(std::move(display)),
      console_(adapter_, lowMemory_, bios_, keyboard_, *display_) {
  HandleBreaks();
}

void Machine::HandleBreaks() {
  // A break outside a key read (the window closed, Ctrl+C in the terminal while the program
  // draws) ends the program just as one during a key read does.
  display_->SetBreakHandler([this] { console_.Break(); });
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

namespace {

// The recording that UMO_RECORD asks for, or nothing, with a note for every setting that cannot
// be followed.
std::unique_ptr<Recorder> RecorderFromSettings(const Settings& settings) {
  if (!settings.record) return nullptr;
  RecordingOptions options;
  options.path = *settings.record;
  std::vector<std::string> notes;
  TakeRecordingTimes(settings, options, notes);
  for (const std::string& note : notes) std::fprintf(stderr, "umo: %s\n", note.c_str());
  std::string error;
  if (!GifAvailable()) {
    std::fprintf(stderr,
                 "umo: UMO_RECORD: this umo was built without GIF support (not recording)\n");
    return nullptr;
  }
  if (!CanCreateFile(options.path, error)) {
    std::fprintf(stderr, "umo: UMO_RECORD: %s (not recording)\n", error.c_str());
    return nullptr;
  }
  return std::make_unique<Recorder>(std::move(options));
}

// What the environment gives the machine before the program starts: the skip marker in low
// memory, the snapshots (UMO_SNAPSHOT names their base path) and the recording (UMO_RECORD), the
// last snapshot and the recording being written however the program ends.
void TakeStartValuesFromEnvironment(Machine& m) {
  const Settings& settings = ProgramSettings();
  m.GetLowMemory().Write(
      skipMarkerAddress,
      SkipMarkerFromText(settings.skipMarker ? settings.skipMarker->c_str() : nullptr));
  if (settings.snapshot) {
    m.GetConsole().SetSnapshot(std::make_unique<Snapshot>(*settings.snapshot));
  }
  if (auto recorder = RecorderFromSettings(settings)) {
    m.GetConsole().SetRecorder(std::move(recorder));
  }
  if (settings.snapshot || m.GetConsole().GetRecorder()) {
    std::atexit([] { DefaultMachine().GetConsole().EndOfRun(); });
  }
}

}  // namespace

Machine& DefaultMachine() {
  static Machine& machine = []() -> Machine& {
    static Machine m(ChooseDisplay());
    if (const auto& names = ProgramSettings().keys) {
      std::string bad;
      if (auto keys = ParseKeyNames(*names, bad)) {
        for (const Key& key : *keys) m.GetKeyboard().Push(key);
      } else {
        std::fprintf(stderr, "umo: UMO_KEYS: unknown key name %s (ignored)\n", Quoted(bad).c_str());
      }
    }
    TakeStartValuesFromEnvironment(m);
    m.GetConsole().StartUp();
    return m;
  }();
  return machine;
}

}  // namespace umo::platform
