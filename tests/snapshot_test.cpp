// Snapshots of the display, the skip marker's value from its text, and reading files.

#include "platform/outputs/snapshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/files/file_access.h"
#include "platform/files/picture_file.h"
#include "platform/files/png.h"
#include "platform/host/quoted.h"
#include "platform/start/default_machine.h"
#include "tests/fixture.h"
#include "tests/program_run.h"
#include "tools/umo-script/script.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;

// Each write replaces the last under the same names and leaves no temporary file behind.
TEST_F(Mode4Test, SnapshotWritesScreenAndPicture) {
  TempDir dir;
  const platform::Snapshot snapshot((dir / "s").string());
  std::string error;
  screen[0] = 0b11'10'01'00;
  ASSERT_TRUE(snapshot.Write(machine.GetAdapter(), "", error)) << error;
  screen[1] = 0xFF;
  ASSERT_TRUE(snapshot.Write(machine.GetAdapter(), "", error)) << error;
  ASSERT_TRUE(snapshot.Write(machine.GetAdapter(), "-end", error)) << error;
  EXPECT_EQ(FileNames(dir.Path()),
            (std::vector<std::string>{"s-end.png", "s-end.screen", "s.png", "s.screen"}));
  const std::vector<std::uint8_t> bytes = ReadBytes(dir / "s.screen");
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(screen.begin(), screen.end()));
  EXPECT_EQ(fs::file_size(dir / "s.png"), fs::file_size(dir / "s-end.png"));
}

TEST_F(Mode4Test, SnapshotThatCannotBeWrittenSaysWhere) {
  TempDir dir;
  const platform::Snapshot snapshot((dir / "missing" / "s").string());
  std::string error;
  EXPECT_FALSE(snapshot.Write(machine.GetAdapter(), "", error));
  EXPECT_NE(error.find("missing/s.screen"), std::string::npos) << error;
  EXPECT_TRUE(FileNames(dir.Path()).empty());
}

// The snapshots are taken at every key read and once at the end, and only the first failure is
// noted.
TEST_F(Mode4Test, ConsoleSnapshotsAtKeyReadsAndAtTheEnd) {
  TempDir dir;
  platform::Console& console = machine.GetConsole();
  console.SetExitHandler([](int) {});
  machine.GetEvents().Attach(
      std::make_unique<platform::Snapshots>(platform::Snapshot((dir / "k").string())));
  screen[5] = 0x5A;
  console.ReadKey();
  screen[5] = 0xA5;
  console.Exit(0);
  console.Exit(0);
  EXPECT_EQ(ReadBytes(dir / "k.screen")[5], 0x5A);
  EXPECT_EQ(ReadBytes(dir / "k-end.screen")[5], 0xA5);

  platform::Machine other;
  other.GetEvents().Attach(
      std::make_unique<platform::Snapshots>(platform::Snapshot((dir / "gone" / "k").string())));
  ::testing::internal::CaptureStderr();
  other.GetConsole().ReadKey();
  other.GetConsole().ReadKey();
  const std::string noted = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(noted.begin(), noted.end(), '\n'), 1) << noted;
}

TEST(SkipMarker, FromText) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 0}, {"", 0},    {"7", 7},   {"007", 7},   {"0", 0},
      {"255", 255}, {"256", 0}, {"263", 0}, {"-7", 0},    {"+7", 0},
      {" 7", 0},    {"7 ", 0},  {"0x7", 0}, {"seven", 0}, {"99999999999999999999", 0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text ? text : "(none)");
    EXPECT_EQ(platform::SkipMarkerFromText(text), value);
  }
}

