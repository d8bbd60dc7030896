// Files written whole or not at all, and the picture file's header.

#include "platform/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/picture_file.h"
#include "tests/fixture.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

const std::vector<std::uint8_t> someBytes = {0x00, 0x1A, 0xFD, 0x0A, 0xFF};

// A new file, then a replacement that keeps the old file's permissions; no temporary file stays.
TEST(WholeFile, WritesAndReplaces) {
  TempDir dir;
  const fs::path target = dir / "out.bin";
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole(target.string(), someBytes, error)) << error;
  EXPECT_EQ(ReadBytes(target), someBytes);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(platform::WriteFileWhole(target.string(), std::vector<std::uint8_t>{7}, error));
  EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>{7});
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});
}

// A link at the target is replaced by the new file; whatever it pointed to is left alone.
TEST(WholeFile, NeverWritesThroughALink) {
  TempDir dir;
  WriteText(dir / "precious", "keep me");
  fs::create_symlink(dir / "precious", dir / "out.bin");
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole((dir / "out.bin").string(), someBytes, error)) << error;
  EXPECT_EQ(ReadText(dir / "precious"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir / "out.bin"));
  EXPECT_EQ(ReadBytes(dir / "out.bin"), someBytes);
}

// A writer that fails half-way leaves the old file as it was and no temporary file; the
// message names the file and the writer's reason.
TEST(WholeFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const fs::path target = dir / "out.png";
  WriteText(target, "the good file");
  std::string error;
  const bool written = platform::WriteFileWhole(
      target.string(),
      [](std::FILE* file, std::string& why) {
        std::fputs("half", file);
        why = "No space left on device";
        return false;
      },
      error);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write '" + target.string() + "': No space left on device");
  EXPECT_EQ(ReadText(target), "the good file");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.png"});
}

TEST(WholeFile, RefusalsNameWhatFailed) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(platform::WriteFileWhole((dir / "no" / "x").string(), someBytes, error));
  EXPECT_NE(error.find("in '" + (dir / "no").string() + "'"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  fs::create_directory(dir / "folder");
  EXPECT_FALSE(platform::WriteFileWhole((dir / "folder").string(), someBytes, error));
  EXPECT_NE(error.find("'" + (dir / "folder").string() + "'"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir / "folder"));

  EXPECT_FALSE(platform::WriteFileWhole((dir.Path().string() + "/"), someBytes, error));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"folder"});
}

// The temporary name never makes a name that fits the folder too long.
TEST(WholeFile, LongestNamesWork) {
  TempDir dir;
  const fs::path target = dir / std::string(255, 'n');
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole(target.string(), someBytes, error)) << error;
  EXPECT_EQ(ReadBytes(target), someBytes);
}

TEST(PictureFile, HeaderFieldsAndBytes) {
  const std::array<std::uint8_t, 7> usual = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(platform::PictureHeader{}.Bytes(), usual);
  EXPECT_TRUE(platform::PictureHeader::FromBytes(usual).IsUsual());

  const std::array<std::uint8_t, 7> odd = {0xFD, 0x09, 0x55, 0x34, 0x12, 0x84, 0x03};
  const platform::PictureHeader h = platform::PictureHeader::FromBytes(odd);
  EXPECT_EQ(h.type, 0xFD);
  EXPECT_EQ(h.segment, 0x5509);
  EXPECT_EQ(h.offset, 0x1234);
  EXPECT_EQ(h.length, 0x0384);
  EXPECT_FALSE(h.IsUsual());
  EXPECT_EQ(h.Bytes(), odd);
}

TEST_F(Mode4Test, PictureFileIsTheHeaderAndTheScreen) {
  TempDir dir;
  screen[0] = 0b11'10'01'00;
  screen[16383] = 0x5A;
  std::string error;
  ASSERT_TRUE(platform::WritePictureFile((dir / "p.pic").string(), screen, error)) << error;
  const std::vector<std::uint8_t> bytes = ReadBytes(dir / "p.pic");
  ASSERT_EQ(bytes.size(), 16391u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7),
            (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), bytes.begin() + 7));
}

}  // namespace
}  // namespace umo::testing
