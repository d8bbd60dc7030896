#include "graphics/lines.h"

#include "graphics/dots.h"
#include "graphics/viewport.h"

namespace umo {

namespace {

// One axis of a line: whether it moves at all on a step and in which direction.
struct Axis {
  bool isX;
  bool decreasing;
};

void Move(const GraphState& s, Axis axis, Point& p, ScreenPosition& at) {
  if (axis.isX) {
    if (axis.decreasing) {
      p.x = Wrap16(p.x - 1);
      StepLeft(s, at);
    } else {
      p.x = Wrap16(p.x + 1);
      StepRight(s, at);
    }
  } else if (axis.decreasing) {
    p.y = Wrap16(p.y - 1);
    StepDown(at, p.y);
  } else {
    p.y = Wrap16(p.y + 1);
    StepUp(at, p.y);
  }
}

}  // namespace

Point DrawLine(Unit& unit, Point start, Point end) {
  GraphState& s = unit.state;
  // The magnitudes are unsigned 16-bit: end points anywhere in the 16-bit range differ by at
  // most 65,535 along an axis. The whole line is drawn even when it is longer than 32,768.
  const auto dx = static_cast<std::uint16_t>(end.x >= start.x ? end.x - start.x : start.x - end.x);
  const auto dy = static_cast<std::uint16_t>(end.y >= start.y ? end.y - start.y : start.y - end.y);
  const Axis xAxis{true, end.x < start.x};
  const Axis yAxis{false, end.y < start.y};
  const bool xMajor = dx >= dy;
  const Axis major = xMajor ? xAxis : yAxis;
  const Axis minor = xMajor ? yAxis : xAxis;
  const std::uint16_t length = xMajor ? dx : dy;
  const std::uint16_t m = xMajor ? dy : dx;

  const bool step = s.Flag(turtleStep);
  const bool wraps = step && s.Flag(wrapEnabled);
  const bool plots = !(step && s.Flag(penLifted));

  std::uint16_t error = static_cast<std::uint16_t>(length / 2);
  Point p = start;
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
      error = static_cast<std::uint16_t>(error - m);
    } else {
      error = static_cast<std::uint16_t>(error - m + length);
      minorMoves = true;
    }
    Move(s, major, p, at);
    if (minorMoves) Move(s, minor, p, at);
  }
  return p;
}

// A plain line: never wrapped, drawn whatever the pen, and the turtle stays where it is.
void DrawSegment(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  GraphState& s = unit.state;
  EraseTurtle(unit);
  const Point start = PointToInternal(s, x1, y1);
  const Point end = PointToInternal(s, x2, y2);
  {
    const LentInk lent(s, colour);
    s.SetFlag(turtleStep, false);
    DrawLine(unit, start, end);
  }
  DrawTurtle(unit);
}

void DrawSegment(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { DrawSegment(u, x1, y1, x2, y2, colour); });
}

}  // namespace umo
