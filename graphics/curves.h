#pragma once
// Circles and turtle-style arcs, with integer square-root steps and the sine table only.
//
// DrawCircle walks one eighth of the circle and mirrors every point into the other seven, so
// no point is written twice. DrawArc borrows the turtle to find the arc's centre and end point
// in fixed point, draws the arc in 45-degree sectors counter-clockwise from the lower of its
// two directions, and gives the turtle back exactly as it found it.

#include <array>
#include <cstdint>

#include "graphics/state.h"

namespace umo {

// Pair k (dx, dy), times the radius, moves an arc's reference point on entering sector k, so
// that the reference point is always where the sector touches an axis of the circle. The
// second turn repeats the first except pair 8: after a whole turn the reference point is
// already back at direction 0.
inline constexpr std::array<std::int8_t, 32> arcSteps = {
    1, 0, -1, 1, 0, 0, -1, -1, 0, 0, 1, -1, 0, 0, 1, 1,
    0, 0, -1, 1, 0, 0, -1, -1, 0, 0, 1, -1, 0, 0, 1, 1,
};

// Properties of the eight sectors, bit j for sector j (directions 45j to 45j + 45). An arc
// step moves one pixel across the sector's axis and the change of the offset along it.
inline constexpr std::uint8_t oddSectors = 0xAA;        // its points run from its end back
inline constexpr std::uint8_t unitStepNegative = 0xB4;  // the one-pixel move goes backwards
inline constexpr std::uint8_t changeNegated = 0x87;     // the change of the offset is negated
inline constexpr std::uint8_t axesSwapped = 0x66;       // the one-pixel move is along x

}  // namespace umo
