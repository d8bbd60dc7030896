#pragma once
// The compiled part of the Python module `umo`: a core is one graphics unit and the machine it
// draws on. umo.Unit() has a core with a machine of its own and no display; the module-level
// calls share the program's core, the one unit over the machine that the environment picks,
// started on first use exactly as a C++ program's is (a window, the terminal or headless).
//
// The Python layer (python/umo/__init__.py) names the calls, checks and wraps their arguments
// and calls a core with 16-bit values. The core runs the operation, ends it as a C++ program's
// plain call ends (the display shows a frame when one is due, a recording sees the step), and
// turns what the machine met meanwhile into the exception Python raises: a break (Ctrl-Break,
// Ctrl+C in the terminal, the window closed) into KeyboardInterrupt instead of the end of the
// interpreter, the end of a recording's time into SystemExit, Ctrl+C during a wait into
// whatever Python's own SIGINT handler raises.
//
// Waits and key reads run without the GIL, so that other threads go on and Ctrl+C is seen; a
// core refuses to be entered by a second thread while one is inside it.

#include <Python.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <umo/unit.hpp>
#include <vector>

#include "platform/files/picture_size.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/outputs/recording.h"

namespace umo::python {

// The largest picture block: the whole screen, in any mode.
inline constexpr std::size_t largestBlock = PictureBlockBytes(320, 200);

class Core {
 public:
  // A unit with a headless machine of its own, its key reads answered by `keys` and then, as on
  // every headless machine, by a space.
  explicit Core(const std::vector<platform::Key>& keys);
  // The program's unit. Nothing starts before its first use.
  static Core& Program();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  Unit& GetUnit() {
    if (unit_ == nullptr) StartProgram();
    return *unit_;
  }
  platform::Machine& GetMachine() {
    if (machine_ == nullptr) StartProgram();
    return *machine_;
  }

  // While an operation runs, with or without the GIL: a second thread is turned away.
  bool Busy() const { return busy_; }
  // After the program's end (EndProgram) nothing more runs on the program's unit.
  bool Ended() const { return ended_; }
  void SetBusy(bool busy) { busy_ = busy; }

  // Whether an operation may wait (the step delay), so that it is run without the GIL.
  bool MayWait() const { return unit_ != nullptr && unit_->state.stepDelay != 0; }
  // The end of an operation, as a plain call of <umo/umo.hpp> ends.
  void OperationEnded() { GetMachine().OperationEnded(); }

  // The end of the program's run, as a C++ program's end: the end snapshot and the recording
  // written, the display given back (the terminal as it was found, the window closed). Python's
  // atexit calls it, since an interpreter that ends on an uncaught KeyboardInterrupt kills
  // itself with SIGINT and so never reaches the C++ program's own end.
  void EndProgram();

  // Raises in Python what the machine left pending (needs the GIL): the exception a wait met,
  // then a break as KeyboardInterrupt, then an exit as SystemExit. True if it raised one.
  bool RaisePending();

  // The pattern that PatternBox draws when the program chose one: a copy that the Python layer
  // brings up to date from the program's buffer before each PatternBox, since the buffer itself
  // may move or change size.
  void SetPattern(const FillPattern& pattern);
  bool PatternSelected() const;
  void RefreshPattern(const FillPattern& pattern) { pattern_ = pattern; }

  // GrabPicture into a block of the core's own, as large as any block can be, zeroed first.
  const std::array<std::uint8_t, largestBlock>& Grab(std::int16_t x1, std::int16_t y1,
                                                     std::int16_t x2, std::int16_t y2);

  // The screen as a PNG file's bytes at the size asked for ("screen", "4:3" or "WxH"). False
  // with the reason in `why` when the size is not one or this umo was built without libpng.
  bool Png(const std::string& size, std::vector<std::uint8_t>& bytes, std::string& why);
  // The picture the monitor shows, three bytes (red, green, blue) a pixel, rows from the top.
  std::vector<std::uint8_t> Frame(int& width);

  // A recording of what the display shows from now on, in the program's own time, to become an
  // animated GIF of the size asked for; the hold is how long a key read, and the end, show their
  // picture. False with the reason when the size is not one, a recording runs already or this
  // umo was built without giflib.
  bool StartRecording(const std::string& size, std::uint32_t holdMilliseconds, std::string& why);
  bool Recording() const { return recording_ != nullptr; }
  // Ends it and gives the GIF's bytes.
  bool StopRecording(std::vector<std::uint8_t>& bytes, std::string& why);

 private:
  Core() = default;  // the program's, started by StartProgram
  platform::RgbImage Shown();
  void StartProgram();
  void TakeBreaksAndExits();
  bool WaitInterrupted();

  std::unique_ptr<platform::Machine> ownMachine_;
  std::unique_ptr<Unit> ownUnit_;
  platform::Machine* machine_ = nullptr;
  Unit* unit_ = nullptr;
  bool busy_ = false;
  bool ended_ = false;
  platform::MemoryRecording* recording_ =
      nullptr;  // attached to the machine's run events while it records

  bool breakPending_ = false;
  std::optional<int> exitPending_;
  // An exception raised by Python's signal handlers during a wait, kept until the operation
  // ends (PyErr_Fetch's three parts, owned).
  PyObject* errorType_ = nullptr;
  PyObject* errorValue_ = nullptr;
  PyObject* errorTrace_ = nullptr;

  FillPattern pattern_{};
  std::array<std::uint8_t, largestBlock> block_{};
};

}  // namespace umo::python
