// The title program run from outside, as a person or a script runs it: a picture file in the
// current directory, the environment, and what comes back (exit code, standard error, the
// snapshots of the screen).

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "platform/machine/font.h"
#include "tests/pixels.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t headerSize = 7;
constexpr std::size_t screenSize = 16384;
constexpr std::size_t fileSize = headerSize + screenSize;
const Bytes dumpHeader = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};

// A picture file of `size` bytes whose picture bytes differ from their neighbours, across rows
// and between the banks, so that a shifted, swapped or partial copy shows.
Bytes PictureFile(std::size_t size) {
  Bytes file(size);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    file[i] = i < headerSize ? dumpHeader[i] : static_cast<std::uint8_t>(seed >> 16);
  }
  return file;
}

// What screen memory holds after the title read `file`: its bytes 7 to 16,390 where it has
// them, zero (the backdrop) for the rest.
Bytes ShownScreen(const Bytes& file) {
  Bytes screen(screenSize, 0);
  if (file.size() > headerSize) {
    const std::size_t n = std::min(file.size(), fileSize) - headerSize;
    std::copy_n(file.begin() + headerSize, n, screen.begin());
  }
  return screen;
}

// Mode 3 just switched on: 80 by 25 blank cells, light grey on black, and the rest as cleared.
Bytes ClearedTextScreen() {
  Bytes screen(screenSize);
  for (std::size_t i = 0; i < screenSize; i += 2) {
    screen[i] = ' ';
    screen[i + 1] = 0x07;
  }
  return screen;
}

struct Png {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Png> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> data(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) return std::nullopt;
  Png png{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
    png.rgb.push_back(std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2]);
  }
  return png;
}

// Backdrop 1 and palette 1 at normal intensity: blue, cyan, magenta, light grey.
constexpr std::array<std::uint32_t, 4> titleColors = {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA};

void ExpectShownInTitleColors(const Png& png, const Bytes& screen) {
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto value = static_cast<std::size_t>(PixelAt(screen, 2, x, y));
      ASSERT_EQ(png.At(x, y), titleColors[value]) << x << "," << y;
    }
  }
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class TitleRun : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir / "snap"); }

  ProgramResult Run(std::vector<std::pair<std::string, std::string>> environment = {},
                    bool ownUserNamespace = false) {
    environment.emplace_back("UMO_SNAPSHOT", "snap/t");
    ProgramRun run{{}, std::move(environment), dir.Path(), ownUserNamespace};
    ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, run);
    EXPECT_FALSE(result.timedOut) << "the title program hung";
    return result;
  }
  void WritePicture(const Bytes& bytes) { WriteBytes(dir / "umo.pic", bytes); }
  Bytes KeyReadScreen() { return ReadBytes(dir / "snap/t.screen"); }
  Bytes EndScreen() { return ReadBytes(dir / "snap/t-end.screen"); }

  // The run ended by itself: exit code 0 and colour text mode 3 cleared at the end.
  void ExpectEndedInTextMode(const ProgramResult& result) {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(EndScreen(), ClearedTextScreen());
    const auto png = ReadPng(dir / "snap/t-end.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 200);
    EXPECT_TRUE(std::all_of(png->rgb.begin(), png->rgb.end(), [](auto c) { return c == 0; }));
  }

  TempDir dir;
};

TEST_F(TitleRun, ShowsTheWholeFileUntilAKeyThenEndsInTextMode) {
  const Bytes file = PictureFile(fileSize);
  WritePicture(file);
  ProgramRun run{{"--help", "umo.pic", "-o", "out"}, {{"UMO_SNAPSHOT", "snap/t"}}, dir.Path()};
  const ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, run);

  EXPECT_EQ(result.standardError, "");
  const Bytes screen = KeyReadScreen();
  EXPECT_EQ(screen, Bytes(file.begin() + headerSize, file.end()));
  const auto png = ReadPng(dir / "snap/t.png");
  ASSERT_TRUE(png);
  ExpectShownInTitleColors(*png, screen);
  ExpectEndedInTextMode(result);
  // Arguments are ignored; the picture stays as it was and nothing else appears beside it.
  EXPECT_EQ(ReadBytes(dir / "umo.pic"), file);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename());
  }
  EXPECT_EQ(names, (std::set<std::string>{"snap", "umo.pic"}));
}

