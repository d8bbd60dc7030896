#pragma once
// How the emulated screen reaches a person: one small interface that every display back end
// (headless, terminal, window) fills in. The console layer calls it at every key read and
// wait, and the unit's operations tell it when one has ended, so that a back end can present a
// frame when one is due. All of it runs on the program's one thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/adapter.h"
#include "platform/machine/keyboard.h"

namespace umo::platform {

class Display {
 public:
  virtual ~Display() = default;

  virtual std::string_view Name() const = 0;

  // Shows the adapter's picture if a frame is due (never per pixel; about 60 times a second
  // at most while a program draws).
  virtual void FrameDue(const Adapter& adapter) = 0;
  // False for a back end whose FrameDue never shows anything (headless), so that the end of an
  // operation need not call it.
  bool ShowsFrames() const { return showsFrames_; }

  // Shows the picture and waits until the keyboard buffer holds a key or a break request,
  // putting the keys the person presses into it.
  virtual void WaitForKey(const Adapter& adapter, Keyboard& keyboard) = 0;

  // Waits about this many milliseconds, keeping the display alive meanwhile.
  virtual void Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) = 0;

  // Takes in the keys that have arrived, without waiting, and puts them into the keyboard
  // buffer: a key check (KeyWaiting) sees every key pressed so far.
  virtual void TakeKeys(const Adapter& adapter, Keyboard& keyboard) {
    (void)adapter;
    Deliver(keyboard);
  }

  // The console wrote the bell character: the back end sounds its bell, where it has one.
  virtual void Bell() {}

  // How many frames the back end has put in front of the person so far.
  virtual std::uint64_t FramesShown() const { return 0; }

  // What a back end calls when a break request arrives outside a key read (the window closed,
  // Ctrl+C in the terminal while the program draws): the machine ends the program as a break
  // during a key read would. Without a handler the break waits in the keyboard buffer.
  void SetBreakHandler(std::function<void()> handler) { breakHandler_ = std::move(handler); }
  // What a back end calls when the person closes it (the window's close button). Without a
  // handler a close is a break request.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

 protected:
  explicit Display(bool showsFrames = true) : showsFrames_(showsFrames) {}

  // Keys that arrive while no keyboard buffer is at hand (while a frame is shown at the end of
  // an operation) wait here and reach the buffer, in order, at the next wait or key read.
  void Queue(Key key) { pending_.push_back(key); }
  void Deliver(Keyboard& keyboard);
  void BreakOutsideKeyRead();
  bool HasCloseHandler() const { return static_cast<bool>(closeHandler_); }
  void CloseRequested() { closeHandler_(); }

 private:
  bool showsFrames_;
  std::deque<Key> pending_;
  std::function<void()> breakHandler_;
  std::function<void()> closeHandler_;
};

// No display at all: keys come only from the keyboard buffer, a key read that finds the buffer
// empty returns as if space had been pressed, and a key check that finds it empty finds a space
// at the next check, so that no batch run can hang.
std::unique_ptr<Display> MakeHeadlessDisplay();

}  // namespace umo::platform
