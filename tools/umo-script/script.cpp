/*
 * Turns script text into checked lines and runs those lines on a machine. Checker::CheckLine cuts
 * a line into tokens, CheckTokens turns them into a Line or a message, and Session::RunLine later
 * carries the Line out. The checker keeps its own record of pattern names, block names and block
 * sizes, and the session holds the real storage. The session looks names up without testing them,
 * so a Line must come from a checker whose record matches the session; Know sets that record. In
 * the checking helpers an empty optional string means the line is good, and a filled one is the
 * message for the user.
 */
#include "tools/umo-script/script.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/host/quoted.h"

namespace umo::script {

// The tokens of a line up to its comment, taken one at a time: a token that begins with #
// starts a comment that runs to the end of the line, at the start of the line or after the
// arguments. A line is never split into more tokens than its command takes; the rest are only
// counted.
class Checker::Tokens {
 public:
  // Keeps only a view, and the tokens it yields are views into the same line, so the text must
  // outlive both.
  explicit Tokens(std::string_view line) : line_(line) {}

  // After the last token or a comment pos_ stands at the end of the line, so a further call gives
  // nullopt again.
  std::optional<std::string_view> Next() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    // The # is looked for only where a token would begin, so 4#x stays one token and is refused
    // later with the hint from NotAnInteger.
    if (pos_ == line_.size() || line_[pos_] == '#') {
      pos_ = line_.size();
      return std::nullopt;
    }
    const std::size_t start = pos_;
    if (line_[pos_] == '"') {
      // A quoted text is one token, blanks and # inside it included, up to its closing quote
      // (one without a backslash before it), or to the end of the line if it has none.
      for (++pos_; pos_ < line_.size() && line_[pos_] != '"'; ++pos_) {
        // Steps over the escaped character, so \" does not end the text. With a backslash as the
        // last character there is nothing to step over, and pos_ must not pass the end, since
        // substr and the tests above rely on that.
        if (line_[pos_] == '\\' && pos_ + 1 < line_.size()) ++pos_;
      }
      // Past the closing quote the loop below still takes whatever touches it, so "a"b becomes one
      // token, which TextOf refuses.
      if (pos_ < line_.size()) ++pos_;
    }
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // Takes up to `most` tokens into `taken` and returns how many there were in all.
  std::size_t Take(std::size_t most, std::vector<std::string_view>& taken) {
    // Counts past `most` so that a message can give the true number of arguments, while the vector
    // never grows beyond what the command needs.
    std::size_t count = 0;
    while (auto token = Next()) {
      if (count++ < most) taken.push_back(*token);
    }
    return count;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

  std::string_view line_;
  std::size_t pos_ = 0;
};

namespace {

using platform::Escaped;
using platform::Quoted;

// The value means something only when isInteger is true; a default Number is the answer for a
// token that is no integer.
struct Number {
  bool isInteger = false;
  long value = 0;  // clamped far outside every range once it grows past it
};

// Decimal with an optional sign, or 0x../0X.. hexadecimal without one.
Number ParseNumber(std::string_view t) {
  // Far above 65535, so a clamped number still fails each range check, and small enough that the
  // next step cannot overflow: 1000000 * 16 + 15 is 16000015, which fits a 32-bit long.
  constexpr long cap = 1'000'000;
  Number n;
  // A bare 0x is too short for this branch and goes on as decimal, where the x refuses it. The
  // same happens to -0x10 once its sign is gone.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    for (char c : t.substr(2)) {
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        return {};
      n.value = std::min(n.value * 16 + digit, cap);
    }
    n.isInteger = true;
    return n;
  }
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Refuses an empty token and a sign with no digits after it.
  if (t.empty()) return {};
  for (char c : t) {
    if (c < '0' || c > '9') return {};
    n.value = std::min(n.value * 10 + (c - '0'), cap);
  }
  // The sign comes after the clamp, so a huge negative number ends at -1000000 and is still out of
  // range.
  if (negative) n.value = -n.value;
  n.isInteger = true;
  return n;
}

// "'4#x' is not an integer", with a word on comments when the token holds a #.
std::string NotAnInteger(std::string_view t) {
  std::string message = Quoted(t) + " is not an integer";
  if (t.find('#') != std::string_view::npos) message += " (a comment's # needs a space before it)";
  return message;
}

std::string Arguments(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// Two digits and the terminating zero fill the three characters; a byte never needs more than two.
std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(b));
  return text;
}

