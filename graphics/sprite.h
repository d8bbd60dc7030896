#pragma once
// The turtle sprite: an arrowhead pointing along the heading, painted in the ink at the
// turtle's pixel and removed by writing back the bytes it covered. The three hooks of the
// sprite guard (state.h) are defined here.

#include "graphics/state.h"

namespace umo {

bool TurtleShown(Unit& unit);
void ConcealTurtle(Unit& unit);
void RevealTurtle(Unit& unit);

bool TurtleShown();
void ConcealTurtle();
void RevealTurtle();

}  // namespace umo
