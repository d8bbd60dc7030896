// umo-script [OPTIONS] [SCRIPT]     runs a script
// umo-script -i [OPTIONS]            an interactive session (also: no SCRIPT on a terminal)
// umo-script --list                  the operations with their parameters
//
// A script runs on a headless machine, its step delays waited, unless --show puts it on the
// program's display; --no-delay makes the waits free. Exit codes: 0 success, 1 a file that
// cannot be read or written (standard input and output included) or too little memory, 2 a bad
// script or command line (nothing runs and nothing is written), 255 a break on the display
// (--show) or an end signal (SIGINT, SIGTERM, SIGHUP). The output files are written only when
// the whole script ran and its output lines all reached standard output; the recording also when
// a break or a signal ends the run.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <umo/version.hpp>
#include <vector>

#include "platform/displays/choice.h"
#include "platform/files/output_name.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "platform/files/standard_output.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"
#include "platform/host/settings.h"
#include "platform/machine/key_interrupt.h"
#include "platform/start/default_machine.h"
#include "platform/start/run_outputs.h"
#include "tools/umo-script/live.h"
#include "tools/umo-script/script.h"

namespace {

namespace platform = umo::platform;
namespace script = umo::script;
using platform::Quoted;

constexpr std::string_view usage =
    "usage: umo-script [OPTIONS] [SCRIPT]   run SCRIPT (standard input if none or '-')\n"
    "       umo-script -i [OPTIONS]          an interactive session, also without SCRIPT on a\n"
    "                                        terminal\n"
    "  --show         run on the display (a window, the terminal or none, as for every umo\n"
    "                 program), step delays and all, and wait for a key at the end\n"
    "  --no-hold      with --show: end at once, without waiting for a key\n"
    "  --no-delay     step delays cost no time; every output line and screen byte the same\n"
    "  -i, --interactive  type operations one at a time, each run at once; :help lists them\n"
    "  --screen FILE  write the 16,384 bytes of screen memory after the last line\n"
    "  --png FILE     write the screen as the adapter shows it\n"
    "  --scale N      each screen pixel N by N PNG pixels (1..8, default 1)\n"
    "  --pic FILE     write a picture file for umo-title: the screen-dump header, then the\n"
    "                 16,384 bytes of screen memory\n"
    "  --record FILE  write an animated GIF of the screen as the script draws it, in the\n"
    "                 script's own time (its step delays); UMO_RECORD_HOLD and UMO_RECORD_MAX\n"
    "                 as for every umo program\n"
    "  --size SIZE    the size of the PNG and the recording: screen (one pixel per screen\n"
    "                 pixel, the default) or 4:3 (1600 by 1200, or 3200 by 2400 in the\n"
    "                 640-pixel mode)\n"
    "  --list         the operations with their parameters, and end\n"
    "  --version      the version of umo\n";

struct Options {
  std::string screen;
  std::string png;
  std::string pic;
  std::string record;
  platform::PictureSize size;
  int scale = 1;
  bool scaleGiven = false;
  bool show = false;
  bool noHold = false;
  bool noDelay = false;
  bool interactive = false;
  std::optional<std::string> script;
};

// The problem and where help is, in one line: the usage would push the problem out of sight.
int UsageError(const std::string& message) {
  std::cerr << "umo-script: " << message << " (umo-script --help tells more)\n";
  return 2;
}

int FileError(const std::string& error) {
  std::cerr << "umo-script: " << error << '\n';
  return 1;
}

// The exit code once what was printed on standard output is out: 1, with the reason, where it
// could not be written.
int Printed() {
  std::string error;
  return platform::FlushStandardOutput(error) ? 0 : FileError(error);
}

// Returns an exit code if the command line is not usable, or if it only asked for help.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return Printed();
    }
    if (arg == "--list") {
      std::cout << script::ListOperations();
      return Printed();
    }
    if (arg == "--version") {
      std::cout << "umo-script " << umo::version << '\n';
      return Printed();
    }
    if (arg == "-i") {
      options.interactive = true;
      continue;
    }
    if (arg.starts_with("--") && arg.size() > 2) {
      std::string_view name = arg;
      std::optional<std::string> value;
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = std::string(arg.substr(eq + 1));
      }
      bool* flag = name == "--show"          ? &options.show
                   : name == "--no-hold"     ? &options.noHold
                   : name == "--no-delay"    ? &options.noDelay
                   : name == "--interactive" ? &options.interactive
                                             : nullptr;
      if (flag != nullptr) {
        if (value) return UsageError(std::string(name) + " takes no value");
        *flag = true;
        continue;
      }
      if (name != "--screen" && name != "--png" && name != "--scale" && name != "--pic" &&
          name != "--record" && name != "--size") {
        return UsageError("unknown option " + Quoted(name));
      }
      if (!value) {
        if (i + 1 >= argc) return UsageError(std::string(name) + " needs a value");
        value = argv[++i];
      }
      if (value->empty()) return UsageError(std::string(name) + " needs a value");
      if (name == "--screen") {
        options.screen = *value;
      } else if (name == "--png") {
        options.png = *value;
      } else if (name == "--pic") {
        options.pic = *value;
      } else if (name == "--record") {
        options.record = *value;
      } else if (name == "--size") {
        std::string why;
        const auto size = platform::ParsePictureSize(*value, why);
        if (!size) return UsageError("--size: " + why);
        options.size = *size;
      } else {
        const std::string& v = *value;
        if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
          return UsageError("--scale must be 1 to 8, not " + Quoted(v));
        }
        options.scale = v[0] - '0';
        options.scaleGiven = true;
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + Quoted(arg));
    }
    if (options.script) return UsageError("only one SCRIPT can be given");
    options.script = std::string(arg);
  }
  if (options.noHold && !options.show) return UsageError("--no-hold goes with --show");
  if (options.scaleGiven && options.size.kind != platform::PictureSize::Kind::screen &&
      !options.png.empty()) {
    return UsageError(
        "--scale makes a PNG of the screen's own size bigger; it cannot go with "
        "--size 4:3");
  }
  if (options.interactive && options.script) {
    return UsageError("an interactive session takes no SCRIPT (:load FILE runs one in it)");
  }
  const std::pair<const std::string*, platform::OutputFormat> outputs[] = {
      {&options.screen, platform::OutputFormat::screen},
      {&options.png, platform::OutputFormat::png},
      {&options.pic, platform::OutputFormat::picture},
      {&options.record, platform::OutputFormat::gif},
  };
  for (const auto& [path, format] : outputs) {
    if (path->empty()) continue;
    if (auto mismatch = platform::NameMismatch(*path, format)) return UsageError(*mismatch);
  }
  return std::nullopt;
}

