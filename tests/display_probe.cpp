// A small program on the unit for the display tests: it enters a graphics mode, paints bands
// of known colours straight into screen memory and waits for one key, as the title program
// does, then goes back to text mode and ends with code 0 (255 after a break).
//
//   umo-display-probe [--mode6] [--animate MILLISECONDS] [--keys] [--text]
//
// Mode 4 (backdrop 1, palette 1): four bands of 80 pixels, values 0 1 2 3 from the left in
// the upper 100 rows and 3 2 1 0 in the lower ones. Mode 6: eight bands of 80 pixels,
// alternating 0 and 1 from the left above and 1 and 0 below. The key read gives its character
// on standard error as "key N". With --animate the bands roll for that long, first with one
// operation after each change and then with a millisecond wait after each, and the frames the
// display showed are counted on standard error. With --keys it reads keys as a game loop does
// instead of one key read: "waiting 0" once no key waits, then for each key "waiting 1" once
// KeyWaiting sees it and "key C" (a key without a character: "key 0 SCAN") for what ReadKey
// gives, until Ctrl with the left arrow or Esc. With --text it stays in text mode 3 and writes
// "TEXT MODE" there, yellow on blue, from column 30 of row 10, before its key read.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/internals.h"
#include "platform/start/default_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint8_t BandByte(bool mode6, int row, int column) {
  if (mode6) {
    const int band = (column / 10 + (row >= 100 ? 1 : 0)) % 2;
    return band ? 0xFF : 0x00;
  }
  const int value = row < 100 ? column / 20 : 3 - column / 20;
  return static_cast<std::uint8_t>(value * 0b01'01'01'01);
}

void PaintBands(umo::ScreenImage& screen, bool mode6, int roll) {
  using umo::platform::screenRowBytes;
  for (int row = 0; row < umo::platform::screenRows; ++row) {
    const std::size_t line = umo::platform::RowStart(row);
    for (int column = 0; column < screenRowBytes; ++column) {
      screen[line + static_cast<std::size_t>(column)] =
          BandByte(mode6, row, (column + roll) % screenRowBytes);
    }
  }
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Rolls the bands for `milliseconds`, after each change running one operation or waiting one
// millisecond, and says how many frames the display showed meanwhile.
void Animate(umo::platform::Machine& machine, bool mode6, int milliseconds, bool waiting) {
  umo::ScreenImage& screen = umo::ActiveUnit().screen;
  const std::uint64_t framesBefore = machine.GetDisplay().FramesShown();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(milliseconds);
  long changes = 0;
  while (Clock::now() < end) {
    PaintBands(screen, mode6, static_cast<int>(++changes % 80));
    if (waiting) {
      machine.GetConsole().WaitMilliseconds(1);
    } else {
      umo::SelectPalette(mode6 ? 0 : 1);
    }
  }
  const double elapsed = Milliseconds(Clock::now() - start);
  const std::uint64_t frames = machine.GetDisplay().FramesShown() - framesBefore;
  std::fprintf(stderr, "%s: %ld changes, %llu frames in %.0f ms: %.1f frames a second\n",
               waiting ? "waiting" : "drawing", changes, static_cast<unsigned long long>(frames),
               elapsed, static_cast<double>(frames) * 1000.0 / elapsed);
}

// Keys as a game loop takes them, through the plain calls, until Ctrl+Left or Esc.
void GameKeys() {
  std::fprintf(stderr, "waiting %d\n", umo::KeyWaiting() ? 1 : 0);
  for (;;) {
    while (!umo::KeyWaiting()) umo::WaitMilliseconds(5);
    std::fprintf(stderr, "waiting 1\n");
    const char key = umo::ReadKey();
    if (key != 0) {
      std::fprintf(stderr, "key %d\n", key);
      if (key == 27) return;
      continue;
    }
    const auto scan = static_cast<unsigned char>(umo::ReadKey());
    std::fprintf(stderr, "key 0 %d\n", scan);
    if (scan == 0x73) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool mode6 = false;
  bool gameKeys = false;
  bool text = false;
  int animate = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mode6") == 0) {
      mode6 = true;
    } else if (std::strcmp(argv[i], "--animate") == 0 && i + 1 < argc) {
      animate = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--keys") == 0) {
      gameKeys = true;
    } else if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else {
      std::fprintf(
          stderr,
          "usage: umo-display-probe [--mode6] [--animate MILLISECONDS] [--keys] [--text]\n");
      return 2;
    }
  }

  const Clock::time_point start = Clock::now();
  umo::platform::Machine& machine = umo::platform::DefaultMachine();
  std::fprintf(stderr, "display: %s, started in %.1f ms\n",
               std::string(machine.GetDisplay().Name()).c_str(),
               Milliseconds(Clock::now() - start));

  if (text) {
    umo::SetTextColour(0x1E);
    umo::MoveCursor(30, 10);
    umo::WriteText("TEXT MODE");
    std::fprintf(stderr, "key %d\n", umo::ReadKey());
    return 0;
  }
  if (mode6) {
    umo::EnterMode6();
  } else {
    umo::EnterMode4();
    umo::SetBackdrop(1);
    umo::SelectPalette(1);
  }
  if (animate > 0) {
    Animate(machine, mode6, animate, false);
    Animate(machine, mode6, animate, true);
  }
  PaintBands(umo::ActiveUnit().screen, mode6, 0);
  if (gameKeys) {
    GameKeys();
    machine.GetConsole().TextMode();
    return 0;
  }
  const umo::platform::Key key = machine.GetConsole().ReadKey();
  std::fprintf(stderr, "key %d\n", key.ascii);
  machine.GetConsole().TextMode();
  return 0;
}
