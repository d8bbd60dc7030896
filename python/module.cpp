// umo._umo, the compiled core under the Python module umo: the class Core (one unit and its
// machine) with a method for every operation and console call under its C++ name, the screen
// as a read-only buffer, pictures, the state record and recordings.
//
// The methods of the calls take their arguments as the C++ calls do, 16-bit integers (any int
// or object with __index__, taken modulo 65,536) and buffers, and are entered through CPython's
// fast calling convention rather than pybind11's dispatcher: a call costs about as much as a
// call of a built-in function, a quarter of what a pybind11 method costs (docs/python.md has
// the figures). Everything else is pybind11's.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "python/core.h"
#include "python/records.h"

namespace py = pybind11;

namespace umo::python {

namespace {

// --- Arguments ------------------------------------------------------------------------------

// The 16 bits an integer argument stands for: any int, or any object with __index__, modulo
// 65,536, the way a C++ caller's value wraps when it is narrowed. The binding's one wrap.
bool Word(PyObject* object, std::uint16_t& word) {
  if (PyLong_CheckExact(object)) {
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(object, &overflow);
    if (overflow == 0) {
      word = static_cast<std::uint16_t>(static_cast<unsigned long>(value));
      return true;
    }
  }
  PyObject* index = PyNumber_Index(object);
  if (index == nullptr) return false;
  const unsigned long long bits = PyLong_AsUnsignedLongLongMask(index);
  Py_DECREF(index);
  if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) return false;
  word = static_cast<std::uint16_t>(bits);
  return true;
}

// One argument on its way to a C++ parameter of type T, held for the length of the call.
template <typename T>
struct Argument;

template <>
struct Argument<std::int16_t> {
  std::int16_t value = 0;
  bool Take(PyObject* object) {
    std::uint16_t word = 0;
    if (!Word(object, word)) return false;
    value = static_cast<std::int16_t>(word);
    return true;
  }
  std::int16_t Get() const { return value; }
};

template <>
struct Argument<std::uint16_t> {
  std::uint16_t value = 0;
  bool Take(PyObject* object) { return Word(object, value); }
  std::uint16_t Get() const { return value; }
};

// The bytes of any object with the buffer protocol, held for as long as this lives.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() {
    if (held_) PyBuffer_Release(&view_);
  }
  // False, with Python's TypeError set, for an object that has no buffer.
  bool Take(PyObject* object) {
    held_ = PyObject_GetBuffer(object, &view_, PyBUF_SIMPLE) == 0;
    return held_;
  }
  std::span<const std::uint8_t> Span() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// A picture block to read, and text or a path (the Python layer makes them bytes: a str's
// characters 0 to 255, a path as the file system takes it).
template <>
struct Argument<PictureBlockView> : Bytes {
  PictureBlockView Get() const { return Span(); }
};

template <>
struct Argument<std::string_view> : Bytes {
  std::string_view Get() const {
    return {reinterpret_cast<const char*>(Span().data()), Span().size()};
  }
};

// --- Results --------------------------------------------------------------------------------

PyObject* Result(std::int16_t value) {
  return PyLong_FromLong(value);
}
PyObject* Result(bool value) {
  return PyBool_FromLong(value ? 1 : 0);
}
// A key's character as a string of one character, "\0" for a key without one.
PyObject* Result(char value) {
  return PyUnicode_FromOrdinal(static_cast<unsigned char>(value));
}

// --- Entering a core ------------------------------------------------------------------------

Core* CoreOf(PyObject* self) {
  try {
    return py::handle(self).cast<Core*>();
  } catch (const py::cast_error&) {
    PyErr_SetString(PyExc_TypeError, "umo: not a core");
    return nullptr;
  }
}

// Sets the Python error for a C++ exception; the unit throws none, but memory can run out.
void SetError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const FileError& e) {
    // Its message names the file and says why; the Python layer adds the path as given.
    PyObject* message = PyUnicode_DecodeFSDefault(e.what());
    if (message != nullptr) {
      PyErr_SetObject(PyExc_OSError, message);
      Py_DECREF(message);
    }
  } catch (const std::invalid_argument& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::length_error& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "umo: unknown error");
  }
}

// Runs `work` inside the core: refused while another thread is inside it, without the GIL when
// `withoutGil` says so (then `work` touches nothing of Python's), and ended by raising whatever
// the machine left pending. False with the Python error set when it did not end well.
template <typename Work>
bool Enter(Core& core, bool withoutGil, Work&& work) {
  if (core.Busy()) {
    PyErr_SetString(PyExc_RuntimeError,
                    "umo: the unit is in use by another thread (a unit takes one call at a time)");
    return false;
  }
  if (core.Ended()) {
    PyErr_SetString(PyExc_RuntimeError, "umo: the program has ended; its unit takes no calls");
    return false;
  }
  core.SetBusy(true);
  std::exception_ptr error;
  PyThreadState* saved = withoutGil ? PyEval_SaveThread() : nullptr;
  try {
    work();
  } catch (...) {
    error = std::current_exception();
  }
  if (saved != nullptr) PyEval_RestoreThread(saved);
  core.SetBusy(false);
  if (error) {
    SetError(error);
    return false;
  }
  return !core.RaisePending();
}