// Byte `i` of a Pattern or Block, added to the line.
std::optional<std::string> Byte(std::size_t i, std::string_view token, Line& line) {
  const Number n = ParseNumber(token);
  auto where = [&] { return "byte " + std::to_string(i) + ": "; };
  if (!n.isInteger) return where() + NotAnInteger(token);
  if (n.value < 0 || n.value > 255) return where() + Escaped(token) + " is out of range 0..255";
  line.bytes.push_back(static_cast<std::uint8_t>(n.value));
  return std::nullopt;
}

// The -1 for a character that is no digit is also what TextOf uses for a digit beyond the end of
// the token.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes a token as Tokens::Next cut it, quotes included. On failure the result is empty and
// `why` holds the reason; on success `why` is left as it was.
std::optional<std::string> TextOf(std::string_view token, std::string& why) {
  if (token.empty() || token[0] != '"') {
    why = Quoted(token) + " is not a text: a text is written in double quotes, \"like this\"";
    return std::nullopt;
  }
  std::string text;
  std::size_t i = 1;
  for (; i < token.size() && token[i] != '"'; ++i) {
    if (token[i] != '\\') {
      text += token[i];
      continue;
    }
    // A backslash at the very end leaves i at the token's size, which the test after the loop
    // reports as a missing closing quote.
    if (++i == token.size()) break;
    switch (token[i]) {
      case '"':
      case '\\':
        text += token[i];
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'a':
        text += '\a';
        break;
      case 'b':
        text += '\b';
        break;
      case 'x': {
        // The bounds are tested before each read, so a cut-off \x4 gives -1 for the low digit and
        // the message below.
        const int high = i + 1 < token.size() ? HexDigit(token[i + 1]) : -1;
        const int low = i + 2 < token.size() ? HexDigit(token[i + 2]) : -1;
        if (high < 0 || low < 0) {
          why = "\\x in " + Quoted(token) + " needs two hexadecimal digits";
          return std::nullopt;
        }
        // For \x41 this is 4 * 16 + 1 = 65, the letter A. The two digits are then skipped here and
        // the loop's own step moves on from the last one.
        text += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        why = "unknown escape \\" + Escaped(token.substr(i, 1)) + " in " + Quoted(token) +
              " (known: \\\" \\\\ \\n \\r \\t \\a \\b \\xNN)";
        return std::nullopt;
    }
  }
  // Here i stands either on the closing quote or at the end of the token. This test has to come
  // first, because the next one takes i for the place of the quote.
  if (i >= token.size()) {
    why = Quoted(token) + " has no closing quote";
    return std::nullopt;
  }
  // For "ab"c the quote is at 3 and the size is 5, so 4 != 5 and the token is refused.
  if (i + 1 != token.size()) {
    why = Quoted(token) + " goes on after its closing quote (a space must come first)";
    return std::nullopt;
  }
  return text;
}

// The pointer leads into the table and is kept in Line::operation, so the table must outlive every
// line checked against it.
const Operation* Checker::Find(std::string_view name) const {
  const auto found = std::find_if(table_.begin(), table_.end(),
                                  [&](const Operation& o) { return o.name == name; });
  return found == table_.end() ? nullptr : &*found;
}

std::string Checker::UnknownOperation(std::string_view op) const {
  // Commands go in ahead of the table's operations, and NearestNames keeps that order between
  // names that are equally near.
  std::vector<std::string_view> names;
  for (const ScriptCommand& c : ScriptCommands()) names.push_back(c.name);
  for (const Operation& o : table_) names.push_back(o.name);
  return "unknown operation " + Quoted(op) + DidYouMean(NearestNames(op, names));
}

// Anything but "pattern" is treated as a block. A name that exists as the other kind is told as
// such, which helps more than a similar spelling.
std::string Checker::UnknownName(std::string_view kind, std::string_view name) const {
  const auto& known = kind == "pattern" ? patterns_ : blocks_;
  const auto& other = kind == "pattern" ? blocks_ : patterns_;
  std::string message = "unknown " + std::string(kind) + " " + Quoted(name);
  if (other.contains(name)) {
    return message + " (" + Escaped(name) + " is a " + (kind == "pattern" ? "block" : "pattern") +
           ")";
  }
  const std::vector<std::string_view> names(known.begin(), known.end());
  const std::vector<std::string_view> nearest = NearestNames(name, names);
  // A pattern has one way to be made, which a newcomer may not know yet.
  if (nearest.empty() && kind == "pattern") return message + " (Pattern NAME b0..b7 makes one)";
  return message + DidYouMean(nearest);
}

// Fills the line and returns nothing, or returns the message and leaves the line half filled for
// CheckLine to drop. The built-in commands are tested first, so they win over a table row of the
// same name. Names are recorded only once all arguments of the line have been accepted.
std::optional<std::string> Checker::CheckTokens(std::string_view op, Tokens& rest, Line& line) {
  std::vector<std::string_view> args;
  if (op == "Pattern") {
    line.command = Command::Pattern;
    const std::size_t count = rest.Take(9, args);
    if (count != 9) {
      return "Pattern takes a NAME and 8 bytes (9 arguments), got " + std::to_string(count);
    }
    // args[0] is the name, so args[1] is byte 0 in the messages.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (auto bad = Byte(i - 1, args[i], line)) return bad;
    }
    line.name = args[0];
    patterns_.insert(line.name);
    return std::nullopt;
  }
  if (op == "Block") {
    line.command = Command::Block;
    const auto name = rest.Next();
    if (!name) return std::string("Block takes a NAME and its bytes, got no arguments");
    // The bytes go straight into the line, one for every token: nothing else is kept.
    for (std::size_t i = 0; auto token = rest.Next(); ++i) {
      if (auto bad = Byte(i, *token, line)) return bad;
    }
    // The size is known only now that the bytes are read. A name with no bytes after it passes too
    // and makes an empty block.
    if (auto full = DefineBlock(*name, line.bytes.size())) return full;
    line.name = *name;
    return std::nullopt;
  }
  if (op == "ShowBlock") {
    line.command = Command::ShowBlock;
    const std::size_t count = rest.Take(1, args);
    if (count != 1) return "ShowBlock takes 1 argument (a NAME), got " + std::to_string(count);
    // RunLine uses the found block without a test, so an unknown name has to be stopped here.
    if (!blocks_.contains(args[0])) return UnknownName("block", args[0]);
    line.name = args[0];
    // Line::Text prints the name of a ShowBlock from `written`; only Pattern and Block print
    // line.name.
    line.written.emplace_back(args[0]);
    return std::nullopt;
  }
  if (op == "State" || op == "Adapter" || op == "ReadKey") {
    line.command = op == "State"     ? Command::State
                   : op == "Adapter" ? Command::Adapter
                                     : Command::ReadKey;
    // With room for no tokens this only counts them.
    const std::size_t count = rest.Take(0, args);
    if (count != 0) return std::string(op) + " takes no arguments, got " + std::to_string(count);
    return std::nullopt;
  }

  const Operation* found = Find(op);
  if (found == nullptr) return UnknownOperation(op);
  line.command = Command::Operation;
  line.operation = found;
  const std::size_t count = rest.Take(found->kinds.size(), args);
  if (count != found->kinds.size()) {
    return std::string(op) + " takes " + Takes(*found) + ", got " + std::to_string(count);
  }
  // One entry for each argument of any kind: RunOperation finds names in it by argument index and
  // echoes it with a result. The strings are owned, so the script's text may go away before the
  // run.
  for (std::string_view a : args) line.written.emplace_back(a);
  // Names defined by this line count from the next line on.
  std::vector<std::string_view> defined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Stays 0 for arguments that are not integers, so that values has an entry for each argument
    // and the indexes agree with kinds.
    std::int16_t value = 0;
    switch (found->kinds[i]) {
      case ArgKind::Integer: {
        const Number n = ParseNumber(a);
        auto where = [&] { return "argument " + std::to_string(i + 1) + " of " + std::string(op); };
        if (!n.isInteger) return where() + ": " + NotAnInteger(a);
        // Takes a 16-bit word written either way, signed or unsigned: -1 passes, and so does
        // 0xFFFF, which is 65535. Wrap16 then brings it into the int16_t.
        if (n.value < -32768 || n.value > 65535) {
          return where() + ": " + Escaped(a) + " is out of range -32768..65535";
        }
        value = Wrap16(static_cast<int>(n.value));
        break;
      }
      case ArgKind::Pattern:
        if (!patterns_.contains(a)) return UnknownName("pattern", a);
        break;
      case ArgKind::Block:
        if (!blocks_.contains(a)) return UnknownName("block", a);
        break;
      case ArgKind::NewBlock:
        defined.push_back(a);
        break;
      case ArgKind::Text: {
        std::string why;
        auto text = TextOf(a, why);
        if (!text)
          return "argument " + std::to_string(i + 1) + " of " + std::string(op) + ": " + why;
        // Sized to all arguments, so a text sits at its argument's index; a line with no text
        // argument leaves texts empty.
        line.texts.resize(args.size());
        line.texts[i] = std::move(*text);
        break;
      }
    }
    line.values.push_back(value);
  }
  for (const std::string_view name : defined) {
    // A name that exists is written at its own length; a new one gets its storage here.
    if (blocks_.contains(name)) continue;
    // Must count the same size that RunOperation gives a new block, or the checker's total drifts
    // from the session's storage.
    if (auto full = DefineBlock(name, newBlockBytes)) return full;
  }
  return std::nullopt;
}

