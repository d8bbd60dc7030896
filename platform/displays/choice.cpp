/*
 * Turns the environment into an ordered list of display kinds and starts them one by one until one
 * succeeds. The overload that takes a situation, a starter and a note list does all the deciding
 * and prints nothing, so it can run with made-up surroundings. The short overload fills in the
 * situation, passes the real makers as the starter, and prints the notes once the choice is made.
 */
#include "platform/displays/choice.h"

#include <unistd.h>

#include <cstdio>

#include "platform/host/quoted.h"
#include "platform/host/settings.h"

namespace umo::platform {

// KindNamed matches against these strings too, so changing one changes both the wording of the
// notes and the UMO_DISPLAY value that is accepted.
std::string_view DisplayKindName(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::window:
      return "window";
    case DisplayKind::terminal:
      return "terminal";
    case DisplayKind::headless:
      return "headless";
  }
  return "headless";
}

namespace {

// The match is exact, so "Window" gives nothing. A new kind must join this list as well as the
// switch in DisplayKindName, or it cannot be asked for by name.
std::optional<DisplayKind> KindNamed(std::string_view name) {
  for (DisplayKind kind : {DisplayKind::window, DisplayKind::terminal, DisplayKind::headless}) {
    if (name == DisplayKindName(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace

// Leaves terminalBusy at false, since nothing read here tells it; the caller sets it afterwards.
DisplaySituation DisplaySituation::FromEnvironment() {
  DisplaySituation situation;
  const Settings& settings = ProgramSettings();
  situation.requested = settings.display;
  situation.displayServer = settings.displayServer;
  situation.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  situation.snapshot = settings.snapshot;
  return situation;
}

std::unique_ptr<Display> ChooseDisplay(const DisplaySituation& situation,
                                       const DisplayStarter& start,
                                       std::vector<std::string>& notes) {
  std::optional<DisplayKind> requested;
  if (situation.requested) {
    requested = KindNamed(*situation.requested);
    if (!requested) {
      notes.push_back("umo: UMO_DISPLAY: unknown display " + Quoted(*situation.requested) +
                      " (window, terminal or headless); choosing one by itself");
    } else if (*requested == DisplayKind::terminal && situation.terminalBusy) {
      notes.push_back(
          "umo: the terminal display cannot share the terminal with the session; choosing "
          "another by itself");
      // With the request forgotten, the code below treats it like an unset one, so the window is
      // tried first if there is a display server.
      requested.reset();
    }
  }
  const bool terminalUsable = situation.outputIsTerminal && !situation.terminalBusy;

  // The back end asked for is tried whatever the surroundings; those it gives way to, and the
  // ones of a choice made by itself, only where they can work.
  std::vector<DisplayKind> order;
  if (requested) order.push_back(*requested);
  if (!requested && situation.displayServer) order.push_back(DisplayKind::window);
  // An empty request compares unequal to every kind, so an unset choice passes here just as a
  // requested window does. With a display server and a usable terminal, both give window,
  // terminal, headless; a requested terminal gives terminal, headless.
  if (requested != DisplayKind::terminal && requested != DisplayKind::headless && terminalUsable) {
    order.push_back(DisplayKind::terminal);
  }
  // Headless is in the list exactly once whatever was requested, so front() below has an element
  // to look at.
  if (requested != DisplayKind::headless) order.push_back(DisplayKind::headless);

  // Shown nowhere without having asked for it: where the screen goes instead.
  const std::string nowhere =
      situation.snapshot
          ? "the screen goes to " + *situation.snapshot + ".png and " + *situation.snapshot +
                ".screen"
          : std::string("the screen is not shown (UMO_SNAPSHOT=BASE writes it to BASE.png)");
  if (order.front() == DisplayKind::headless && requested != DisplayKind::headless) {
    notes.push_back(std::string("umo: no display server to open a window on, and ") +
                    (situation.terminalBusy ? "the terminal holds the session"
                                            : "standard output is no terminal") +
                    ": " + nowhere);
  }

  for (std::size_t i = 0; i < order.size(); ++i) {
    // Fresh for each attempt, so one back end's reason cannot turn up in the next one's note.
    std::string why;
    if (auto display = start(order[i], why)) return display;
    const bool last = i + 1 == order.size();
    const bool headlessNext = !last && order[i + 1] == DisplayKind::headless;
    notes.push_back("umo: cannot start the " + std::string(DisplayKindName(order[i])) +
                    " display (" + Escaped(why, shownPathBytes) + ")" +
                    (last ? std::string()
                          : "; using the " + std::string(DisplayKindName(order[i + 1])) +
                                " display instead" +
                                (headlessNext ? ": " + nowhere : std::string())));
  }
  // Only a headless display that cannot start ends here; there is always one more.
  return MakeHeadlessDisplay();
}

std::unique_ptr<Display> ChooseDisplay(bool terminalBusy) {
  std::vector<std::string> notes;
  DisplaySituation situation = DisplaySituation::FromEnvironment();
  situation.terminalBusy = terminalBusy;
  auto display = ChooseDisplay(
      situation,
      [](DisplayKind kind, std::string& why) -> std::unique_ptr<Display> {
        switch (kind) {
          case DisplayKind::window:
            return MakeWindowDisplay(why);
          case DisplayKind::terminal:
            return MakeTerminalDisplay(why);
          case DisplayKind::headless:
            return MakeHeadlessDisplay();
        }
        return MakeHeadlessDisplay();
      },
      notes);
  for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
  return display;
}

}  // namespace umo::platform
