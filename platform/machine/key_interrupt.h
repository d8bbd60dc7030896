#pragma once
// SIGINT (Ctrl+C in the terminal that started the program) during a key read is a break
// request. While a KeyReadInterrupt lives, SIGINT only sets a flag that the key wait checks;
// before and after, SIGINT has whatever effect it had. A SIGINT that the program was started
// to ignore stays ignored.

#include <signal.h>

namespace umo::platform {

class KeyReadInterrupt {
 public:
  KeyReadInterrupt();
  ~KeyReadInterrupt();
  KeyReadInterrupt(const KeyReadInterrupt&) = delete;
  KeyReadInterrupt& operator=(const KeyReadInterrupt&) = delete;

  bool Caught() const;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace umo::platform
