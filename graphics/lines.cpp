#include "graphics/lines.h"

#include "graphics/dots.h"
#include "graphics/viewport.h"

namespace umo {

namespace {

// One unit along an axis; the screen position follows by a one-step move, never by locating.
template <bool isX, bool decreasing>
void Move(const GraphState& s, Point& p, ScreenPosition& at) {
  if constexpr (isX && decreasing) {
    p.x = Wrap16(p.x - 1);
    StepLeft(s, at);
  } else if constexpr (isX) {
    p.x = Wrap16(p.x + 1);
    StepRight(s, at);
  } else if constexpr (decreasing) {
    p.y = Wrap16(p.y - 1);
    StepDown(at, p.y);
  } else {
    p.y = Wrap16(p.y + 1);
    StepUp(at, p.y);
  }
}

// The stepping itself: the major axis moves on every step, the minor one on the steps where
// the error term runs out. One copy for each major axis and pair of directions, so that the
// loop tests none of them.
template <bool xMajor, bool xDecreasing, bool yDecreasing>
Point Walk(Unit& unit, Point p, std::uint16_t length, std::uint16_t m) {
  GraphState& s = unit.state;
  const bool step = s.Flag(turtleStep);
  const bool wraps = step && s.Flag(wrapEnabled);
  const bool plots = !(step && s.Flag(penLifted));

  std::uint16_t error = Narrow<std::uint16_t>(length / 2);
  ScreenPosition at = LocatePixel(s, p.x, p.y);
  for (int count = length;; --count) {
    bool inside = InViewport(s, p.x, p.y);
    if (!inside && wraps) {
      p = WrapPoint(s, p);
      at = LocatePixel(s, p.x, p.y);
      inside = true;
    }
    if (inside && plots) ApplyColorRule(s, unit.screen, at);
    if (count == 0) break;
    bool minorMoves = false;
    if (error >= m) {
      error = Narrow<std::uint16_t>(error - m);
    } else {
      error = Narrow<std::uint16_t>(error - m + length);
      minorMoves = true;
    }
    Move<xMajor, xMajor ? xDecreasing : yDecreasing>(s, p, at);
    if (minorMoves) Move<!xMajor, xMajor ? yDecreasing : xDecreasing>(s, p, at);
  }
  return p;
}

using WalkFunction = Point (*)(Unit&, Point, std::uint16_t, std::uint16_t);
// Indexed by x major, x decreasing, y decreasing, from the highest bit down.
constexpr WalkFunction walks[8] = {
    Walk<false, false, false>, Walk<false, false, true>, Walk<false, true, false>,
    Walk<false, true, true>,   Walk<true, false, false>, Walk<true, false, true>,
    Walk<true, true, false>,   Walk<true, true, true>,
};

}  // namespace

Point DrawLine(Unit& unit, Point start, Point end) {
  // The magnitudes are unsigned 16-bit: end points anywhere in the 16-bit range differ by at
  // most 65,535 along an axis. The whole line is drawn even when it is longer than 32,768.
  const auto dx = Narrow<std::uint16_t>(end.x >= start.x ? end.x - start.x : start.x - end.x);
  const auto dy = Narrow<std::uint16_t>(end.y >= start.y ? end.y - start.y : start.y - end.y);
  const bool xMajor = dx >= dy;  // a tie goes to x
  const int which = (xMajor ? 4 : 0) | (end.x < start.x ? 2 : 0) | (end.y < start.y ? 1 : 0);
  return walks[which](unit, start, xMajor ? dx : dy, xMajor ? dy : dx);
}

// A plain line: never wrapped, drawn whatever the pen, and the turtle stays where it is.
void DrawSegment(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point start = PointToInternal(s, x1, y1);
  const Point end = PointToInternal(s, x2, y2);
  const LentInk lent(s, colour);
  s.SetFlag(turtleStep, false);
  DrawLine(unit, start, end);
}

}  // namespace umo
