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

// Where the points of a circle or an arc go, one at a time in the order they are written, in
// internal coordinates and not yet tested against the viewport: to WritePixel when they are
// drawn, to a list as well in the tests. It refers to the callable it is made from, which must
// outlive it.
class PointSink {
 public:
  template <typename Write>
  explicit PointSink(Write& write)
      : context_(&write), write_([](void* c, Point p) { (*static_cast<Write*>(c))(p); }) {}
  void operator()(Point p) const { write_(context_, p); }

 private:
  void* context_;
  void (*write_)(void*, Point);
};

// DrawCircle point by point: every point of the circle, those outside the viewport too, handed
// to sink in the order of the rules, each written there through WritePixel by DrawCircle's own
// sink. DrawCircle takes it for circles that do not lie wholly inside the viewport; those
// inside it plots without the viewport test, through the table of rows, with the same result.
void DrawCirclePointByPoint(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t radius,
                            std::int16_t colour, PointSink sink);

// DrawArc with its points handed to sink (DrawArc's own writes each through WritePixel).
void DrawArcThrough(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t angle,
                    std::int16_t radius, std::int16_t colour, PointSink sink);

}  // namespace umo
