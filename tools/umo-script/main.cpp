// umo-script [--screen FILE] [--png FILE] [--scale N] [--pic FILE] [--record FILE.gif]
//            [--size screen|4:3] [SCRIPT]
// umo-script --list
//
// Runs a script of graphics unit operations on a headless machine. Exit codes: 0 success,
// 1 a file that cannot be read or written (standard input and output included) or too little
// memory, 2 a bad script or command line (nothing runs and nothing is written). The output
// files are written only when the whole script ran and its output lines all reached standard
// output.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gif.h"
#include "platform/picture_file.h"
#include "platform/png.h"
#include "platform/quoted.h"
#include "platform/recording.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "tools/umo-script/script.h"
#include "tools/umo-script/script_file.h"

namespace {

using umo::platform::Quoted;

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
    "                 or 4:3 (1600 by 1200, or 3200 by 2400 in the 640-pixel mode)\n"
    "  --list         list the operations with their parameters, and end\n";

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

int FileError(const std::string& error) {
  std::cerr << "umo-script: " << error << '\n';
  return 1;
}

// Standard output through a buffer of its own and write(2), so that a write that fails is
// seen with its reason. After the first failure everything else is dropped.
class StandardOutput final : public std::streambuf {
 public:
  StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  // The reason the first failed write gave, or 0.
  int Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (failure_ != 0) return false;
    const char* data = pbase();
    auto size = static_cast<std::size_t>(pptr() - pbase());
    while (size > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        failure_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  std::array<char, 65536> buffer_{};
  int failure_ = 0;
};

// Returns an exit code if the command line is not usable, or if it only asked for help.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
    if (arg == "--list") {
      std::cout << umo::script::ListOperations();
      return std::cout.flush() ? 0 : 1;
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
        const auto size = umo::platform::ParsePictureSize(*value, why);
        if (!size) return UsageError("--size: " + why);
        options.size = *size;
      } else {
        const std::string& v = *value;
        if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
          return UsageError("--scale must be 1 to 8, not " + Quoted(v));
        }
        options.scale = v[0] - '0';
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option " + Quoted(arg));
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

int Main(int argc, char** argv) {
  Options options;
  if (auto code = ParseOptions(argc, argv, options)) return *code;

  std::string text;
  std::string error;
  if (!umo::script::ReadScriptFile(options.script.value_or("-"), text, error)) {
    return FileError(error);
  }

  // The whole script is checked before any of it runs; then it is read again, line by line,
  // and each line runs as it comes, so that no more than one line is held besides the text.
  const auto table = umo::script::Operations();
  if (auto bad = umo::script::ForEachLine(text, table, [](const umo::script::Line&) {})) {
    std::cerr << umo::script::Describe(*bad) << '\n';
    return 2;
  }
  StandardOutput output;
  std::ostream out(&output);
  umo::script::Session session;
  umo::platform::Console& console = session.GetMachine().GetConsole();
  if (!options.record.empty()) {
    if (auto code = StartRecording(options, console)) return *code;
  }
  umo::script::ForEachLine(text, table,
                           [&](const umo::script::Line& line) { session.RunLine(line, out); });
  out.flush();
  if (output.Failure() != 0) {
    return FileError(std::string("cannot write standard output: ") +
                     std::strerror(output.Failure()));
  }

  const bool written =
      (options.screen.empty() ||
       umo::platform::WriteFileWhole(options.screen, session.Screen(), error)) &&
      (options.pic.empty() ||
       umo::platform::WritePictureFile(options.pic, session.Screen(), error)) &&
      (options.png.empty() ||
       umo::platform::WritePngFile(options.png, session.GetMachine().GetAdapter().Render(),
                                   options.scale, options.scale, error));
  if (!written) return FileError(error);
  if (console.GetRecorder() &&
      !console.GetRecorder()->Finish(session.GetMachine().GetAdapter(), error)) {
    return FileError(error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No script can make the tool abort: memory that runs out is one line and exit code 1.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "umo-script: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "umo-script: " << umo::platform::Escaped(e.what(), 200) << '\n';
  }
  return 1;
}