// The outputs of the run that the command line and the environment ask for, made before the run:
// the recording (--record, or else UMO_RECORD) always, the snapshots (UMO_SNAPSHOT) on the
// display. Returns an exit code if one of them cannot be made.
std::optional<int> MakeOutputs(const Options& options, bool snapshots,
                               platform::RunOutputs& outputs) {
  platform::RunOutputRequest request;
  request.program = "umo-script";
  request.snapshots = snapshots;
  if (!options.record.empty()) request.recordPath = options.record;
  request.recordOption = "--record";
  request.recordSize = options.size;
  std::vector<std::string> notes;
  std::string error;
  const bool made =
      platform::MakeRunOutputs(platform::ProgramSettings(), request, outputs, notes, error);
  for (const std::string& note : notes) std::cerr << "umo-script: " << note << '\n';
  if (made) return std::nullopt;
  std::cerr << "umo-script: " << error << '\n';
  return 1;
}

// A run without --show is headless and answers its key reads as if space was pressed, the same
// on every machine: the keys and snapshots that the environment gives a run on the display are
// not taken, and each that is set is named once, before the run, rather than passed over.
void NoteSettingsNotTaken() {
  const platform::Settings& settings = platform::ProgramSettings();
  if (settings.keys) {
    std::cerr << "umo-script: UMO_KEYS: a run without --show answers every key read as if space "
                 "was pressed (--show takes the keys)\n";
  }
  if (settings.snapshot) {
    std::cerr << "umo-script: UMO_SNAPSHOT: a run without --show takes no snapshots (--show "
                 "takes them; --screen and --png save the last screen)\n";
  }
}

// The files the command line asks for, from the screen as it is. False, with a message, if one
// cannot be written.
bool WriteFiles(const Options& options, script::Session& session) {
  std::string error;
  bool written =
      (options.screen.empty() ||
       platform::WriteFileWhole(options.screen, session.Screen(), error)) &&
      (options.pic.empty() || platform::WritePictureFile(options.pic, session.Screen(), error));
  if (written && !options.png.empty()) {
    const platform::RgbImage image = session.GetMachine().GetAdapter().Render();
    int scaleX = options.scale;
    int scaleY = options.scale;
    if (options.size.kind != platform::PictureSize::Kind::screen &&
        !platform::BlockScale(options.size, image.width, image.height, scaleX, scaleY)) {
      error = "--png: no 4:3 picture of whole blocks can be made of this screen";
      written = false;
    } else {
      written = platform::WritePngFile(options.png, image, scaleX, scaleY, error);
    }
  }
  if (!written) std::cerr << "umo-script: " << error << '\n';
  return written;
}

