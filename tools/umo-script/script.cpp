#include "tools/umo-script/script.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/quoted.h"

namespace umo::script {

namespace {

using platform::Escaped;
using platform::Quoted;

// The tokens of one line, taken one at a time, so that a line is never split into more
// tokens than its command takes: the rest are only counted.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : line_(line) {}

  std::optional<std::string_view> Next() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    if (pos_ == line_.size()) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // Takes up to `most` tokens into `taken` and returns how many there were in all.
  std::size_t Take(std::size_t most, std::vector<std::string_view>& taken) {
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

struct Number {
  bool isInteger = false;
  long value = 0;  // clamped far outside every range once it grows past it
};

// Decimal with an optional sign, or 0x../0X.. hexadecimal without one.
Number ParseNumber(std::string_view t) {
  constexpr long cap = 1'000'000;
  Number n;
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
  if (t.empty()) return {};
  for (char c : t) {
    if (c < '0' || c > '9') return {};
    n.value = std::min(n.value * 10 + (c - '0'), cap);
  }
  if (negative) n.value = -n.value;
  n.isInteger = true;
  return n;
}

std::string Arguments(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(b));
  return text;
}

// Checks one script line at a time, keeping the names defined so far and the size of every
// block, so that the storage a script asks for is known, and refused past its limits, before
// anything runs.
class Checker {
 public:
  explicit Checker(std::span<const Operation> table) : table_(table) {}

  std::optional<std::string> CheckLine(std::string_view op, Tokens& rest, Line& line) {
    std::vector<std::string_view> args;
    if (op == "Pattern") {
      line.command = Command::Pattern;
      const std::size_t count = rest.Take(9, args);
      if (count != 9) {
        return "Pattern takes a NAME and 8 bytes (9 arguments), got " + std::to_string(count);
      }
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
      if (auto full = DefineBlock(*name, line.bytes.size())) return full;
      line.name = *name;
      return std::nullopt;
    }
    if (op == "ShowBlock") {
      line.command = Command::ShowBlock;
      const std::size_t count = rest.Take(1, args);
      if (count != 1) return "ShowBlock takes 1 argument (a NAME), got " + std::to_string(count);
      if (!blocks_.contains(args[0])) return "unknown block " + Quoted(args[0]);
      line.name = args[0];
      return std::nullopt;
    }
    if (op == "State" || op == "Adapter") {
      line.command = op == "State" ? Command::State : Command::Adapter;
      const std::size_t count = rest.Take(0, args);
      if (count != 0) return std::string(op) + " takes no arguments, got " + std::to_string(count);
      return std::nullopt;
    }

    const auto found = std::find_if(table_.begin(), table_.end(),
                                    [&](const Operation& o) { return o.name == op; });
    if (found == table_.end()) return "unknown operation " + Quoted(op);
    line.command = Command::Operation;
    line.operation = &*found;
    const std::size_t count = rest.Take(found->kinds.size(), args);
    if (count != found->kinds.size()) {
      return std::string(op) + " takes " + Arguments(found->kinds.size()) + ", got " +
             std::to_string(count);
    }
    for (std::string_view a : args) line.written.emplace_back(a);
    // Names defined by this line count from the next line on.
    std::vector<std::string_view> defined;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string_view a = args[i];
      std::int16_t value = 0;
      switch (found->kinds[i]) {
        case ArgKind::Integer: {
          const Number n = ParseNumber(a);
          auto where = [&] {
            return "argument " + std::to_string(i + 1) + " of " + std::string(op);
          };
          if (!n.isInteger) return where() + ": " + Quoted(a) + " is not an integer";
          if (n.value < -32768 || n.value > 65535) {
            return where() + ": " + Escaped(a) + " is out of range -32768..65535";
          }
          value = Wrap16(static_cast<int>(n.value));
          break;
        }
        case ArgKind::Pattern:
          if (!patterns_.contains(a)) return "unknown pattern " + Quoted(a);
          break;
        case ArgKind::Block:
          if (!blocks_.contains(a)) return "unknown block " + Quoted(a);
          break;
        case ArgKind::NewBlock:
          defined.push_back(a);
          break;
      }
      line.values.push_back(value);
    }
    for (const std::string_view name : defined) {
      // A name that exists is written at its own length; a new one gets its storage here.
      if (blocks_.contains(name)) continue;
      if (auto full = DefineBlock(name, newBlockBytes)) return full;
    }
    return std::nullopt;
  }

 private:
  static std::optional<std::string> Byte(std::size_t i, std::string_view token, Line& line) {
    const Number n = ParseNumber(token);
    auto where = [&] { return "byte " + std::to_string(i) + ": "; };
    if (!n.isInteger) return where() + Quoted(token) + " is not an integer";
    if (n.value < 0 || n.value > 255) return where() + Escaped(token) + " is out of range 0..255";
    line.bytes.push_back(static_cast<std::uint8_t>(n.value));
    return std::nullopt;
  }

