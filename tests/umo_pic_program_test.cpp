// The umo-pic program run from outside, as a person or a script runs it: what it prints, the
// files it writes, its exit codes, and the title program showing a picture that it made.

#include <sys/stat.h>

#include <filesystem>
#include <umo/version.hpp>

#include "platform/files/picture_file.h"
#include "platform/files/png.h"
#include "platform/machine/adapter.h"
#include "tests/pixels.h"
#include "tests/program_run.h"
#include "tools/umo-pic/view.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Both folders come from macros set by the build. This one may be absent on a given machine, so
// tests that need it skip or leave those cases out, while the expected pictures lie in the source
// tree.
const fs::path realDumps = UMO_SHARED_PICTURES;
const fs::path expectedPictures = fs::path(UMO_SOURCE_DIR) / "tests" / "dumps";

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would run on. FWF.PIC alone is looked for and
// stands for the whole set of dumps.
#define SKIP_WITHOUT_REAL_DUMPS()                                                    \
  if (!fs::exists(realDumps / "FWF.PIC")) {                                          \
    GTEST_SKIP() << "the real screen dumps are not at " << realDumps                 \
                 << "; to run this test, put shared/ with its pictures/ beside the " \
                    "repository, or configure with -DUMO_SHARED_PICTURES=FOLDER";    \
  }

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder. Files made by one test cannot be seen by another, but the runs within one test
// share the folder.
class PicRun : public ::testing::Test {
 protected:
  // Runs umo-pic with the temporary folder as its working directory, so relative names in the
  // arguments and in the environment mean files there, and messages can be compared with the short
  // names as typed. A timeout is recorded as a failure but the result is still returned.
  ProgramResult Run(std::vector<std::string> arguments,
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
    ProgramRun run;
    run.arguments = std::move(arguments);
    run.environment = std::move(environment);
    run.directory = dir.Path();
    const ProgramResult result = RunProgram(UMO_PIC_PROGRAM, run);
    EXPECT_FALSE(result.timedOut);
    return result;
  }
  // For calls made in the test's own process, which does not run in the temporary folder and so
  // needs the full path. Arguments handed to Run can stay relative.
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. After a
  // failed read the test goes on with whatever the image then holds.
  platform::RgbaImage Png(const fs::path& path) {
    platform::RgbaImage image;
    std::string error;
    EXPECT_TRUE(platform::ReadPngFile(path.string(), image, error)) << error;
    return image;
  }

  // A failed ASSERT here leaves this helper, not the test that called it.
  void WritePicture(const std::string& name, const platform::ScreenImage& screen) {
    std::string error;
    ASSERT_TRUE(platform::WritePictureFile(Path(name), screen, error)) << error;
  }

  TempDir dir;
};

// One line of text on standard error and nothing on standard output.
void ExpectOneErrorLine(const ProgramResult& result) {
  EXPECT_EQ(result.standardOutput, "");
  // The check for emptiness must come first. For an empty string, find gives npos and size() - 1
  // wraps round to the same value, so the next comparison would pass with no line at all.
  ASSERT_FALSE(result.standardError.empty());
  // The first line break must be the last character, which rules out both a second line and a line
  // left unfinished.
  EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1)
      << result.standardError;
  // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
  // same form is used for the other prefix checks below.
  EXPECT_EQ(result.standardError.rfind("umo-pic: ", 0), 0u) << result.standardError;
}

TEST_F(PicRun, PngOfTheRealDumpsIsTheStoredPicture) {
  SKIP_WITHOUT_REAL_DUMPS();
  // The first string of each case is the dump's file name and the rest are options. TAILLE.PIC
  // appears twice, so the same bytes are checked as four-colour and as two-colour pixels.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"FWF.PIC"}, "FWF-mode4.png"},
      {{"TAILLE.PIC"}, "TAILLE-mode4.png"},
      {{"TAILLE.PIC", "--mode", "6"}, "TAILLE-mode6.png"},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(expected);
    // The name is given its folder here, which is why the options are appended from the second
    // element on. Each case writes over the out.png of the one before.
    std::vector<std::string> args = {"png", (realDumps / arguments[0]).string(), "out.png"};
    args.insert(args.end(), arguments.begin() + 1, arguments.end());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const platform::RgbaImage made = Png(dir / "out.png");
    const platform::RgbaImage stored = Png(expectedPictures / expected);
    EXPECT_EQ(made.width, stored.width);
    EXPECT_EQ(made.height, stored.height);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole pixel arrays.
    EXPECT_TRUE(made.pixels == stored.pixels);
  }
}

