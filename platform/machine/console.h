#pragma once
// The console layer of the run time: start-up, the direct-video switch, reading one key with
// break handling, the switch back to text mode 3, and the millisecond wait.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/machine/adapter.h"
#include "platform/machine/display.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/video_bios.h"
#include "platform/outputs/recording.h"
#include "platform/outputs/snapshot.h"

namespace umo::platform {

class Console {
 public:
  Console(Adapter& adapter, LowMemory& lowMemory, VideoBios& bios, Keyboard& keyboard,
          Display& display)
      : adapter_(adapter),
        lowMemory_(lowMemory),
        bios_(bios),
        keyboard_(keyboard),
        display_(display) {}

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
  // leaving the display mode as it is.
  void Break();

  // Console text at the cursor. With direct video on, characters are stored into the text
  // cells in the text colour; with it off (the graphics modes) they go through the BIOS
  // teletype, which draws them with the text colour as the pixel value (the default, 7, is the
  // mode's highest; bit 7 combines by exclusive or). Carriage return, line feed, backspace and
  // bell act as on a terminal.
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
  // display show a frame if one is due. With a wait interrupt it looks at it every few
  // milliseconds and returns early once it says so.
  void WaitMilliseconds(std::uint16_t milliseconds);
  void SetWaitsFree(bool free) { waitsFree_ = free; }
  void SetWaitInterrupt(std::function<bool()> interrupted) {
    waitInterrupted_ = std::move(interrupted);
  }

  // Told at the end of every operation of the program's unit: the display shows a frame when one
  // is due, and a recording sees the step.
  void OperationEnded();

  // What ends the program: by default the process exits with the code. Tests install their own.
  void SetExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }
  // Ends the program with the exit code, after the end snapshot.
  void Exit(int code);

  // Snapshots for runs without a window: one at every key read before it waits (BASE), and
  // one when the program ends (BASE-end). A snapshot that cannot be written gets one note on
  // standard error, for the first such failure of the run, and changes nothing else.
  void SetSnapshot(std::unique_ptr<Snapshot> snapshot) { snapshot_ = std::move(snapshot); }
  // The end snapshot, taken once however the program ends.
  void WriteEndSnapshot();
  // A snapshot (BASE) now, as a key read takes one: for a program that waits for its person
  // without a key read (an interactive session, after every line).
  void WriteSnapshot() { TakeSnapshot(""); }

  // A recording of the display: it sees every wait, key read and operation's end before the
  // display does, so that its time is the program's own whether or not a wait is slept, and it
  // is written when the program ends, however it ends. When its limit is reached the program is
  // stopped, with exit code 0 (1 if the recording cannot be written).
  void SetRecorder(std::unique_ptr<Recorder> recorder) { recorder_ = std::move(recorder); }
  Recorder* GetRecorder() { return recorder_.get(); }
  // Ends the recording with the screen as it is and writes it, once; a recording that cannot be
  // written gets one note on standard error. True if there is none or it was written.
  bool EndRecording();
  // What ends the program's run however it ends: the end snapshot and the recording.
  void EndOfRun();

  // Gives the snapshots and the recording over to the console of a machine that takes this
  // one's place (an interactive session starting again), which goes on with them.
  void HandOver(Console& next);

 private:
  Adapter& adapter_;
  LowMemory& lowMemory_;
  VideoBios& bios_;
  Keyboard& keyboard_;
  Display& display_;
  bool directVideo_ = true;
  std::function<void(int)> exitHandler_;
  bool waitsFree_ = false;
  std::function<bool()> waitInterrupted_;

  void TakeSnapshot(std::string_view suffix);
  void StopIfRecordingFull();
  void Pause(std::uint16_t milliseconds);

  std::uint8_t textAttribute_ = 0x07;
  // The scan code that the next key read gives, after the 0 of a key without a character.
  std::optional<std::uint8_t> pendingScan_;
  std::unique_ptr<Snapshot> snapshot_;
  bool snapshotFailureNoted_ = false;
  bool endSnapshotTaken_ = false;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace umo::platform
