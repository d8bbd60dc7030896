// umo-pic: looks at, shows, converts and makes picture files (screen dumps of the adapter).
//
//   umo-pic info FILE...
//   umo-pic show FILE [--mode 4|5|6] [--backdrop B] [--palette P]
//   umo-pic png FILE OUT.png [--mode 4|5|6] [--backdrop B] [--palette P] [--size S]
//   umo-pic make IN.png OUT.pic [--mode 4|5|6] [--backdrop B|auto] [--palette P|auto]
//                [--dither none|ordered|diffusion]
//
// Exit codes: 0 success, 1 a file that cannot be read or written, 2 a bad command line.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <umo/version.hpp>
#include <vector>

#include "graphics/state.h"
#include "platform/files/output_name.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "platform/files/standard_output.h"
#include "platform/host/quoted.h"
#include "platform/host/settings.h"
#include "platform/start/default_machine.h"
#include "tools/umo-pic/convert.h"
#include "tools/umo-pic/info.h"
#include "tools/umo-pic/view.h"

namespace {

using namespace umo;

// Nothing ties this text to the code: the options it lists have to match commandOptions below, and
// the defaults it states have to match ViewSettings::Defaults, so a change to either needs the
// same change here.
constexpr std::string_view help =
    "usage: umo-pic info FILE...\n"
    "       umo-pic show FILE [--mode M] [--backdrop B] [--palette P]\n"
    "       umo-pic png FILE OUT.png [--mode M] [--backdrop B] [--palette P] [--size S]\n"
    "       umo-pic make IN.png OUT.pic [--mode M] [--backdrop B|auto] [--palette P|auto]\n"
    "                    [--dither none|ordered|diffusion]\n"
    "Picture files are screen dumps of the colour graphics adapter: a 7-byte header (FD, then\n"
    "segment, offset and length as little-endian words), then the 16,384 bytes of screen\n"
    "memory. The file does not say which mode it was saved in.\n"
    "\n"
    "  info   the header and whether it is a screen dump's usual one, the file's length, what\n"
    "         follows the picture, whether the file is short, and a guess at the mode\n"
    "  show   the picture on the display (window, terminal or headless, as for every umo\n"
    "         program) until a key is pressed\n"
    "  png    the picture as a PNG in the adapter's colours\n"
    "  make   a picture file from any PNG: brought to the screen's size by area averaging,\n"
    "         each pixel the nearest of the mode's colours; prints the SetBackdrop and\n"
    "         SelectPalette to use where they were chosen with 'auto'\n"
    "\n"
    "  --mode M       4 (320 by 200, four colours), 5 (the same, colour burst off) or\n"
    "                 6 (640 by 200, two colours); default 4\n"
    "  --backdrop B   SetBackdrop's colour, 0 to 255 (in mode 6 the foreground colour)\n"
    "  --palette P    SelectPalette's palette, 0 to 255\n"
    "                 Defaults: backdrop 1 and palette 1 in modes 4 and 5, as the title\n"
    "                 program shows its picture; white on black in mode 6.\n"
    "  --size S       screen: one PNG pixel per screen pixel, the pixel aspect recorded\n"
    "                 (default); 4:3: 1600 by 1200 (3200 by 2400 in mode 6), every screen\n"
    "                 pixel a whole block, as the window's F12 screenshot; WxH: W by H pixels\n"
    "  --dither D     none (default), ordered (an 8 by 8 pattern) or diffusion (each\n"
    "                 pixel's error spread to its neighbours)\n"
    "  --help, --version\n"
    "\n"
    "Exit codes: 0 done, 1 a file that cannot be read or written, 2 a bad command line.\n";

// Returns the exit code, so that a caller can write `return UsageError(...)`. In the functions
// that return std::optional<int> the 2 becomes a set value, which tells main or the command to
// stop.
int UsageError(const std::string& message) {
  std::cerr << "umo-pic: " << message << " (umo-pic --help tells more)\n";
  return 2;
}

// Leaves out the hint at --help that UsageError gives, since here the command line was good and a
// file or the output failed.
int FileError(const std::string& message) {
  std::cerr << "umo-pic: " << message << '\n';
  return 1;
}

// `code` once what was printed on standard output is out, or 1, with the reason, where it could
// not be written.
int Printed(int code = 0) {
  std::string error;
  // A failed flush wins over `code`, so output that was lost is never reported as a success.
  return platform::FlushStandardOutput(error) ? code : FileError(error);
}

// Filled by Parse, which accepts only a known command, options that this command takes, and values
// that are not empty. What the values say and how many files there are is left for each command to
// check.
struct CommandLine {
  std::string command;
  std::vector<std::string> files;
  std::map<std::string, std::string> options;  // without the leading "--"
};

// The options each command takes.
const std::map<std::string, std::set<std::string>> commandOptions = {
    {"info", {}},
    {"show", {"mode", "backdrop", "palette"}},
    {"png", {"mode", "backdrop", "palette", "size"}},
    {"make", {"mode", "backdrop", "palette", "dither"}},
};

// Returns an exit code if the command line cannot be used or only asked for help or version.
std::optional<int> Parse(int argc, char** argv, CommandLine& line) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Looked for ahead of everything else and in every position, so `umo-pic bogus --help` prints
  // the help and exits with 0 instead of complaining about the command. An argument after `--` or
  // in the place of an option's value counts too.
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << help;
      return Printed();
    }
    if (arg == "--version") {
      std::cout << "umo-pic " << umo::version << '\n';
      return Printed();
    }
  }
  if (args.empty()) return UsageError("no command: info, show, png or make");
  line.command = std::string(args[0]);
  const auto known = commandOptions.find(line.command);
  if (known == commandOptions.end()) {
    return UsageError("unknown command " + platform::Quoted(line.command) +
                      ": info, show, png or make");
  }
  // Set by the first bare `--`. From then on each argument is a file, which is how a name that
  // begins with a dash can be given.
  bool onlyFiles = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!onlyFiles && arg == "--") {
      onlyFiles = true;
      continue;
    }
    // A single `-` is taken as a file name like any other; Parse gives it no special meaning.
    if (onlyFiles || !arg.starts_with("-") || arg == "-") {
      line.files.emplace_back(arg);
      continue;
    }
    if (!arg.starts_with("--") || arg.size() == 2) {
      return UsageError("unknown option " + platform::Quoted(arg));
    }
    std::string name(arg.substr(2));
    std::optional<std::string> value;
    // Splits at the first equals sign only: `--size=4:3` gives the name `size` and the value
    // `4:3`, and a further equals sign stays in the value. The name is cut here so that the
    // lookups below see it without the value.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (!known->second.contains(name)) {
      // Tells an option that belongs to another command from one that no command has, so that
      // `info --mode 4` is answered with "takes no --mode" and not with "unknown option".
      const bool anyCommandTakesIt =
          std::any_of(commandOptions.begin(), commandOptions.end(),
                      [&](const auto& command) { return command.second.contains(name); });
      return UsageError(anyCommandTakesIt ? platform::Quoted(line.command) + " takes no --" + name
                                          : "unknown option " + platform::Quoted("--" + name));
    }
    if (!value) {
      if (i + 1 >= args.size()) return UsageError("--" + name + " needs a value");
      // The next argument is taken whatever it looks like, and `++i` keeps the loop from reading
      // it again as a file or option. In `--palette --mode 4` the palette's value is therefore
      // `--mode`, which ParseView then refuses.
      value = std::string(args[++i]);
    }
    // Catches both `--mode=` and an empty argument after `--mode`, so later code may read a
    // value's first character.
    if (value->empty()) return UsageError("--" + name + " needs a value");
    if (line.options.contains(name)) return UsageError("--" + name + " is given twice");
    line.options[name] = *value;
  }
  return std::nullopt;
}

