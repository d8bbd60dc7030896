// Files written whole or not at all, and the picture file's header.

#include "platform/files/whole_file.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "platform/files/output_name.h"
#include "platform/files/picture_file.h"
#include "tests/fixture.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"out.bin"});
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
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"out.png"});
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
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"folder"});
}

// A signal that ends the program, coming while a file is written, takes effect only once the
// file is in place: the file is whole and no temporary file is left.
TEST(WholeFile, EndSignalDuringAWriteWaitsForTheWholeFile) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const fs::path target = dir / "out.bin";
    EXPECT_EXIT(
        {
          std::string error;
          platform::WriteFileWhole(
              target.string(),
              [signal](std::FILE* file, std::string&) {
                std::fputs("half", file);
                std::raise(signal);
                std::fputs(" and the rest", file);
                return true;
              },
              error);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(ReadText(target), "half and the rest");
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"out.bin"});
  }
}

// The temporary name never makes a name that fits the folder too long.
TEST(WholeFile, LongestNamesWork) {
  TempDir dir;
  const fs::path target = dir / std::string(255, 'n');
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole(target.string(), someBytes, error)) << error;
  EXPECT_EQ(ReadBytes(target), someBytes);
}

// Nothing that was at the target's place is written into: a device, a pipe or a folder is
// refused as it is (renaming over /dev/null would put a file in its place), also at the end of
// a link, and no temporary file is left.
TEST(WholeFile, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "folder", dir / "to-folder");
  fs::create_symlink("/dev/null", dir / "to-null");
  const std::pair<std::string, const char*> cases[] = {
      {"/dev/null", "not a regular file"},
      {(dir / "pipe").string(), "not a regular file"},
      {(dir / "folder").string(), "it is a folder"},
      {(dir / "to-folder").string(), "it is a folder"},
      {(dir / "to-null").string(), "not a regular file"},
  };
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(platform::WriteFileWhole(path, someBytes, error));
    EXPECT_EQ(error, "cannot write '" + path + "': " + why);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-null"));
  EXPECT_EQ(FileNames(dir.Path()),
            (std::vector<std::string>{"folder", "pipe", "to-folder", "to-null"}));
  // A link to nothing is replaced like a link to a file.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole((dir / "dangling").string(), someBytes, error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// Links placed beforehand at every name a writer could be expected to use (the target, and
// the temporary names of the form "NAME.part-PID" that umo once used) are never written
// through: the file they point to keeps its bytes, and the target becomes a file of its own.
TEST(WholeFile, LinksAtPredictableNamesAreNotFollowed) {
  TempDir dir;
  WriteText(dir / "precious", "keep me");
  const std::string pid = std::to_string(::getpid());
  for (const char* name : {"out.png", "out.png.part-", ".out.png.part-", "out.png.tmp"}) {
    const std::string link = std::string(name) + (std::string(name).ends_with('-') ? pid : "");
    fs::create_symlink(dir / "precious", dir / link);
  }
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole((dir / "out.png").string(), someBytes, error)) << error;
  EXPECT_EQ(ReadText(dir / "precious"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir / "out.png"));
  EXPECT_EQ(ReadBytes(dir / "out.png"), someBytes);
  EXPECT_EQ(FileNames(dir.Path()).size(), 5u);
}

// The old messages quoted names raw; a name is shown escaped, so that it cannot steer the
// terminal that shows the message.
TEST(WholeFile, MessagesShowNamesEscaped) {
  TempDir dir;
  const std::string bad = (dir / "no\x1b[2Jsuch").string() + "/x.png";
  std::string error;
  EXPECT_FALSE(platform::WriteFileWhole(bad, someBytes, error));
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  EXPECT_NE(error.find("no\\x1b[2Jsuch/x.png'"), std::string::npos) << error;
}

// --- The programs' files, from outside -----------------------------------------------------

