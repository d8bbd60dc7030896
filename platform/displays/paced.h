#pragma once
// What the window and the terminal share: when a frame is shown. Both present frames from the
// program's one thread, at every wait and key read and at the end of an operation once the last
// look is a frame interval old, and both let a wait sleep only until the next frame is due. A
// back end says only how it takes in input (with and without waiting for it), how it shows a
// frame, whether it is still open, and how long its frames and key-read sleeps last.

#include <chrono>
#include <cstdint>

#include "platform/machine/display.h"

namespace umo::platform {

class PacedDisplay : public Display {
 public:
  using Clock = std::chrono::steady_clock;

  void FrameDue(const Adapter& adapter) final;
  void WaitForKey(const Adapter& adapter, Keyboard& keyboard) final;
  void Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) final;
  void TakeKeys(const Adapter& adapter, Keyboard& keyboard) final;
  std::uint64_t FramesShown() const final { return frames_; }

 protected:
  // `keyReadPoll` is how long a key read sleeps between looks at a SIGINT (and at whatever
  // else the back end looks at) while nothing is typed.
  PacedDisplay(Clock::duration frameInterval, Clock::duration keyReadPoll)
      : frameInterval_(frameInterval), keyReadPoll_(keyReadPoll) {}

  virtual bool IsOpen() const = 0;
  // Takes in the input that has arrived, without waiting.
  virtual void TakeInput(const Adapter& adapter) = 0;
  // Waits at most `timeout` for input and takes in what came.
  virtual void AwaitInput(const Adapter& adapter, Clock::duration timeout) = 0;
  // Shows the picture if it can look different from the last frame shown.
  virtual void Show(const Adapter& adapter) = 0;
  // Gives back what the back end took.
  virtual void Shut() = 0;

  // What Show reports: a frame begins now (the next one is due a frame interval later), and a
  // frame reached the person.
  void FrameStarted() { lastShown_ = Clock::now(); }
  void FrameFinished() { ++frames_; }
  Clock::duration SinceLastFrame() const { return Clock::now() - lastShown_; }

  // A break request from the person (the window closed, Ctrl+Break, Ctrl+C in the terminal):
  // during a key read it is the key read's answer; at any other time it ends the program.
  void Break();

 private:
  void ShowIfDue(const Adapter& adapter) {
    if (SinceLastFrame() >= frameInterval_) Show(adapter);
  }

  const Clock::duration frameInterval_;
  const Clock::duration keyReadPoll_;
  bool inKeyRead_ = false;
  Clock::time_point lastShown_{};
  Clock::time_point lastLook_{};
  std::uint64_t frames_ = 0;
};

}  // namespace umo::platform