TEST_F(PicRun, PngSizes) {
  WritePicture("p.pic", Patterned());
  // Without a size, each screen pixel is one image pixel: 320 by 200, or 640 by 200 in mode 6.
  // With 4:3 a pixel becomes a block of 5 by 6 (320 * 5 = 1600, 200 * 6 = 1200), or 5 by 12 in
  // mode 6 (640 * 5 = 3200, 200 * 12 = 2400). Both ways of writing an option, with a space and
  // with an equals sign, are tried.
  const std::pair<std::vector<std::string>, std::pair<int, int>> cases[] = {
      {{}, {320, 200}},
      {{"--size", "screen"}, {320, 200}},
      {{"--size=4:3"}, {1600, 1200}},
      {{"--size", "4:3", "--mode", "6"}, {3200, 2400}},
      {{"--mode", "6"}, {640, 200}},
      {{"--size", "100x50"}, {100, 50}},
  };
  for (const auto& [options, size] : cases) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    std::vector<std::string> args = {"png", "p.pic", "out.png"};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramResult result = Run(args);
    // Fatal, because the out.png of the previous case is still in the folder and would be measured
    // instead.
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const platform::RgbaImage image = Png(dir / "out.png");
    EXPECT_EQ(image.width, size.first);
    EXPECT_EQ(image.height, size.second);
  }
}

// Headless, `show` snapshots at its key read exactly what `png` writes, and holds the picture's
// bytes in screen memory; a short file is shown all the same, with one line saying so.
TEST_F(PicRun, ShowHeadlessSnapshotIsThePng) {
  // The seven header bytes promise 0x4000 = 16,384 picture bytes, low byte first in the last two,
  // but 5,000 follow. The cast keeps i * 37 modulo 256, so i = 7 gives 259 - 256 = 3.
  Bytes shortFile = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
  for (int i = 0; i < 5000; ++i) shortFile.push_back(static_cast<std::uint8_t>(i * 37));
  WriteBytes(dir / "short.pic", shortFile);
  WritePicture("busy.pic", Patterned());
  fs::create_directory(dir / "snap");
  struct Case {
    std::string file;
    std::vector<std::string> options;
    bool isShort;
  };
  std::vector<Case> cases = {
      {"busy.pic", {}, false},
      {"busy.pic", {"--mode", "6"}, false},
      {"busy.pic", {"--mode=5", "--backdrop=3", "--palette=2"}, false},
      {"short.pic", {"--backdrop", "0x0E", "--palette", "0"}, true},
  };
  // The real dump is an extra case here, so the test still runs with the made files where the
  // dumps are absent.
  if (fs::exists(realDumps / "TAILLE.PIC")) {
    cases.push_back({(realDumps / "TAILLE.PIC").string(), {"--mode", "6"}, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.options.empty() ? "" : " " + c.options[0]));
    std::vector<std::string> show = {"show", c.file};
    show.insert(show.end(), c.options.begin(), c.options.end());
    // The variable holds the start of a name, not a whole one: the run leaves snap/s.png with the
    // picture and snap/s.screen with the screen memory, both read below.
    const ProgramResult shown = Run(show, {{"UMO_SNAPSHOT", "snap/s"}});
    EXPECT_EQ(shown.exitCode, 0);
    if (c.isShort) {
      EXPECT_EQ(shown.standardError, "umo-pic: '" + c.file +
                                         "' is short: 5,000 of 16,384 picture bytes; the rest "
                                         "shows as the backdrop\n");
    } else {
      EXPECT_EQ(shown.standardError, "");
    }

    std::vector<std::string> png = {"png", c.file, "out.png"};
    png.insert(png.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(png).exitCode, 0);
    const platform::RgbaImage snapshot = Png(dir / "snap/s.png");
    const platform::RgbaImage written = Png(dir / "out.png");
    EXPECT_EQ(snapshot.width, written.width);
    EXPECT_TRUE(snapshot.pixels == written.pixels);

    // The real dump is named by an absolute path, while the made files are named relative to the
    // temporary folder.
    const Bytes file = ReadBytes(c.file[0] == '/' ? fs::path(c.file) : dir / c.file);
    // Skips the 7 header bytes and takes at most 16,384 after them, up to offset 7 + 16,384 =
    // 16,391, so bytes that follow the picture are left out. The short file has 5,007 bytes and
    // gives 5,000, which the resize fills up with 11,384 zeros.
    Bytes screen(file.begin() + 7,
                 file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 16391)));
    screen.resize(16384, 0);
    EXPECT_EQ(ReadBytes(dir / "snap/s.screen"), screen);
  }
}