// Reading clears the buffer first and goes on where the last read ended; a short read and a
// name that is not a regular file are noted, and only a regular file is read at all.
TEST(InputFile, ReadsRegularFilesOnly) {
  TempDir dir;
  WriteBytes(dir / "five", {1, 2, 3, 4, 5});
  std::array<std::uint8_t, 3> buffer;
  buffer.fill(0xEE);
  platform::InputFile file((dir / "five").string());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Read(buffer), 3u);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 3>{1, 2, 3}));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(file.Read(buffer), 2u);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 3>{4, 5, 0}));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("short file: 2 of 3"), std::string::npos);
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  for (const fs::path& path : {dir / "fifo", fs::path("/dev/urandom"), dir.Path(), dir / "none"}) {
    SCOPED_TRACE(path);
    ::testing::internal::CaptureStderr();
    platform::InputFile other(path.string());
    buffer.fill(0xEE);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Read(buffer), 0u);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 3>{}));
    const std::string noted = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(noted.begin(), noted.end(), '\n'), 1) << noted;
    EXPECT_NE(noted.find(path.string()), std::string::npos) << noted;
  }
}

// Only a regular file, or a link to one, is opened; a folder, a FIFO (which has no writer and
// cannot hold the open) and a device are refused as what they are, and every reader of outside
// files (picture files, PNGs, scripts and the session's history) refuses them alike.
TEST(RegularFile, OpensOnlyARegularFile) {
  TempDir dir;
  WriteBytes(dir / "five", {1, 2, 3, 4, 5});
  fs::create_symlink("five", dir / "to-five");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_symlink("nowhere", dir / "dangling");
  using Failure = platform::RegularFile::Failure;
  struct Case {
    fs::path path;
    Failure failure;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "five", Failure::none, ""},
      {dir / "to-five", Failure::none, ""},
      {dir / "none", Failure::missing, "No such file or directory"},
      {dir / "dangling", Failure::missing, "No such file or directory"},
      {dir / "five/more", Failure::system, "Not a directory"},
      {dir / "folder", Failure::folder, "it is a folder"},
      {dir / "fifo", Failure::notRegular, "not a regular file"},
      {"/dev/zero", Failure::notRegular, "not a regular file"},
      // The system would read "five", another file than the one named.
      {(dir / "five").string() + std::string(1, '\0') + "x", Failure::badName,
       "the name holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::RegularFile file(c.path.string());
    EXPECT_EQ(file.Why(), c.failure);
    EXPECT_EQ(file.Reason(), c.reason);
    EXPECT_EQ(file.IsOpen(), c.failure == Failure::none);
    if (c.failure == Failure::none) {
      EXPECT_EQ(file.Size(), 5u);
      continue;
    }
    const std::string refused = "cannot read " + platform::QuotedPath(c.path.string()) + ": ";
    std::string error;
    platform::PictureRead picture;
    EXPECT_FALSE(platform::ReadPictureFile(c.path.string(), picture, error));
    EXPECT_EQ(error, refused + c.reason);
    platform::RgbaImage image;
    EXPECT_FALSE(platform::ReadPngFile(c.path.string(), image, error));
    EXPECT_EQ(error, refused + c.reason);
    std::string text;
    EXPECT_NE(script::ReadRegularFile(c.path.string(), text, error), script::FileRead::read);
    EXPECT_EQ(error, refused + c.reason);
    // A script may also come through a pipe, but from nothing else.
    if (c.path != dir / "fifo") {
      EXPECT_FALSE(script::ReadScriptFile(c.path.string(), text, error));
      EXPECT_EQ(error, refused + (c.failure == Failure::notRegular ? "not a regular file or a pipe"
                                                                   : c.reason));
    }
  }
}

// A caller that takes the notes gets each as one line, the name in it escaped, and nothing
// reaches standard error.
TEST(InputFile, NotesGoToTheCallerWhoTakesThem) {
  TempDir dir;
  const fs::path name = dir / "short\x1b.pic";
  WriteBytes(name, {1, 2});
  std::vector<std::string> notes;
  ::testing::internal::CaptureStderr();
  platform::InputFile file(name.string(), [&](const std::string& line) { notes.push_back(line); });
  std::array<std::uint8_t, 3> buffer{};
  EXPECT_EQ(file.Read(buffer), 2u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            "umo: " + (dir / "short\\x1b.pic").string() + ": short file: 2 of 3 bytes read");
}

}  // namespace
}  // namespace umo::testing
