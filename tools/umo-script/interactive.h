#pragma once
// An interactive session of umo-script: what a person types, one line at a time. A script line
// is checked against the names that the lines before it made and run at once, so the display
// shows it straight away; a bad line gets its message and the session goes on. Lines that begin
// with ':' are the session's own commands, which no operation or name can be mistaken for:
//
//   :help [NAME]     the operations (or one of them, or a command) with their parameters
//   :save FILE       the screen as FILE.png (screen or 4:3 size), FILE.pic or FILE.screen
//   :script FILE     what ran so far, as a script that does it all again
//   :load FILE       a script file, checked whole and then run
//   :reset           everything back to the start: screen, unit, names, what ran
//   :quit            the end of the session
//
// Reading the lines (a prompt with line editing, or a pipe) is left to the program; this part
// needs no terminal, so that tests and other front ends can drive it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/settings.h"
#include "tools/umo-script/script.h"

namespace umo::script {

struct SessionCommand {
  std::string_view name;  // with its ':'
  std::string_view parameters;
  std::string_view summary;
};

// The session commands, in the order help lists them.
std::span<const SessionCommand> SessionCommands();

// The file that keeps the lines typed at the prompt between sessions:
// $XDG_STATE_HOME/umo/history, or ~/.local/state/umo/history; nothing where neither is known
// (XDG_STATE_HOME counts only as an absolute path).
std::optional<std::filesystem::path> HistoryPath(const platform::Settings& settings);

// The lines typed at the prompt, kept in the history file and written whole after every new
// one, the last historyLines of them. Only a regular file is read, opened without waiting, so
// that a pipe or a device at the path cannot hold the session up; where something is at the
// path but cannot be read (a pipe, a folder, a file too long or not readable), it is left as it
// is and `err` is told once that the session keeps no history.
class History {
 public:
  static constexpr std::size_t historyLines = 1000;

  History(std::optional<std::filesystem::path> path, std::ostream& err);

  const std::vector<std::string>& Lines() const { return lines_; }

  // Keeps a line (not a blank one, nor the one just before again); true if it was kept.
  bool Add(const std::string& line);

 private:
  void Save();

  std::optional<std::filesystem::path> path_;
  std::ostream& err_;
  std::vector<std::string> lines_;
  bool failed_ = false;  // nothing more is written, and nothing more said
};

class Interactive {
 public:
  // Results go to `out`, messages to `err`. `numbered`: messages name the line they are about
  // ("umo-script: line 3: ..."), as for lines read from a pipe; at a prompt they stand alone.
  Interactive(Session& session, std::ostream& out, std::ostream& err, bool numbered);

  // One line as typed, without its line break. False once the session is to end (:quit).
  bool Take(std::string_view text);

  // What can stand in place of the word that begins at `wordStart` and runs to the end of
  // `line`: operation and command names first on a line, then the names of the patterns and
  // blocks that the operation takes, the operations after :help; for the file of :save,
  // :script and :load, `files` is set and the words are left to the file names.
  struct Completion {
    std::vector<std::string> words;
    bool files = false;
  };
  Completion Complete(std::string_view line, std::size_t wordStart) const;

  // The lines that ran since the start or the last :reset, as :script writes them.
  const std::vector<std::string>& Ran() const { return ran_; }

 private:
  void Command(std::string_view name, std::span<const std::string_view> args);
  void Help(std::span<const std::string_view> args);
  void Save(std::span<const std::string_view> args);
  void WriteScript(std::span<const std::string_view> args);
  void Load(std::span<const std::string_view> args);
  void Reset();
  // A message about the line just taken.
  void Problem(const std::string& message);
  void FileProblem(const std::string& message);

  Session& session_;
  std::ostream& out_;
  std::ostream& err_;
  bool numbered_;
  Checker checker_;
  int number_ = 0;
  std::vector<std::string> ran_;
};

}  // namespace umo::script
