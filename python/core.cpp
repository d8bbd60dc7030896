#include "python/core.h"

#include <pybind11/pybind11.h>

#include <cstdio>

#include "platform/files/png.h"
#include "platform/outputs/gif.h"
#include "platform/outputs/recording.h"
#include "platform/start/default_machine.h"

namespace umo::python {

Core::Core(const std::vector<platform::Key>& keys)
    : ownMachine_(std::make_unique<platform::Machine>(platform::MakeHeadlessDisplay())),
      ownUnit_(std::make_unique<Unit>(*ownMachine_)),
      machine_(ownMachine_.get()),
      unit_(ownUnit_.get()) {
  for (const platform::Key& key : keys) machine_->GetKeyboard().Push(key);
  TakeBreaksAndExits();
}

Core& Core::Program() {
  static Core program;
  return program;
}

void Core::StartProgram() {
  // The program's unit brings the program's machine, made from the environment and started up
  // as a C++ program's is. Started with the GIL held: the first call takes it.
  unit_ = &ActiveUnit();
  machine_ = &platform::DefaultMachine();
  TakeBreaksAndExits();
  pybind11::module_::import("atexit").attr("register")(
      pybind11::cpp_function([] { Program().EndProgram(); }));
}

void Core::EndProgram() {
  // A thread still inside the unit (a daemon thread in a wait) keeps the display; the C++
  // end then takes care of it, as far as the interpreter's end lets it.
  if (machine_ == nullptr || ended_ || busy_) return;
  ended_ = true;
  // A recording that Python started and never stopped has no file to go to: it is let go.
  if (Recording()) {
    machine_->GetEvents().Detach(recording_);
    recording_ = nullptr;
  }
  machine_->EndRun();
  machine_->ReleaseDisplay().reset();
}

void Core::TakeBreaksAndExits() {
  platform::Console& console = machine_->GetConsole();
  console.SetBreakHandler([this] { breakPending_ = true; });
  console.SetExitHandler([this](int code) { exitPending_ = code; });
  console.SetWaitInterrupt([this] { return WaitInterrupted(); });
}

// Looked at every few milliseconds of a wait, which runs without the GIL: the wait ends early
// on a break, an exit, or an exception from Python's signal handlers (Ctrl+C), kept for later.
bool Core::WaitInterrupted() {
  if (breakPending_ || exitPending_ || errorType_ != nullptr) return true;
  PyGILState_STATE gil = PyGILState_Ensure();
  const bool raised = PyErr_CheckSignals() != 0;
  if (raised) PyErr_Fetch(&errorType_, &errorValue_, &errorTrace_);
  PyGILState_Release(gil);
  return raised;
}

bool Core::RaisePending() {
  if (errorType_ != nullptr) {
    PyErr_Restore(errorType_, errorValue_, errorTrace_);
    errorType_ = errorValue_ = errorTrace_ = nullptr;
    breakPending_ = false;
    return true;
  }
  if (breakPending_) {
    breakPending_ = false;
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    return true;
  }
  if (exitPending_) {
    const int code = *exitPending_;
    exitPending_.reset();
    PyErr_SetObject(PyExc_SystemExit, PyLong_FromLong(code));
    return true;
  }
  return false;
}

void Core::SetPattern(const FillPattern& pattern) {
  pattern_ = pattern;
  umo::SetPattern(GetUnit(), pattern_);
}

bool Core::PatternSelected() const {
  return unit_ != nullptr && unit_->state.patternRef == &pattern_;
}

const std::array<std::uint8_t, largestBlock>& Core::Grab(std::int16_t x1, std::int16_t y1,
                                                         std::int16_t x2, std::int16_t y2) {
  block_.fill(0);
  GrabPicture(GetUnit(), block_, x1, y1, x2, y2);
  return block_;
}

namespace {

// The bytes that a writer puts into a FILE, gathered in memory.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* File() { return file_; }
  // Closes the file and gives what was written.
  bool Take(std::vector<std::uint8_t>& bytes) {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) return false;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data_);
    bytes.assign(begin, begin + size_);
    return true;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace

// The screen as the monitor shows it, in the displays' own conversion.
platform::RgbImage Core::Shown() {
  platform::RgbImage image;
  image.pixels.resize(shownFramePixels);
  image.width = ShownFrame(GetUnit(), image.pixels);
  image.height = platform::Adapter::height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * platform::Adapter::height);
  return image;
}

bool Core::Png(const std::string& size, std::vector<std::uint8_t>& bytes, std::string& why) {
  const auto chosen = platform::ParsePictureSize(size, why, true);
  if (!chosen) return false;
  const platform::SizedPicture picture = platform::SizePicture(Shown(), *chosen);
  MemoryFile memory;
  if (memory.File() == nullptr) {
    why = "no memory for the picture";
    return false;
  }
  if (!platform::WritePng(memory.File(), picture.image, picture.scaleX, picture.scaleY, why)) {
    return false;
  }
  if (!memory.Take(bytes)) {
    why = "no memory for the picture";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> Core::Frame(int& width) {
  const platform::RgbImage image = Shown();
  width = image.width;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (const std::uint32_t pixel : image.pixels) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return rgb;
}

bool Core::StartRecording(const std::string& size, std::uint32_t holdMilliseconds,
                          std::string& why) {
  const auto chosen = platform::ParsePictureSize(size, why, true);
  if (!chosen) return false;
  if (Recording()) {
    why = "a recording is running already";
    return false;
  }
  auto recording = std::make_unique<platform::MemoryRecording>(*chosen, holdMilliseconds);
  recording_ = recording.get();
  GetMachine().GetEvents().Attach(std::move(recording));
  return true;
}

bool Core::StopRecording(std::vector<std::uint8_t>& bytes, std::string& why) {
  if (!Recording()) {
    why = "nothing is being recorded";
    return false;
  }
  platform::Machine& machine = GetMachine();
  const std::unique_ptr<platform::RunObserver> taken = machine.GetEvents().Detach(recording_);
  recording_ = nullptr;
  return static_cast<platform::MemoryRecording&>(*taken).Encode(machine.GetAdapter(), bytes, why);
}

}  // namespace umo::python
