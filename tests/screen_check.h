#pragma once
// Pixel-level views of a screen for tests: pixels read and set at internal points without the
// unit's writers, and the pixels where two screens differ, found from the bytes that differ.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/state.h"

namespace umo::testing {

inline std::uint8_t PixelOf(const GraphState& s, const ScreenImage& screen, int x, int y) {
  const ScreenPosition at = LocatePixel(s, Wrap16(x), Wrap16(y));
  return static_cast<std::uint8_t>((screen[at.offset] >> at.shift) & s.colorMask);
}

inline void SetPixelOf(const GraphState& s, ScreenImage& screen, int x, int y,
                       std::uint8_t value) {
  const ScreenPosition at = LocatePixel(s, Wrap16(x), Wrap16(y));
  const int mask = s.colorMask << at.shift;
  screen[at.offset] =
      static_cast<std::uint8_t>((screen[at.offset] & ~mask) | ((value << at.shift) & mask));
}

struct PixelChange {
  Point at;  // internal coordinates
  std::uint8_t before;
  std::uint8_t after;
};

struct ScreenDiff {
  std::vector<PixelChange> pixels;  // in byte order, left to right within a byte
  int hiddenBytes = 0;              // changed bytes among the 192 at the end of each bank

  bool Empty() const { return pixels.empty() && hiddenBytes == 0; }
  std::string Describe(std::size_t most = 12) const {
    std::ostringstream out;
    out << pixels.size() << " pixels and " << hiddenBytes << " hidden bytes differ";
    for (std::size_t i = 0; i < pixels.size() && i < most; ++i) {
      const PixelChange& c = pixels[i];
      out << "\n  (" << c.at.x << ", " << c.at.y << "): " << int{c.before} << " -> "
          << int{c.after};
    }
    return out.str();
  }
};

inline ScreenDiff DiffScreens(const GraphState& s, const ScreenImage& before,
                              const ScreenImage& after) {
  ScreenDiff diff;
  const int pixelsPerByte = s.pixelInByteMask + 1;
  constexpr int block = 64;  // whole equal blocks are skipped with one comparison
  for (int offset = 0; offset < static_cast<int>(before.size()); ++offset) {
    const auto o = static_cast<std::size_t>(offset);
    if (offset % block == 0 && std::memcmp(&before[o], &after[o], block) == 0) {
      offset += block - 1;
      continue;
    }
    if (before[o] == after[o]) continue;
    const int inBank = offset % 8192;
    if (inBank >= 8000) {
      ++diff.hiddenBytes;
      continue;
    }
    const int screenRow = 2 * (inBank / 80) + offset / 8192;
    const int y = 199 - screenRow;
    for (int p = 0; p < pixelsPerByte; ++p) {
      const int x = (inBank % 80) * pixelsPerByte + p;
      const std::uint8_t b = PixelOf(s, before, x, y);
      const std::uint8_t a = PixelOf(s, after, x, y);
      if (a != b) diff.pixels.push_back({{Wrap16(x), Wrap16(y)}, b, a});
    }
  }
  return diff;
}

}  // namespace umo::testing
