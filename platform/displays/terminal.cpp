// The screen in the terminal on standard output: coloured half blocks on the alternate screen
// with the cursor hidden (a text mode's cells as the terminal's own characters), keys read in
// raw mode, their escape sequences as the PC's keys without a character. The terminal is given
// back as it was found on every way out: the normal end of the program, a break, SIGINT,
// SIGTERM, SIGHUP or SIGQUIT, and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): the
// handlers put it back and then let the signal take the course it would have taken without
// them.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/displays/frame.h"
#include "platform/displays/paced.h"
#include "platform/displays/terminal_keys.h"
#include "platform/displays/terminal_painter.h"
#include "platform/host/settings.h"

namespace umo::platform {

namespace {

// A terminal takes longer to draw than a window; 30 frames a second keep a slow link usable.
constexpr std::chrono::milliseconds terminalFrameInterval{33};
// How long the rest of an escape sequence may take to arrive after its ESC, and the most of it
// that is read (the longest a key sends is about eight bytes).
constexpr int escapeSequenceMilliseconds = 30;
constexpr std::size_t maxSequenceBytes = 32;
// How often a key read or a long wait looks at the terminal's size while nothing is typed.
constexpr std::chrono::milliseconds keyReadPoll{50};

constexpr char enterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char leaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr std::array<int, 9> restoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};

// What the signal handlers need to give the terminal back; only one terminal display lives.
volatile std::sig_atomic_t terminalTaken = 0;
int terminalInput = -1;
int terminalOutput = -1;
termios terminalSaved{};
std::array<struct sigaction, restoringSignals.size()> previousActions{};
std::array<bool, restoringSignals.size()> handled{};

// One write of what is left, which it then advances past; false where the terminal takes no
// more. A write cut short by a signal, or refused for now, is tried again by the next call.
bool WriteSome(int fd, const char*& data, std::size_t& size) {
  const ssize_t written = write(fd, data, size);
  if (written < 0) {
    if (errno == EINTR) return true;
    if (errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
      return true;
    }
    return false;
  }
  data += written;
  size -= static_cast<std::size_t>(written);
  return true;
}

// Async-signal-safe: write, poll.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0 && WriteSome(fd, data, size)) {
  }
}

// Writes the screen's bytes while the terminal is still the display's. The signals sent from
// outside wait while each piece is written, and a piece starts only while the terminal has not
// been given back: the rest of a frame that a handler cut short must not land on the normal
// screen after the handler left the alternate one.
void WriteWhileTaken(const char* data, std::size_t size) {
  sigset_t sent;
  sigemptyset(&sent);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&sent, signal);
  bool more = true;
  while (more && size > 0) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &sent, &before);
    more = terminalTaken != 0 && WriteSome(terminalOutput, data, size);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

// Async-signal-safe: write, tcsetattr.
void GiveTerminalBack() {
  if (terminalTaken == 0) return;
  terminalTaken = 0;
  WriteAll(terminalOutput, leaveSequence, sizeof leaveSequence - 1);
  tcsetattr(terminalInput, TCSANOW, &terminalSaved);
}