// A session on the display lives to the very end of the program, however the program ends (a
// break ends it from inside a key read): as the program's static objects go, its display gives
// back what it took (the terminal, the window), and only then are the result lines that a
// terminal display held back printed.
std::ostringstream& HeldOutput() {
  static std::ostringstream held;
  return held;
}
void PrintHeldOutput() {
  const std::string text = HeldOutput().str();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
std::unique_ptr<script::Session>& ShownSession() {
  static std::unique_ptr<script::Session> session;
  return session;
}

// A session on the program's display, with what the environment gives every umo program's
// machine (keys, and the outputs made for it).
script::Session& StartShownSession(bool terminalBusy, platform::RunOutputs& outputs) {
  HeldOutput();
  std::atexit(PrintHeldOutput);  // after the session is gone: see HeldOutput
  auto& session = ShownSession();
  session = std::make_unique<script::Session>(platform::ChooseDisplay(terminalBusy));
  platform::TakeSettings(session->GetMachine(), platform::ProgramSettings());
  outputs.AttachTo(session->GetMachine());
  return *session;
}

// The end of a run that went well, for its outputs (the end snapshot, the recording), after the
// files of the command line (`written`). Returns the exit code.
int EndRun(bool written, script::Session& session) {
  return session.GetMachine().EndRun() && written ? 0 : 1;
}

// The end signals are taken as the run begins, after the script is read (a read that waits for
// its input still ends by a signal), and before any display, which puts its own handlers over
// them that give the terminal back first.
int RunInteractive(const Options& options) {
  const bool atPrompt = isatty(STDIN_FILENO) == 1;
  platform::CatchEndSignals();
  platform::RunOutputs outputs;
  if (auto code = MakeOutputs(options, true, outputs)) return *code;
  // A terminal that holds the prompt, or the result lines, cannot show the screen too.
  script::Session& session = StartShownSession(atPrompt || isatty(STDOUT_FILENO) == 1, outputs);
  platform::Console& console = session.GetMachine().GetConsole();
  console.SetWaitsFree(options.noDelay);
  script::RunInteractive(session, atPrompt);
  // An end signal ended the session: the run ends as a break ends it.
  if (platform::EndSignalCaught()) console.Break();
  if (const int code = EndRun(WriteFiles(options, session), session); code != 0) return code;
  return Printed();
}

int Main(int argc, char** argv) {
  platform::TakeStandardOutput();
  Options options;
  if (auto code = ParseOptions(argc, argv, options)) return *code;
  if (options.interactive || (!options.script && isatty(STDIN_FILENO) == 1)) {
    return RunInteractive(options);
  }

  std::string text;
  std::string error;
  const bool fromStdin = !options.script || *options.script == "-";
  const std::string source = fromStdin ? std::string() : *options.script;
  if (!(fromStdin ? script::ReadStandardInput(text, error)
                  : script::ReadScriptFile(source, text, error))) {
    return FileError(error);
  }

  // The whole script is checked before any of it runs; then it is read again, line by line,
  // and each line runs as it comes, so that no more than one line is held besides the text.
  {
    // Gone before the run, which keeps names of its own.
    script::Checker checking;
    if (auto bad = script::ForEachLine(text, checking, [](const script::Line&) {})) {
      // A file's name leads the message; standard input has none.
      std::cerr << script::Describe(*bad, source) << '\n';
      return 2;
    }
  }

  platform::CatchEndSignals();
  platform::RunOutputs outputs;
  if (auto code = MakeOutputs(options, options.show, outputs)) return *code;
  std::unique_ptr<script::Session> batch;
  if (!options.show) {
    NoteSettingsNotTaken();
    batch = std::make_unique<script::Session>();
    outputs.AttachTo(batch->GetMachine());
  }
  script::Session& session = options.show ? StartShownSession(false, outputs) : *batch;
  platform::Console& console = session.GetMachine().GetConsole();
  console.SetWaitsFree(options.noDelay);
  // The terminal display draws where the result lines would go: they wait for its end.
  const bool hold = session.GetMachine().GetDisplay().Name() == "terminal";
  std::ostream& out = hold ? static_cast<std::ostream&>(HeldOutput()) : std::cout;
  script::Checker running;
  script::ForEachLine(text, running, [&](const script::Line& line) { session.RunLine(line, out); });
  if (std::string why; !platform::FlushStandardOutput(why)) return FileError(why);

  const bool written = WriteFiles(options, session);
  if (options.show && !options.noHold) {
    if (session.GetMachine().GetDisplay().Name() == "window") {
      std::cerr << "umo-script: the script ran; a key in the window ends it\n";
    }
    console.ReadKey();
  }
  return EndRun(written, session);
}

}  // namespace

int main(int argc, char** argv) {
  // No script can make the tool abort: memory that runs out is one line and exit code 1.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "umo-script: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "umo-script: " << platform::Escaped(e.what(), 200) << '\n';
  }
  return 1;
}
