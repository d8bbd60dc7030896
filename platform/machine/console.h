#pragma once
// The console layer of the run time: start-up, the direct-video switch, reading one key with
// break handling, the switch back to text mode 3, and the millisecond wait. What it does is
// told to the machine's run events (an operation's end, a wait, a key read, the end of the
// run), which the run's outputs watch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/machine/adapter.h"
#include "platform/machine/display.h"
#include "platform/machine/key_interrupt.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/run_events.h"
#include "platform/machine/video_bios.h"

namespace umo::platform {

class Console {
 public:
  Console(Adapter& adapter, LowMemory& lowMemory, VideoBios& bios, Keyboard& keyboard,
          Display& display, RunEvents& events)
      : adapter_(adapter),
        lowMemory_(lowMemory),
        bios_(bios),
        keyboard_(keyboard),
        display_(display),
        events_(events) {}

  // Runs before the program's main body: a display found outside the text modes 0 to 3 and 7 is
  // switched to mode 3; direct video is turned on.
  void StartUp();

  bool DirectVideo() const { return directVideo_; }
  void SetDirectVideo(bool on) { directVideo_ = on; }

  // Waits until a key is available and removes it from the keyboard buffer. A break request
  // found there is taken as Break.
  Key ReadKey();
  // A program's key read: the key's character, or for a key without one 0, and then at the
  // next read its scan code without waiting, as PC programs of the time read them.
  std::uint8_t ReadCharacter();
  // Whether a key waits to be read (the scan code of the last one read included), without
  // waiting or taking it; the display takes in the keys that have arrived.
  bool KeyWaiting();

  // A break request, during a key read or at any other time: empties the keyboard buffer, echoes
  // the break as a caret, the letter C and a line break, and ends the program with exit code 255,
  // leaving the display mode as it is. An end signal (SIGINT, SIGTERM, SIGHUP) that has come is
  // a break request too, taken at the next operation's end, wait or key read.
  void Break();
  // What a break does once echoed, for a program that takes breaks itself instead of ending (the
  // Python module raises KeyboardInterrupt): the handler runs in place of the exit, and a key
  // read that met the break returns it as its key.
  void SetBreakHandler(std::function<void()> handler) { breakHandler_ = std::move(handler); }

  // Console text at the cursor. With direct video on, characters are stored into the text
  // cells in the text colour; with it off (the graphics modes) they go through the BIOS
  // teletype, which draws them with the text colour as the pixel value (the default, 7, is the
  // mode's highest; bit 7 combines by exclusive or). Carriage return, line feed and backspace
  // move the cursor as on a terminal, and the bell sounds the display's bell.
  void Write(std::string_view text);
  std::uint8_t TextAttribute() const { return textAttribute_; }
  void SetTextAttribute(std::uint8_t attribute) { textAttribute_ = attribute; }
  // Clears the window (the whole screen: pixel value 0, or blanks in the text colour) and puts
  // the cursor at its top-left.
  void ClearText();

  // Mode 3: 80 by 25 colour text, cleared; text colour light grey on black; direct video on
  // again.
  void TextMode();

  // Returns when about that many milliseconds have passed, the display kept alive meanwhile.
  // With waits free (a batch run that only wants the pictures) it returns at once, letting the
  // display show a frame if one is due. With a wait interrupt, or with the end signals caught,
  // it looks at them every few milliseconds and returns early once one says so. The run's
  // observers see the whole wait, in the program's own time, even where it costs nothing; only
  // the part within their limits is waited.
  void WaitMilliseconds(std::uint16_t milliseconds);
  void SetWaitsFree(bool free) { waitsFree_ = free; }
  void SetWaitInterrupt(std::function<bool()> interrupted) {
    waitInterrupted_ = std::move(interrupted);
  }

  // Told at the end of every operation of the program's unit: the run's observers see the step,
  // and the display shows a frame when one is due. A run that nothing watches, without an end
  // signal, on a display that shows no frames (a headless batch run), pays three tests inline.
  void OperationEnded() {
    if (events_.Watched() || EndSignalCaught() || display_.ShowsFrames()) EndOperation();
  }

  // What ends the program: by default the process exits with the code. Tests install their own.
  void SetExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }
  // Ends the program with the exit code, after the end of the run is told; an exit code of 0
  // becomes 1 if an output of the run could not be made. An observer that asks for the run's
  // end (a recording at its time limit) has it ended so.
  void Exit(int code);

 private:
  Adapter& adapter_;
  LowMemory& lowMemory_;
  VideoBios& bios_;
  Keyboard& keyboard_;
  Display& display_;
  bool directVideo_ = true;
  std::function<void(int)> exitHandler_;
  std::function<void()> breakHandler_;
  bool waitsFree_ = false;
  std::function<bool()> waitInterrupted_;

  void EndOperation();
  void Pause(std::uint16_t milliseconds);
  bool WaitInterrupted() const;
  // Ends the run where an observer or an end signal asks for it.
  void EndIfAsked();

  RunEvents& events_;
  std::uint8_t textAttribute_ = 0x07;
  // The scan code that the next key read gives, after the 0 of a key without a character.
  std::optional<std::uint8_t> pendingScan_;
  bool endSignalTaken_ = false;
};

}  // namespace umo::platform