// Makes or replaces the block storage `name` at `size` bytes, within the limits.
std::optional<std::string> Checker::DefineBlock(std::string_view name, std::size_t size) {
  const auto found = blockSizes_.find(name);
  // Only a new name can be one too many; at the limit an existing block may still be replaced.
  if (found == blockSizes_.end() && blockSizes_.size() == mostBlockNames) {
    return "block " + Quoted(name) + " would be one name too many: a script has at most " +
           std::to_string(mostBlockNames) + " block names";
  }
  // The old size comes out before the new one goes in: with 100 bytes stored, replacing a block of
  // 40 by one of 10 gives 100 - 40 + 10 = 70. The subtraction cannot go below zero, because
  // blockBytes_ is the sum of all sizes in blockSizes_.
  const std::size_t total = blockBytes_ - (found == blockSizes_.end() ? 0 : found->second) + size;
  if (total > mostBlockBytes) {
    return "block " + Quoted(name) + " would bring block storage to " + std::to_string(total) +
           " bytes: a script has at most " + std::to_string(mostBlockBytes) +
           " bytes (64 MiB) of blocks";
  }
  // Nothing is changed before this point, so a refused definition leaves the record as it was.
  // From here blockBytes_, blockSizes_ and blocks_ must change together.
  blockBytes_ = total;
  if (found == blockSizes_.end()) {
    blockSizes_.emplace(std::string(name), size);
    blocks_.emplace(name);
  } else {
    found->second = size;
  }
  return std::nullopt;
}

