#pragma once
// Straight lines. DrawLine steps from one internal point to another with an integer error
// term, plotting every point on the way; it serves DrawSegment (a plain line in a colour) and
// the turtle's steps, for which the pen and wrap-around apply and the point where the stepping
// ended becomes the turtle's position.

#include <cstddef>
#include <cstdint>

#include "graphics/dots.h"
#include "graphics/state.h"
#include "graphics/viewport.h"

namespace umo {

// DrawLine for every line but those of one step or none with both ends inside the viewport.
Point DrawAnyLine(Unit& unit, Point start, Point end);

namespace line_ends {

// Whether two points are the same or neighbours, the points of a line of at most one step.
inline bool Adjacent(Point a, Point b) {
  return static_cast<unsigned>(a.x - b.x + 1) <= 2 && static_cast<unsigned>(a.y - b.y + 1) <= 2;
}

// The ends of a line of one step or none, both inside the viewport, are all its points: the
// start is painted and then the end. Both bytes are read first and the end's written first, so
// that the start's write, which takes both pixels when they share a byte, is the one that
// stays; a line of no step is its one point, painted once. The points are given by their
// columns and rows, which lie on the screen.
template <typename Layout>
[[gnu::always_inline]] inline void Plot(Unit& unit, std::uint32_t x0, std::uint32_t y0,
                                        std::uint32_t x1, std::uint32_t y1) {
  const GraphState& s = unit.state;
  std::uint8_t* const screen = unit.screen.data();
  std::uint8_t* const first = screen + rowOffsets[y0] + (x0 >> Layout::columnShift);
  std::uint8_t* const last = screen + rowOffsets[y1] + (x1 >> Layout::columnShift);
  const std::uint8_t lastField = Layout::Field(x1);
  const std::uint8_t firstField = LowByte(Layout::Field(x0) | (first == last ? lastField : 0));
  const std::uint8_t firstByte = *first;
  const std::uint8_t lastByte = *last;
  if (IsMappedColor(s, s.inkColor)) {
    const std::uint8_t* const map = s.ColorMap.data();
    *last = MergeUnderMask(lastByte, map[lastByte], lastField);
    *first = MergeUnderMask(firstByte, map[firstByte], firstField);
  } else {
    const std::uint8_t solid = LowByte(s.inkColor * (Layout::perByte == 4 ? 0x55 : 0xFF));
    *last = MergeUnderMask(lastByte, solid, lastField);
    *first = MergeUnderMask(firstByte, solid, firstField);
  }
}
template <typename Layout>
[[gnu::always_inline]] inline void Plot(Unit& unit, Point start, Point end) {
  Plot<Layout>(unit, Narrow<std::uint32_t>(start.x), Narrow<std::uint32_t>(start.y),
               Narrow<std::uint32_t>(end.x), Narrow<std::uint32_t>(end.y));
}

}  // namespace line_ends

// Plots the points from start to end, both included, with inkColor; returns the reached point,
// the last point stepped to after any wrapping. While turtleStep is set the pen is obeyed and,
// with wrapEnabled, points outside the viewport are folded into it.
inline Point DrawLine(Unit& unit, Point start, Point end) {
  const GraphState& s = unit.state;
  if (!(BothInViewport(s, start.x, start.y, end.x, end.y) && line_ends::Adjacent(start, end))) {
    return DrawAnyLine(unit, start, end);
  }
  // The turtle's short steps: a line of one step or none is its ends, and it stays inside.
  if (!(s.Flag(turtleStep) && s.Flag(penLifted))) {
    if (s.bitsPerPixel == 2) {
      line_ends::Plot<PixelLayout<2>>(unit, start, end);
    } else {
      line_ends::Plot<PixelLayout<1>>(unit, start, end);
    }
  }
  return end;
}

}  // namespace umo
