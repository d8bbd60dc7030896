#pragma once
// Picture files: a memory save of the adapter's screen. Seven bytes of header (the type byte
// FD, then the segment, the offset and the length of the saved memory, each a little-endian
// word), then the saved bytes. A screen dump saves the 16,384 bytes at B800:0000; some programs
// append an end-of-file mark (1A) after them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/screen.h"

namespace umo::platform {

inline constexpr std::size_t pictureHeaderBytes = 7;
inline constexpr std::size_t pictureFileBytes = pictureHeaderBytes + screenBytes;

struct PictureHeader {
  std::uint8_t type = 0xFD;
  std::uint16_t segment = 0xB800;
  std::uint16_t offset = 0;
  std::uint16_t length = 0x4000;

  // The header of a whole screen dump, as every program writes it.
  bool IsUsual() const { return *this == PictureHeader{}; }
  std::array<std::uint8_t, pictureHeaderBytes> Bytes() const;
  static PictureHeader FromBytes(std::span<const std::uint8_t, pictureHeaderBytes> bytes);
  friend bool operator==(const PictureHeader&, const PictureHeader&) = default;
};

// The usual header and the 16,384 bytes, written whole or not at all.
bool WritePictureFile(const std::string& path, const ScreenImage& screen, std::string& error);

}  // namespace umo::platform