// Gives monostate for a blank line or a lone comment, a CheckError for a bad line, and otherwise
// the Line.
Checker::Result Checker::CheckLine(std::string_view text, int number) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // scripts saved with CRLF
  Tokens tokens(text);
  const auto op = tokens.Next();
  if (!op) return std::monostate{};
  Line line;
  line.number = number;
  if (auto problem = CheckTokens(*op, tokens, line)) return CheckError{number, *problem};
  return line;
}

// Replaces the whole record, in the types that Session::PatternNames and BlockSizes return. It is
// what brings the checker back in step after a Reset, or after a run that stopped before its later
// lines made their names. The limits are not tested here, only at the next definition.
void Checker::Know(std::set<std::string, std::less<>> patterns,
                   const std::map<std::string, std::size_t, std::less<>>& blocks) {
  patterns_ = std::move(patterns);
  blocks_.clear();
  blockSizes_ = blocks;
  blockBytes_ = 0;
  for (const auto& [name, size] : blocks) {
    blocks_.insert(name);
    blockBytes_ += size;
  }
}

// Each line is handed to `each` before the next is checked, so the lines ahead of an error have
// already been handed out when it is returned.
std::optional<CheckError> ForEachLine(std::string_view text, Checker& checker,
                                      const std::function<void(const Line&)>& each) {
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // Blank lines and comments count too, so the number agrees with the line in the user's file.
    ++number;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    Checker::Result result = checker.CheckLine(text.substr(pos, end - pos), number);
    // Skips the newline. After a last line without one, pos is one past the size, which also ends
    // the loop; a final newline does not start another empty line.
    pos = end + 1;
    if (auto* error = std::get_if<CheckError>(&result)) return std::move(*error);
    if (auto* line = std::get_if<Line>(&result)) each(*line);
  }
  return std::nullopt;
}

