#pragma once
// umo-script: the graphics unit driven from a text script, one operation per line.
//
// A script is checked whole (Check) before any of it runs (Session::Run), so that a bad line
// stops everything before the first operation touches the screen. Operations come from a table
// of rows, one per public operation, each made by Op() from the operation's Unit& form: the
// parameter kinds and whether a result line is printed follow from its signature.
//
// Caller memory lives in the session under names. Pattern storage never moves once made (a
// selected pattern is kept by reference, and a later `Pattern NAME ...` overwrites it in
// place); block storage is handed to an operation as a span over exactly its bytes.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "graphics/umo.h"
#include "platform/machine.h"

namespace umo::script {

// What one parameter of an operation is, as written in a script.
enum class ArgKind {
  Integer,   // -32768..65535, taken as the 16-bit value it stands for
  Pattern,   // the name of a pattern made earlier with `Pattern`
  Block,     // the name of a block made earlier (`Block` or an operation that writes one)
  NewBlock,  // a block name that this line defines if it is new: 16,006 zero bytes
};

// One parameter's value when the line runs.
struct Argument {
  std::int16_t value = 0;
  FillPattern* pattern = nullptr;
  std::vector<std::uint8_t>* block = nullptr;
};

// Size of the block storage that an operation writing a new block name gets.
inline constexpr std::size_t newBlockBytes = 16006;

// What a script may ask for: its length, and the block storage it names (the checker refuses a
// line that would go past either block limit, before anything runs).
inline constexpr std::size_t mostScriptBytes = std::size_t{64} << 20;
inline constexpr std::size_t mostBlockNames = 4096;
inline constexpr std::size_t mostBlockBytes = std::size_t{64} << 20;

// A row of the operation table. The result, if the operation has one, is printed as a signed
// decimal (booleans as 1 and 0). `parameters` names each parameter in order and `summary`
// says in one line what the operation does: what --list prints, and what messages about a
// line can quote.
struct Operation {
  std::string_view name;
  std::vector<ArgKind> kinds;
  bool hasResult = false;
  std::function<std::optional<int>(Unit&, std::span<const Argument>)> invoke;
  std::vector<std::string_view> parameters;
  std::string_view summary;
};

namespace detail {

template <typename T>
struct Parameter {
  static_assert(sizeof(T) == 0,
                "umo-script: parameter type without a script kind (int16_t, const FillPattern&, "
                "std::span<std::uint8_t>, std::span<const std::uint8_t>)");
};
template <>
struct Parameter<std::int16_t> {
  static constexpr ArgKind kind = ArgKind::Integer;
  static std::int16_t Get(const Argument& a) { return a.value; }
};
template <>
struct Parameter<const FillPattern&> {
  static constexpr ArgKind kind = ArgKind::Pattern;
  static const FillPattern& Get(const Argument& a) { return *a.pattern; }
};
// Read-only block: the name must exist.
template <>
struct Parameter<std::span<const std::uint8_t>> {
  static constexpr ArgKind kind = ArgKind::Block;
  static std::span<const std::uint8_t> Get(const Argument& a) { return *a.block; }
};
// Written block: a new name is made here.
template <>
struct Parameter<std::span<std::uint8_t>> {
  static constexpr ArgKind kind = ArgKind::NewBlock;
  static std::span<std::uint8_t> Get(const Argument& a) { return *a.block; }
};

template <typename R, typename... Params, std::size_t... I>
std::optional<int> Invoke(R (*fn)(Unit&, Params...), Unit& unit, std::span<const Argument> args,
                          std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(unit, Parameter<Params>::Get(args[I])...);
    return std::nullopt;
  } else {
    static_assert(std::is_same_v<R, std::int16_t> || std::is_same_v<R, bool>,
                  "umo-script: results are int16_t or bool");
    return static_cast<int>(fn(unit, Parameter<Params>::Get(args[I])...));
  }
}

}  // namespace detail