PyObject* None() {
  Py_INCREF(Py_None);
  return Py_None;
}

// The C function of a method entered with CPython's fast calling convention.
using FastMethod = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t count);

// --- The calls, each under its C++ name -----------------------------------------------------

// The method for `Operation`, a call in its Unit& form: the arguments converted, the operation
// run (without the GIL where the step delay may make it wait) and ended as a plain call ends.
// A console moment (a key read, a wait) always runs without the GIL and is no operation's end:
// the display and a recording see it as the console's own, as the plain call's is.
template <auto Operation, bool consoleMoment, typename = decltype(Operation)>
struct Call;

template <auto Operation, bool consoleMoment, typename R, typename U, typename... A>
struct Call<Operation, consoleMoment, R (*)(U&, A...)> {
  static PyObject* Method(PyObject* self, PyObject* const* args, Py_ssize_t count) {
    Core* core = CoreOf(self);
    if (core == nullptr) return nullptr;
    if (count != static_cast<Py_ssize_t>(sizeof...(A))) {
      PyErr_Format(PyExc_TypeError, "umo: %d arguments expected, %zd given",
                   static_cast<int>(sizeof...(A)), count);
      return nullptr;
    }
    return Run(*core, args, std::index_sequence_for<A...>{});
  }

  template <std::size_t... I>
  static PyObject* Run(Core& core, PyObject* const* args, std::index_sequence<I...>) {
    std::tuple<Argument<std::remove_cvref_t<A>>...> held;
    if (!(std::get<I>(held).Take(args[I]) && ...)) return nullptr;
    Unit& unit = core.GetUnit();
    const bool withoutGil = consoleMoment || core.MayWait();
    if constexpr (std::is_void_v<R>) {
      const bool ended = Enter(core, withoutGil, [&] {
        Operation(unit, std::get<I>(held).Get()...);
        if (!consoleMoment) core.OperationEnded();
      });
      return ended ? None() : nullptr;
    } else {
      R value{};
      const bool ended = Enter(core, withoutGil, [&] {
        value = Operation(unit, std::get<I>(held).Get()...);
        if (!consoleMoment) core.OperationEnded();
      });
      return ended ? Result(value) : nullptr;
    }
  }
};

// The Unit& form of a call, picked out of its overloads: the one whose first parameter is the
// unit.
template <typename R, typename... A>
constexpr auto UnitForm(R (*operation)(Unit&, A...)) {
  return operation;
}
template <typename R, typename... A>
constexpr auto UnitForm(R (*operation)(const Unit&, A...)) {
  return operation;
}

struct Method {
  const char* name;
  FastMethod function;
};

template <auto Operation, bool consoleMoment = false>
Method MethodOf(const char* name) {
  return {name, &Call<Operation, consoleMoment>::Method};
}

#define UMO_CALL(Name) MethodOf<UnitForm(&Name)>(#Name)
#define UMO_CONSOLE_MOMENT(Name) MethodOf<UnitForm(&Name), true>(#Name)

// Every call of <umo/umo.hpp> but SetPattern, GrabPicture, ScreenMemory and ShownFrame, which
// give or take the program's memory (the class's own methods below): the Python module's tests
// check that each call of docs/reference.md is here or there.
const std::vector<Method>& Calls() {
  // clang-format off
  static const std::vector<Method> calls = {
      UMO_CALL(EnterMode4),        UMO_CALL(EnterMode5),      UMO_CALL(EnterMode6),
      UMO_CALL(SetBackdrop),       UMO_CALL(SelectPalette),   UMO_CALL(CenterViewport),
      UMO_CALL(SetViewport),       UMO_CALL(SetInk),          UMO_CALL(SetColorMap),
      UMO_CALL(PutDot),            UMO_CALL(ReadDot),         UMO_CALL(DrawSegment),
      UMO_CALL(FillViewport),      UMO_CALL(ClearViewport),   UMO_CALL(PatternBox),
      UMO_CALL(FloodFill),         UMO_CALL(DrawCircle),      UMO_CALL(DrawArc),
      UMO_CALL(StampPicture),      UMO_CALL(TurtleHome),      UMO_CALL(PlaceTurtle),
      UMO_CALL(TurtleSkip),        UMO_CALL(TurtleForward),   UMO_CALL(TurtleBackward),
      UMO_CALL(TurnLeftBy),        UMO_CALL(TurnRightBy),     UMO_CALL(SetCompassHeading),
      UMO_CALL(TurtleXPos),        UMO_CALL(TurtleYPos),      UMO_CALL(CompassHeading),
      UMO_CALL(LowerPen),          UMO_CALL(LiftPen),         UMO_CALL(SetStepDelay),
      UMO_CALL(EnableWrap),        UMO_CALL(DisableWrap),     UMO_CALL(TurtleShown),
      UMO_CALL(ConcealTurtle),     UMO_CALL(RevealTurtle),    UMO_CALL(WriteText),
      UMO_CALL(MoveCursor),        UMO_CALL(CursorColumn),    UMO_CALL(CursorRow),
      UMO_CALL(SetTextColour),     UMO_CALL(ClearText),       UMO_CALL(KeyWaiting),
      UMO_CALL(SaveScreen),        UMO_CALL(SavePicture),
      UMO_CONSOLE_MOMENT(ReadKey), UMO_CONSOLE_MOMENT(WaitMilliseconds),
  };
  // clang-format on
  return calls;
}

