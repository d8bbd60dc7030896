#include "graphics/turtle.h"

#include "graphics/heading.h"
#include "graphics/lines.h"
#include "graphics/viewport.h"

namespace umo {

namespace {

// The turtle's position as the two whole 16.16 values.
struct RawPosition {
  std::uint32_t x;
  std::uint32_t y;
};

// Where a move of `distance` takes the turtle. A backward move is a forward one with both signs
// turned over, so each axis moves by the distance, negated where its sign bit is set, times its
// exact factor: modulo 2^32 the same as the exact product below 2^31 added or taken away.
RawPosition Advanced(const GraphState& s, int distance) {
  // Exact factors in 1/65,536 pixel; 65,535 stands for 1, and only it carries past 16 bits
  // when one is added.
  const auto exact = [](std::uint16_t f) { return f + ((std::uint32_t{f} + 1) >> 16); };
  const std::uint8_t signs = s.headingSigns;
  const auto d = static_cast<std::uint32_t>(distance);
  const std::uint32_t dx = (signs & 2) ? 0 - d : d;
  const std::uint32_t dy = (signs & 1) ? 0 - d : d;
  return {s.turtleX.Raw() + dx * exact(s.headingCosine),
          s.turtleY.Raw() + dy * exact(s.headingSine)};
}

Point IntegerPoint(RawPosition p) {
  return {Wrap16(p.x >> 16), Wrap16(p.y >> 16)};
}

// Whether the pixel of a whole 16.16 value lies more than one pixel inside the bounds low and
// high, so that a pixel next to it lies from low to high.
[[gnu::always_inline]] inline bool WordInside(std::uint32_t raw, int low, int high) {
  const int first = low + 1;
  return static_cast<unsigned>((static_cast<std::int32_t>(raw) >> 16) - first) <
         static_cast<unsigned>(high - first);
}

// The common step, taken without a call: the sprite hidden, a move of one unit or none, and
// the turtle more than one pixel inside the viewport's edges. Such a move changes each integer
// word by at most one, so the track is its two ends, both inside the viewport, and the turtle
// stands where the move took it. Returns false, having changed nothing, for any other step.
[[gnu::always_inline]] inline bool ShortStep(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const std::uint8_t flags = s.modeFlags;
  if ((flags & turtleVisible) || static_cast<unsigned>(distance + 1) > 2) return false;
  const std::uint32_t x0 = s.turtleX.Raw(), y0 = s.turtleY.Raw();
  if (!(WordInside(x0, s.viewLeft, s.viewRight) && WordInside(y0, s.viewBottom, s.viewTop))) {
    return false;
  }
  const RawPosition to = Advanced(s, distance);
  s.turtleX.SetRaw(to.x);
  s.turtleY.SetRaw(to.y);
  s.modeFlags = LowByte(flags | turtleStep);
  if (!(flags & penLifted)) {
    // Both pixels lie on the screen: their integer words are the high halves as they are.
    if (s.bitsPerPixel == 2) {
      line_ends::Plot<PixelLayout<2>>(unit, x0 >> 16, y0 >> 16, to.x >> 16, to.y >> 16);
    } else {
      line_ends::Plot<PixelLayout<1>>(unit, x0 >> 16, y0 >> 16, to.x >> 16, to.y >> 16);
    }
  }
  return true;
}

// A step of one pixel from inside the viewport across its edge, with wrap-around on (at the
// viewport's sides, about one step in a hundred of a walk across the screen): the stepping
// paints the start, and the end, which lies outside by one pixel, folded in by one width or
// height. Both then lie inside, so the two are the points of a short line's ends; every other
// line is DrawLine's.
[[gnu::always_inline]] inline Point AcrossTheEdge(Unit& unit, Point start, Point end) {
  GraphState& s = unit.state;
  // The end inside the viewport first: it is, at nearly every step, and then DrawLine takes it.
  if (InViewport(s, end.x, end.y) || !s.Flag(wrapEnabled) || !line_ends::Adjacent(start, end) ||
      !InViewport(s, start.x, start.y)) {
    return DrawLine(unit, start, end);
  }
  const Point folded = WrapPoint(s, end);
  if (!s.Flag(penLifted)) {
    if (s.bitsPerPixel == 2) {
      line_ends::Plot<PixelLayout<2>>(unit, start, folded);
    } else {
      line_ends::Plot<PixelLayout<1>>(unit, start, folded);
    }
  }
  return folded;
}

// A step with the pen: the track from the old integer position to the new one is drawn and
// the turtle stands where the stepping ended, folded into the viewport when wrap-around is
// on. The fractions stay as the move left them.
[[gnu::noinline]] void Step(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const PausingSpriteGuard guard(unit);
  s.SetFlag(turtleStep, true);
  const RawPosition from{s.turtleX.Raw(), s.turtleY.Raw()};
  const RawPosition to = Advanced(s, distance);
  const Point reached = AcrossTheEdge(unit, IntegerPoint(from), IntegerPoint(to));
  // Each position is stored whole, once: the next move reads it whole, and a read of a value
  // stored in two halves would wait for the stores.
  s.turtleX.SetRaw((std::uint32_t{WrapU16(reached.x)} << 16) | (to.x & 0xFFFF));
  s.turtleY.SetRaw((std::uint32_t{WrapU16(reached.y)} << 16) | (to.y & 0xFFFF));
}

}  // namespace

void AdvanceTurtle(GraphState& s, int distance) {
  const RawPosition to = Advanced(s, distance);
  s.turtleX.SetRaw(to.x);
  s.turtleY.SetRaw(to.y);
}

void TurtleHome(Unit& unit) {
  const PausingSpriteGuard guard(unit);
  HomeTurtle(unit.state);
}

void PlaceTurtle(Unit& unit, std::int16_t x, std::int16_t y) {
  GraphState& s = unit.state;
  const PausingSpriteGuard guard(unit);
  // A placed turtle always lands inside the viewport, whatever the wrap setting.
  const Point p = WrapPoint(s, {Wrap16(s.homeX + x), Wrap16(s.homeY + y)});
  SetTurtleAt(s, p.x, p.y);
}

void TurtleSkip(Unit& unit, std::int16_t distance) {
  const PausingSpriteGuard guard(unit);
  AdvanceTurtle(unit.state, distance);  // never folded: the turtle may leave the viewport
}

void TurtleForward(Unit& unit, std::int16_t distance) {
  if (!ShortStep(unit, distance)) Step(unit, distance);
}
void TurtleBackward(Unit& unit, std::int16_t distance) {
  if (!ShortStep(unit, -int{distance})) Step(unit, -int{distance});
}

void TurnLeftBy(Unit& unit, std::int16_t angle) {
  const PausingSpriteGuard guard(unit);
  TurnBy(unit.state, angle);
}

void TurnRightBy(Unit& unit, std::int16_t angle) {
  const PausingSpriteGuard guard(unit);
  TurnBy(unit.state, -int{angle});
}

void SetCompassHeading(Unit& unit, std::int16_t angle) {
  const PausingSpriteGuard guard(unit);
  ApplyHeading(unit.state, 90 - int{angle});
}

std::int16_t TurtleXPos(const Unit& unit) {
  return Wrap16(unit.state.turtleX.integer - unit.state.homeX);
}
std::int16_t TurtleYPos(const Unit& unit) {
  return Wrap16(unit.state.turtleY.integer - unit.state.homeY);
}

std::int16_t CompassHeading(const Unit& unit) {
  const int h = unit.state.heading;
  return Wrap16(h <= 90 ? 90 - h : 450 - h);
}

void LowerPen(Unit& unit) {
  unit.state.SetFlag(penLifted, false);
}
void LiftPen(Unit& unit) {
  unit.state.SetFlag(penLifted, true);
}

void SetStepDelay(Unit& unit, std::int16_t milliseconds) {
  unit.state.stepDelay = WrapU16(milliseconds);
}

void EnableWrap(Unit& unit) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  s.SetFlag(wrapEnabled, true);
  const Point p = WrapPoint(s, {s.turtleX.integer, s.turtleY.integer});
  s.turtleX.integer = p.x;
  s.turtleY.integer = p.y;
}

void DisableWrap(Unit& unit) {
  const SpriteGuard guard(unit);
  unit.state.SetFlag(wrapEnabled, false);
}

}  // namespace umo
