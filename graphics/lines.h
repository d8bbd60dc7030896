#pragma once
// Straight lines. DrawLine steps from one internal point to another with an integer error
// term, plotting every point on the way; it serves DrawSegment (a plain line in a colour) and
// the turtle's steps, for which the pen and wrap-around apply and the point where the stepping
// ended becomes the turtle's position.

#include <array>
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
// start is painted and then the end, which reads its byte after the start's write, so that two
// ends in one byte need no test. A line of no step is its one point, painted once.
template <typename Layout>
[[gnu::always_inline]] inline void Plot(Unit& unit, Point start, Point end) {
  const GraphState& s = unit.state;
  std::uint8_t* const screen = unit.screen.data();
  const auto first = static_cast<std::size_t>(Layout::Offset(start.x, start.y));
  const auto last = static_cast<std::size_t>(Layout::Offset(end.x, end.y));
  constexpr auto fields = [] {
    std::array<std::uint8_t, Layout::perByte> all{};
    for (int x = 0; x < Layout::perByte; ++x) all[static_cast<std::size_t>(x)] = Layout::Field(x);
    return all;
  }();
  constexpr int inByte = Layout::perByte - 1;
  const std::uint8_t firstField = fields[static_cast<std::size_t>(start.x & inByte)];
  const std::uint8_t lastField =
      start == end ? std::uint8_t{0} : fields[static_cast<std::size_t>(end.x & inByte)];
  const bool mapped = IsMappedColor(s, s.inkColor);
  const std::uint8_t solid =
      LowByte((s.inkColor & s.colorMask) * (Layout::perByte == 4 ? 0x55 : 0xFF));
  const std::uint8_t* const map = s.ColorMap.data();
  const auto paint = [&](std::size_t at, std::uint8_t mask) {
    const std::uint8_t byte = screen[at];
    screen[at] = MergeUnderMask(byte, mapped ? map[byte] : solid, mask);
  };
  paint(first, firstField);
  paint(last, lastField);
}

}  // namespace line_ends

// Plots the points from start to end, both included, with inkColor; returns the reached point,
// the last point stepped to after any wrapping. While turtleStep is set the pen is obeyed and,
// with wrapEnabled, points outside the viewport are folded into it.
inline Point DrawLine(Unit& unit, Point start, Point end) {
  const GraphState& s = unit.state;
  if (!(InViewport(s, start.x, start.y) && InViewport(s, end.x, end.y) &&
        line_ends::Adjacent(start, end))) {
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
