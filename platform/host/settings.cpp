/*
 * Copies the environment into a plain value; ProgramSettings does so on its first call and returns
 * the same object from then on, so later changes to a variable go unseen there.
 */
#include "platform/host/settings.h"

#include <cstdlib>

namespace umo::platform {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  // Copied, since a later setenv may overwrite what getenv points to.
  return std::string(value);
}

}  // namespace

Settings Settings::FromEnvironment() {
  Settings s;
  s.display = Variable("UMO_DISPLAY");
  s.keys = Variable("UMO_KEYS");
  s.snapshot = Variable("UMO_SNAPSHOT");
  s.skipMarker = Variable("UMO_SKIP_MARKER");
  s.screenshots = Variable("UMO_SCREENSHOTS");
  s.record = Variable("UMO_RECORD");
  s.recordHold = Variable("UMO_RECORD_HOLD");
  s.recordMax = Variable("UMO_RECORD_MAX");
  s.term = Variable("TERM");
  s.videoDriver = Variable("SDL_VIDEODRIVER");
  s.stateHome = Variable("XDG_STATE_HOME");
  s.home = Variable("HOME");
  // Only presence is kept: an empty DISPLAY counts as unset, so x11 is false.
  s.x11 = Variable("DISPLAY").has_value();
  s.wayland = Variable("WAYLAND_DISPLAY").has_value();
  s.displayServer = s.x11 || s.wayland;
  return s;
}

const Settings& ProgramSettings() {
  static const Settings settings = Settings::FromEnvironment();
  return settings;
}

}  // namespace umo::platform