// A program's SavePicture is a picture file that the title program shows as the program's
// screen, console text and all.
TEST_F(TitleRun, ShowsWhatAProgramSaved) {
  HeadlessMachine machine;
  Unit unit(machine);
  EnterMode4(unit);
  DrawCircle(unit, 160, 100, 60, 2);
  FloodFill(unit, 160, 100, 1, 2);
  WriteText(unit, "SCORE 10");
  SavePicture(unit, (dir / "umo.pic").string());
  const ProgramResult result = Run();
  EXPECT_EQ(result.standardError, "");
  const Bytes screen = KeyReadScreen();
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), machine.ScreenMemory().begin(),
                         machine.ScreenMemory().end()));
  ExpectEndedInTextMode(result);
}

// Only the first 16,391 bytes count; what a file lacks shows as backdrop, with one line on
// standard error that names the file.
TEST_F(TitleRun, FileLengths) {
  struct Case {
    std::size_t size;
    bool noted;
  };
  for (const Case c :
       {Case{fileSize + 1, false}, Case{fileSize + 5000, false}, Case{fileSize - 1, true},
        Case{headerSize + 1000, true}, Case{3, true}, Case{0, true}}) {
    SCOPED_TRACE(c.size);
    const Bytes file = PictureFile(c.size);
    WritePicture(file);
    const ProgramResult result = Run();
    EXPECT_EQ(KeyReadScreen(), ShownScreen(file));
    if (c.noted) {
      EXPECT_EQ(Lines(result.standardError), 1u) << result.standardError;
      EXPECT_NE(result.standardError.find("umo.pic"), std::string::npos) << result.standardError;
    } else {
      EXPECT_EQ(result.standardError, "");
    }
    ExpectEndedInTextMode(result);
  }
}

// A missing picture, and anything named umo.pic that is not a regular file, reads as nothing:
// an empty screen in the backdrop colour, one line on standard error, and no wait for a
// writer or for the end of an endless device.
TEST_F(TitleRun, NothingReadWithoutARegularFile) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.pic", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path picture = dir / "umo.pic";
    fs::remove_all(picture);
    c.make(picture);
    const ProgramResult result = Run();
    EXPECT_EQ(KeyReadScreen(), Bytes(screenSize, 0));
    const auto png = ReadPng(dir / "snap/t.png");
    ASSERT_TRUE(png);
    EXPECT_TRUE(
        std::all_of(png->rgb.begin(), png->rgb.end(), [](auto rgb) { return rgb == 0x0000AA; }));
    EXPECT_EQ(Lines(result.standardError), 1u) << result.standardError;
    EXPECT_NE(result.standardError.find("umo.pic"), std::string::npos) << result.standardError;
    ExpectEndedInTextMode(result);
  }
}

