// The picture loaders on any file. The title program's: the file is opened and read as the
// title program reads "umo.pic" (one block of 16,391 bytes, a short file noted), and its
// picture bytes are copied into the guarded screen memory; the screen must then hold exactly
// the file's bytes after the 7-byte header, and the backdrop (0) where the file has none, the
// header reads back to the same 7 bytes, and every note is one line of printable ASCII.
// umo-pic's: ReadPictureFile must read the same header and screen, the file's length and the
// bytes after the picture, and umo-pic's description of the file is lines of text.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzzers/fuzz_support.h"
#include "platform/files/file_access.h"
#include "platform/files/picture_file.h"
#include "tools/umo-pic/info.h"

namespace {

// The file the input is written to, in a folder of the process's own, removed at the end.
struct PictureFolder {
  std::string folder;
  std::string path;
  PictureFolder() {
    char made[] = "/tmp/umo-fuzz-picture-XXXXXX";
    if (::mkdtemp(made) == nullptr) umo::fuzz::Fail("cannot make a folder for the picture");
    folder = made;
    path = folder + "/umo.pic";
  }
  ~PictureFolder() {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  }
};
const std::string& PicturePath() {
  static const PictureFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace umo;
  using namespace umo::fuzz;
  namespace platform = umo::platform;
  {
    const int fd = ::open(PicturePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes, size) != static_cast<ssize_t>(size) || ::close(fd) != 0) {
      Fail("cannot write the picture file");
    }
  }

  FuzzMachine m;
  EnterMode4(m.unit);
  SetBackdrop(m.unit, 1);
  SelectPalette(m.unit, 1);

  static std::array<std::uint8_t, platform::pictureFileBytes> buffer;
  buffer.fill(0xEE);
  std::size_t notes = 0;
  platform::InputFile picture(PicturePath(), [&](const std::string& line) {
    ++notes;
    for (const char c : line) Check(c >= 0x20 && c < 0x7F, "a note is not printable ASCII");
  });
  const std::size_t read = picture.Read(buffer);
  picture.Close();
  Check(read == std::min(size, platform::pictureFileBytes), "the read took the wrong length");
  Check((notes == 1) == (size < platform::pictureFileBytes), "a short file was not noted once");

  ScreenImage& screen = m.machine.GetAdapter().Memory();
  std::copy(buffer.begin() + platform::pictureHeaderBytes, buffer.end(), screen.begin());
  for (std::size_t i = 0; i < platform::screenBytes; ++i) {
    const std::size_t at = platform::pictureHeaderBytes + i;
    Check(screen[i] == (at < size ? bytes[at] : 0), "the screen does not hold the file's bytes");
  }
  const auto header = std::span<const std::uint8_t, platform::pictureHeaderBytes>(
      buffer.data(), platform::pictureHeaderBytes);
  const auto back = platform::PictureHeader::FromBytes(header).Bytes();
  Check(std::equal(back.begin(), back.end(), header.begin()), "the header does not read back");
  // What the monitor shows is made from those bytes alone.
  const platform::RgbImage shown = m.machine.GetAdapter().Render();
  Check(shown.width == 320 && shown.height == 200, "the title picture is not 320 by 200");

  platform::PictureRead read2;
  std::string error;
  Check(platform::ReadPictureFile(PicturePath(), read2, error, pic::infoAfterBytes),
        "ReadPictureFile refused a regular file");
  Check(read2.fileBytes == size && read2.bytesRead == read, "ReadPictureFile read another length");
  Check(read2.screen == screen, "ReadPictureFile read another screen");
  Check(read2.header == platform::PictureHeader::FromBytes(header), "ReadPictureFile's header");
  const std::size_t after = size > platform::pictureFileBytes
                                ? std::min(size - platform::pictureFileBytes, pic::infoAfterBytes)
                                : 0;
  Check(read2.after.size() == after &&
            std::equal(read2.after.begin(), read2.after.end(), bytes + platform::pictureFileBytes),
        "ReadPictureFile read other bytes after the picture");
  const std::string described = pic::DescribePicture("umo.pic", read2);
  Check(!described.empty() && described.back() == '\n', "the description is not whole lines");
  return 0;
}
