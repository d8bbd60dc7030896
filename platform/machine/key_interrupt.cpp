#include "platform/machine/key_interrupt.h"

#include <csignal>

namespace umo::platform {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) {
  interrupted = 1;
}

}  // namespace

KeyReadInterrupt::KeyReadInterrupt() {
  interrupted = 0;
  if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns early and sees the flag.
  action.sa_flags = 0;
  installed_ = sigaction(SIGINT, &action, nullptr) == 0;
}

KeyReadInterrupt::~KeyReadInterrupt() {
  if (installed_) sigaction(SIGINT, &previous_, nullptr);
}

bool KeyReadInterrupt::Caught() const {
  return interrupted != 0;
}

}  // namespace umo::platform
