#pragma once
// The adapter's screen memory: 16 KiB, as the unit draws into it and a display shows it.
// In the graphics modes bank 0 (offsets 0 to 8,191) holds the even screen rows and bank 1
// (8,192 to 16,383) the odd rows, 80 bytes a row from the top; the last 192 bytes of each bank
// belong to no row. Pixels are packed from the high bits: four to a byte in the 320-pixel
// modes (2 bits each), eight to a byte in the 640-pixel mode.

#include <array>
#include <cstddef>
#include <cstdint>

namespace umo::platform {

inline constexpr std::size_t screenBytes = 16384;
using ScreenImage = std::array<std::uint8_t, screenBytes>;

}  // namespace umo::platform

namespace umo {
using platform::ScreenImage;
}  // namespace umo
