#pragma once
// Pixels of a screen image worked out from the memory layout alone, never through the unit's own
// addressing: bank 0 the even screen rows, bank 1 the odd rows, 80 bytes a row, the leftmost
// pixel in the highest bits, the last 192 bytes of each bank in no row. Tests use these to build
// the screen they expect, to make busy screens to draw on, and to find every pixel in which two
// screens differ.
//
// Two ways to name a pixel: by screen column and row (row 0 at the top), the bits per pixel
// given; and by internal x and y (y counted up from the bottom row), the geometry taken from a
// GraphState.

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/state.h"

namespace umo::testing {

// --- Screen columns and rows -----------------------------------------------------------------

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

using platform::RowStart;
inline std::size_t ByteOf(int bitsPerPixel, int column, int row) {
  return RowStart(row) + static_cast<std::size_t>(column * bitsPerPixel / 8);
}
inline int ShiftOf(int bitsPerPixel, int column) {
  return 8 - bitsPerPixel - column * bitsPerPixel % 8;
}

// Reads any screen-sized run of bytes: the adapter's memory or a screen read from a file.
inline int PixelAt(std::span<const std::uint8_t> screen, int bitsPerPixel, int column, int row) {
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

// Every pixel whose value differs, in screen order (row by row), then every unshown byte that
// differs.
inline std::vector<Pixel> Changed(const platform::ScreenImage& before,
                                  const platform::ScreenImage& after, int bitsPerPixel) {
  std::vector<Pixel> changed;
  const int perByte = 8 / bitsPerPixel;
  using platform::bankBytes, platform::screenRowBytes, platform::shownBankBytes;
  for (int row = 0; row < platform::screenRows; ++row) {
    const std::size_t start = RowStart(row);
    if (std::memcmp(&before[start], &after[start], screenRowBytes) == 0) continue;
    for (int column = 0; column < screenRowBytes * perByte; column += perByte) {
      const std::size_t at = start + static_cast<std::size_t>(column / perByte);
      if (before[at] == after[at]) continue;
      for (int c = column; c < column + perByte; ++c) {
        if (PixelAt(before, bitsPerPixel, c, row) != PixelAt(after, bitsPerPixel, c, row))
          changed.push_back({c, row});
      }
    }
  }
  constexpr std::size_t unshown = bankBytes - shownBankBytes;
  for (const std::size_t offset :
       {std::size_t{shownBankBytes}, std::size_t{bankBytes + shownBankBytes}}) {
    if (std::memcmp(&before[offset], &after[offset], unshown) == 0) continue;
    for (std::size_t at = offset; at < offset + unshown; ++at) {
      if (before[at] != after[at]) changed.push_back({-1, static_cast<int>(at)});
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

// --- Busy screens ----------------------------------------------------------------------------

// A screen whose bytes differ from their neighbours in every pixel position and bank, so that a
// pixel written to the wrong place or a neighbour disturbed shows up.
inline platform::ScreenImage Patterned() {
  platform::ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>(i * 0x9D + (i >> 8) * 0x35 + 0x1B);
  return screen;
}

// Every byte, the unshown ones too, the next number of the generator.
inline void RandomScreen(platform::ScreenImage& screen, std::mt19937& random) {
  for (auto& byte : screen) byte = static_cast<std::uint8_t>(random());
}
inline platform::ScreenImage RandomScreen(std::uint32_t seed) {
  std::mt19937 random(seed);
  platform::ScreenImage screen;
  RandomScreen(screen, random);
  return screen;
}

// --- Internal points -------------------------------------------------------------------------

inline std::size_t ByteOf(const GraphState& s, int x, int y) {
  return ByteOf(s.bitsPerPixel, x, 199 - y);
}
inline int PixelOf(const GraphState& s, const ScreenImage& screen, int x, int y) {
  return (screen[ByteOf(s.bitsPerPixel, x, 199 - y)] >> ShiftOf(s.bitsPerPixel, x)) & s.colorMask;
}
inline void SetPixelOf(const GraphState& s, ScreenImage& screen, int x, int y, int value) {
  SetPixelAt(screen, s.bitsPerPixel, x, 199 - y, value);
}

struct PixelChange {
  Point at;  // internal coordinates
  int before;
  int after;
};

struct ScreenDiff {
  std::vector<PixelChange> pixels;  // row by row from the top of the screen
  int hiddenBytes = 0;              // changed bytes among the 192 at the end of each bank

  bool Empty() const { return pixels.empty() && hiddenBytes == 0; }
  std::string Describe(std::size_t most = 12) const {
    std::ostringstream out;
    out << pixels.size() << " pixels and " << hiddenBytes << " hidden bytes differ";
    for (std::size_t i = 0; i < pixels.size() && i < most; ++i) {
      const PixelChange& c = pixels[i];
      out << "\n  (" << c.at.x << ", " << c.at.y << "): " << c.before << " -> " << c.after;
    }
    return out.str();
  }
};

inline ScreenDiff DiffScreens(const GraphState& s, const ScreenImage& before,
                              const ScreenImage& after) {
  ScreenDiff diff;
  for (const Pixel& p : Changed(before, after, s.bitsPerPixel)) {
    if (p.column < 0) {
      ++diff.hiddenBytes;
      continue;
    }
    diff.pixels.push_back({{Wrap16(p.column), Wrap16(199 - p.row)},
                           PixelAt(before, s.bitsPerPixel, p.column, p.row),
                           PixelAt(after, s.bitsPerPixel, p.column, p.row)});
  }
  return diff;
}

// Passes when the screens are the same byte for byte; a failure names the pixels that differ
// (from the expected value to the actual one) and the unshown bytes.
inline ::testing::AssertionResult SameScreen(const GraphState& s, const ScreenImage& expected,
                                             const ScreenImage& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << DiffScreens(s, expected, actual).Describe();
}

}  // namespace umo::testing