std::variant<Script, CheckError> Check(std::string_view text, Checker& checker) {
  Script script;
  // The check works on a copy, so a script with an error anywhere leaves the caller's checker
  // without the names its earlier lines defined.
  Checker ahead = checker;
  if (auto error =
          ForEachLine(text, ahead, [&](const Line& line) { script.lines.push_back(line); })) {
    return std::move(*error);
  }
  checker = std::move(ahead);
  return script;
}

std::string Summary(const Operation& operation) {
  std::string summary(operation.summary);
  if (!operation.note.empty()) {
    if (!summary.empty()) summary += ' ';
    summary += operation.note;
  }
  return summary;
}

// The length of `line` as passed in is the column where the text starts and to which further lines
// are indented.
std::string WithHangingText(std::string line, std::string_view text) {
  const std::size_t column = line.size();
  std::size_t lineStart = 0;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Counts the space before the word as well. The first word is never moved down, and a word too
    // long for the width stays whole on a line of its own.
    if (!first && line.size() - lineStart + 1 + word.size() > listWidth) {
      line += '\n';
      lineStart = line.size();
      line.append(column, ' ');
    } else if (!first) {
      line += ' ';
    }
    line += word;
    first = false;
  }
  return line;
}

std::string ListOperations(std::span<const Operation> table) {
  auto signature = [](const Operation& op) {
    std::string text(op.name);
    for (std::string_view parameter : op.parameters) {
      text += ' ';
      text += parameter;
    }
    return text;
  };
  // The longest signature sets the column for all summaries: if it has 20 characters, each summary
  // starts after 22.
  std::size_t width = 0;
  for (const Operation& op : table) width = std::max(width, signature(op).size());
  std::string list;
  for (const Operation& op : table) {
    std::string line = signature(op);
    if (!op.summary.empty()) {
      line.resize(width + 2, ' ');
      line = WithHangingText(std::move(line), Summary(op));
    }
    list += line;
    list += '\n';
  }
  return list;
}

// Starts with a new checker that knows no names, so the script has to define each pattern and
// block it uses.
std::variant<Script, CheckError> Check(std::string_view text, std::span<const Operation> table) {
  Checker checker(table);
  return Check(text, checker);
}

std::string Describe(const CheckError& error, std::string_view source) {
  std::string text = "umo-script: ";
  if (!source.empty()) {
    text += Escaped(source, platform::shownPathBytes);
    text += ": ";
  }
  return text + "line " + std::to_string(error.line) + ": " + error.message;
}

// The unit is built on *machine_, so the machine has to exist first.
Session::Session(std::unique_ptr<platform::Display> display)
    : machine_(NewMachine(std::move(display))), unit_(std::make_unique<Unit>(*machine_)) {
  machine_->GetConsole().StartUp();
}

// NewMachine reads placedScreen_, so that member must be set before machine_ is made. Members are
// initialised in the order of their declaration, not of this list, so that order matters.
Session::Session(std::unique_ptr<platform::Display> display, ScreenImage& placedScreen)
    : placedScreen_(&placedScreen),
      machine_(NewMachine(std::move(display))),
      unit_(std::make_unique<Unit>(*machine_)) {
  machine_->GetConsole().StartUp();
}

// Also used by Reset, so a session with a placed screen gives the same image to each new machine.
std::unique_ptr<platform::Machine> Session::NewMachine(std::unique_ptr<platform::Display> display) {
  if (placedScreen_ != nullptr) {
    return std::make_unique<platform::Machine>(std::move(display), *placedScreen_);
  }
  return std::make_unique<platform::Machine>(std::move(display));
}

