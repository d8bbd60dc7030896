#pragma once
// Picture blocks: rectangles of the screen in the caller's memory. A PictureBlock is three
// little-endian 16-bit words (pixelBits, width, height) and then the packed rows, the lowest
// screen row first, each row starting at a byte boundary. The caller's memory is passed with
// its size, and neither operation reaches past it.

#include <cstdint>
#include <span>

#include "graphics/runs.h"
#include "graphics/state.h"

namespace umo {

// GrabPicture and StampPicture with the rows moved by the movers named; the operations take
// ChosenRows(), and the tests every set that the processor can run.
void GrabPictureWith(const RowMovers& movers, Unit& unit, std::span<std::uint8_t> block,
                     std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void StampPictureWith(const RowMovers& movers, Unit& unit, std::span<const std::uint8_t> block,
                      std::int16_t x, std::int16_t y);

}  // namespace umo