// Starts a program in `dir` with standard output and error going to files there; `beforeExec`
// runs in the child first (the child's process number is the program's).
pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& dir, const std::function<void()>& beforeExec = {}) {
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (beforeExec) beforeExec();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("UMO_DISPLAY", "headless", 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The title program's snapshots, with links at the final names and at the temporary names
// that the program's own process number made predictable: the linked-to file keeps its bytes.
TEST(WholeFile, TitleSnapshotsFollowNoLink) {
  TempDir dir;
  WriteText(dir / "precious", "keep me");
  const pid_t child = Start(UMO_TITLE_PROGRAM, {}, dir.Path(), [&] {
    const std::string pid = std::to_string(::getpid());
    for (const std::string name : {"s.screen", "s.png", "s-end.screen", "s-end.png"}) {
      for (const std::string& link : {name, name + ".part-" + pid}) {
        if (::symlink((dir / "precious").c_str(), (dir / link).c_str()) != 0) ::_exit(126);
      }
    }
    ::setenv("UMO_SNAPSHOT", "s", 1);
  });
  ASSERT_EQ(Wait(child), 0);
  EXPECT_EQ(ReadText(dir / "precious"), "keep me");
  for (const char* name : {"s.screen", "s-end.screen"}) {
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(fs::file_size(dir / name), 16384u) << name;
  }
}

// Whether a PNG is whole: the signature, then chunks whose lengths add up exactly to the file,
// the last of them IEND.
::testing::AssertionResult IsWholePng(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
    return ::testing::AssertionFailure() << png.size() << " bytes without a PNG signature";
  }
  std::size_t at = 8;
  for (;;) {
    if (at + 12 > png.size()) {
      return ::testing::AssertionFailure() << "cut in a chunk at " << at << " of " << png.size();
    }
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | png[at + 3];
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    at += 12 + length;
    if (at > png.size()) {
      return ::testing::AssertionFailure() << type << " chunk cut at " << png.size() << " bytes";
    }
    if (type == "IEND") {
      if (at == png.size()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << png.size() - at << " bytes after IEND";
    }
  }
}

// 30 runs write the same PNG at once while it is read over and over: every read sees one
// whole picture, never a part of one, and no temporary file is left at the end.
TEST(WholeFile, ConcurrentWritersNeverShowAPartialFile) {
  TempDir dir;
  constexpr int writers = 30;
  std::vector<pid_t> children;
  for (int i = 0; i < writers; ++i) {
    // Pictures of different sizes, so that a mix of two of them cannot pass as whole.
    const std::string script = "s" + std::to_string(i);
    WriteText(dir / script, "EnterMode4\nDrawCircle 160 100 " + std::to_string(5 + 3 * i) +
                                " 3\nFloodFill 160 100 2 3\n");
    children.push_back(
        Start(UMO_SCRIPT_PROGRAM, {"--png", "out.png", "--scale", "4", script}, dir.Path()));
  }
  int reads = 0;
  int whole = 0;
  std::string firstPartial;
  for (;;) {
    bool running = false;
    for (const pid_t child : children) running = running || ::waitpid(child, nullptr, WNOHANG) == 0;
    std::ifstream file(dir / "out.png", std::ios::binary);
    if (file) {
      const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
      ++reads;
      const auto result = IsWholePng(png);
      if (result) {
        ++whole;
      } else if (firstPartial.empty()) {
        firstPartial = "read " + std::to_string(reads) + ": " + result.message();
      }
    }
    if (!running) break;
  }
  for (const pid_t child : children) ::waitpid(child, nullptr, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(whole, reads) << firstPartial;
  std::vector<std::string> expected;
  for (int i = 0; i < writers; ++i) expected.push_back("s" + std::to_string(i));
  expected.push_back("out.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FileNames(dir.Path()), expected);
}

// A small disk of its own, mounted for one test and gone at its end; only root may mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& where) : where_(where) {
    fs::create_directory(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=192k") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // Takes up every byte that is still free.
  void Fill() const {
    std::FILE* file = std::fopen((where_ / "filler").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    std::fclose(file);
    file = std::fopen((where_ / "filler-tail").c_str(), "wb");
    if (file != nullptr) {
      while (std::fputc('f', file) != EOF && std::fflush(file) == 0) {
      }
      std::fclose(file);
    }
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

// On a full disk every file the script tool writes fails with the reason, and the good file
// that was there stays as it was, with no temporary file beside it.
TEST(WholeFile, FullDiskKeepsTheOldFiles) {
  TempDir dir;
  SmallDisk disk(dir / "disk");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "no small disk to fill: mounting a tmpfs needs root (" << disk.Why() << ")";
  }
  const fs::path d = dir / "disk";
  WriteText(dir / "old.script", "EnterMode4\nSetBackdrop 2\n");
  WriteText(dir / "new.script", "EnterMode4\nDrawCircle 160 100 50 3\nFloodFill 160 100 1 3\n");
  const std::vector<std::string> outputs = {"--screen", (d / "s.screen").string(),
                                            "--pic",    (d / "s.pic").string(),
                                            "--png",    (d / "s.png").string()};
  std::vector<std::string> arguments = outputs;
  arguments.push_back((dir / "old.script").string());
  ASSERT_EQ(Wait(Start(UMO_SCRIPT_PROGRAM, arguments, dir.Path())), 0);
  const std::vector<std::uint8_t> oldScreen = ReadBytes(d / "s.screen");
  const std::vector<std::uint8_t> oldPic = ReadBytes(d / "s.pic");
  const std::vector<std::uint8_t> oldPng = ReadBytes(d / "s.png");
  ASSERT_EQ(oldScreen.size(), 16384u);
  disk.Fill();

  for (std::size_t i = 0; i < outputs.size(); i += 2) {
    SCOPED_TRACE(outputs[i]);
    ProgramRun run{{outputs[i], outputs[i + 1], (dir / "new.script").string()}, {}, dir.Path()};
    const ProgramResult result = RunProgram(UMO_SCRIPT_PROGRAM, run);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "umo-script: cannot write '" + outputs[i + 1] + "': No space left on device\n");
  }
  EXPECT_EQ(ReadBytes(d / "s.screen"), oldScreen);
  EXPECT_EQ(ReadBytes(d / "s.pic"), oldPic);
  EXPECT_EQ(ReadBytes(d / "s.png"), oldPng);
  EXPECT_TRUE(IsWholePng(ReadBytes(d / "s.png")));
  EXPECT_EQ(FileNames(d),
            (std::vector<std::string>{"filler", "filler-tail", "s.pic", "s.png", "s.screen"}));

  // The title program's snapshots: one note, and the last good snapshot stays.
  ProgramRun title{{}, {{"UMO_SNAPSHOT", (d / "s").string()}}, dir.Path()};
  const ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, title);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.standardError.find("No space left on device"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(ReadBytes(d / "s.screen"), oldScreen);
  EXPECT_EQ(FileNames(d).size(), 5u);
}

// An output's name, where its extension names a format, names the one written.
TEST(OutputName, AnExtensionThatNamesAFormatNamesTheOneWritten) {
  using platform::OutputFormat;
  const std::tuple<const char*, OutputFormat, const char*> cases[] = {
      {"x.png", OutputFormat::png, nullptr},
      {"out/X.PNG", OutputFormat::png, nullptr},
      {"shots.jpg/x", OutputFormat::png, nullptr},  // a folder's name says nothing
      {"x", OutputFormat::png, nullptr},
      {"x.", OutputFormat::gif, nullptr},
      {".png", OutputFormat::gif, nullptr},  // a hidden file's name, not an extension
      {"s.bin", OutputFormat::screen, nullptr},
      {"a.screen", OutputFormat::screen, nullptr},
      {"t.pic", OutputFormat::picture, nullptr},
      {"r.gif", OutputFormat::gif, nullptr},
      {"x.jpg", OutputFormat::png,
       "'x.jpg' is named as a JPEG picture, but what is written is a PNG picture: name it .png"},
      {"x.png", OutputFormat::gif,
       "'x.png' is named as a PNG picture, but what is written is a GIF: name it .gif"},
      {"s.pic", OutputFormat::screen,
       "'s.pic' is named as a picture file, but what is written is the screen's 16,384 bytes: "
       "name it .screen"},
      {"t.Screen", OutputFormat::picture,
       "'t.Screen' is named as the screen's 16,384 bytes, but what is written is a picture file: "
       "name it .pic"},
      {"typed.png", OutputFormat::script,
       "'typed.png' is named as a PNG picture, but what is written is a script: name it .script"},
  };
  for (const auto& [path, format, problem] : cases) {
    SCOPED_TRACE(path);
    const auto mismatch = platform::NameMismatch(path, format);
    EXPECT_EQ(mismatch.value_or("none"), problem ? problem : "none");
  }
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
