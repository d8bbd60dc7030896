#include "platform/start/default_machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/choice.h"
#include "platform/host/quoted.h"
#include "platform/host/settings.h"
#include "platform/outputs/gif.h"
#include "platform/outputs/recording.h"

namespace umo::platform {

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

}  // namespace

void TakeSettings(Machine& m, const Settings& settings) {
  if (settings.keys) {
    std::string bad;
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
  m.GetLowMemory().Write(skipMarkerAddress, value);
  if (settings.snapshot) {
    m.GetConsole().SetSnapshot(std::make_unique<Snapshot>(*settings.snapshot));
  }
  if (auto recorder = RecorderFromSettings(settings)) {
    m.GetConsole().SetRecorder(std::move(recorder));
  }
}

Machine& DefaultMachine() {
  static Machine& machine = []() -> Machine& {
    static Machine m(ChooseDisplay());
    TakeSettings(m, ProgramSettings());
    // The last snapshot and the recording are written however the program ends.
    if (ProgramSettings().snapshot || m.GetConsole().GetRecorder()) {
      std::atexit([] { DefaultMachine().GetConsole().EndOfRun(); });
    }
    m.GetConsole().StartUp();
    return m;
  }();
  return machine;
}

}  // namespace umo::platform