// The picture is opened for reading only, so a file that refuses writing is shown. Root may
// write to any file, so as root the program runs in a user namespace of its own, where the
// file's mode binds it too; the test first shows that writing is refused there.
TEST_F(TitleRun, ReadOnlyFileIsShown) {
  const Bytes file = PictureFile(fileSize);
  WritePicture(file);
  fs::permissions(dir / "umo.pic",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const bool ownNamespace = ::geteuid() == 0;

  ProgramRun tryWrite{{"-c", "echo x >> umo.pic"}, {}, dir.Path(), ownNamespace};
  const ProgramResult refused = RunProgram("/bin/sh", tryWrite);
  if (refused.namespaceRefused) {
    GTEST_SKIP() << "running as root and this machine allows no user namespace, so no file "
                    "refuses writing here; the open's read-only mode is not shown";
  }
  ASSERT_NE(refused.exitCode, 0) << "umo.pic could be written, so this test shows nothing";
  ASSERT_EQ(ReadBytes(dir / "umo.pic"), file);

  fs::permissions(dir / "snap", fs::perms::all);
  const ProgramResult result = Run({}, ownNamespace);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(KeyReadScreen(), ShownScreen(file));
  ExpectEndedInTextMode(result);
}

// Screen dumps that other programs made long ago, each with an end-of-file mark after the
// picture, show exactly as they were saved.
TEST_F(TitleRun, RealScreenDumpsShowExactly) {
  const fs::path pictures = UMO_SHARED_PICTURES;
  for (const char* name : {"FWF.PIC", "TAILLE.PIC"}) {
    SCOPED_TRACE(name);
    const fs::path source = pictures / name;
    if (!fs::exists(source)) {
      GTEST_SKIP() << "the real screen dumps are not there: " << source
                   << " is missing; to run this test, put shared/ with its pictures/ beside the "
                      "repository, or configure with -DUMO_SHARED_PICTURES=FOLDER";
    }
    const Bytes file = ReadBytes(source);
    ASSERT_EQ(file.size(), fileSize + 1);
    ASSERT_TRUE(std::equal(dumpHeader.begin(), dumpHeader.end(), file.begin()));
    WritePicture(file);
    const ProgramResult result = Run();
    EXPECT_EQ(result.standardError, "");
    const Bytes screen = KeyReadScreen();
    EXPECT_EQ(screen, Bytes(file.begin() + headerSize, file.begin() + fileSize));
    const auto png = ReadPng(dir / "snap/t.png");
    ASSERT_TRUE(png);
    ExpectShownInTitleColors(*png, screen);
    ExpectEndedInTextMode(result);
  }
}

// A cell of the four-colour screen drawn by the BIOS: the glyph's pixels in colour 3, the rest 0.
void DrawExpectedCell(Bytes& screen, int column, std::uint8_t character) {
  const platform::Glyph& glyph = platform::GlyphOf(character);
  for (int line = 0; line < 8; ++line) {
    unsigned pair = 0;
    for (int bit = 7; bit >= 0; --bit)
      pair = pair << 2 | (((glyph[static_cast<std::size_t>(line)] >> bit) & 1u) ? 3u : 0u);
    const std::size_t at = RowStart(line) + 2 * static_cast<std::size_t>(column);
    screen[at] = static_cast<std::uint8_t>(pair >> 8);
    screen[at + 1] = static_cast<std::uint8_t>(pair);
  }
}

// Ctrl-Break at the key wait: the caret and the C appear at the top-left over the picture, and
// the program ends with 255 in the graphics mode. A key before the break ends the wait first.
TEST_F(TitleRun, BreakDuringTheKeyWait) {
  const Bytes file = PictureFile(fileSize);
  WritePicture(file);
  const ProgramResult result = Run({{"UMO_KEYS", "ctrl-break"}});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(KeyReadScreen(), ShownScreen(file));

  Bytes expected = ShownScreen(file);
  DrawExpectedCell(expected, 0, '^');
  DrawExpectedCell(expected, 1, 'C');
  const Bytes end = EndScreen();
  EXPECT_EQ(end, expected);
  const auto png = ReadPng(dir / "snap/t-end.png");
  ASSERT_TRUE(png);
  ExpectShownInTitleColors(*png, end);
  // The two cells hold nothing but the caret and the C in colour 3 on the backdrop.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t row = platform::GlyphOf(x < 8 ? '^' : 'C')[static_cast<std::size_t>(y)];
      EXPECT_EQ(png->At(x, y), (row >> (7 - x % 8)) & 1 ? 0xAAAAAAu : 0x0000AAu) << x << "," << y;
    }
  }

  const ProgramResult keyFirst = Run({{"UMO_KEYS", "space ctrl-break"}});
  EXPECT_EQ(keyFirst.standardError, "");
  ExpectEndedInTextMode(keyFirst);
}