TEST_F(PicRun, InfoOfSeveralFiles) {
  WritePicture("one.pic", Patterned());
  WriteBytes(dir / "two.pic", {0xFD, 1, 2});
  // The missing file stands in the middle to show that the program goes on to the files after it
  // and still ends with exit code 1.
  const ProgramResult result = Run({"info", "one.pic", "missing.pic", "two.pic"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            "umo-pic: cannot read 'missing.pic': No such file or directory\n");
  // Each file's lines, a blank line between files.
  EXPECT_EQ(result.standardOutput.rfind("one.pic: 16,391 bytes\n", 0), 0u) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find(
                "\n\ntwo.pic: 3 bytes\n  header: only 3 of its 7 bytes (FD 01 02)\n"),
            std::string::npos)
      << result.standardOutput;

  const ProgramResult one = Run({"info", "one.pic"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.standardError, "");
}

TEST_F(PicRun, InfoOfTheRealDumps) {
  SKIP_WITHOUT_REAL_DUMPS();
  std::vector<std::string> args = {"info"};
  for (const char* name : {"FWF.PIC", "TAILLE.PIC", "USACOTXT.PIC", "LINE.PIC"}) {
    args.push_back((realDumps / name).string());
  }
  const ProgramResult result = Run(args);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError, "");
  const std::string& out = result.standardOutput;
  // The output begins with the folder, so the text is searched for from the file name on. The
  // length 4000 is hexadecimal, which makes it 16,384 bytes.
  EXPECT_NE(
      out.find("FWF.PIC: 16,392 bytes\n  header: FD 00 B8 00 00 00 40: type FD, segment "
               "B800, offset 0000, length 4000 (16,384 bytes); the usual screen-dump header\n"),
      std::string::npos)
      << out;
  // These two searches name no file: they show that each guess was made for at least one of the
  // four dumps, not for which one.
  EXPECT_NE(out.find("  mode: 4 or 5, 320 by 200 in four colours (a guess): "), std::string::npos);
  EXPECT_NE(out.find("  mode: 6, 640 by 200 in two colours (a guess): "), std::string::npos);
  EXPECT_NE(out.find("LINE.PIC: 907 bytes\n"), std::string::npos);
}

