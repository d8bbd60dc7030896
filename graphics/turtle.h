#pragma once
// Turtle motion: moves along the heading in 16.16 fixed point, turns, the pen, the step delay
// and wrap-around. The public operations speak compass degrees (0 up, clockwise) and turtle
// coordinates (origin at home, y up).

#include <cstdint>

#include "graphics/state.h"

namespace umo {

// Adds d x cos(heading) to turtleX and d x sin(heading) to turtleY, on the whole 32-bit values
// modulo 2^32. |d| is at most 32,768. No wrapping into the viewport and no drawing.
void AdvanceTurtle(GraphState& s, int distance);

// Moves the turtle by the distance and draws its track from the old integer position to the
// new one with DrawLine; returns DrawLine's reached point without storing it.
Point TurtleLine(Unit& unit, int distance);

void TurtleHome(Unit& unit);
void PlaceTurtle(Unit& unit, std::int16_t x, std::int16_t y);
void TurtleSkip(Unit& unit, std::int16_t distance);
void TurtleForward(Unit& unit, std::int16_t distance);
void TurtleBackward(Unit& unit, std::int16_t distance);
void TurnLeftBy(Unit& unit, std::int16_t angle);
void TurnRightBy(Unit& unit, std::int16_t angle);
void SetCompassHeading(Unit& unit, std::int16_t angle);
std::int16_t TurtleXPos(const Unit& unit);
std::int16_t TurtleYPos(const Unit& unit);
std::int16_t CompassHeading(const Unit& unit);
void LowerPen(Unit& unit);
void LiftPen(Unit& unit);
void SetStepDelay(Unit& unit, std::int16_t milliseconds);
void EnableWrap(Unit& unit);
void DisableWrap(Unit& unit);

void TurtleHome();
void PlaceTurtle(std::int16_t x, std::int16_t y);
void TurtleSkip(std::int16_t distance);
void TurtleForward(std::int16_t distance);
void TurtleBackward(std::int16_t distance);
void TurnLeftBy(std::int16_t angle);
void TurnRightBy(std::int16_t angle);
void SetCompassHeading(std::int16_t angle);
std::int16_t TurtleXPos();
std::int16_t TurtleYPos();
std::int16_t CompassHeading();
void LowerPen();
void LiftPen();
void SetStepDelay(std::int16_t milliseconds);
void EnableWrap();
void DisableWrap();

}  // namespace umo
