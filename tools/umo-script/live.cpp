// The interactive session's front ends: the prompt (GNU readline, in its callback form) and the
// lines of a pipe. Both wait for input in short slices and let the display show its frames and
// take its events in between, so that the window stays drawn, resizable, and answers F11 and
// F12 while nothing is typed.

#include "tools/umo-script/live.h"

#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/machine/key_interrupt.h"
#include "tools/umo-script/interactive.h"

namespace umo::script {

namespace {

constexpr char prompt[] = "umo> ";
// How long a wait for input lasts before the display gets its turn.
constexpr int inputSliceMilliseconds = 20;

// SIGINT (Ctrl+C in the terminal) only sets this; the loops and the running session look at it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteSessionInterrupt(int) {
  interrupted = 1;
}

// SIGINT taken over for the session's life, and given back as it was.
class InterruptFlag {
 public:
  InterruptFlag() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = NoteSessionInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for input returns at once and sees the flag.
    action.sa_flags = 0;
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~InterruptFlag() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

// What the readline callbacks, which take no context of their own, work with.
struct Live {
  Session& session;
  Interactive& interactive;
  History* history = nullptr;
  bool ended = false;
  bool stopRequested = false;  // Ctrl+Break in the window
  bool closed = false;         // the window closed
  bool brokeLine = false;      // the line break after the terminal's ^C is written
  bool atPrompt = false;
  std::vector<std::string> candidates;
};
Live* live = nullptr;

void KeepDisplayAlive(Session& session) {
  platform::Machine& machine = session.GetMachine();
  machine.GetDisplay().FrameDue(machine.GetAdapter());
}

// The terminal echoes Ctrl+C as ^C with no line break: one goes after it, before what the
// session says next.
void BreakLineAfterInterrupt(Live& l) {
  if (interrupted == 0 || l.brokeLine || !l.atPrompt) return;
  l.brokeLine = true;
  std::cout << '\n' << std::flush;
}

// Runs one line, with Ctrl+C and Ctrl+Break stopping it rather than the program.
bool RunLine(Live& l, const std::string& text) {
  interrupted = 0;
  l.stopRequested = false;
  l.brokeLine = false;
  const bool goOn = l.interactive.Take(text);
  BreakLineAfterInterrupt(l);
  interrupted = 0;
  l.stopRequested = false;
  return goOn;
}

// --- at the prompt ------------------------------------------------------------------------

char* NextCandidate(const char*, int state) {
  static std::size_t next = 0;
  if (state == 0) next = 0;
  if (live == nullptr || next >= live->candidates.size()) return nullptr;
  return strdup(live->candidates[next++].c_str());
}

char** CompleteWord(const char* text, int start, int end) {
  rl_attempted_completion_over = 1;
  if (live == nullptr) return nullptr;
  const Interactive::Completion completion =
      live->interactive.Complete(std::string_view(rl_line_buffer, static_cast<std::size_t>(end)),
                                 static_cast<std::size_t>(start));
  if (completion.files) {
    rl_attempted_completion_over = 0;  // readline's own completion of file names
    return nullptr;
  }
  live->candidates = completion.words;
  return rl_completion_matches(text, NextCandidate);
}

void TakeTypedLine(char* typed) {
  if (live == nullptr) return;
  if (typed == nullptr) {  // Ctrl+D, or the terminal gone
    std::fputs("\n", rl_outstream);
    live->ended = true;
    rl_callback_handler_remove();
    return;
  }
  const std::string text(typed);
  std::free(typed);
  if (live->history->Add(text)) add_history(text.c_str());
  if (!RunLine(*live, text)) {
    live->ended = true;
    rl_callback_handler_remove();
  }
}

// Ctrl+C at the prompt: the line typed so far is dropped, and a fresh prompt follows.
void CancelLine() {
  rl_free_line_state();
  rl_callback_sigcleanup();
  rl_replace_line("", 0);
  rl_point = rl_end = 0;
  std::fputs("^C", rl_outstream);
  rl_crlf();
  rl_on_new_line();
  rl_redisplay();
}

void RunAtPrompt(Live& l) {
  static char wordBreaks[] = " \t";
  History history(HistoryPath(platform::ProgramSettings()), std::cerr);
  l.history = &history;
  using_history();
  stifle_history(static_cast<int>(History::historyLines));
  for (const std::string& line : history.Lines()) add_history(line.c_str());

  rl_readline_name = "umo-script";
  rl_catch_signals = 0;
  rl_attempted_completion_function = CompleteWord;
  rl_completer_word_break_characters = wordBreaks;
  std::cerr << "umo-script: one operation a line; :help lists them, Tab completes, Ctrl+D ends\n";
  rl_callback_handler_install(prompt, TakeTypedLine);
  while (!l.ended && !l.closed && !platform::EndSignalCaught()) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, inputSliceMilliseconds);
    if (interrupted != 0) {
      interrupted = 0;
      CancelLine();
      continue;
    }
    if (ready > 0) rl_callback_read_char();
    l.stopRequested = false;  // a Ctrl+Break with nothing running stops nothing
    KeepDisplayAlive(l.session);
  }
  if (!l.ended) {
    rl_callback_handler_remove();
    std::fputs("\n", rl_outstream);
  }
  clear_history();
}

// --- from a pipe --------------------------------------------------------------------------

void RunFromInput(Live& l) {
  std::string pending;
  char buffer[4096];
  while (!l.ended && !l.closed) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, inputSliceMilliseconds);
    // With no line being typed, Ctrl+C ends a session fed from a pipe, and so does any end
    // signal (which ends the run as a break once the session is over).
    if (interrupted != 0 || platform::EndSignalCaught()) break;
    KeepDisplayAlive(l.session);
    if (ready <= 0) continue;
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      std::cerr << "umo-script: cannot read standard input: " << std::strerror(errno) << '\n';
      break;
    }
    if (got == 0) {
      if (!pending.empty()) RunLine(l, pending);
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; !l.ended && (end = pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (!RunLine(l, pending.substr(start, end - start)) || l.closed) l.ended = true;
    }
    pending.erase(0, start);
  }
}

}  // namespace

void RunInteractive(Session& session, bool atPrompt) {
  InterruptFlag flag;
  Interactive interactive(session, std::cout, std::cerr, !atPrompt);
  Live l{session, interactive, nullptr, false, false, false, false, atPrompt, {}};
  live = &l;
  session.SetStopCheck([&l] {
    BreakLineAfterInterrupt(l);
    return interrupted != 0 || l.stopRequested || l.closed;
  });
  session.SetMachineSetup([&l](platform::Machine& machine) {
    machine.GetDisplay().SetBreakHandler([&l] { l.stopRequested = true; });
    machine.GetDisplay().SetCloseHandler([&l] { l.closed = true; });
  });
  if (atPrompt) {
    RunAtPrompt(l);
  } else {
    RunFromInput(l);
  }
  session.SetMachineSetup(nullptr);
  session.SetStopCheck(nullptr);
  session.GetMachine().GetDisplay().SetBreakHandler(nullptr);
  session.GetMachine().GetDisplay().SetCloseHandler(nullptr);
  live = nullptr;
}

}  // namespace umo::script