// A table row from an operation's Unit& form, its parameter names and its summary:
// Op("SetViewport", SetViewport, {"x1", "y1", "x2", "y2"}, "..."). The overload taking a Unit
// first is picked by itself. A capture-less lambda works too:
// Op("Name", +[](Unit& u, std::int16_t a) { ... }, {"a"}, "..."). Names, when given, name
// every parameter.
template <typename R, typename... Params>
Operation Op(std::string_view name, R (*fn)(Unit&, Params...),
             std::initializer_list<std::string_view> parameters = {},
             std::string_view summary = {}) {
  if (parameters.size() != 0 && parameters.size() != sizeof...(Params)) std::abort();
  return Operation{
      name,
      {detail::Parameter<Params>::kind...},
      !std::is_void_v<R>,
      [fn](Unit& unit, std::span<const Argument> args) {
        return detail::Invoke(fn, unit, args, std::index_sequence_for<Params...>{});
      },
      parameters,
      summary,
  };
}

// The unit's public operations that a script can call.
std::span<const Operation> Operations();

// The --list text: a line for each operation of the table with its name, its parameter names
// and its summary, the summaries lined up.
std::string ListOperations(std::span<const Operation> table = Operations());

// --- Checked scripts ----------------------------------------------------------------------

enum class Command { Operation, Pattern, Block, ShowBlock, State, Adapter };

struct Line {
  int number = 0;
  Command command = Command::Operation;
  const Operation* operation = nullptr;  // for Command::Operation
  std::string name;                      // the storage name of Pattern, Block and ShowBlock
  std::vector<std::string> written;      // an operation's arguments as written, for its result
  std::vector<std::int16_t> values;      // integers, by argument position (0 for names)
  std::vector<std::uint8_t> bytes;       // the bytes of Pattern and Block
};

struct Script {
  std::vector<Line> lines;
};

struct CheckError {
  int line = 0;
  std::string message;
};

// Reads and checks a script line by line against an operation table, handing each checked line
// to `each` in order; the first bad line ends the reading and is the one reported. Memory
// stays in proportion to the script: one line is held at a time, and no line is split into
// more tokens than its command takes.
std::optional<CheckError> ForEachLine(std::string_view text, std::span<const Operation> table,
                                      const std::function<void(const Line&)>& each);

// Reads and checks a whole script, keeping all of its lines.
std::variant<Script, CheckError> Check(std::string_view text,
                                       std::span<const Operation> table = Operations());

// "umo-script: line N: message".
std::string Describe(const CheckError& error);

// --- Running ------------------------------------------------------------------------------

// A headless machine with a unit of its own, and the named caller memory of one script run.
class Session {
 public:
  // Headless unless given another display (a test's, which need not sleep through the waits).
  explicit Session(std::unique_ptr<platform::Display> display = platform::MakeHeadlessDisplay());
  // A session whose machine has its screen memory where the caller put it (the fuzz build's
  // guarded pages).
  Session(std::unique_ptr<platform::Display> display, ScreenImage& placedScreen);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs a checked script, writing its output lines to `out`.
  void Run(const Script& script, std::ostream& out);
  // Runs one checked line; the lines of one script go in their order.
  void RunLine(const Line& line, std::ostream& out);

  platform::Machine& GetMachine() { return machine_; }
  Unit& GetUnit() { return unit_; }
  const ScreenImage& Screen() const { return unit_.screen; }

 private:
  void RunOperation(const Line& line, std::ostream& out);

  platform::Machine machine_;
  Unit unit_{machine_};
  // std::map keeps its elements where they are for as long as they exist: a pattern selected
  // by reference stays valid, and a later `Pattern NAME` writes into the same bytes.
  std::map<std::string, FillPattern, std::less<>> patterns_;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> blocks_;
};

// The State and Adapter lines, and the bytes ShowBlock prints of a block.
std::string FormatState(const GraphState& s);
std::string FormatAdapter(platform::Machine& machine);
std::string FormatBlock(std::string_view name, std::span<const std::uint8_t> block);

}  // namespace umo::script
