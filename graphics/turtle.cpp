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

// Where a move of `distance` takes the turtle.
RawPosition Advanced(const GraphState& s, int distance) {
  // A backward move is a forward one with both signs turned over.
  const std::uint8_t signs = distance < 0 ? LowByte(~s.headingSigns) : s.headingSigns;
  const auto m = Narrow<std::uint32_t>(distance < 0 ? -distance : distance);
  // Exact products in 1/65,536 pixel; 65,535 stands for 1.
  auto product = [m](std::uint16_t f) { return f == 65535 ? m << 16 : m * f; };
  const std::uint32_t dy = product(s.headingSine);
  const std::uint32_t dx = product(s.headingCosine);
  return {(signs & 2) ? s.turtleX.Raw() - dx : s.turtleX.Raw() + dx,
          (signs & 1) ? s.turtleY.Raw() - dy : s.turtleY.Raw() + dy};
}

Point IntegerPoint(RawPosition p) {
  return {Wrap16(p.x >> 16), Wrap16(p.y >> 16)};
}

// The common step, taken without a call: the sprite hidden, both ends inside the viewport and
// at most one pixel apart along each axis. Then the track is its two ends, and the turtle
// stands where the move took it. Returns false, having changed nothing, for any other step.
[[gnu::always_inline]] inline bool ShortStep(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const std::uint8_t flags = s.modeFlags;
  if (flags & turtleVisible) return false;
  const RawPosition to = Advanced(s, distance);
  const Point from = IntegerPoint({s.turtleX.Raw(), s.turtleY.Raw()});
  const Point end = IntegerPoint(to);
  // A move of one pixel or none changes each integer word by at most one.
  if (!(InViewport(s, from.x, from.y) && InViewport(s, end.x, end.y) &&
        (static_cast<unsigned>(distance + 1) <= 2 || line_ends::Adjacent(from, end)))) {
    return false;
  }
  s.modeFlags = LowByte(flags | turtleStep);
  if (!(flags & penLifted)) {
    if (s.bitsPerPixel == 2) {
      line_ends::Plot<PixelLayout<2>>(unit, from, end);
    } else {
      line_ends::Plot<PixelLayout<1>>(unit, from, end);
    }
  }
  s.turtleX.SetRaw(to.x);
  s.turtleY.SetRaw(to.y);
  return true;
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
  const Point reached = DrawLine(unit, IntegerPoint(from), IntegerPoint(to));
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
