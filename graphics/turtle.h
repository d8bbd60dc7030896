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

}  // namespace umo