// A bad command line gets one line and exit code 2, and nothing is read or written.
TEST_F(PicRun, UsageErrors) {
  // The picture is a good one, so that a case naming it can fail through its command line alone.
  // The in.png of the make cases does not exist: had the program gone on to read it, the exit code
  // would be 1 and not 2.
  WritePicture("p.pic", Patterned());
  const std::vector<std::string> cases[] = {
      {},
      {"view", "p.pic"},
      {"info"},
      {"info", "p.pic", "--mode", "6"},
      {"show"},
      {"show", "p.pic", "q.pic"},
      {"show", "p.pic", "--mode", "7"},
      {"show", "p.pic", "--mode"},
      {"show", "p.pic", "--palette", "256"},
      {"show", "p.pic", "--palette", "auto"},
      {"show", "p.pic", "--backdrop", "-1"},
      {"show", "p.pic", "--size", "4:3"},
      {"png", "p.pic"},
      {"png", "p.pic", "out.png", "--size", "4:4"},
      {"png", "p.pic", "out.png", "--size", "0x200"},
      {"png", "p.pic", "out.png", "--mode", "4", "--mode", "6"},
      {"png", "p.pic", "out.png", "--frobnicate"},
      {"png", "p.pic", "out.png", "-x"},
      {"png", "p.pic", "out.png", "--dither", "none"},
      {"make", "in.png"},
      {"make", "in.png", "out.pic", "--dither", "random"},
      {"make", "in.png", "out.pic", "--backdrop", "Auto"},
      {"make", "in.png", "out.pic", "--palette="},
      // An output named as another format than the one written.
      {"png", "p.pic", "out.jpg"},
      {"png", "p.pic", "out.pic"},
      {"make", "in.png", "out.png"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    // All three output names used in the cases are looked for after every run, so a file written
    // by any case shows up at once.
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_FALSE(fs::exists(dir / "out.pic"));
    EXPECT_FALSE(fs::exists(dir / "out.jpg"));
  }
}

// A file that cannot be read or written gets one line naming it and exit code 1; an existing
// output file is left as it was.
TEST_F(PicRun, FileErrors) {
  WritePicture("p.pic", Patterned());
  // The name says PNG and the content does not, so the error expected for it below depends on the
  // bytes, not on the extension.
  WriteBytes(dir / "text.png", {'n', 'o', '\n'});
  WriteBytes(dir / "kept.pic", {1, 2, 3});
  fs::create_directory(dir / "folder");
  struct Case {
    std::vector<std::string> args;
    // The message without the program's name, which is put in front when comparing. It is compared
    // as a prefix, so a case may leave out the end of the line, as the one for nowhere/out.png
    // does.
    std::string error;
  };
  const Case cases[] = {
      {{"show", "missing.pic"}, "cannot read 'missing.pic': No such file or directory"},
      {{"png", "folder", "out.png"}, "cannot read 'folder': it is a folder"},
      {{"png", "p.pic", "nowhere/out.png"}, "cannot write 'nowhere/out.png'"},
      {{"make", "missing.png", "kept.pic"}, "cannot read 'missing.png': No such file or directory"},
      {{"make", "text.png", "kept.pic"}, "cannot read 'text.png': not a PNG file"},
      {{"make", "p.pic", "kept.pic"}, "cannot read 'p.pic': not a PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProgramResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 1);
    ExpectOneErrorLine(result);
    EXPECT_EQ(result.standardError.rfind("umo-pic: " + c.error, 0), 0u) << result.standardError;
    EXPECT_EQ(ReadBytes(dir / "kept.pic"), (Bytes{1, 2, 3}));
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

// A picture made from a screenshot of the title picture's colours, put where the title program
// looks, shows there as it was made; with `auto` the settings to use are printed.
TEST_F(PicRun, MadePictureShowsInTheTitleProgram) {
  platform::ScreenImage screen = RandomScreen(2026);
  // A bank holds 100 rows of 80 bytes, 8,000 of its 8,192. The last 192 bytes, at 8,000 and at
  // 16,192, are on no row, so an image cannot carry them, and random values there would make the
  // comparison of whole screens fail.
  for (const std::size_t bank : {0u, 8192u}) {
    std::fill(screen.begin() + static_cast<long>(bank + 8000),
              screen.begin() + static_cast<long>(bank + 8192), 0);
  }
  std::string error;
  // Blocks of 5 by 6 make a screenshot of 1600 by 1200, so make has to bring it back down to 320
  // by 200. Each screen pixel then comes from a block of a single colour.
  ASSERT_TRUE(platform::WritePngFile(
      Path("shot.png"), pic::RenderPicture(screen, pic::ViewSettings::Title()), 5, 6, error))
      << error;
  const ProgramResult made = Run({"make", "shot.png", "umo.pic"});
  ASSERT_EQ(made.exitCode, 0) << made.standardError;
  EXPECT_EQ(made.standardOutput, "");
  EXPECT_EQ(made.standardError, "");
  const Bytes file = ReadBytes(dir / "umo.pic");
  ASSERT_EQ(file.size(), 16391u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 7),
            (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));

  fs::create_directory(dir / "snap");
  // The title program runs in the same folder, where it finds the umo.pic just made. Its snapshot
  // of screen memory is then compared with the random screen this test began with.
  ProgramRun title;
  title.directory = dir.Path();
  title.environment = {{"UMO_SNAPSHOT", "snap/t"}};
  const ProgramResult shown = RunProgram(UMO_TITLE_PROGRAM, title);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "snap/t.screen"), Bytes(screen.begin(), screen.end()));

  // The screenshot was painted in the title settings, so auto has to find backdrop 1 and palette 1
  // again. Its colours are exact, which leaves the ordered dither nothing to mix, and the file
  // must equal the one made without options.
  const ProgramResult chosen = Run({"make", "shot.png", "auto.pic", "--backdrop", "auto",
                                    "--palette=auto", "--dither", "ordered"});
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_EQ(chosen.standardOutput, "SetBackdrop 1\nSelectPalette 1\n");
  EXPECT_EQ(ReadBytes(dir / "auto.pic"), file);
}

// The commands that show nothing on the screen say once that the recording or the snapshots
// the environment asks for are not made, and do their work as ever; show records and snaps.
TEST_F(PicRun, OutputsOfTheEnvironmentAreNamedWhereNothingIsShown) {
  WritePicture("p.pic", Patterned());
  std::string error;
  ASSERT_TRUE(platform::WritePngFile(
      Path("in.png"), pic::RenderPicture(Patterned(), pic::ViewSettings::Title()), 1, 1, error))
      << error;
  const std::vector<std::string> commands[] = {
      {"info", "p.pic"}, {"png", "p.pic", "out.png"}, {"make", "in.png", "out.pic"}};
  const std::pair<std::string, std::string> settings[] = {
      {"UMO_RECORD", "rec.gif"},
      {"UMO_SNAPSHOT", "snap"},
  };
  for (const auto& args : commands) {
    for (const auto& [name, value] : settings) {
      SCOPED_TRACE(args[0] + " " + name);
      const ProgramResult result = Run(args, {{name, value}});
      EXPECT_EQ(result.exitCode, 0);
      // For info with UMO_RECORD, for example, the line has to begin "umo-pic: UMO_RECORD: info
      // shows nothing on the screen, so ".
      EXPECT_EQ(result.standardError.rfind(
                    "umo-pic: " + name + ": " + args[0] + " shows nothing on the screen, so ", 0),
                0u)
          << result.standardError;
      EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
          << result.standardError;
      // The command's own output, and nothing else beside the inputs.
      const bool writes = args.size() == 3;
      // The inputs p.pic and in.png make two files, and the command's output a third. A recording
      // or snapshot made after all would raise the count.
      EXPECT_EQ(FileNames(dir.Path()).size(), writes ? 3u : 2u);
      if (writes) {
        // Brings the folder back to the two inputs for the next setting. fs::remove returns true
        // only if the file was there, so this also shows that the command wrote it.
        EXPECT_TRUE(fs::remove(dir / args[2]));
      }
    }
  }
  // Both variables are set at once here, and show has to serve both with no message.
  const ProgramResult shown =
      Run({"show", "p.pic"}, {{"UMO_RECORD", "rec.gif"}, {"UMO_SNAPSHOT", "snap"}});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.standardError, "");
  EXPECT_TRUE(fs::exists(dir / "rec.gif"));
  EXPECT_TRUE(fs::exists(dir / "snap.png"));
}

