// umo-script [--screen FILE] [--png FILE] [--scale N] [--pic FILE] [--record FILE.gif]
//            [--size screen|4:3] [SCRIPT]
//
// Runs a script of graphics unit operations on a headless machine. Exit codes: 0 success,
// 1 a file that cannot be read or written, 2 a bad script or command line (nothing runs and
// nothing is written).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gif.h"
#include "platform/picture_file.h"
#include "platform/png.h"
#include "platform/recording.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "tools/umo-script/script.h"

namespace {

constexpr std::string_view usage =
    "usage: umo-script [--screen FILE] [--png FILE] [--scale N] [--pic FILE] [--record FILE.gif]\n"
    "                  [--size screen|4:3] [SCRIPT]\n"
    "Runs graphics unit operations from SCRIPT (standard input if none or '-').\n"
    "  --screen FILE  write the 16,384 bytes of screen memory after the last line\n"
    "  --png FILE     write the screen as the adapter shows it\n"
    "  --scale N      each screen pixel N by N PNG pixels (1..8, default 1)\n"
    "  --pic FILE     write a picture file for umo-title: the screen-dump header, then the\n"
    "                 16,384 bytes of screen memory\n"
    "  --record FILE  write an animated GIF of the screen as the script draws it, in the\n"
    "                 script's own time (its step delays); UMO_RECORD_HOLD and UMO_RECORD_MAX\n"
    "                 as for every umo program\n"
    "  --size SIZE    the recording's size: screen (one pixel per screen pixel, the default)\n"
    "                 or 4:3 (1600 by 1200, or 3200 by 2400 in the 640-pixel mode)\n";

struct Options {
  std::string screen;
  std::string png;
  std::string pic;
  std::string record;
  umo::platform::PictureSize size;
  int scale = 1;
  std::optional<std::string> script;
};

int UsageError(const std::string& message) {
  std::cerr << "umo-script: " << message << '\n' << usage;
  return 2;
}

int FileError(const std::string& what, const std::string& path, const std::string& why) {
  std::cerr << "umo-script: cannot " << what << " '" << path << "': " << why << '\n';
  return 1;
}

// Returns an exit code if the command line is not usable, or if it only asked for help.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
    if (arg.starts_with("--") && arg.size() > 2) {
      std::string_view name = arg;
      std::optional<std::string> value;
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = std::string(arg.substr(eq + 1));
      }
      if (name != "--screen" && name != "--png" && name != "--scale" && name != "--pic" &&
          name != "--record" && name != "--size") {
        return UsageError("unknown option '" + std::string(name) + "'");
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
        const auto size = umo::platform::ParsePictureSize(*value, why);
        if (!size) return UsageError("--size: " + why);
        options.size = *size;
      } else {
        const std::string& v = *value;
        if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
          return UsageError("--scale must be 1 to 8, not '" + v + "'");
        }
        options.scale = v[0] - '0';
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option '" + std::string(arg) + "'");
    if (options.script) return UsageError("only one SCRIPT can be given");
    options.script = std::string(arg);
  }
  return std::nullopt;
}

// Records the run into options.record, with the hold and limit of the environment. Returns an exit
// code if the recording cannot be made.
std::optional<int> StartRecording(const Options& options, umo::platform::Console& console) {
  namespace platform = umo::platform;
  platform::RecordingOptions recording;
  recording.path = options.record;
  recording.size = options.size;
  std::vector<std::string> notes;
  platform::TakeRecordingTimes(platform::ProgramSettings(), recording, notes);
  for (const std::string& note : notes) std::cerr << "umo-script: " << note << '\n';
  std::string error;
  if (!platform::GifAvailable()) {
    std::cerr << "umo-script: --record: this umo-script was built without GIF support\n";
    return 1;
  }
  if (!platform::CanCreateFile(recording.path, error)) {
    std::cerr << "umo-script: " << error << '\n';
    return 1;
  }
  console.SetRecorder(std::make_unique<platform::Recorder>(std::move(recording)));
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto code = ParseOptions(argc, argv, options)) return *code;

  std::string text;
  const bool fromStdin = !options.script || *options.script == "-";
  const std::string source = fromStdin ? std::string("standard input") : *options.script;
  if (fromStdin) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) return FileError("read", source, "read error");
  } else {
    std::string error;
    if (!umo::script::ReadScriptFile(source, text, error)) {
      std::cerr << "umo-script: " << error << '\n';
      return 1;
    }
  }

  auto checked = umo::script::Check(text);
  if (auto* error = std::get_if<umo::script::CheckError>(&checked)) {
    // A file's name leads the message; standard input has none.
    std::cerr << umo::script::Describe(*error, fromStdin ? std::string() : source) << '\n';
    return 2;
  }

  umo::script::Session session;
  umo::platform::Console& console = session.GetMachine().GetConsole();
  if (!options.record.empty()) {
    if (auto code = StartRecording(options, console)) return *code;
  }
  session.Run(std::get<umo::script::Script>(checked), std::cout);

  std::string error;
  const bool written =
      (options.screen.empty() ||
       umo::platform::WriteFileWhole(options.screen, session.Screen(), error)) &&
      (options.pic.empty() ||
       umo::platform::WritePictureFile(options.pic, session.Screen(), error)) &&
      (options.png.empty() ||
       umo::platform::WritePngFile(options.png, session.GetMachine().GetAdapter().Render(),
                                   options.scale, options.scale, error));
  if (!written) {
    std::cerr << "umo-script: " << error << '\n';
    return 1;
  }
  if (console.GetRecorder() &&
      !console.GetRecorder()->Finish(session.GetMachine().GetAdapter(), error)) {
    std::cerr << "umo-script: " << error << '\n';
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
