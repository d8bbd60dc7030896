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
#include <vector>

#include "platform/machine/screen.h"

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

// A picture file as the title program reads it: the first 16,391 bytes (header and picture) of a
// regular file. Bytes a short file lacks read as 0, which every mode shows as the backdrop.
struct PictureRead {
  PictureHeader header;
  ScreenImage screen{};
  std::uint64_t fileBytes = 0;      // the file's whole length
  std::size_t bytesRead = 0;        // of the 16,391 that header and picture take
  std::vector<std::uint8_t> after;  // the first bytes after the picture, as many as were asked for

  bool IsShort() const { return bytesRead < pictureFileBytes; }
  // Picture bytes the file has, 0 to 16,384.
  std::size_t PictureBytes() const {
    return bytesRead > pictureHeaderBytes ? bytesRead - pictureHeaderBytes : 0;
  }
};

// Reads a picture file and, if `afterWanted` is more than 0, up to that many of the bytes that
// follow it. Only a regular file is read (RegularFile): anything else (a folder, FIFO or device)
// is refused before it is opened, so that nothing waits for a writer or reads without end.
// Returns false and sets `error` to one clause naming the file and why ("cannot read 'x.pic':
// No such file or directory", "cannot read 'x': it is a folder") if the file cannot be opened
// or read; a short file is no error.
bool ReadPictureFile(const std::string& path, PictureRead& picture, std::string& error,
                     std::size_t afterWanted = 0);

// The usual header and the 16,384 bytes, written whole or not at all.
bool WritePictureFile(const std::string& path, const ScreenImage& screen, std::string& error);

}  // namespace umo::platform