// A picture's PNG made back into a picture file gives the same bytes, in each mode.
TEST_F(PicRun, PngMadeBackIntoAPictureFile) {
  platform::ScreenImage screen = RandomScreen(17);
  // Cleared for the same reason as in the title program's test: the files are compared whole, with
  // the bytes that no row shows.
  for (const std::size_t bank : {0u, 8192u}) {
    std::fill(screen.begin() + static_cast<long>(bank + 8000),
              screen.begin() + static_cast<long>(bank + 8192), 0);
  }
  WritePicture("p.pic", screen);
  // The same options go to png and to make, since make must match colours against the palette they
  // were painted in. In each of these settings the pixel values show different colours; if two
  // looked alike, the bytes could not be told apart again.
  const std::vector<std::string> settings[] = {{},
                                               {"--mode", "6"},
                                               {"--mode", "6", "--backdrop", "12"},
                                               {"--backdrop", "5", "--palette", "2"}};
  for (const auto& options : settings) {
    // back() may not be called on an empty vector, so the case without options gets a name of its
    // own.
    SCOPED_TRACE(options.empty() ? "default" : options.back());
    std::vector<std::string> png = {"png", "p.pic", "p.png"};
    png.insert(png.end(), options.begin(), options.end());
    ASSERT_EQ(Run(png).exitCode, 0);
    std::vector<std::string> make = {"make", "p.png", "back.pic"};
    make.insert(make.end(), options.begin(), options.end());
    const ProgramResult result = Run(make);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(ReadBytes(dir / "back.pic"), ReadBytes(dir / "p.pic"));
  }
}

TEST_F(PicRun, HelpAndVersion) {
  // The last case gives make no file names, which would otherwise be a usage error with exit code
  // 2: a request for help comes before that check.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"make", "--help"}}) {
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput.rfind("usage: umo-pic info FILE...\n", 0), 0u);
    for (const char* word : {"show", "png", "make", "--size", "--dither", "auto", "4:3"}) {
      EXPECT_NE(result.standardOutput.find(word), std::string::npos) << word;
    }
  }
  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.standardOutput, "umo-pic " + std::string(umo::version) + "\n");
}

}  // namespace
}  // namespace umo::testing
