#pragma once
// Straight lines. DrawLine steps from one internal point to another with an integer error
// term, plotting every point on the way; it serves DrawSegment (a plain line in a colour) and
// the turtle's steps, for which the pen and wrap-around apply and the point where the stepping
// ended becomes the turtle's position.

#include <cstdint>

#include "graphics/state.h"

namespace umo {

// Plots the points from start to end, both included, with inkColor; returns the reached point,
// the last point stepped to after any wrapping. While turtleStep is set the pen is obeyed and,
// with wrapEnabled, points outside the viewport are folded into it.
Point DrawLine(Unit& unit, Point start, Point end);

}  // namespace umo
