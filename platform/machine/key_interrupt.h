#pragma once
// The signals that ask a program to end: SIGINT (Ctrl+C in the terminal that started it),
// SIGTERM (a kill, a shutdown) and SIGHUP (its terminal gone). Each ends a run as a break does,
// with every output of the run written whole or not at all.
//
// During a key read they are a break request: while a KeyReadInterrupt lives, each only sets a
// flag that the key wait checks; before and after, it has whatever effect it had. For the rest
// of a run, CatchEndSignals has the first of them noted for the console, which ends the run at
// the next operation's end, wait or key read. A signal that the program was started to ignore
// stays ignored.

#include <signal.h>

#include <array>
#include <csignal>

namespace umo::platform {

inline constexpr std::array<int, 3> endSignals = {SIGINT, SIGTERM, SIGHUP};

class KeyReadInterrupt {
 public:
  KeyReadInterrupt();
  ~KeyReadInterrupt();
  KeyReadInterrupt(const KeyReadInterrupt&) = delete;
  KeyReadInterrupt& operator=(const KeyReadInterrupt&) = delete;

  bool Caught() const;

 private:
  std::array<struct sigaction, endSignals.size()> previous_{};
  std::array<bool, endSignals.size()> installed_{};
};

// Takes the end signals for the rest of the program; called again, it does nothing. The first
// that comes is only noted; a second one has the effect the signal had before (a program stuck
// outside the unit can still be ended).
void CatchEndSignals();

// The first end signal that has come since CatchEndSignals took them, or 0: set by the
// signals' handler, read inline at every operation's end.
extern volatile std::sig_atomic_t caughtEndSignal;

// Whether CatchEndSignals has taken the end signals, and whether one has come since.
bool EndSignalsTaken();
inline bool EndSignalCaught() {
  return caughtEndSignal != 0;
}

}  // namespace umo::platform