#undef UMO_CONSOLE_MOMENT
#undef UMO_CALL

// Puts a fast method on the class. Its definition must outlive the class: it lives here.
void AddMethod(py::object& type, const Method& method) {
  static std::deque<PyMethodDef> definitions;
  definitions.push_back(PyMethodDef{
      method.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(method.function)),
      METH_FASTCALL, nullptr});
  PyObject* descriptor =
      PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(type.ptr()), &definitions.back());
  if (descriptor == nullptr) throw py::error_already_set();
  type.attr(method.name) = py::reinterpret_steal<py::object>(descriptor);
}

// --- Buffers and pictures -------------------------------------------------------------------

FillPattern PatternFrom(const py::object& object) {
  Bytes bytes;
  if (!bytes.Take(object.ptr())) throw py::error_already_set();
  if (bytes.Span().size() != FillPattern{}.size()) {
    throw py::value_error("umo: a fill pattern is 8 bytes, not " +
                          std::to_string(bytes.Span().size()));
  }
  FillPattern pattern{};
  std::copy(bytes.Span().begin(), bytes.Span().end(), pattern.begin());
  return pattern;
}

py::bytes BytesOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Runs a method's work inside the core, as the calls are run, raising what it leaves pending.
template <typename Work>
void Inside(Core& core, Work&& work) {
  if (!Enter(core, false, std::forward<Work>(work))) throw py::error_already_set();
}

// The screen memory, read-only, for as long as anything holds it: it keeps its core alive.
class Screen {
 public:
  explicit Screen(py::object core) : owner_(std::move(core)), core_(owner_.cast<Core*>()) {}
  const ScreenImage& Memory() const { return core_->GetMachine().ScreenMemory(); }
  Core& GetCore() const { return *core_; }

 private:
  py::object owner_;
  Core* core_;
};

// A record (python/records.h) as a dict: integers, bytes, and a tuple of the shown colours.
struct RecordFiller {
  py::dict& record;
  void operator()(const char* name, int value) const { record[name] = value; }
  void operator()(const char* name, std::span<const std::uint8_t> bytes) const {
    record[name] = BytesOf(bytes);
  }
  void operator()(const char* name, const ShownColors& shown) const {
    py::tuple colors(shown.count);
    for (int i = 0; i < shown.count; ++i) colors[static_cast<std::size_t>(i)] = shown.colors[i];
    record[name] = colors;
  }
};

py::bytes Png(Core& core, const std::string& size) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  bool made = false;
  Inside(core, [&] { made = core.Png(size, bytes, why); });
  if (!made) throw py::value_error("umo: no picture: " + why);
  return BytesOf(bytes);
}

}  // namespace

}  // namespace umo::python

using umo::python::Core;

