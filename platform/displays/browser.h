#pragma once
// The screen in a web page (the WebAssembly build only): the adapter's picture drawn into the
// page's canvas, keys taken from the page, and waits that give the page its turn. Where the
// program runs on the page's own thread (a script), no wait may block it: every wait and every
// frame suspends the program and lets the browser paint and handle input before it goes on.
// Where it runs in a worker (a Python program), a wait blocks the worker and the frames are
// posted to the page. The display is the same; only how it sleeps differs.
//
// The page on the other side provides, as Module.umoPage: show(rgba, width, height), takeKey()
// (the next key as its character code, 256 for a break request, -1 for none, 0x200 plus the scan
// code and 0x400 Shift, 0x800 Ctrl, 0x1000 Alt for a key without a character, 0x2000 plus the
// character for Alt with a letter or digit), stopRequested() and keyRead(waiting).

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/displays/frame.h"
#include "platform/machine/display.h"

namespace umo::platform {

// How the page runs a drawing.
enum class Pace {
  asWritten,  // step delays in full, and the picture after every operation shown on its own
  fast,       // step delays a tenth as long; frames as they fall due
  instant,    // no step delays; frames as they fall due
};

// The picture as the canvas takes it: red, green, blue and alpha bytes, each screen pixel a
// block of scaleX by scaleY.
void ToRgba(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& rgba);

class BrowserDisplay final : public Display {
 public:
  using Clock = std::chrono::steady_clock;

  // How the program waits: suspended so that the page runs meanwhile (emscripten_sleep, on the
  // page's thread), or blocked (in a worker). 0 milliseconds still lets the page paint.
  using Sleeper = void (*)(unsigned milliseconds);

  BrowserDisplay(Pace pace, Sleeper sleep) : pace_(pace), sleep_(sleep) {}

  std::string_view Name() const override { return "browser"; }
  void FrameDue(const Adapter& adapter) override;
  void WaitForKey(const Adapter& adapter, Keyboard& keyboard) override;
  void Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) override;
  void TakeKeys(const Adapter& adapter, Keyboard& keyboard) override;
  // Shows the picture as the run left it.
  void ShowFinal(const Adapter& adapter) { Show(adapter); }
  std::uint64_t FramesShown() const override { return frames_; }

  // The run is over (Stop on the page, or the program ended): from now on waits and key reads
  // return at once, a key read as if space was pressed, so that the operation under way ends.
  void Halt() { halted_ = true; }
  bool Halted();

  // The page's speed control's value as a pace: 0 as written, 1 fast, 2 instant.
  static Pace PageSpeed(int choice) {
    return choice == 1 ? Pace::fast : choice == 2 ? Pace::instant : Pace::asWritten;
  }

  // The step delay as this pace waits it.
  static std::uint16_t PacedDelay(Pace pace, std::uint16_t milliseconds);

 private:
  // Takes the keys the page has collected; a break request goes to the key read if one is
  // waiting, else it ends the program.
  void TakeInput();
  // Draws the picture into the canvas if it can look different from the last frame.
  bool Show(const Adapter& adapter);
  // Suspends the program for this long (0: just long enough for the browser to paint).
  void Sleep(Clock::duration duration);

  Pace pace_;
  Sleeper sleep_;
  bool halted_ = false;
  bool inKeyRead_ = false;
  ShownFrame shown_;
  // The picture of the last frame, kept so that each frame is drawn into the same pixels.
  RgbImage frame_;
  std::vector<std::uint8_t> rgba_;
  Clock::time_point lastYield_ = Clock::now();
  std::uint64_t frames_ = 0;
};

}  // namespace umo::platform
