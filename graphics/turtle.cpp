#include "graphics/turtle.h"

#include "graphics/heading.h"
#include "graphics/lines.h"
#include "graphics/viewport.h"

namespace umo {

void AdvanceTurtle(GraphState& s, int distance) {
  // A backward move is a forward one with both signs turned over.
  const std::uint8_t signs = distance < 0 ? LowByte(~s.headingSigns) : s.headingSigns;
  const auto m = Narrow<std::uint32_t>(distance < 0 ? -distance : distance);
  // Exact products in 1/65,536 pixel; 65,535 stands for 1.
  auto product = [m](std::uint16_t f) { return f == 65535 ? m << 16 : m * f; };
  const std::uint32_t dy = product(s.headingSine);
  s.turtleY.SetRaw((signs & 1) ? s.turtleY.Raw() - dy : s.turtleY.Raw() + dy);
  const std::uint32_t dx = product(s.headingCosine);
  s.turtleX.SetRaw((signs & 2) ? s.turtleX.Raw() - dx : s.turtleX.Raw() + dx);
}

Point TurtleLine(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const Point start{s.turtleX.integer, s.turtleY.integer};
  AdvanceTurtle(s, distance);
  const Point end{s.turtleX.integer, s.turtleY.integer};
  return DrawLine(unit, start, end);
}

namespace {

// A step with the pen: the track is drawn and the turtle stands where the stepping ended,
// folded into the viewport when wrap-around is on. The fractions stay as the move left them.
void Step(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const PausingSpriteGuard guard(unit);
  s.SetFlag(turtleStep, true);
  const Point reached = TurtleLine(unit, distance);
  s.turtleX.integer = reached.x;
  s.turtleY.integer = reached.y;
}

}  // namespace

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
  Step(unit, distance);
}
void TurtleBackward(Unit& unit, std::int16_t distance) {
  Step(unit, -int{distance});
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
