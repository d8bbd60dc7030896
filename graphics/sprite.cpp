#include "graphics/sprite.h"

#include <utility>

#include "graphics/dots.h"
#include "graphics/viewport.h"

namespace umo {

// While the sprite is hidden the hooks cost one bit test and do nothing else.

Point OrientShapePoint(GraphState& s, std::int8_t a, std::int8_t b) {
  int x = a;
  int y = b;
  if (s.shapeFlags & 1) std::swap(x, y);
  if (s.shapeFlags & 2) x = -x;
  if (s.shapeFlags & 4) y = -y;
  const Point p{Wrap16(s.turtleX.integer + x), Wrap16(s.turtleY.integer + y)};
  // Nearly every point lies inside: settle those here without the fold.
  if (InViewport(s, p.x, p.y)) {
    s.SetFlag(pointWrapped, false);
    return p;
  }
  return WrapPoint(s, p);
}

namespace {

Point ShapePoint(GraphState& s, const std::uint8_t* pair) {
  return OrientShapePoint(s, SignedByte(pair[0]), SignedByte(pair[1]));
}

}  // namespace

void DrawTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible)) return;
  s.shapeRef = ShapeStart(ChooseShape(s.heading));
  s.shapeFlags = octantFlags[static_cast<std::size_t>(s.heading / 45)];
  // A point that had to be folded in is painted only with wrap-around on; its byte is saved
  // either way, so that erasing never needs to know which points were painted. Points sharing
  // a byte save it with the earlier points already painted into it.
  const bool paintFolded = s.Flag(wrapEnabled);
  std::uint16_t count = 0;
  for (const std::uint8_t* pair = s.shapeRef; *pair != shapeEndByte; pair += 2, ++count) {
    const Point p = ShapePoint(s, pair);
    const ScreenPosition at = LocatePixel(s, p.x, p.y);
    s.savedUnder[count] = unit.screen[at.offset];
    if (!s.Flag(pointWrapped) || paintFolded) ApplyColorRule(s, unit.screen, at);
  }
  s.savedCount = count;
}

void EraseTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible)) return;
  // Last point first: a byte shared by several points ends up with the value saved for the
  // first of them, the byte as it was before the sprite.
  for (int i = s.savedCount - 1; i >= 0; --i) {
    const Point p = ShapePoint(s, s.shapeRef + 2 * i);
    const ScreenPosition at = LocatePixel(s, p.x, p.y);
    unit.screen[at.offset] = s.savedUnder[static_cast<std::size_t>(i)];
  }
}

void ShowAndPause(Unit& unit) {
  if (!unit.state.Flag(turtleVisible)) return;
  DrawTurtle(unit);
  if (unit.state.stepDelay != 0) unit.services.WaitMilliseconds(unit.state.stepDelay);
}

bool TurtleShown(const Unit& unit) {
  return unit.state.Flag(turtleVisible);
}

void ConcealTurtle(Unit& unit) {
  EraseTurtle(unit);
  unit.state.SetFlag(turtleVisible, false);
}

void RevealTurtle(Unit& unit) {
  const PausingSpriteGuard guard(unit);
  unit.state.SetFlag(turtleVisible, true);
}

}  // namespace umo