// A lone --help or --version answers on standard output and starts no machine: no screen, no
// snapshot, no key read.
TEST_F(TitleRun, HelpAndVersionAnswerWithoutStarting) {
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    const ProgramResult result =
        RunProgram(UMO_TITLE_PROGRAM, {{arg}, {{"UMO_SNAPSHOT", "snap/t"}}, dir.Path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_FALSE(fs::exists(dir / "snap/t-end.screen"));
    const std::string first = std::string(arg) == "--help" ? "usage: umo-title" : "umo-title 0.";
    EXPECT_EQ(result.standardOutput.rfind(first, 0), 0u) << result.standardOutput;
  }
}

// UMO_SKIP_MARKER gives the low-memory skip marker its value; 7 leaves the title out: no
// graphics, no file opened (a FIFO named umo.pic neither blocks nor gets a note), no key read
// (so no key-read snapshot), text mode and exit code 0. Any other text counts as 0, and text
// that is no number from 0 to 255 is named in one line.
TEST_F(TitleRun, SkipMarker) {
  ASSERT_EQ(::mkfifo((dir / "umo.pic").c_str(), 0644), 0);
  struct Case {
    std::optional<std::string> text;
    bool skips;
    bool noted = false;
  };
  const Case cases[] = {
      {"7", true},
      {"007", true},
      {"0", false},
      {"000", false},
      {"6", false},
      {"8", false},
      {"255", false},
      {"263", false, true},
      {"-7", false, true},
      {" 7", false, true},
      {"7 ", false, true},
      {"0x7", false, true},
      {"seven", false, true},
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    fs::remove(dir / "snap/t.screen");
    std::vector<std::pair<std::string, std::string>> environment;
    if (c.text) environment.emplace_back("UMO_SKIP_MARKER", *c.text);
    const ProgramResult result = Run(environment);
    if (c.skips) {
      EXPECT_EQ(result.standardError, "");
      EXPECT_FALSE(fs::exists(dir / "snap/t.screen"));
    } else {
      EXPECT_NE(result.standardError.find("umo.pic"), std::string::npos);
      EXPECT_EQ(KeyReadScreen(), Bytes(screenSize, 0));
    }
    const std::string note = "umo: UMO_SKIP_MARKER: '" + c.text.value_or("") +
                             "' is not a number from 0 to 255 (taken as 0)\n";
    EXPECT_EQ(result.standardError.find(note) != std::string::npos, c.noted)
        << result.standardError;
    ExpectEndedInTextMode(result);
  }
}

// A snapshot that cannot be written is noted once and changes nothing else.
TEST_F(TitleRun, UnwritableSnapshot) {
  WritePicture(PictureFile(fileSize));
  for (const auto& [keys, code] : {std::pair{"space", 0}, std::pair{"ctrl-break", 255}}) {
    SCOPED_TRACE(keys);
    ProgramRun run{{}, {{"UMO_SNAPSHOT", "no-such-folder/t"}, {"UMO_KEYS", keys}}, dir.Path()};
    const ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, run);
    EXPECT_EQ(result.exitCode, code);
    EXPECT_EQ(Lines(result.standardError), 1u) << result.standardError;
    EXPECT_NE(result.standardError.find("no-such-folder/t"), std::string::npos)
        << result.standardError;
  }
}

// A snapshot base that names a folder (with or without its slash) or something that is not a
// file is refused once at the start, and the title runs as it would without snapshots: no
// "-end.png" in the folder, nothing beside the pipe.
TEST_F(TitleRun, SnapshotBaseThatNamesNoFileIsRefused) {
  WritePicture(PictureFile(fileSize));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"snap/", "'snap/' names a folder"},
      {"snap", "'snap' names a folder"},
      {"missing/", "'missing/' names a folder"},
      {"pipe", "'pipe' is not a regular file"},
  };
  for (const auto& [base, says] : cases) {
    SCOPED_TRACE(base);
    ProgramRun run{{}, {{"UMO_SNAPSHOT", base}}, dir.Path()};
    const ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, run);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Lines(result.standardError), 1u) << result.standardError;
    EXPECT_NE(result.standardError.find(std::string("UMO_SNAPSHOT: ") + says), std::string::npos)
        << result.standardError;
    EXPECT_TRUE(fs::is_empty(dir / "snap"));
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"pipe", "snap", "umo.pic"}));
  }
}

// The committed title picture is what its script draws: a screen-dump header and a picture
// that uses all four colours.
TEST(TitlePicture, CommittedFileIsWhatTheScriptDraws) {
  TempDir dir;
  const fs::path assets = fs::path(UMO_SOURCE_DIR) / "assets";
  ProgramRun run{
      {"--pic", (dir / "made.pic").string(), (assets / "title.script").string()}, {}, dir.Path()};
  const ProgramResult result = RunProgram(UMO_SCRIPT_PROGRAM, run);
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const Bytes made = ReadBytes(dir / "made.pic");
  EXPECT_EQ(made, ReadBytes(assets / "umo.pic"))
      << "assets/umo.pic is out of date: run umo-script --pic assets/umo.pic assets/title.script";
  ASSERT_EQ(made.size(), fileSize);
  EXPECT_TRUE(std::equal(dumpHeader.begin(), dumpHeader.end(), made.begin()));
  const Bytes screen(made.begin() + headerSize, made.end());
  std::set<int> values;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) values.insert(PixelAt(screen, 2, x, y));
  }
  EXPECT_EQ(values, (std::set<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace umo::testing