// A colour or palette number as the unit takes it: 0 to 255, decimal or 0x hex.
std::optional<std::uint8_t> SettingNumber(const std::string& text) {
  unsigned value = 0;
  std::size_t at = 0;
  // The length must be more than two, so a bare `0x` is read as decimal and refused at the `x`.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) at = 2;
  if (at >= text.size()) return std::nullopt;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Checked after every digit, so a long number cannot overflow: value is at most 255 before
    // this step and at most 255 * 16 + 15 = 4095 after it. `0x1F` goes 1, then 1 * 16 + 15 = 31;
    // `256` goes 2, 25, 256 and is refused.
    value = value * (hex ? 16 : 10) + digit;
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// The mode, backdrop and palette of a command line. `mayChoose` lets backdrop and palette be
// "auto"; `autoBackdrop` and `autoPalette` then say which were.
std::optional<int> ParseView(const CommandLine& line, pic::ViewSettings& view, bool mayChoose,
                             bool* autoBackdrop = nullptr, bool* autoPalette = nullptr) {
  std::uint8_t mode = 4;
  if (const auto it = line.options.find("mode"); it != line.options.end()) {
    if (it->second != "4" && it->second != "5" && it->second != "6") {
      return UsageError("--mode must be 4, 5 or 6, not " + platform::Quoted(it->second));
    }
    mode = static_cast<std::uint8_t>(it->second[0] - '0');
  }
  // The mode has to be settled first, because the defaults depend on it: modes 4 and 5 get
  // backdrop 1 and palette 1, mode 6 gets neither. Options given on the command line then replace
  // these one by one.
  view = pic::ViewSettings::Defaults(mode);
  for (const char* name : {"backdrop", "palette"}) {
    const auto it = line.options.find(name);
    if (it == line.options.end()) continue;
    const bool isBackdrop = std::string_view(name) == "backdrop";
    // Only the flag is set, and the view keeps the mode's default for that setting. A caller that
    // passes `mayChoose` must pass both pointers, since they are written through unchecked.
    // Without `mayChoose` the word goes on to SettingNumber, which refuses it as it is no number.
    if (mayChoose && it->second == "auto") {
      *(isBackdrop ? autoBackdrop : autoPalette) = true;
      continue;
    }
    const auto number = SettingNumber(it->second);
    if (!number) {
      return UsageError(std::string("--") + name + " must be 0 to 255" +
                        (mayChoose ? " or auto" : "") + ", not " + platform::Quoted(it->second));
    }
    (isBackdrop ? view.backdrop : view.palette) = *number;
  }
  return std::nullopt;
}

// `names` is the wording for the message, such as "FILE and OUT.png"; `count` has to agree with
// it.
std::optional<int> ExpectFiles(const CommandLine& line, std::size_t count, const char* names) {
  if (line.files.size() == count) return std::nullopt;
  return UsageError(line.command + " takes " + names + ", " +
                    (line.files.size() < count ? "too few given" : "too many given"));
}

// Reads the picture; a short one is noted on standard error and shown all the same.
bool ReadPicture(const std::string& path, platform::PictureRead& picture) {
  std::string error;
  if (!platform::ReadPictureFile(path, picture, error)) {
    // The code that FileError returns is dropped here; the callers return 1 themselves when they
    // get false.
    FileError(error);
    return false;
  }
  if (picture.IsShort()) {
    std::cerr << "umo-pic: " << platform::QuotedPath(path)
              << " is short: " << pic::Grouped(picture.PictureBytes()) << " of "
              << pic::Grouped(platform::screenBytes)
              << " picture bytes; the rest shows as the backdrop\n";
  }
  return true;
}

// info, png and make show nothing on the screen, so the recording and the snapshots that the
// environment asks of every umo program have nothing to show: each that is asked for is named
// once, as soon as the command line is found good, rather than passed over.
void NoteOutputsNotMade(const std::string& command) {
  const platform::Settings& settings = platform::ProgramSettings();
  if (settings.record) {
    std::cerr << "umo-pic: UMO_RECORD: " << command
              << " shows nothing on the screen, so there is nothing to record (umo-pic show "
                 "records what it shows)\n";
  }
  if (settings.snapshot) {
    std::cerr << "umo-pic: UMO_SNAPSHOT: " << command
              << " shows nothing on the screen, so no snapshot is taken (umo-pic show takes "
                 "them)\n";
  }
}

int Info(const CommandLine& line) {
  if (line.files.empty()) return UsageError("info takes one FILE or more");
  NoteOutputsNotMade(line.command);
  int code = 0;
  bool first = true;
  for (const std::string& path : line.files) {
    platform::PictureRead picture;
    std::string error;
    // Asks for bytes beyond the picture as well, which ReadPicture does not, because
    // DescribePicture also reports on what follows it.
    if (!platform::ReadPictureFile(path, picture, error, pic::infoAfterBytes)) {
      // A file that cannot be read does not end the run: the others are still described, and the 1
      // stays in `code` to the end.
      code = FileError(error);
      continue;
    }
    // Blank lines go between descriptions only. `first` is cleared by a file that was described,
    // not by one that failed, so a bad first file leaves no empty line at the top.
    if (!first) std::cout << '\n';
    first = false;
    std::cout << pic::DescribePicture(path, picture);
  }
  return Printed(code);
}

int Show(const CommandLine& line) {
  pic::ViewSettings view;
  if (auto code = ExpectFiles(line, 1, "one FILE")) return *code;
  if (auto code = ParseView(line, view, false)) return *code;
  platform::PictureRead picture;
  if (!ReadPicture(line.files[0], picture)) return 1;

  // As the title program shows its picture: the mode and colours set, the bytes put straight
  // into screen memory, one key waited for, then back to text.
  platform::Machine& machine = platform::DefaultMachine();
  pic::EnterView(ActiveUnit(), view);
  // Replaces the whole of screen memory, so whatever mode entry left there does not matter. That
  // is why this comes after EnterView.
  machine.GetAdapter().Memory() = picture.screen;
  machine.GetConsole().ReadKey();
  machine.GetConsole().TextMode();
  machine.GetConsole().Exit(0);
  return 0;
}

int Png(const CommandLine& line) {
  pic::ViewSettings view;
  if (auto code = ExpectFiles(line, 2, "FILE and OUT.png")) return *code;
  if (auto code = ParseView(line, view, false)) return *code;
  // The name and the size are checked before any file is opened, so a mistake in the command line
  // gives 2 and leaves the output alone, even where the input could not be read either.
  if (auto mismatch = platform::NameMismatch(line.files[1], platform::OutputFormat::png)) {
    return UsageError(*mismatch);
  }
  platform::PictureSize size;
  if (const auto it = line.options.find("size"); it != line.options.end()) {
    std::string why;
    const auto parsed = platform::ParsePictureSize(it->second, why, true);
    if (!parsed) return UsageError("--size: " + why);
    size = *parsed;
  }
  NoteOutputsNotMade(line.command);
  platform::PictureRead picture;
  if (!ReadPicture(line.files[0], picture)) return 1;
  std::string error;
  // RenderPicture gives one pixel per screen pixel; `size` is applied only as the file is written.
  if (!platform::WriteSizedPngFile(line.files[1], pic::RenderPicture(picture.screen, view), size,
                                   error)) {
    return FileError(error);
  }
  // Nothing was printed on standard output, so there is no flush to check as in Info and Make.
  return 0;
}

int Make(const CommandLine& line) {
  pic::MakeOptions options;
  if (auto code = ExpectFiles(line, 2, "IN.png and OUT.pic")) return *code;
  if (auto mismatch = platform::NameMismatch(line.files[1], platform::OutputFormat::picture)) {
    return UsageError(*mismatch);
  }
  // The values go straight into the options that MakePicture gets, with the two flags telling it
  // which of them it is to choose.
  if (auto code =
          ParseView(line, options.view, true, &options.autoBackdrop, &options.autoPalette)) {
    return *code;
  }
  if (const auto it = line.options.find("dither"); it != line.options.end()) {
    if (it->second == "none") {
      options.dither = pic::Dither::none;
    } else if (it->second == "ordered") {
      options.dither = pic::Dither::ordered;
    } else if (it->second == "diffusion") {
      options.dither = pic::Dither::diffusion;
    } else {
      return UsageError("--dither must be none, ordered or diffusion, not " +
                        platform::Quoted(it->second));
    }
  }
  NoteOutputsNotMade(line.command);
  platform::RgbaImage image;
  std::string error;
  if (!platform::ReadPngFile(line.files[0], image, error)) return FileError(error);
  const pic::MadePicture made = pic::MakePicture(image, options);
  if (!platform::WritePictureFile(line.files[1], made.screen, error)) return FileError(error);
  // Printed only once the picture file is written, and only if something was chosen here:
  // otherwise the person gave the values or took the defaults. The values come from `made.view`,
  // not from `options.view`, which still holds the defaults in place of an `auto`.
  if (options.autoBackdrop || options.autoPalette) {
    // What a program calls after mode entry to show the picture as it was made, in this order.
    if (made.view.backdrop) std::cout << "SetBackdrop " << int{*made.view.backdrop} << '\n';
    // Widened to int because a stream writes a std::uint8_t as a character: palette 65 would come
    // out as the letter A.
    if (made.view.palette) std::cout << "SelectPalette " << int{*made.view.palette} << '\n';
  }
  return Printed();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before Parse, which already prints for --help and --version.
  platform::TakeStandardOutput();
  CommandLine line;
  // Tests whether there is a code, not what it is: the 0 that --help returns ends the program too.
  if (auto code = Parse(argc, argv, line)) return *code;
  if (line.command == "info") return Info(line);
  if (line.command == "show") return Show(line);
  if (line.command == "png") return Png(line);
  // Parse lets through only the names in commandOptions, so `make` is what remains. A command
  // added to that table needs its own test above, or it would run Make.
  return Make(line);
}
