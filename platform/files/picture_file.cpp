/*
 * Converts between a picture file and its header and screen image. In both directions the header
 * bytes come first and the screen follows directly. ReadPictureFile opens the path through
 * RegularFile, fills one buffer with ReadFully and splits it, then may read on from the same
 * descriptor for what follows the picture. WritePictureFile assembles the complete file in memory
 * before handing it to WriteFileWhole.
 */
#include "platform/files/picture_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_access.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"

namespace umo::platform {

std::array<std::uint8_t, pictureHeaderBytes> PictureHeader::Bytes() const {
  auto low = [](std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); };
  auto high = [](std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); };
  return {type, low(segment), high(segment), low(offset), high(offset), low(length), high(length)};
}

// Words are stored low byte first, as Bytes writes them: 0x34 followed by 0x12 gives 0x1234. They
// start at offsets 1, 3 and 5, after the type byte.
PictureHeader PictureHeader::FromBytes(std::span<const std::uint8_t, pictureHeaderBytes> bytes) {
  auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  return {bytes[0], word(1), word(3), word(5)};
}

namespace {

// Reads up to `bytes.size()` bytes, as many as the file still has; false with errno set on a
// read error.
bool ReadFully(int fd, std::span<std::uint8_t> bytes, std::size_t& got) {
  got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadPictureFile(const std::string& path, PictureRead& picture, std::string& error,
                     std::size_t afterWanted) {
  // Starting afresh keeps a reused PictureRead from showing an earlier file's contents after a
  // failure.
  picture = PictureRead{};
  auto fail = [&](const std::string& why) {
    error = "cannot read " + QuotedPath(path) + ": " + why;
    return false;
  };
  const RegularFile file(path);
  if (!file.IsOpen()) return fail(file.Reason());
  const int fd = file.Descriptor();
  picture.fileBytes = file.Size();

  // The buffer starts as zeros, so a file that ends early still yields a header and a screen, with
  // zeros for the missing bytes; bytesRead tells how much was really there.
  std::array<std::uint8_t, pictureFileBytes> buffer{};
  if (!ReadFully(fd, buffer, picture.bytesRead)) return fail(std::strerror(errno));
  picture.header = PictureHeader::FromBytes(
      std::span<const std::uint8_t, pictureHeaderBytes>(buffer.data(), pictureHeaderBytes));
  std::copy(buffer.begin() + pictureHeaderBytes, buffer.end(), picture.screen.begin());

  // The descriptor now stands just behind the picture, so this read continues there.
  if (afterWanted > 0 && !picture.IsShort()) {
    picture.after.resize(afterWanted);
    std::size_t got = 0;
    if (!ReadFully(fd, picture.after, got)) return fail(std::strerror(errno));
    // Cut back to what was found: with 100 bytes wanted and 40 left, after holds 40.
    picture.after.resize(got);
  }
  return true;
}

bool WritePictureFile(const std::string& path, const ScreenImage& screen, std::string& error) {
  std::array<std::uint8_t, pictureFileBytes> file{};
  const auto header = PictureHeader{}.Bytes();
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(screen.begin(), screen.end(), file.begin() + pictureHeaderBytes);
  return WriteFileWhole(path, file, error);
}

}  // namespace umo::platform
