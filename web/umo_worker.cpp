// The unit for Python programs on the page: compiled to WebAssembly and run in the page's
// worker (web/worker.js), beside Pyodide, whose `umo` module (web/umo_page.py) calls it. The
// worker's thread is its own, so waits block it; frames, key reads and the end of a run reach
// the page through the worker's Module.umoPage, as the page's own display gives them.
//
// A unit is a handle: the program's one unit (the page's canvas, made anew for each run) or a
// unit of the program's own over a headless machine (umo.Unit()). Operations are called by
// their row in umo-script's table, the one list of the unit's operations with their kinds of
// parameter:
//
//   umo_operation_count()              the rows
//   umo_operation_name(row)            the operation's name ("PutDot")
//   umo_operation_kinds(row)           its parameters, a letter each: i integer, p pattern (8
//                                      bytes), b a picture block read, w a picture block written,
//                                      t text; then "=" if it has a result
//   umo_unit_new(shown, pace, record)  a handle (shown: the page's unit, at the page's pace,
//                                      recorded for umo_unit_gif if record is not 0)
//   umo_unit_free(handle)
//   umo_unit_call(handle, row, ints, bytes, size, result)
//                                      ints: the integer parameters in order; bytes: the
//                                      pattern, block or text, size bytes of it
//                                      0 done, 1 done with *result, 2 the run was ended (Stop or
//                                      a break) before or during the call
//   umo_unit_read_key(handle)          the key's character code (0, then its scan code, for a
//                                      key without one), -1 if the run was ended
//   umo_unit_wait(handle, ms)          0 done, 2 ended
//   umo_unit_ended(handle)             0 running, 1 stopped, 255 ended by a break
//   umo_unit_show(handle)              the page's unit: its picture shown as the run left it
//   umo_unit_gif(handle, size)         the page's unit: its recording ended, as a GIF file
//   umo_unit_screen(handle)            the 16,384 bytes of screen memory
//   umo_unit_frame(handle, w, h)       the picture as a monitor shows it, RGB bytes
//   umo_unit_state(handle)             the state's fields as 32-bit integers (StateFields)
//   umo_picture_header()               the 7 bytes before the screen in a picture file

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <umo/unit.hpp>
#include <umo/version.hpp>
#include <vector>

#include "platform/displays/browser.h"
#include "platform/displays/frame.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/run_events.h"
#include "platform/outputs/gif.h"
#include "platform/outputs/recording.h"
#include "tools/umo-script/script.h"
#include "web/run_recording.h"

// clang-format off
EM_JS(void, umo_worker_sleep, (unsigned milliseconds), { Module.umoPage.sleep(milliseconds); });
// clang-format on