PYBIND11_MODULE(_umo, module) {
  namespace up = umo::python;
  module.doc() = "The compiled core of the module umo: use umo itself.";

  py::class_<Core> core(module, "Core",
                        "One unit and the machine it draws on; its methods are the calls under "
                        "their C++ names, taking 16-bit integers.");
  core.def(py::init([](const std::string& keys) {
             std::string bad;
             const auto parsed = umo::platform::ParseKeyNames(keys, bad);
             if (!parsed) throw py::value_error("umo: unknown key name '" + bad + "'");
             return std::make_unique<Core>(*parsed);
           }),
           py::arg("keys") = "");
  py::object type = core;
  for (const up::Method& method : up::Calls()) up::AddMethod(type, method);

  core.def("SetPattern", [](Core& c, const py::object& pattern) {
    const umo::FillPattern bytes = up::PatternFrom(pattern);
    up::Inside(c, [&] { c.SetPattern(bytes); });
  });
  core.def("PatternSelected", [](Core& c) {
    bool selected = false;
    up::Inside(c, [&] { selected = c.PatternSelected(); });
    return selected;
  });
  core.def("RefreshPattern", [](Core& c, const py::object& pattern) {
    const umo::FillPattern bytes = up::PatternFrom(pattern);
    up::Inside(c, [&] { c.RefreshPattern(bytes); });
  });
  core.def("GrabPicture", [](Core& c, const py::object& x1, const py::object& y1,
                             const py::object& x2, const py::object& y2) {
    std::array<std::uint16_t, 4> corner{};
    const std::array<const py::object*, 4> given = {&x1, &y1, &x2, &y2};
    for (std::size_t i = 0; i < corner.size(); ++i) {
      if (!up::Word(given[i]->ptr(), corner[i])) throw py::error_already_set();
    }
    const std::array<std::uint8_t, up::largestBlock>* block = nullptr;
    up::Inside(c, [&] {
      block = &c.Grab(static_cast<std::int16_t>(corner[0]), static_cast<std::int16_t>(corner[1]),
                      static_cast<std::int16_t>(corner[2]), static_cast<std::int16_t>(corner[3]));
      c.OperationEnded();
    });
    return up::BytesOf(*block);
  });
  core.def("Screen", [](py::object self) { return up::Screen(std::move(self)); });
  core.def("Frame", [](Core& c) {
    int width = 0;
    std::vector<std::uint8_t> rgb;
    up::Inside(c, [&] { rgb = c.Frame(width); });
    return py::make_tuple(up::BytesOf(rgb), width);
  });
  core.def("ShownFrame", [](Core& c) {
    std::vector<std::uint32_t> pixels(umo::shownFramePixels);
    int width = 0;
    up::Inside(c, [&] { width = umo::ShownFrame(c.GetUnit(), pixels); });
    pixels.resize(static_cast<std::size_t>(width) * 200);
    return py::make_tuple(py::bytes(reinterpret_cast<const char*>(pixels.data()),
                                    pixels.size() * sizeof(std::uint32_t)),
                          width);
  });
  core.def("Png", &up::Png, py::arg("size") = "4:3");
  core.def("State", [](Core& c) {
    py::dict d;
    up::Inside(c, [&] { umo::python::VisitState(c.GetUnit().state, up::RecordFiller{d}); });
    return d;
  });
  core.def("Adapter", [](Core& c) {
    py::dict d;
    up::Inside(c, [&] { umo::python::VisitAdapter(c.GetMachine(), up::RecordFiller{d}); });
    return d;
  });
  core.def("StartRecording", [](Core& c, const std::string& size, std::uint32_t hold) {
    std::string why;
    bool started = false;
    up::Inside(c, [&] { started = c.StartRecording(size, hold, why); });
    if (!started) throw py::value_error("umo: cannot record: " + why);
  });
  core.def("StopRecording", [](Core& c) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    bool stopped = false;
    up::Inside(c, [&] { stopped = c.StopRecording(bytes, why); });
    if (!stopped) throw py::value_error("umo: no recording: " + why);
    return up::BytesOf(bytes);
  });
  core.def_property_readonly("recording", &Core::Recording);

  module.def(
      "program_core", [] { return &Core::Program(); }, py::return_value_policy::reference,
      "The core of the program's one unit; nothing starts before its first call.");

  py::class_<up::Screen>(module, "Screen", py::buffer_protocol(),
                         "The 16,384 bytes of screen memory, read-only and always as they are "
                         "now: bytes(screen), memoryview(screen) and numpy all read it.")
      .def_buffer([](up::Screen& s) {
        const umo::ScreenImage& memory = s.Memory();
        return py::buffer_info(const_cast<std::uint8_t*>(memory.data()), 1,
                               py::format_descriptor<std::uint8_t>::format(), 1,
                               {static_cast<py::ssize_t>(memory.size())}, {1}, true);
      })
      .def("__len__", [](const up::Screen& s) { return s.Memory().size(); })
      .def("__getitem__",
           [](const py::object& self, const py::object& key) {
             return py::memoryview(self).attr("__getitem__")(key);
           })
      .def("__repr__", [](const up::Screen&) { return "<umo screen memory, 16384 bytes>"; })
      .def(
          "_repr_png_", [](const up::Screen& s) { return up::Png(s.GetCore(), "4:3"); },
          "The screen as a PNG at 4:3 with sharp pixels, for Jupyter.");

  // A call through pybind11 that does nothing, with the arguments of PutDot: the yardstick that
  // the call-overhead benchmark sets the calls against.
  module.def("no_op", [](std::int16_t, std::int16_t, std::int16_t) {});
  module.attr("VERSION") = std::string(umo::version);
}
