#pragma once
// umo-script: the graphics unit driven from a text script, one operation per line.
//
// A script is checked whole (Check) before any of it runs (Session::Run), so that a bad line
// stops everything before the first operation touches the screen. A session typed line by
// line checks and runs each line on its own (Checker::CheckLine, then Session::RunLine).
// Operations come from a table of rows, one per public operation, each made by Op() from the
// operation's Unit& form: the parameter kinds and whether a result line is printed follow from
// its signature.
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
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace umo::script {

// What one parameter of an operation is, as written in a script.
enum class ArgKind {
  Integer,   // -32768..65535, taken as the 16-bit value it stands for
  Pattern,   // the name of a pattern made earlier with `Pattern`
  Block,     // the name of a block made earlier (`Block` or an operation that writes one)
  NewBlock,  // a block name that this line defines if it is new: 16,006 zero bytes
  Text,      // "text in double quotes", with \" \\ \n \r \t \a \b \xNN
};

// One parameter's value when the line runs.
struct Argument {
  std::int16_t value = 0;
  FillPattern* pattern = nullptr;
  std::vector<std::uint8_t>* block = nullptr;
  std::string_view text;
};

// The bytes a quoted text argument stands for, or nothing with the reason in `why`: the token
// must begin and end with a double quote, and a backslash inside stands for the byte after
// it: \" a quote, \\ a backslash, \n line feed, \r carriage return, \t tab, \a bell, \b
// backspace, \xNN the byte NN (two hexadecimal digits).
std::optional<std::string> TextOf(std::string_view token, std::string& why);

// Size of the block storage that an operation writing a new block name gets.
inline constexpr std::size_t newBlockBytes = 16006;

// What a script may ask for: its length, and the block storage it names (the checker refuses a
// line that would go past either block limit, before anything runs).
inline constexpr std::size_t mostScriptBytes = std::size_t{64} << 20;
inline constexpr std::size_t mostBlockNames = 4096;
inline constexpr std::size_t mostBlockBytes = std::size_t{64} << 20;

// A row of the operation table. The result, if the operation has one, is printed as a signed
// decimal (booleans as 1 and 0). `parameters` names each parameter in order and `summary`
// says in one line what the operation does, `note` what a script writes differently: what
// --list and :help print (Summary), and what messages about a line quote.
struct Operation {
  std::string_view name;
  std::vector<ArgKind> kinds;
  bool hasResult = false;
  std::function<std::optional<int>(Unit&, std::span<const Argument>)> invoke;
  std::vector<std::string_view> parameters;
  std::string_view summary;
  std::string_view note;
};

// The summary with the note after it.
std::string Summary(const Operation& operation);

// The line with the text after it, the line being as long as the column the text starts in:
// where the text would go past `listWidth` characters it goes on in lines of its own, each
// starting in the same column (a word longer than the room stands alone).
inline constexpr std::size_t listWidth = 100;
std::string WithHangingText(std::string line, std::string_view text);

namespace detail {

template <typename T>
struct Parameter {
  static_assert(sizeof(T) == 0,
                "umo-script: parameter type without a script kind (int16_t, const FillPattern&, "
                "std::span<std::uint8_t>, std::span<const std::uint8_t>, std::string_view)");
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
template <>
struct Parameter<std::string_view> {
  static constexpr ArgKind kind = ArgKind::Text;
  static std::string_view Get(const Argument& a) { return a.text; }
};

// The operation's unit parameter: Unit&, or const Unit& for one that only reads.
template <typename U>
concept UnitParameter = std::is_same_v<std::remove_const_t<U>, Unit>;

template <UnitParameter U, typename R, typename... Params, std::size_t... I>
std::optional<int> Invoke(R (*fn)(U&, Params...), Unit& unit, std::span<const Argument> args,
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

// A table row from an operation's Unit& (or const Unit&) form, its parameter names and its
// summary: Op("SetViewport", SetViewport, {"x1", "y1", "x2", "y2"}, "..."). The overload taking
// a Unit first is picked by itself. A capture-less lambda works too:
// Op("Name", +[](Unit& u, std::int16_t a) { ... }, {"a"}, "..."). Names, when given, name
// every parameter.
template <detail::UnitParameter U, typename R, typename... Params>
Operation Op(std::string_view name, R (*fn)(U&, Params...),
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
      {},
  };
}

// The unit's public operations that a script can call.
std::span<const Operation> Operations();

// The --list text: a line for each operation of the table with its name, its parameter names
// and its summary, the summaries lined up.
std::string ListOperations(std::span<const Operation> table = Operations());

// --- Checked scripts ----------------------------------------------------------------------

enum class Command { Operation, Pattern, Block, ShowBlock, State, Adapter, ReadKey };

struct Line {
  int number = 0;
  Command command = Command::Operation;
  const Operation* operation = nullptr;  // for Command::Operation
  std::string name;                      // the storage name of Pattern, Block and ShowBlock
  std::vector<std::string> written;      // the arguments as written (not of Pattern and Block)
  std::vector<std::int16_t> values;      // integers, by argument position (0 for names)
  std::vector<std::string> texts;        // the bytes of text arguments, by argument position
  std::vector<std::uint8_t> bytes;       // the bytes of Pattern and Block

  // The line as a script line of its own: the command and its arguments as written (a
  // Pattern's or Block's bytes in decimal), without the comment it may have had.
  std::string Text() const;
};

struct Script {
  std::vector<Line> lines;
};

struct CheckError {
  int line = 0;
  std::string message;
};

// Checks lines one at a time against an operation table, knowing the names that the lines
// before defined. A copy checks ahead without changing the original.
class Checker {
 public:
  explicit Checker(std::span<const Operation> table = Operations()) : table_(table) {}

  // One line of text without its line break: nothing to run (blank, or a comment), a line to
  // run, or the problem with it, numbered `number`. A good line's names are known from the next
  // line on. The line is taken one token at a time and never split into more tokens than its
  // command takes: the rest are only counted for the message.
  using Result = std::variant<std::monostate, Line, CheckError>;
  Result CheckLine(std::string_view text, int number);

  // The names known so far, in order.
  const std::set<std::string, std::less<>>& Patterns() const { return patterns_; }
  const std::set<std::string, std::less<>>& Blocks() const { return blocks_; }
  // Makes exactly these names known, the blocks with their sizes: those of the storage a
  // session holds.
  void Know(std::set<std::string, std::less<>> patterns,
            const std::map<std::string, std::size_t, std::less<>>& blocks);

  std::span<const Operation> Table() const { return table_; }

 private:
  class Tokens;
  std::optional<std::string> CheckTokens(std::string_view op, Tokens& rest, Line& line);
  std::optional<std::string> DefineBlock(std::string_view name, std::size_t size);
  const Operation* Find(std::string_view name) const;
  std::string UnknownOperation(std::string_view op) const;
  std::string UnknownName(std::string_view kind, std::string_view name) const;

  std::span<const Operation> table_;
  std::set<std::string, std::less<>> patterns_;
  std::set<std::string, std::less<>> blocks_;
  // Every block's size and their sum, within mostBlockNames and mostBlockBytes.
  std::map<std::string, std::size_t, std::less<>> blockSizes_;
  std::size_t blockBytes_ = 0;
};

// Reads and checks a script line by line from the names a checker knows, handing each checked
// line to `each` in order; the first bad line ends the reading and is the one reported, and
// the checker then knows the names of the lines before it. Memory stays in proportion to the
// script: one line is held at a time.
std::optional<CheckError> ForEachLine(std::string_view text, Checker& checker,
                                      const std::function<void(const Line&)>& each);

// Reads and checks a whole script against an operation table. The first problem found is the
// one reported.
std::variant<Script, CheckError> Check(std::string_view text,
                                       std::span<const Operation> table = Operations());
// The same from the names a checker knows; the checker learns the script's names only when the
// whole script is good.
std::variant<Script, CheckError> Check(std::string_view text, Checker& checker);

// "umo-script: line N: message", or "umo-script: SOURCE: line N: message" with the name of the
// file the script came from.
std::string Describe(const CheckError& error, std::string_view source = {});

// The names that a mistyped one most likely meant, nearest first: the same name in other
// letter case, or one a letter or two away (a letter missing, added, changed, or two
// exchanged). At most three; none when nothing is near.
std::vector<std::string_view> NearestNames(std::string_view typed,
                                           std::span<const std::string_view> names);
// "; did you mean A?", "; did you mean A or B?", or nothing.
std::string DidYouMean(std::span<const std::string_view> names);

// The commands of the script language besides the unit's operations, as help shows them.
struct ScriptCommand {
  std::string_view name;
  std::string_view parameters;
  std::string_view summary;
};
std::span<const ScriptCommand> ScriptCommands();

// What an operation takes, as messages and help say it: its parameter names ("x1 y1 x2 y2
// colour"), "no arguments", or the number of arguments where its row names none.
std::string Takes(const Operation& operation);

// A script file read whole, as the program reads one: a regular file or a pipe (a device such
// as /dev/zero, or a folder, is refused before anything is read), of at most mostScriptBytes.
// False with the reason in `error` ("cannot read 'x.script': No such file or directory",
// "cannot read '/dev/zero': not a regular file or a pipe") if it cannot be read.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);
// The same from standard input, which may be anything that can be read, up to the same
// length ("cannot read standard input: Bad file descriptor").
bool ReadStandardInput(std::string& text, std::string& error);
// A file that only a regular file may be (the interactive session's history), up to the same
// length: a pipe, a device or a folder at its path is refused without being opened, and a
// regular file is opened without waiting. `missing` where nothing is at the path.
enum class FileRead { read, missing, refused };
FileRead ReadRegularFile(const std::string& path, std::string& text, std::string& error);

// --- Running ------------------------------------------------------------------------------

// A machine with a unit of its own (headless unless given a display), and the named caller
// memory of one script run.
class Session {
 public:
  // Headless unless given another display (a test's, which need not sleep through the waits;
  // the page's canvas; the program's own display).
  explicit Session(std::unique_ptr<platform::Display> display = platform::MakeHeadlessDisplay());
  // A session whose machines (also after a Reset) have their screen memory where the caller
  // put it (the fuzz build's guarded pages).
  Session(std::unique_ptr<platform::Display> display, ScreenImage& placedScreen);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs a checked script, writing its output lines to `out`. Before each line it asks the stop
  // check, if there is one, and stops there once it says so. Gives the number of lines run.
  std::size_t Run(const Script& script, std::ostream& out);
  // Runs one line of a checked script, writing its output line, if it has one, to `out`. A
  // runner that shows the drawing as it goes calls this line by line.
  void RunLine(const Line& line, std::ostream& out);

  // Told before every line and, while the unit waits the step delay, every few milliseconds: a
  // true answer stops the run before its next line and cuts the wait short.
  void SetStopCheck(std::function<bool()> stop);

  // Back to the start: a new machine on the same display, with the snapshots and recording of
  // the one before, the unit as it starts, no names.
  void Reset();
  // Called on the machine now and on every new machine after a Reset, for what a program sets
  // up on its machine (a break handler, say).
  void SetMachineSetup(std::function<void(platform::Machine&)> setup);

  // The storage names that exist, the blocks with their sizes, for a checker that goes on from
  // here.
  std::set<std::string, std::less<>> PatternNames() const;
  std::map<std::string, std::size_t, std::less<>> BlockSizes() const;

  platform::Machine& GetMachine() { return *machine_; }
  const platform::Machine& GetMachine() const { return *machine_; }
  Unit& GetUnit() { return *unit_; }
  const ScreenImage& Screen() const { return unit_->screen; }

 private:
  void RunOperation(const Line& line, std::ostream& out);
  void WireStopCheck();
  std::unique_ptr<platform::Machine> NewMachine(std::unique_ptr<platform::Display> display);

  ScreenImage* placedScreen_ = nullptr;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<Unit> unit_;
  std::function<bool()> stop_;
  std::function<void(platform::Machine&)> setup_;
  // std::map keeps its elements where they are for as long as they exist: a pattern selected
  // by reference stays valid, and a later `Pattern NAME` writes into the same bytes.
  std::map<std::string, FillPattern, std::less<>> patterns_;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> blocks_;
};

// The State and Adapter lines, and the bytes ShowBlock prints of a block.
std::string FormatState(const GraphState& s);
std::string FormatAdapter(const platform::Machine& machine);
std::string FormatBlock(std::string_view name, std::span<const std::uint8_t> block);

}  // namespace umo::script