  // Makes or replaces the block storage `name` at `size` bytes, within the limits.
  std::optional<std::string> DefineBlock(std::string_view name, std::size_t size) {
    const auto found = blocks_.find(name);
    if (found == blocks_.end() && blocks_.size() == mostBlockNames) {
      return "block " + Quoted(name) + " would be one name too many: a script has at most " +
             std::to_string(mostBlockNames) + " block names";
    }
    const std::size_t total = blockBytes_ - (found == blocks_.end() ? 0 : found->second) + size;
    if (total > mostBlockBytes) {
      return "block " + Quoted(name) + " would bring block storage to " + std::to_string(total) +
             " bytes: a script has at most " + std::to_string(mostBlockBytes) +
             " bytes (64 MiB) of blocks";
    }
    blockBytes_ = total;
    if (found == blocks_.end()) {
      blocks_.emplace(std::string(name), size);
    } else {
      found->second = size;
    }
    return std::nullopt;
  }

  std::span<const Operation> table_;
  std::set<std::string, std::less<>> patterns_;
  std::map<std::string, std::size_t, std::less<>> blocks_;
  std::size_t blockBytes_ = 0;
};

}  // namespace

std::optional<CheckError> ForEachLine(std::string_view text, std::span<const Operation> table,
                                      const std::function<void(const Line&)>& each) {
  Checker checker(table);
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    ++number;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // scripts saved with CRLF
    Tokens tokens(raw);
    const auto op = tokens.Next();
    if (!op || op->front() == '#') continue;
    Line line;
    line.number = number;
    if (auto problem = checker.CheckLine(*op, tokens, line)) return CheckError{number, *problem};
    each(line);
  }
  return std::nullopt;
}

std::variant<Script, CheckError> Check(std::string_view text, std::span<const Operation> table) {
  Script script;
  if (auto error =
          ForEachLine(text, table, [&](const Line& line) { script.lines.push_back(line); })) {
    return *error;
  }
  return script;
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
  std::size_t width = 0;
  for (const Operation& op : table) width = std::max(width, signature(op).size());
  std::string list;
  for (const Operation& op : table) {
    std::string line = signature(op);
    if (!op.summary.empty()) {
      line.resize(width + 2, ' ');
      line += op.summary;
    }
    list += line;
    list += '\n';
  }
  return list;
}

std::string Describe(const CheckError& error) {
  return "umo-script: line " + std::to_string(error.line) + ": " + error.message;
}

Session::Session(std::unique_ptr<platform::Display> display) : machine_(std::move(display)) {
  machine_.GetConsole().StartUp();
}

Session::Session(std::unique_ptr<platform::Display> display, ScreenImage& placedScreen)
    : machine_(std::move(display), placedScreen) {
  machine_.GetConsole().StartUp();
}

void Session::Run(const Script& script, std::ostream& out) {
  for (const Line& line : script.lines) RunLine(line, out);
  out.flush();
}

void Session::RunLine(const Line& line, std::ostream& out) {
  switch (line.command) {
    case Command::Operation:
      RunOperation(line, out);
      break;
    case Command::Pattern: {
      FillPattern& pattern = patterns_[line.name];  // made once, then overwritten in place
      std::copy(line.bytes.begin(), line.bytes.end(), pattern.begin());
      break;
    }
    case Command::Block:
      blocks_[line.name] = line.bytes;
      break;
    case Command::ShowBlock:
      out << FormatBlock(line.name, blocks_.find(line.name)->second) << '\n';
      break;
    case Command::State:
      out << FormatState(unit_.state) << '\n';
      break;
    case Command::Adapter:
      out << FormatAdapter(machine_) << '\n';
      break;
  }
}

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
        args[i].block = &blocks_.try_emplace(name, newBlockBytes, std::uint8_t{0}).first->second;
        break;
    }
  }
  const std::optional<int> result = op.invoke(unit_, args);
  unit_.services.OperationEnded();
  if (result) {
    out << op.name;
    for (const std::string& w : line.written) out << ' ' << w;
    out << " = " << *result << '\n';
  }
}

std::string FormatState(const GraphState& s) {
  return "State " + FormatFields(s, StateFields::numbers);
}

std::string FormatAdapter(platform::Machine& machine) {
  return "Adapter mode=" + std::to_string(machine.GetAdapter().Mode()) +
         " palette=" + std::to_string(machine.GetVideoBios().LastPalette()) +
         " color=" + std::to_string(machine.GetVideoBios().LastColor());
}

std::string FormatBlock(std::string_view name, std::span<const std::uint8_t> block) {
  // The header's own claim of its size: pixelBits unsigned, width and height signed.
  std::size_t shown = block.size();
  if (block.size() >= 6) {
    auto word = [&](std::size_t at) { return block[at] | (block[at + 1] << 8); };
    const long pixelBits = word(0);
    const long width = Wrap16(word(2));
    const long height = Wrap16(word(4));
    long long rows = 0;
    if (pixelBits != 0 && width > 0 && height > 0) {
      rows = static_cast<long long>(height) * ((static_cast<long long>(width) * pixelBits + 7) / 8);
    }
    shown = static_cast<std::size_t>(
        std::min<long long>(6 + rows, static_cast<long long>(block.size())));
  }
  std::string text = "Block " + std::string(name) + ":";
  text.reserve(text.size() + 3 * shown);
  for (std::size_t i = 0; i < shown; ++i) {
    text += ' ';
    text += Hex2(block[i]);
  }
  return text;
}

}  // namespace umo::script