void Session::Reset() {
  // The display, the snapshots and the recording go on to the new machine; everything else
  // starts again.
  auto next = NewMachine(machine_->ReleaseDisplay());
  // Has to happen while both machines exist; the assignment below ends the old one.
  machine_->GetEvents().HandOver(next->GetEvents());
  // The unit was built on the old machine, so it goes before that machine does.
  unit_.reset();
  machine_ = std::move(next);
  unit_ = std::make_unique<Unit>(*machine_);
  machine_->GetConsole().StartUp();
  // The names end here, so a line checked before the reset must not run afterwards if it uses one
  // of them: the lookups in RunLine and RunOperation do not test for a missing name.
  patterns_.clear();
  blocks_.clear();
  // The new console has not been given the stop check yet, and the setup must run again as well,
  // since it was applied to the old machine.
  WireStopCheck();
  if (setup_) setup_(*machine_);
}

// Runs the setup at once on the present machine and again at the end of each Reset. An empty
// function ends that but does not undo what an earlier one did.
void Session::SetMachineSetup(std::function<void(platform::Machine&)> setup) {
  setup_ = std::move(setup);
  if (setup_) setup_(*machine_);
}

// The same function is asked in two places: by Run between lines, and by the console as its wait
// interrupt.
void Session::SetStopCheck(std::function<bool()> stop) {
  stop_ = std::move(stop);
  WireStopCheck();
}

void Session::WireStopCheck() {
  machine_->GetConsole().SetWaitInterrupt(stop_);
}

std::set<std::string, std::less<>> Session::PatternNames() const {
  std::set<std::string, std::less<>> names;
  for (const auto& [name, pattern] : patterns_) names.insert(name);
  return names;
}

std::map<std::string, std::size_t, std::less<>> Session::BlockSizes() const {
  std::map<std::string, std::size_t, std::less<>> sizes;
  for (const auto& [name, block] : blocks_) sizes.emplace(name, block.size());
  return sizes;
}

// Returns how many lines ran; fewer than the script holds means that the stop check ended the run.
std::size_t Session::Run(const Script& script, std::ostream& out) {
  std::size_t ran = 0;
  for (const Line& line : script.lines) {
    // Asked before each line, the first included, so a stop that is already set runs nothing.
    if (stop_ && stop_()) break;
    RunLine(line, out);
    ++ran;
  }
  out.flush();
  return ran;
}

void Session::RunLine(const Line& line, std::ostream& out) {
  switch (line.command) {
    case Command::Operation:
      RunOperation(line, out);
      break;
    case Command::Pattern: {
      FillPattern& pattern = patterns_[line.name];  // made once, then overwritten in place
      // The copy runs to the end of line.bytes and not of the pattern; it fits because CheckTokens
      // accepts exactly eight bytes.
      std::copy(line.bytes.begin(), line.bytes.end(), pattern.begin());
      break;
    }
    case Command::Block:
      blocks_[line.name] = line.bytes;
      break;
    case Command::ShowBlock:
      // Uses the block without testing that it was found, which holds as long as the checker knew
      // the session's blocks.
      out << FormatBlock(line.name, blocks_.find(line.name)->second) << '\n';
      break;
    case Command::State:
      out << FormatState(unit_->state) << '\n';
      break;
    case Command::Adapter:
      out << FormatAdapter(*machine_) << '\n';
      break;
    case Command::ReadKey: {
      // A program's key read: the headless display answers it at once with a space; a key
      // without a character is 0, and the next ReadKey its scan code.
      out << "ReadKey = " << static_cast<int>(machine_->GetConsole().ReadCharacter()) << '\n';
      break;
    }
  }
}

