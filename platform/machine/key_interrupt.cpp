#include "platform/machine/key_interrupt.h"

#include <csignal>

namespace umo::platform {

volatile std::sig_atomic_t caughtEndSignal = 0;

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) {
  interrupted = 1;
}

// Puts `handler` in place of each end signal's action that is not to ignore it, keeping the
// action from before in `previous`; `installed` says which were taken.
void Take(void (*handler)(int), std::array<struct sigaction, endSignals.size()>& previous,
          std::array<bool, endSignals.size()>& installed) {
  for (std::size_t i = 0; i < endSignals.size(); ++i) {
    if (sigaction(endSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress returns early and sees the flag.
    action.sa_flags = 0;
    installed[i] = sigaction(endSignals[i], &action, nullptr) == 0;
  }
}

std::array<struct sigaction, endSignals.size()> beforeEndSignals{};
std::array<bool, endSignals.size()> endSignalsTaken{};
bool endSignalsTakenOver = false;

// Async-signal-safe: sigaction, raise.
extern "C" void NoteEndSignal(int signal) {
  if (caughtEndSignal == 0) {
    caughtEndSignal = signal;
    return;
  }
  for (std::size_t i = 0; i < endSignals.size(); ++i) {
    if (endSignals[i] != signal) continue;
    sigaction(signal, &beforeEndSignals[i], nullptr);
    // Blocked while this handler runs, the signal meets the action from before as it returns.
    raise(signal);
  }
}

}  // namespace

KeyReadInterrupt::KeyReadInterrupt() {
  interrupted = 0;
  Take(NoteInterrupt, previous_, installed_);
}

KeyReadInterrupt::~KeyReadInterrupt() {
  for (std::size_t i = 0; i < endSignals.size(); ++i) {
    if (installed_[i]) sigaction(endSignals[i], &previous_[i], nullptr);
  }
}

bool KeyReadInterrupt::Caught() const {
  return interrupted != 0;
}

void CatchEndSignals() {
  if (endSignalsTakenOver) return;
  endSignalsTakenOver = true;
  Take(NoteEndSignal, beforeEndSignals, endSignalsTaken);
}

bool EndSignalsTaken() {
  return endSignalsTakenOver;
}

}  // namespace umo::platform
