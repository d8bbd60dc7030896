#include "graphics/sprite.h"

namespace umo {

// While the sprite is hidden the hooks cost one bit test and do nothing else.

void EraseTurtle(Unit& unit) {
  if (!unit.state.Flag(turtleVisible)) return;
}

void DrawTurtle(Unit& unit) {
  if (!unit.state.Flag(turtleVisible)) return;
}

void ShowAndPause(Unit& unit) {
  if (!unit.state.Flag(turtleVisible)) return;
  DrawTurtle(unit);
}

}  // namespace umo