// Builds one argument for each kind, matched by index with the values, texts and written words
// that CheckTokens stored. Patterns and blocks are passed as pointers into the session's storage,
// so the operation works on the named block itself.
void Session::RunOperation(const Line& line, std::ostream& out) {
  const Operation& op = *line.operation;
  std::vector<Argument> args(op.kinds.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = line.written[i];
    switch (op.kinds[i]) {
      case ArgKind::Integer:
        args[i].value = line.values[i];
        break;
      case ArgKind::Pattern:
        args[i].pattern = &patterns_.find(name)->second;
        break;
      case ArgKind::Block:
        args[i].block = &blocks_.find(name)->second;
        break;
      case ArgKind::NewBlock:
        // An existing block keeps its bytes and its length; only a new name gets newBlockBytes
        // zeros. Pointers taken for earlier arguments are still in use, so blocks_ must be a
        // container whose elements stay in place on insertion.
        args[i].block = &blocks_.try_emplace(name, newBlockBytes, std::uint8_t{0}).first->second;
        break;
      case ArgKind::Text:
        args[i].text = line.texts[i];
        break;
    }
  }
  const std::optional<int> result = op.invoke(*unit_, args);
  unit_->services.OperationEnded();
  // Empty for an operation that returns nothing. Otherwise the call is echoed with its arguments
  // as typed, so 0x10 is not turned into 16: "ReadDot 0x10 4 = 2".
  if (result) {
    out << op.name;
    for (const std::string& w : line.written) out << ' ' << platform::ShownName(w);
    out << " = " << *result << '\n';
  }
}

// These are the commands CheckTokens handles by itself. A new one needs its row here for
// suggestions, a branch there, and a case in both RunLine and Line::Text.
std::span<const ScriptCommand> ScriptCommands() {
  static constexpr ScriptCommand commands[] = {
      {"Pattern", "NAME b0 b1 b2 b3 b4 b5 b6 b7",
       "eight bytes (0..255) kept as pattern NAME, for SetPattern; again: changed in place"},
      {"Block", "NAME bytes...", "the bytes (0..255) kept as block NAME, for StampPicture"},
      {"ShowBlock", "NAME", "prints block NAME: its header and rows in hex"},
      {"State", "", "prints the unit's state, field by field"},
      {"Adapter", "", "prints the video mode and the last palette and colour passed"},
      {"ReadKey", "", "waits for a key and prints its character code"},
  };
  return commands;
}

std::string Takes(const Operation& operation) {
  if (operation.kinds.empty()) return "no arguments";
  // The names can be missing, as Row leaves them out when the reference does not fit the
  // signature; the count is then the best answer, such as "3 arguments".
  if (operation.parameters.size() != operation.kinds.size()) {
    return Arguments(operation.kinds.size());
  }
  std::string names;
  for (std::string_view p : operation.parameters) {
    if (!names.empty()) names += ' ';
    names += p;
  }
  return names;
}

// Writes the line back in a plain form, without its comment or extra blanks.
std::string Line::Text() const {
  std::string text;
  switch (command) {
    case Command::Operation:
      text = operation->name;
      break;
    case Command::Pattern:
      text = "Pattern";
      break;
    case Command::Block:
      text = "Block";
      break;
    case Command::ShowBlock:
      text = "ShowBlock";
      break;
    case Command::State:
      text = "State";
      break;
    case Command::Adapter:
      text = "Adapter";
      break;
    case Command::ReadKey:
      text = "ReadKey";
      break;
  }
  // Pattern and Block keep numbers and not words, so a byte typed as 0x10 comes back as 16.
  if (command == Command::Pattern || command == Command::Block) {
    text += ' ';
    text += name;
    for (const std::uint8_t b : bytes) {
      text += ' ';
      text += std::to_string(b);
    }
  }
  // These are the raw tokens, quotes and escapes included, so a text argument comes out in a form
  // the checker can read again.
  for (const std::string& w : written) {
    text += ' ';
    text += w;
  }
  return text;
}

namespace {

// Changes ASCII letters only and does not depend on the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits between two names, letter case aside: a letter missing, added or changed, or two
// neighbours exchanged, each one edit.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // Three rows of the table: two back, one back, this one.
  std::vector<std::size_t> before(m + 1), last(m + 1), row(m + 1);
  // From an empty name, the first j letters take j additions.
  for (std::size_t j = 0; j <= m; ++j) last[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      // The three ways to get here: drop a letter of a, add one of b, or keep or change the last
      // letter of both.
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        // Two exchanged neighbours cost one edit on top of the row two back. PutDto against PutDot
        // gives 0 + 1 = 1, where changing both letters would give 2.
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // Moves the rows on without copying: the old last becomes before, the new row becomes last,
    // and the oldest is left to be overwritten.
    std::swap(before, last);
    std::swap(last, row);
  }
  // The finished row was swapped into last. For an empty a the loop never ran, and this is still
  // right: m additions.
  return last[m];
}

}  // namespace

