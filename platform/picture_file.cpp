/*
 * Converts the seven-byte picture header to and from bytes, and builds a whole screen dump in
 * memory so that it reaches the disk in one write.
 */
#include "platform/picture_file.h"

#include <algorithm>

#include "platform/whole_file.h"

namespace umo::platform {

std::array<std::uint8_t, pictureHeaderBytes> PictureHeader::Bytes() const {
  auto low = [](std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); };
  auto high = [](std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); };
  // Low byte first, whatever the machine's own order: the default header gives FD 00 B8 00 00 00
  // 40.
  return {type, low(segment), high(segment), low(offset), high(offset), low(length), high(length)};
}

PictureHeader PictureHeader::FromBytes(std::span<const std::uint8_t, pictureHeaderBytes> bytes) {
  auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  // The words start at the odd offsets 1, 3 and 5, so they are assembled bytewise.
  return {bytes[0], word(1), word(3), word(5)};
}

bool WritePictureFile(const std::string& path, const ScreenImage& screen, std::string& error) {
  std::array<std::uint8_t, pictureFileBytes> file{};
  const auto header = PictureHeader{}.Bytes();
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(screen.begin(), screen.end(), file.begin() + pictureHeaderBytes);
  return WriteFileWhole(path, file, error);
}

}  // namespace umo::platform
