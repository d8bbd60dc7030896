#pragma once
// Which display back end a program gets. UMO_DISPLAY names one (window, terminal, headless);
// unset, the window is chosen where a display server is reachable, else the terminal where
// standard output is one, else no display at all. A back end that cannot start gives way to the
// next in the order window, terminal, headless, with a one-line note. Where the screen ends up
// shown nowhere without having been asked for that, one line says so and where it goes instead.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/display.h"

namespace umo::platform {

// The screen in a window of its own, at 4:3 with sharp pixels. Nothing, with the reason in
// `why`, when no window can be opened.
std::unique_ptr<Display> MakeWindowDisplay(std::string& why);

// The screen drawn in the terminal on standard output with coloured half blocks, keys read
// from it in raw mode. Nothing, with the reason in `why`, when there is no terminal to use.
std::unique_ptr<Display> MakeTerminalDisplay(std::string& why);

enum class DisplayKind { window, terminal, headless };

std::string_view DisplayKindName(DisplayKind kind);

// What the choice depends on, read from the process's surroundings.
struct DisplaySituation {
  std::optional<std::string> requested;  // UMO_DISPLAY, when set and not empty
  bool displayServer = false;            // DISPLAY or WAYLAND_DISPLAY is set
  bool outputIsTerminal = false;         // standard output is a terminal
  // The program itself holds the terminal (an interactive session's prompt or its result
  // lines): the terminal display cannot share it.
  bool terminalBusy = false;
  std::optional<std::string> snapshot;  // UMO_SNAPSHOT, when set and not empty

  static DisplaySituation FromEnvironment();
};

// Starts one back end, or gives nothing and says why in `why`.
using DisplayStarter = std::function<std::unique_ptr<Display>(DisplayKind, std::string& why)>;

// Tries the back ends in turn and gives the first that starts; every request it cannot follow
// adds one line (without a line break) to `notes`.
std::unique_ptr<Display> ChooseDisplay(const DisplaySituation& situation,
                                       const DisplayStarter& start,
                                       std::vector<std::string>& notes);

// The program's display, from its environment, with the notes on standard error.
// `terminalBusy`: the program keeps the terminal for itself (see DisplaySituation).
std::unique_ptr<Display> ChooseDisplay(bool terminalBusy = false);

}  // namespace umo::platform
