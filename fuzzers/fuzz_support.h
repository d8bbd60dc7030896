#pragma once
// What the fuzz targets share: screen memory between pages that cannot be touched, a display
// that never waits, and a machine and unit over both.
//
// The 16 KiB of screen memory fill exactly four pages, with a no-access page before and after
// them: a read or write one byte outside the screen faults at once, where inside the
// adapter's own storage it would only have touched a neighbouring member.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "graphics/internals.h"
#include "platform/machine/display.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen.h"

// The targets' own checks are not instrumented for coverage: they are the same work for
// every input and would only slow the fuzzing down.
#define UMO_FUZZ_CHECK __attribute__((no_sanitize("coverage")))

namespace umo::fuzz {

// Stops the run with a message: libFuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "umo fuzz: %s\n", what);
  std::abort();
}
inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

class GuardedScreen {
 public:
  GuardedScreen() {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (platform::screenBytes % page != 0) Fail("the screen is not a whole number of pages");
    size_ = platform::screenBytes + 2 * page;
    void* mapped =
        ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) Fail("cannot map the screen's pages");
    base_ = static_cast<unsigned char*>(mapped);
    if (::mprotect(base_, page, PROT_NONE) != 0 ||
        ::mprotect(base_ + page + platform::screenBytes, page, PROT_NONE) != 0) {
      Fail("cannot guard the screen's pages");
    }
    screen_ = new (base_ + page) ScreenImage{};
  }
  ~GuardedScreen() { ::munmap(base_, size_); }
  GuardedScreen(const GuardedScreen&) = delete;
  GuardedScreen& operator=(const GuardedScreen&) = delete;

  ScreenImage& Memory() { return *screen_; }

 private:
  unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  ScreenImage* screen_ = nullptr;
};

// The screen memory every run of a target uses: mapped once, for the whole process.
inline ScreenImage& FuzzScreen() {
  static GuardedScreen* screen = new GuardedScreen();
  return screen->Memory();
}

// No display and no waiting: a step delay costs nothing, and a key read finds a space.
class NoWaitDisplay final : public platform::Display {
 public:
  std::string_view Name() const override { return "fuzz"; }
  void FrameDue(const platform::Adapter&) override {}
  void WaitForKey(const platform::Adapter&, platform::Keyboard& keyboard) override {
    if (keyboard.Empty()) keyboard.Push(platform::spaceKey);
  }
  void Wait(const platform::Adapter&, platform::Keyboard&, std::uint16_t) override {}
};

// A machine over the guarded screen memory with a unit of its own, started up.
struct FuzzMachine {
  platform::Machine machine{std::make_unique<NoWaitDisplay>(), FuzzScreen()};
  Unit unit{machine};

  FuzzMachine() {
    machine.GetConsole().StartUp();
    // Ctrl-Break would end the process; no key read here should see one.
    machine.GetConsole().SetExitHandler([](int) { Fail("the program was ended"); });
  }
};

// The 192 bytes after each bank's last row, which no drawing may touch.
UMO_FUZZ_CHECK inline bool UnshownBytesAre(const ScreenImage& screen, std::uint8_t first) {
  for (int bank = 0; bank < 2; ++bank) {
    for (int i = platform::shownBankBytes; i < platform::bankBytes; ++i) {
      const auto at = static_cast<std::size_t>(bank * platform::bankBytes + i);
      if (screen[at] != static_cast<std::uint8_t>(first + i)) return false;
    }
  }
  return true;
}
inline void MarkUnshownBytes(ScreenImage& screen, std::uint8_t first) {
  for (int bank = 0; bank < 2; ++bank) {
    for (int i = platform::shownBankBytes; i < platform::bankBytes; ++i) {
      screen[static_cast<std::size_t>(bank * platform::bankBytes + i)] =
          static_cast<std::uint8_t>(first + i);
    }
  }
}

}  // namespace umo::fuzz
