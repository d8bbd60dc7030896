#pragma once
// Pixels of a screen image by screen column and row (row 0 at the top), worked out from the
// memory layout alone: bank 0 the even rows, bank 1 the odd rows, 80 bytes a row, the leftmost
// pixel in the highest bits. Tests use these to build the screen they expect and to list every
// pixel in which two screens differ.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/screen.h"

namespace umo::testing {

// A pixel in screen coordinates. A byte that belongs to no row (the 192 unshown bytes at the
// end of each bank) is reported as column -1 with its offset as the row.
struct Pixel {
  int column = 0;
  int row = 0;
  friend auto operator<=>(const Pixel&, const Pixel&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Pixel& p) {
    return o << "(" << p.column << ", " << p.row << ")";
  }
};

inline std::size_t ByteOf(int bitsPerPixel, int column, int row) {
  return static_cast<std::size_t>(8192 * (row % 2) + 80 * (row / 2) + column * bitsPerPixel / 8);
}
inline int ShiftOf(int bitsPerPixel, int column) {
  return 8 - bitsPerPixel - column * bitsPerPixel % 8;
}

inline int PixelAt(const platform::ScreenImage& screen, int bitsPerPixel, int column, int row) {
  return (screen[ByteOf(bitsPerPixel, column, row)] >> ShiftOf(bitsPerPixel, column)) &
         ((1 << bitsPerPixel) - 1);
}

inline void SetPixelAt(platform::ScreenImage& screen, int bitsPerPixel, int column, int row,
                       int value) {
  const int shift = ShiftOf(bitsPerPixel, column);
  const int mask = ((1 << bitsPerPixel) - 1) << shift;
  std::uint8_t& byte = screen[ByteOf(bitsPerPixel, column, row)];
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// Every pixel whose value differs, in screen order (row by row).
inline std::vector<Pixel> Changed(const platform::ScreenImage& before,
                                  const platform::ScreenImage& after, int bitsPerPixel) {
  std::vector<Pixel> changed;
  const int perByte = 8 / bitsPerPixel;
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 640 / bitsPerPixel; column += perByte) {
      const std::size_t at = ByteOf(bitsPerPixel, column, row);
      if (before[at] == after[at]) continue;
      for (int c = column; c < column + perByte; ++c) {
        if (PixelAt(before, bitsPerPixel, c, row) != PixelAt(after, bitsPerPixel, c, row))
          changed.push_back({c, row});
      }
    }
  }
  for (int offset : {8000, 16192}) {
    for (int i = offset; i < offset + 192; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (before[at] != after[at]) changed.push_back({-1, i});
    }
  }
  return changed;
}

inline std::vector<Pixel> Sorted(std::vector<Pixel> pixels) {
  std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
    return Pixel{a.row, a.column} < Pixel{b.row, b.column};
  });
  return pixels;
}

// A screen whose bytes differ from their neighbours in every pixel position and bank, so that a
// pixel written to the wrong place or a neighbour disturbed shows up.
inline platform::ScreenImage Patterned() {
  platform::ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>(i * 0x9D + (i >> 8) * 0x35 + 0x1B);
  return screen;
}

}  // namespace umo::testing
