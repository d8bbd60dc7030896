/*
 * Runs a typed session: Take gets each input line, sends one that begins with a colon to Command,
 * and gives the others to the checker and, if they pass, to the session. The checker holds the
 * names known so far, the session what the lines did, and `ran_` the lines that ran. These three
 * have to stay in step, so Load and Reset bring all of them up to date. Complete draws on the same
 * command tables and the checker's names and changes nothing. History stands apart from this and
 * keeps the lines it is given, in a file where there is one.
 */
#include "tools/umo-script/interactive.h"

#include <algorithm>
#include <cctype>

#include "platform/files/output_name.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"

namespace umo::script {

namespace {

// Splits at runs of spaces and tabs, so no word is empty. The words point into `text`, which has
// to outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// Only `text` is lowered, so `end` must be given in lower case: `SHOT.PNG` ends with `.png`, but
// nothing would ever match `.PNG`.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && Lowered(text.substr(text.size() - end.size())) == end;
}

const Operation* FindOperation(std::string_view name) {
  for (const Operation& op : Operations()) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

const ScriptCommand* FindScriptCommand(std::string_view name) {
  for (const ScriptCommand& c : ScriptCommands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const SessionCommand* FindSessionCommand(std::string_view name) {
  for (const SessionCommand& c : SessionCommands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// "Name params" padded to `width`, then the summary.
std::string HelpLine(std::string_view name, std::string_view parameters, std::string_view summary,
                     std::size_t width) {
  std::string line = "  ";
  line += name;
  if (!parameters.empty()) {
    line += ' ';
    line += parameters;
  }
  if (!summary.empty()) {
    // With a width of 20, the padding fills the line to 22 characters with its indent and two more
    // spaces follow, so summaries start in one column. A longer name is not cut; its summary just
    // starts further right.
    if (line.size() < width + 2) line.append(width + 2 - line.size(), ' ');
    line += "  ";
    line = WithHangingText(std::move(line), summary);
  }
  return line;
}

std::string ParameterText(const Operation& op) {
  // Takes is called only where each parameter has its kind; otherwise the text is empty and
  // callers print the name alone.
  if (op.kinds.empty() || op.parameters.size() != op.kinds.size()) return {};
  return Takes(op);
}

}  // namespace

// The table is static, so the span and the texts it leads to stay valid after the call. Help,
// Complete and the suggestions for mistyped names all read it, but Take and Command compare names
// themselves: a new entry needs a branch there too.
std::span<const SessionCommand> SessionCommands() {
  static constexpr SessionCommand commands[] = {
      {":help", "[NAME]", "the operations, or one operation or command with its parameters"},
      {":save", "FILE.png [screen|4:3] | FILE.pic | FILE.screen",
       "the screen as a PNG, a picture file for umo-title, or its 16,384 bytes"},
      {":script", "FILE", "what ran so far, as a script that does it all again"},
      {":load", "FILE", "a script file, checked whole, then run (Ctrl+C stops it)"},
      {":reset", "", "the screen, the unit, the names and what ran, back to the start"},
      {":quit", "", "ends the session (so does Ctrl+D)"},
  };
  return commands;
}

std::optional<std::filesystem::path> HistoryPath(const platform::Settings& settings) {
  // A relative state folder is passed over, as it would put the history in a different place for
  // each working directory. The home folder is then tried; with neither, the history lives in
  // memory only.
  if (settings.stateHome && std::filesystem::path(*settings.stateHome).is_absolute()) {
    return std::filesystem::path(*settings.stateHome) / "umo" / "history";
  }
  if (settings.home) return std::filesystem::path(*settings.home) / ".local/state/umo/history";
  return std::nullopt;
}

History::History(std::optional<std::filesystem::path> path, std::ostream& err)
    : path_(std::move(path)), err_(err) {
  if (!path_) return;
  std::string text;
  std::string why;
  switch (ReadRegularFile(path_->string(), text, why)) {
    case FileRead::read:
      break;
    case FileRead::missing:
      return;  // none yet: the first line makes it
    case FileRead::refused:
      // Also keeps Save from writing, so a file that could not be read is not replaced by this
      // session's lines.
      failed_ = true;
      err_ << "umo-script: no history in this session: " << why << '\n';
      return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line break and is still taken. Empty lines are skipped.
    if (end == std::string::npos) end = text.size();
    if (end > start) lines_.emplace_back(text, start, end - start);
    start = end + 1;
  }
  if (lines_.size() > historyLines) {
    // Drops lines from the front, so the newest are kept.
    lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(historyLines));
  }
}

// Returns whether the line was added. Blank lines are not, nor is one equal to the line just
// before it; the same line further back does not count, so A, B, A keeps all three. The whole file
// is written again after each added line, so a session that ends abruptly loses nothing already
// added.
bool History::Add(const std::string& line) {
  if (line.find_first_not_of(" \t") == std::string::npos) return false;
  if (!lines_.empty() && lines_.back() == line) return false;
  lines_.push_back(line);
  if (lines_.size() > historyLines) lines_.erase(lines_.begin());
  Save();
  return true;
}

void History::Save() {
  // Once reading or writing has failed the file is left alone for the rest of the session, while
  // Add goes on filling the list in memory.
  if (!path_ || failed_) return;
  std::error_code error;
  const std::filesystem::path folder = path_->parent_path();
  // A state folder made here is the person's alone.
  if (std::filesystem::create_directories(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  std::string why;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!platform::WriteFileWhole(path_->string(), std::span(bytes, text.size()), why)) {
    failed_ = true;  // said once
    err_ << "umo-script: history not kept: " << why << '\n';
  }
}

Interactive::Interactive(Session& session, std::ostream& out, std::ostream& err, bool numbered)
    : session_(session), out_(out), err_(err), numbered_(numbered) {}

// For mistakes in what was typed. With `numbered_` the message carries the number of the input
// line; otherwise it stands alone.
void Interactive::Problem(const std::string& message) {
  if (numbered_) {
    err_ << Describe({number_, message}) << '\n';
  } else {
    err_ << message << '\n';
  }
}

// For files that could not be read or written, where the fault is not in the line: the program's
// name comes first instead of a line number.
void Interactive::FileProblem(const std::string& message) {
  err_ << (numbered_ ? "umo-script: " : "") << message << '\n';
}

bool Interactive::Take(std::string_view text) {
  // Counts every line, blank ones and colon commands too, so that the number in a message is the
  // line's place in the input.
  ++number_;
  // Lets input with CR LF line ends through, where the reader has removed only the LF.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string_view::npos && text[first] == ':') {
    const std::vector<std::string_view> words = Words(text.substr(first));
    const std::string_view name = words.front();
    // Handled here and not in Command because the end of the session is told by Take's return
    // value: false only for a good `:quit`, true for everything else, mistakes included.
    if (name == ":quit" || name == ":q") {
      if (words.size() > 1) {
        Problem(":quit takes no arguments");
        return true;
      }
      return false;
    }
    Command(name, std::span(words).subspan(1));
    return true;
  }
  Checker::Result result = checker_.CheckLine(text, number_);
  if (auto* error = std::get_if<CheckError>(&result)) {
    Problem(error->message);
    return true;
  }
  // A result that is neither an error nor a line, if there is one, runs nothing and is not
  // recorded. The output is flushed at once so that it appears before the next line is asked for.
  if (auto* line = std::get_if<Line>(&result)) {
    session_.RunLine(*line, out_);
    out_.flush();
    ran_.push_back(line->Text());
    session_.GetMachine().Paused();
  }
  return true;
}

void Interactive::Command(std::string_view name, std::span<const std::string_view> args) {
  if (name == ":help" || name == ":h") {
    Help(args);
  } else if (name == ":save") {
    Save(args);
  } else if (name == ":script") {
    WriteScript(args);
  } else if (name == ":load") {
    Load(args);
  } else if (name == ":reset") {
    if (!args.empty()) {
      Problem(":reset takes no arguments");
      return;
    }
    Reset();
  } else {
    std::vector<std::string_view> names;
    for (const SessionCommand& c : SessionCommands()) names.push_back(c.name);
    Problem("unknown command " + platform::Quoted(name) + DidYouMean(NearestNames(name, names)) +
            " (:help lists the commands)");
  }
}

void Interactive::Help(std::span<const std::string_view> args) {
  if (args.size() > 1) {
    Problem(":help takes one NAME at most");
    return;
  }
  if (args.size() == 1) {
    const std::string_view name = args[0];
    if (const Operation* op = FindOperation(name)) {
      out_ << op->name;
      if (const std::string params = ParameterText(*op); !params.empty()) out_ << ' ' << params;
      out_ << '\n';
      if (const std::string summary = Summary(*op); !summary.empty()) {
        out_ << WithHangingText("  ", summary) << '\n';
      }
      if (op->hasResult) out_ << "  prints its result: " << op->name << " ... = VALUE\n";
    } else if (const ScriptCommand* c = FindScriptCommand(name)) {
      out_ << c->name << (c->parameters.empty() ? "" : " ") << c->parameters << "\n  " << c->summary
           << '\n';
    } else if (const SessionCommand* sc = FindSessionCommand(
                   name.starts_with(':') ? std::string(name) : std::string(":").append(name))) {
      out_ << sc->name << (sc->parameters.empty() ? "" : " ") << sc->parameters << "\n  "
           << sc->summary << '\n';
    } else {
      std::vector<std::string_view> names;
      for (const Operation& o : Operations()) names.push_back(o.name);
      for (const ScriptCommand& command : ScriptCommands()) names.push_back(command.name);
      for (const SessionCommand& command : SessionCommands()) names.push_back(command.name);
      Problem("no help on " + platform::Quoted(name) + DidYouMean(NearestNames(name, names)));
    }
    out_.flush();
    return;
  }
  std::size_t width = 0;
  for (const Operation& op : Operations()) {
    const std::string params = ParameterText(op);
    // Measures the name, a space and the parameters: a name of 5 with parameters of 10 takes 16.
    // Only operations are measured, and the script commands are lined up to the same width.
    width = std::max(width, op.name.size() + (params.empty() ? 0 : params.size() + 1));
  }
  out_ << "Operations with their arguments (:help NAME tells more):\n";
  for (const Operation& op : Operations()) {
    out_ << HelpLine(op.name, ParameterText(op), Summary(op), width) << '\n';
  }
  out_ << "Caller memory and printing:\n";
  for (const ScriptCommand& c : ScriptCommands()) {
    out_ << HelpLine(c.name, c.parameters, c.summary, width) << '\n';
  }
  out_ << "Session commands:\n";
  for (const SessionCommand& c : SessionCommands()) {
    out_ << HelpLine(c.name, c.parameters, {}, width) << '\n';
  }
  out_ << "Integers are decimal or 0x hex; a # starts a comment. Ctrl+C stops a drawing, Ctrl+D "
          "ends.\n";
  out_.flush();
}

void Interactive::Save(std::span<const std::string_view> args) {
  if (args.empty() || args.size() > 2) {
    Problem(":save takes FILE.png [screen|4:3], FILE.pic or FILE.screen");
    return;
  }
  const std::string path(args[0]);
  platform::Machine& machine = session_.GetMachine();
  std::string error;
  bool written = false;
  // The ending chooses the format, in upper or lower case. The test for a second argument follows
  // this branch, so that one message covers every ending but `.png`.
  if (EndsWith(path, ".png")) {
    platform::PictureSize size;
    if (args.size() == 2) {
      std::string why;
      const auto parsed = platform::ParsePictureSize(args[1], why);
      if (!parsed) {
        Problem(":save: " + why);
        return;
      }
      size = *parsed;
    }
    const platform::RgbImage image = machine.GetAdapter().Render();
    int scaleX = 1;
    int scaleY = 1;
    // The PNG is made by repeating each screen pixel a whole number of times across and down, so a
    // size that would need fractions is refused.
    if (!platform::BlockScale(size, image.width, image.height, scaleX, scaleY)) {
      Problem(":save: no 4:3 picture of whole blocks can be made of this screen");
      return;
    }
    written = platform::WritePngFile(path, image, scaleX, scaleY, error);
  } else if (args.size() == 2) {
    Problem(":save: only a PNG has a size");
    return;
  } else if (EndsWith(path, ".pic")) {
    written = platform::WritePictureFile(path, session_.Screen(), error);
  } else if (EndsWith(path, ".screen")) {
    written = platform::WriteFileWhole(path, session_.Screen(), error);
  } else {
    Problem(":save writes FILE.png, FILE.pic or FILE.screen, not " + platform::QuotedPath(path));
    return;
  }
  if (!written) {
    FileProblem(error);
    return;
  }
  // Goes to `err_` so that `out_` carries only what the lines and `:help` print.
  err_ << "saved " << platform::Escaped(path, platform::shownPathBytes) << '\n';
}

void Interactive::WriteScript(std::span<const std::string_view> args) {
  if (args.size() != 1) {
    Problem(":script takes one FILE");
    return;
  }
  const std::string path(args[0]);
  if (auto mismatch = platform::NameMismatch(path, platform::OutputFormat::script)) {
    Problem(":script: " + *mismatch);
    return;
  }
  std::string text = "# typed in umo-script: the lines that ran, in order\n";
  // Colon commands are not in `ran_`, and a loaded file is there as the lines that ran from it.
  // The script therefore does not depend on the files that were loaded.
  for (const std::string& line : ran_) {
    text += line;
    text += '\n';
  }
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!platform::WriteFileWhole(path, std::span(bytes, text.size()), error)) {
    FileProblem(error);
    return;
  }
  err_ << "wrote " << ran_.size() << (ran_.size() == 1 ? " line" : " lines") << " to "
       << platform::Escaped(path, platform::shownPathBytes) << '\n';
}

void Interactive::Load(std::span<const std::string_view> args) {
  if (args.size() != 1) {
    Problem(":load takes one FILE");
    return;
  }
  const std::string path(args[0]);
  std::string text;
  std::string error;
  if (!ReadScriptFile(path, text, error)) {
    FileProblem(error);
    return;
  }
  // Checked against the names the session already has, so a file may use patterns and blocks made
  // earlier. An error anywhere in it means that none of its lines run.
  auto checked = Check(text, checker_);
  if (auto* bad = std::get_if<CheckError>(&checked)) {
    err_ << Describe(*bad, path) << '\n';
    return;
  }
  const Script& script = std::get<Script>(checked);
  const std::size_t ran = session_.Run(script, out_);
  // Run returns how many lines ran, which is fewer than all if it was stopped. Only those are
  // recorded, so `:script` does not write lines that had no effect.
  for (std::size_t i = 0; i < ran; ++i) ran_.push_back(script.lines[i].Text());
  session_.GetMachine().Paused();
  if (ran < script.lines.size()) {
    // The names known are those that the lines which ran made.
    checker_.Know(session_.PatternNames(), session_.BlockSizes());
    err_ << "stopped after " << ran << " of " << script.lines.size() << " lines of "
         << platform::Escaped(path, platform::shownPathBytes) << '\n';
  }
}

void Interactive::Reset() {
  session_.Reset();
  // A new checker forgets the names along with the session. `number_` is kept, since the input
  // goes on from where it was.
  checker_ = Checker();
  ran_.clear();
  session_.GetMachine().Paused();
}

Interactive::Completion Interactive::Complete(std::string_view line, std::size_t wordStart) const {
  Completion completion;
  // Clamped because substr throws for a start past the end. The call below needs no such care, as
  // there `wordStart` is a length.
  const std::string_view word = line.substr(std::min(wordStart, line.size()));
  const std::vector<std::string_view> before = Words(line.substr(0, wordStart));
  std::vector<std::string> candidates;
  if (before.empty()) {
    if (word.starts_with(':')) {
      for (const SessionCommand& c : SessionCommands()) candidates.emplace_back(c.name);
    } else {
      for (const Operation& op : Operations()) candidates.emplace_back(op.name);
      for (const ScriptCommand& c : ScriptCommands()) candidates.emplace_back(c.name);
    }
  } else {
    const std::string_view first = before.front();
    // In `:save a.png s` two words stand before the one being typed, so its index is 1 and the
    // sizes are offered. Directly after `ShowBlock ` only the name stands before it, so the index
    // is 0.
    const std::size_t index = before.size() - 1;  // the argument this word is, from 0
    if (first == ":save" || first == ":script" || first == ":load") {
      if (index == 0) {
        // File names are left to the caller, which is told by this flag; no words are returned
        // with it.
        completion.files = true;
        return completion;
      }
      if (first == ":save" && index == 1) candidates = {"screen", "4:3"};
    } else if (first == ":help" || first == ":h") {
      if (index == 0) {
        for (const Operation& op : Operations()) candidates.emplace_back(op.name);
        for (const ScriptCommand& c : ScriptCommands()) candidates.emplace_back(c.name);
        for (const SessionCommand& c : SessionCommands()) candidates.emplace_back(c.name);
      }
    } else if (first == "ShowBlock" || first == "Block") {
      if (index == 0) candidates.assign(checker_.Blocks().begin(), checker_.Blocks().end());
    } else if (first == "Pattern") {
      if (index == 0) candidates.assign(checker_.Patterns().begin(), checker_.Patterns().end());
    } else if (const Operation* op = FindOperation(first); op && index < op->kinds.size()) {
      switch (op->kinds[index]) {
        case ArgKind::Pattern:
          candidates.assign(checker_.Patterns().begin(), checker_.Patterns().end());
          break;
        case ArgKind::Block:
        case ArgKind::NewBlock:
          candidates.assign(checker_.Blocks().begin(), checker_.Blocks().end());
          break;
        case ArgKind::Integer:
        case ArgKind::Text:
          break;
      }
    }
  }
  for (std::string& c : candidates) {
    // Case counts here, unlike in file endings. An empty word is a prefix of everything, so all
    // candidates are returned.
    if (std::string_view(c).starts_with(word)) completion.words.push_back(std::move(c));
  }
  return completion;
}

}  // namespace umo::script