namespace {

using umo::platform::BrowserDisplay;
using umo::platform::Machine;

constexpr int done = 0;
constexpr int doneWithResult = 1;
constexpr int ended = 2;

struct Handle {
  std::unique_ptr<Machine> machine;
  BrowserDisplay* display = nullptr;  // the page's unit only
  std::unique_ptr<umo::Unit> unit;
  // SetPattern keeps a reference: the unit's pattern lives here, with the unit.
  umo::FillPattern pattern = umo::solidPattern;
  int endedBy = 0;                                      // 1 stopped, 255 a break
  umo::platform::MemoryRecording* recording = nullptr;  // the program's (Unit.record()), if any
  umo::platform::RgbImage frame;
  std::vector<std::uint8_t> bytes;  // what the last call that gives bytes gave
};

std::map<int, std::unique_ptr<Handle>> handles;
std::string lastError;  // why the last call that can fail failed
int nextHandle = 1;
int shownHandle = 0;

Handle* Find(int handle) {
  const auto found = handles.find(handle);
  return found == handles.end() ? nullptr : found->second.get();
}

// Whether the page's run was ended: Stop pressed, or the program ended by a break.
bool Ended(Handle& h) {
  if (h.display == nullptr) return false;
  if (h.endedBy == 0 && h.display->Halted()) h.endedBy = 1;
  return h.endedBy != 0;
}

// Every unit ends each call but the key read and the wait as the plain calls do: the display's
// frame falls due and a recording sees the step.
void EndOperation(Handle& h) {
  h.machine->OperationEnded();
}

std::string Kinds(const umo::script::Operation& op) {
  std::string kinds;
  for (const umo::script::ArgKind kind : op.kinds) {
    using enum umo::script::ArgKind;
    kinds += kind == Integer    ? 'i'
             : kind == Pattern  ? 'p'
             : kind == Block    ? 'b'
             : kind == NewBlock ? 'w'
                                : 't';
  }
  if (op.hasResult) kinds += '=';
  return kinds;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int umo_operation_count() {
  return static_cast<int>(umo::script::Operations().size());
}

EMSCRIPTEN_KEEPALIVE const char* umo_operation_name(int row) {
  static std::vector<std::string> names;
  if (names.empty()) {
    for (const auto& op : umo::script::Operations()) names.emplace_back(op.name);
  }
  return names.at(static_cast<std::size_t>(row)).c_str();
}

EMSCRIPTEN_KEEPALIVE const char* umo_operation_kinds(int row) {
  static std::vector<std::string> kinds;
  if (kinds.empty()) {
    for (const auto& op : umo::script::Operations()) kinds.push_back(Kinds(op));
  }
  return kinds.at(static_cast<std::size_t>(row)).c_str();
}

EMSCRIPTEN_KEEPALIVE int umo_unit_new(int shown, int pace, int record) {
  auto h = std::make_unique<Handle>();
  if (shown != 0) {
    auto display =
        std::make_unique<BrowserDisplay>(BrowserDisplay::PageSpeed(pace), umo_worker_sleep);
    h->display = display.get();
    h->machine = std::make_unique<Machine>(std::move(display));
    Handle* raw = h.get();
    // A break (Ctrl+Break on the page) ends the run as it ends any program: the screen left as
    // it is, the program told.
    h->machine->GetConsole().SetExitHandler([raw](int code) {
      raw->endedBy = code;
      raw->display->Halt();
    });
    if (record != 0) umo::web::StartRecording(*h->machine);
  } else {
    h->machine = std::make_unique<Machine>();
  }
  h->unit = std::make_unique<umo::Unit>(*h->machine);
  const int handle = nextHandle++;
  handles[handle] = std::move(h);
  if (shown != 0) {
    // One program unit at a time: a new run's replaces the last one.
    if (shownHandle != 0) handles.erase(shownHandle);
    shownHandle = handle;
  }
  return handle;
}

EMSCRIPTEN_KEEPALIVE void umo_unit_free(int handle) {
  if (handle == shownHandle) shownHandle = 0;
  handles.erase(handle);
}

EMSCRIPTEN_KEEPALIVE int umo_unit_call(int handle, int row, const std::int32_t* ints,
                                       std::uint8_t* bytes, int size, std::int32_t* result) {
  Handle* h = Find(handle);
  const auto table = umo::script::Operations();
  if (h == nullptr || row < 0 || static_cast<std::size_t>(row) >= table.size()) return ended;
  if (Ended(*h)) return ended;
  const umo::script::Operation& op = table[static_cast<std::size_t>(row)];
  std::vector<umo::script::Argument> args(op.kinds.size());
  std::vector<std::uint8_t> block;
  // The integers come in order, without places for the pattern or block among them.
  std::size_t integers = 0;
  for (std::size_t i = 0; i < op.kinds.size(); ++i) {
    switch (op.kinds[i]) {
      case umo::script::ArgKind::Integer:
        args[i].value = static_cast<std::int16_t>(ints[integers++]);
        break;
      case umo::script::ArgKind::Pattern:
        std::memcpy(h->pattern.data(), bytes, h->pattern.size());
        args[i].pattern = &h->pattern;
        break;
      case umo::script::ArgKind::Block:
      case umo::script::ArgKind::NewBlock:
        block.assign(bytes, bytes + size);
        args[i].block = &block;
        break;
      case umo::script::ArgKind::Text:
        args[i].text =
            std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        break;
    }
  }
  const std::optional<int> value = op.invoke(*h->unit, args);
  if (!block.empty()) std::memcpy(bytes, block.data(), block.size());
  EndOperation(*h);
  if (Ended(*h)) return ended;
  if (value) {
    *result = *value;
    return doneWithResult;
  }
  return done;
}

EMSCRIPTEN_KEEPALIVE int umo_unit_read_key(int handle) {
  Handle* h = Find(handle);
  if (h == nullptr || Ended(*h)) return -1;
  const char key = umo::ReadKey(*h->unit);
  if (Ended(*h)) return -1;
  return static_cast<std::uint8_t>(key);
}

EMSCRIPTEN_KEEPALIVE int umo_unit_wait(int handle, int milliseconds) {
  Handle* h = Find(handle);
  if (h == nullptr || Ended(*h)) return ended;
  umo::WaitMilliseconds(*h->unit, static_cast<std::uint16_t>(milliseconds));
  return Ended(*h) ? ended : done;
}

EMSCRIPTEN_KEEPALIVE int umo_unit_ended(int handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return 1;
  Ended(*h);
  return h->endedBy;
}

EMSCRIPTEN_KEEPALIVE void umo_unit_show(int handle) {
  Handle* h = Find(handle);
  if (h != nullptr && h->display != nullptr) h->display->ShowFinal(h->machine->GetAdapter());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_unit_gif(int handle, int* size) {
  Handle* h = Find(handle);
  if (h == nullptr || h->display == nullptr) return nullptr;
  h->bytes = umo::web::FinishRecording(*h->machine);
  *size = static_cast<int>(h->bytes.size());
  return h->bytes.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_unit_screen(int handle) {
  Handle* h = Find(handle);
  return h == nullptr ? nullptr : h->machine->ScreenMemory().data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_unit_frame(int handle, int* width, int* height) {
  Handle* h = Find(handle);
  if (h == nullptr) return nullptr;
  h->machine->GetAdapter().Render(h->frame);
  *width = h->frame.width;
  *height = h->frame.height;
  h->bytes.resize(static_cast<std::size_t>(h->frame.width * h->frame.height) * 3);
  std::size_t at = 0;
  for (int y = 0; y < h->frame.height; ++y) {
    for (int x = 0; x < h->frame.width; ++x) {
      const std::uint32_t rgb = h->frame.At(x, y);
      h->bytes[at++] = static_cast<std::uint8_t>(rgb >> 16);
      h->bytes[at++] = static_cast<std::uint8_t>(rgb >> 8);
      h->bytes[at++] = static_cast<std::uint8_t>(rgb);
    }
  }
  return h->bytes.data();
}

EMSCRIPTEN_KEEPALIVE const char* umo_last_error() {
  return lastError.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* umo_version() {
  static const std::string text(umo::version);
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int umo_unit_keys(int handle, const char* names, int size) {
  Handle* h = Find(handle);
  if (h == nullptr) return 1;
  const auto keys = umo::platform::ParseKeyNames(
      std::string_view(names, static_cast<std::size_t>(size)), lastError);
  if (!keys) return 1;
  for (const umo::platform::Key& key : *keys) h->machine->GetKeyboard().Push(key);
  return 0;
}

EMSCRIPTEN_KEEPALIVE int umo_unit_pattern(int handle, const std::uint8_t* bytes) {
  Handle* h = Find(handle);
  if (h == nullptr) return 0;
  if (bytes != nullptr) std::memcpy(h->pattern.data(), bytes, h->pattern.size());
  return h->unit->state.patternRef == &h->pattern ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::int32_t* umo_unit_state(int handle) {
  static std::array<std::int32_t, 24> fields{};
  Handle* h = Find(handle);
  if (h == nullptr) return nullptr;
  const umo::GraphState& s = h->unit->state;
  fields = {s.turtleX.integer, s.turtleX.fraction, s.turtleY.integer, s.turtleY.fraction,
            s.viewLeft,        s.viewBottom,       s.viewRight,       s.viewTop,
            s.screenMaxX,      s.pixelInByteMask,  s.bitsPerPixel,    s.colorMask,
            s.inkColor,        s.modeFlags,        s.heading,         s.headingSigns,
            s.headingSine,     s.headingCosine,    s.homeX,           s.homeY,
            s.stepDelay,       s.colorSelect,      s.shapeFlags,      s.savedCount};
  h->bytes.assign(s.patternRef->begin(), s.patternRef->end());
  h->bytes.insert(h->bytes.end(), s.ColorMap.begin(), s.ColorMap.end());
  h->bytes.insert(h->bytes.end(), s.savedUnder.begin(), s.savedUnder.end());
  return fields.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_unit_state_bytes(int handle) {
  Handle* h = Find(handle);
  return h == nullptr ? nullptr : h->bytes.data();
}

EMSCRIPTEN_KEEPALIVE const std::int32_t* umo_unit_adapter(int handle) {
  static std::array<std::int32_t, 21> fields{};
  Handle* h = Find(handle);
  if (h == nullptr) return nullptr;
  const umo::platform::Adapter& adapter = h->machine->GetAdapter();
  const int values = adapter.Mode() == 6 ? 2 : adapter.InGraphicsMode() ? 4 : 16;
  fields = {adapter.Mode(), adapter.ColorSelect(), h->machine->GetVideoBios().LastPalette(),
            h->machine->GetVideoBios().LastColor(), values};
  for (int v = 0; v < values; ++v) {
    fields[static_cast<std::size_t>(5 + v)] = adapter.ShownColor(static_cast<std::uint8_t>(v));
  }
  return fields.data();
}

EMSCRIPTEN_KEEPALIVE int umo_unit_record(int handle, const char* size, int hold) {
  Handle* h = Find(handle);
  if (h == nullptr) return 1;
  if (h->recording != nullptr) {
    lastError = "a recording is running already";
    return 1;
  }
  const auto chosen = umo::platform::ParsePictureSize(size, lastError, true);
  if (!chosen) return 1;
  auto kept =
      std::make_unique<umo::platform::MemoryRecording>(*chosen, static_cast<std::uint32_t>(hold));
  h->recording = kept.get();
  h->machine->GetEvents().Attach(std::move(kept));
  return 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_unit_record_stop(int handle, int* size) {
  Handle* h = Find(handle);
  *size = -1;
  if (h == nullptr || h->recording == nullptr) {
    lastError = "nothing is being recorded";
    return nullptr;
  }
  const auto taken = h->machine->GetEvents().Detach(h->recording);
  h->recording = nullptr;
  if (!static_cast<umo::platform::MemoryRecording&>(*taken).Encode(h->machine->GetAdapter(),
                                                                   h->bytes, lastError)) {
    return nullptr;
  }
  *size = static_cast<int>(h->bytes.size());
  return h->bytes.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_picture_header() {
  static const auto header = umo::platform::PictureHeader{}.Bytes();
  return header.data();
}

}  // extern "C"
