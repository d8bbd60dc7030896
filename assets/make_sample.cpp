// umo-make-sample: writes the sample title picture, a picture file as the title program reads
// it: the 7-byte screen-dump header, then screen memory in the four-colour layout. The picture
// is bands of the four pixel values: upright bands 80 pixels wide across the top half, lying
// bands 25 rows high down the bottom half.
//
//   umo-make-sample FILE

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/screen.h"

namespace {

using umo::platform::ScreenImage;

constexpr std::array<std::uint8_t, 7> dumpHeader = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};

// Four pixels of one value in a byte.
constexpr std::uint8_t Solid(unsigned value) {
  return static_cast<std::uint8_t>(value * 0b01'01'01'01);
}

ScreenImage ComposeBands() {
  ScreenImage screen{};
  for (unsigned row = 0; row < 200; ++row) {
    const std::size_t start = 8192 * (row % 2) + 80 * (row / 2);
    for (unsigned byte = 0; byte < 80; ++byte) {
      const unsigned value = row < 100 ? byte / 20 : 3 - (row - 100) / 25;
      screen[start + byte] = Solid(value);
    }
  }
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: umo-make-sample FILE\n");
    return 2;
  }
  const ScreenImage screen = ComposeBands();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "umo-make-sample: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const bool written =
      std::fwrite(dumpHeader.data(), 1, dumpHeader.size(), file) == dumpHeader.size() &&
      std::fwrite(screen.data(), 1, screen.size(), file) == screen.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "umo-make-sample: %s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