extern "C" void RestoreAndRaise(int signal, siginfo_t* info, void*) {
  GiveTerminalBack();
  for (std::size_t i = 0; i < restoringSignals.size(); ++i) {
    if (restoringSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  }
  // A fault comes back by itself as the faulting instruction runs again; every other signal
  // (sent, raised, or abort's) is raised once more. Either way it is blocked while this handler
  // runs and meets the earlier action as the handler returns.
  const bool fault =
      (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
      info != nullptr && info->si_code > 0;
  if (!fault) raise(signal);
}

class TerminalDisplay final : public PacedDisplay {
 public:
  TerminalDisplay() : PacedDisplay(terminalFrameInterval, keyReadPoll) {}
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;
  ~TerminalDisplay() override { Shut(); }

  bool Open(std::string& why);

  std::string_view Name() const override { return "terminal"; }
  void Bell() override {
    if (open_) WriteWhileTaken("\a", 1);
  }

 private:
  bool IsOpen() const override { return open_; }
  void TakeInput(const Adapter&) override { ReadKeys(); }
  void AwaitInput(const Adapter& adapter, Clock::duration timeout) override;
  void Show(const Adapter& adapter) override;
  void Shut() override;

  void ReadKeys();
  // The next byte of input if one comes within `milliseconds`.
  std::optional<std::uint8_t> NextByte(int milliseconds);
  bool Size(int& columns, int& rows) const;

  bool open_ = false;
  int input_ = -1;
  bool ownInput_ = false;
  TerminalPainter painter_;
  ShownFrame shown_;
  // The picture of the last frame, kept so that each frame is drawn into the same pixels.
  RgbImage frame_;
  int columns_ = 0;
  int rows_ = 0;
};

bool TerminalDisplay::Open(std::string& why) {
  if (terminalTaken != 0) {
    why = "the terminal is in use";
    return false;
  }
  if (isatty(STDOUT_FILENO) != 1) {
    why = "standard output is not a terminal";
    return false;
  }
  const std::optional<std::string>& type = ProgramSettings().term;
  if (!type || *type == "dumb") {
    why = type ? "TERM=dumb draws no colours" : "TERM is not set";
    return false;
  }
  if (isatty(STDIN_FILENO) == 1) {
    input_ = STDIN_FILENO;
  } else {
    // Keys come from the terminal that shows the screen even when standard input is a file.
    input_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (input_ < 0) {
      why = std::string("no terminal to read keys from: ") + std::strerror(errno);
      return false;
    }
    ownInput_ = true;
  }
  termios saved{};
  if (tcgetattr(input_, &saved) != 0) {
    why = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    Shut();
    return false;
  }
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  terminalInput = input_;
  terminalOutput = STDOUT_FILENO;
  terminalSaved = saved;
  for (std::size_t i = 0; i < restoringSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(restoringSignals[i], nullptr, &current);
    // A signal the program was started to ignore stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = RestoreAndRaise;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int other : restoringSignals) sigaddset(&action.sa_mask, other);
    handled[i] = sigaction(restoringSignals[i], &action, &previousActions[i]) == 0;
  }
  terminalTaken = 1;
  if (tcsetattr(input_, TCSANOW, &raw) != 0) {
    why = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
    Shut();
    return false;
  }
  open_ = true;
  WriteWhileTaken(enterSequence, sizeof enterSequence - 1);
  return true;
}

void TerminalDisplay::Shut() {
  GiveTerminalBack();
  for (std::size_t i = 0; i < restoringSignals.size(); ++i) {
    if (handled[i]) sigaction(restoringSignals[i], &previousActions[i], nullptr);
    handled[i] = false;
  }
  if (ownInput_ && input_ >= 0) close(input_);
  input_ = -1;
  ownInput_ = false;
  open_ = false;
}

std::optional<std::uint8_t> TerminalDisplay::NextByte(int milliseconds) {
  pollfd in{input_, POLLIN, 0};
  if (poll(&in, 1, milliseconds) <= 0) return std::nullopt;
  std::uint8_t byte = 0;
  if (read(input_, &byte, 1) != 1) return std::nullopt;
  return byte;
}

void TerminalDisplay::AwaitInput(const Adapter&, Clock::duration timeout) {
  // A long wait still looks at the terminal's size now and then: the frame shown after it
  // notices a resize.
  const Clock::duration slice = std::min<Clock::duration>(timeout, keyReadPoll);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count();
  timespec pause{static_cast<time_t>(nanoseconds / 1'000'000'000),
                 static_cast<long>(nanoseconds % 1'000'000'000)};
  pollfd in{input_, POLLIN, 0};
  if (ppoll(&in, 1, &pause, nullptr) > 0) ReadKeys();
}

void TerminalDisplay::ReadKeys() {
  while (auto byte = NextByte(0)) {
    switch (*byte) {
      case 0x03:
        // Ctrl+C: the terminal has no Break key.
        Break();
        break;
      case 0x1B: {
        auto next = NextByte(escapeSequenceMilliseconds);
        if (!next) {
          Queue(Key{false, 0x1B});
          break;
        }
        // Alt with a key, or a key without a character: for CSI and SS3 its parameters, then
        // one final byte from @ to ~.
        std::string sequence(1, static_cast<char>(*next));
        if (*next == '[' || *next == 'O') {
          while (sequence.size() < maxSequenceBytes && !EndsEscapeSequence(sequence)) {
            auto part = NextByte(escapeSequenceMilliseconds);
            if (!part) break;
            sequence += static_cast<char>(*part);
          }
        }
        if (auto key = KeyOfEscapeSequence(sequence)) Queue(*key);
        break;
      }
      case 0x7F:
        Queue(Key{false, 0x08});
        break;
      case '\n':
        Queue(Key{false, '\r'});
        break;
      default:
        if (*byte >= 0x80) {
          // A character beyond ASCII: its continuation bytes belong to the same key.
          const int following = *byte >= 0xF0 ? 3 : *byte >= 0xE0 ? 2 : *byte >= 0xC0 ? 1 : 0;
          for (int i = 0; i < following; ++i) {
            if (!NextByte(escapeSequenceMilliseconds)) break;
          }
          Queue(Key{false, 0});
        } else {
          Queue(Key{false, *byte});
        }
        break;
    }
  }
}

bool TerminalDisplay::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    columns = 80;
    rows = 24;
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void TerminalDisplay::Show(const Adapter& adapter) {
  // A signal's handler may have given the terminal back already while the program goes on to
  // its end.
  if (!open_ || terminalTaken == 0) return;
  int columns = 0;
  int rows = 0;
  Size(columns, rows);
  const bool resized = columns != columns_ || rows != rows_;
  if (!resized && !shown_.Differs(adapter)) return;
  columns_ = columns;
  rows_ = rows;
  FrameStarted();
  std::string bytes;
  if (adapter.InGraphicsMode()) {
    adapter.Render(frame_);
    bytes = painter_.Paint(frame_, columns, rows);
  } else {
    // A text mode's cells are the terminal's own characters, readable at any size.
    bytes = painter_.PaintText(adapter.Memory(), adapter.Width() / 8, columns, rows);
  }
  WriteWhileTaken(bytes.data(), bytes.size());
  shown_.Remember(adapter);
  FrameFinished();
}

}  // namespace

std::unique_ptr<Display> MakeTerminalDisplay(std::string& why) {
  auto display = std::make_unique<TerminalDisplay>();
  if (!display->Open(why)) return nullptr;
  return display;
}

}  // namespace umo::platform
