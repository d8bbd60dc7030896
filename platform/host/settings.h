#pragma once
// What the program's surroundings tell the emulated machine, read from the environment once:
// which display to use, keys to type, where snapshots and the recording go, the skip marker in
// low memory, and the few variables of the outside world that the display back ends look at.
// Nothing else in umo reads the environment.

#include <optional>
#include <string>

namespace umo::platform {

struct Settings {
  // Each is the variable's text; a variable that is unset or empty is nothing.
  std::optional<std::string> display;      // UMO_DISPLAY: window, terminal or headless
  std::optional<std::string> keys;         // UMO_KEYS: key names for the key reads
  std::optional<std::string> snapshot;     // UMO_SNAPSHOT: the snapshots' base path
  std::optional<std::string> skipMarker;   // UMO_SKIP_MARKER: the low-memory byte, decimal
  std::optional<std::string> screenshots;  // UMO_SCREENSHOTS: the folder F12 saves into
  std::optional<std::string> record;       // UMO_RECORD: the GIF file the display is recorded in
  std::optional<std::string> recordHold;   // UMO_RECORD_HOLD: seconds a key read is held for
  std::optional<std::string> recordMax;    // UMO_RECORD_MAX: seconds after which it is stopped
  std::optional<std::string> term;         // TERM: the terminal's type
  std::optional<std::string> videoDriver;  // SDL_VIDEODRIVER: the person's own window driver
  std::optional<std::string> stateHome;    // XDG_STATE_HOME: where programs keep their state
  std::optional<std::string> home;         // HOME: the person's home folder
  bool displayServer = false;              // DISPLAY or WAYLAND_DISPLAY names a display server
  bool x11 = false;                        // DISPLAY is set
  bool wayland = false;                    // WAYLAND_DISPLAY is set

  static Settings FromEnvironment();
};

// The program's settings, read on first use and the same for the rest of the run.
const Settings& ProgramSettings();

}  // namespace umo::platform