// Returns at most three names, nearest first, as views into the strings the caller passed.
std::vector<std::string_view> NearestNames(std::string_view typed,
                                           std::span<const std::string_view> names) {
  // Far-off names are no help: only letter case for a name of one or two letters, one edit for
  // a short name, two for most, three for long ones.
  const std::size_t allowed = typed.size() <= 2    ? 0
                              : typed.size() <= 4  ? 1
                              : typed.size() <= 12 ? 2
                                                   : 3;
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (std::string_view name : names) {
    if (name == typed) continue;
    // A length that differs by more than the edits allowed cannot be near.
    const std::size_t apart =
        name.size() > typed.size() ? name.size() - typed.size() : typed.size() - name.size();
    if (apart > allowed) continue;
    const std::size_t d = Distance(typed, name);
    if (d <= allowed) near.emplace_back(d, name);
  }
  // The sort must be stable so that equally near names keep the order in which the caller listed
  // them.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string_view> nearest;
  // The list is sorted, so a distance of 0 at the front means a name that differs only in letter
  // case; the loop ends at the first one that differs more. For putdot only PutDot is offered.
  for (const auto& [d, name] : near) {
    // Only the same name in other letter case where there is one.
    if (!nearest.empty() && near.front().first == 0 && d > 0) break;
    if (nearest.size() == 3) break;
    nearest.push_back(name);
  }
  return nearest;
}

// Begins with a semicolon because it is appended to a message, and is empty when there is nothing
// to suggest.
std::string DidYouMean(std::span<const std::string_view> names) {
  if (names.empty()) return {};
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names read "A, B or C": the second gets a comma, the last gets "or".
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += Escaped(names[i]);
  }
  return text + "?";
}

std::string FormatState(const GraphState& s) {
  return "State " + FormatFields(s, StateFields::numbers);
}

std::string FormatAdapter(const platform::Machine& machine) {
  return "Adapter mode=" + std::to_string(machine.GetAdapter().Mode()) +
         " palette=" + std::to_string(machine.GetVideoBios().LastPalette()) +
         " color=" + std::to_string(machine.GetVideoBios().LastColor());
}

// Prints the six header bytes and the rows the header claims, and leaves out storage beyond them,
// such as the unused rest of a new block.
std::string FormatBlock(std::string_view name, std::span<const std::uint8_t> block) {
  // The header's own claim of its size: pixelBits unsigned, width and height signed.
  std::size_t shown = block.size();
  // A block shorter than a header is shown whole.
  if (block.size() >= 6) {
    // The low byte comes first: 0x34 0x12 is 0x1234.
    auto word = [&](std::size_t at) { return block[at] | (block[at + 1] << 8); };
    const long pixelBits = word(0);
    const long width = Wrap16(word(2));
    const long height = Wrap16(word(4));
    // Stays 0 when the header has a zero or a negative size, so only the header is printed.
    long long rows = 0;
    if (pixelBits != 0 && width > 0 && height > 0) {
      // Each row is rounded up to whole bytes: at width 5 and pixelBits 2, (10 + 7) / 8 = 2 bytes,
      // and at height 3 that is 6 bytes, 12 with the header. The product can pass 32 bits, hence
      // long long.
      rows = static_cast<long long>(height) * ((static_cast<long long>(width) * pixelBits + 7) / 8);
    }
    // A header can claim more than the block holds, so the count is cut to the real size before
    // the loop reads.
    shown = static_cast<std::size_t>(
        std::min<long long>(6 + rows, static_cast<long long>(block.size())));
  }
  std::string text = "Block " + platform::ShownName(name) + ":";
  text.reserve(text.size() + 3 * shown);
  for (std::size_t i = 0; i < shown; ++i) {
    text += ' ';
    text += Hex2(block[i]);
  }
  return text;
}

}  // namespace umo::script
