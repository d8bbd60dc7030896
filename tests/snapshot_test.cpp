// Snapshots of the display, the skip marker's value from its text, and reading files.

#include "platform/outputs/snapshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/files/file_access.h"
#include "platform/start/default_machine.h"
#include "tests/fixture.h"
#include "tests/program_run.h"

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
