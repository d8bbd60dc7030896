#pragma once
// The adapter's screen memory, 16 KiB at B800:0000 (ScreenImage, in <umo/screen.hpp>). In the
// graphics modes bank 0 (offsets 0 to 8,191) holds the even screen rows and bank 1 (8,192 to
// 16,383) the odd rows, 80 bytes a row; the last 192 bytes of each bank belong to no row.
// Pixels are packed from the high bits.

#include <cstddef>
#include <umo/screen.hpp>

namespace umo::platform {

// The graphics modes' layout, in the int arithmetic that addresses it: a bank holds every other
// screen row in its first shownBankBytes bytes, and the rest of it is never shown.
inline constexpr int screenRows = 200;
inline constexpr int screenRowBytes = 80;
inline constexpr int bankBytes = 8192;
inline constexpr int bankRows = screenRows / 2;
inline constexpr int shownBankBytes = bankRows * screenRowBytes;
static_assert(2 * bankBytes == static_cast<int>(screenBytes));
static_assert(shownBankBytes == 8000 && bankBytes - shownBankBytes == 192);

// The offset of the first byte of screen row `row` (0 at the top, 0 to 199).
constexpr std::size_t RowStart(int row) {
  return static_cast<std::size_t>(bankBytes * (row % 2) + screenRowBytes * (row / 2));
}

}  // namespace umo::platform
