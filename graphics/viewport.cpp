#include "graphics/viewport.h"

#include <algorithm>

#include "graphics/heading.h"

namespace umo {

namespace {

// base + ((value - base) mod size), with a non-negative remainder.
int Fold(int value, int base, int size) {
  int r = (value - base) % size;
  if (r < 0) r += size;
  return base + r;
}

}  // namespace

Point WrapPoint(GraphState& s, Point p) {
  const bool outside = !InViewport(s, p.x, p.y);
  s.SetFlag(pointWrapped, outside);
  if (!outside) return p;
  const int width = s.viewRight - s.viewLeft + 1;
  const int height = s.viewTop - s.viewBottom + 1;
  return {Narrow<std::int16_t>(Fold(p.x, s.viewLeft, width)),
          Narrow<std::int16_t>(Fold(p.y, s.viewBottom, height))};
}

}  // namespace umo

namespace umo {

namespace {

// Cuts the rectangle to the screen and stores it, unless fewer than 2 columns or 2 rows
// remain; a rejected request leaves the viewport as it was.
void ClipAndStore(GraphState& s, std::int16_t left, std::int16_t bottom, std::int16_t right,
                  std::int16_t top) {
  left = std::max<std::int16_t>(left, 0);
  right = std::min(right, s.screenMaxX);
  if (left >= right) return;
  bottom = std::max<std::int16_t>(bottom, 0);
  top = std::min<std::int16_t>(top, 199);
  if (bottom >= top) return;
  s.viewLeft = left;
  s.viewRight = right;
  s.viewBottom = bottom;
  s.viewTop = top;
}

// Floor and ceiling of n / 2 for n >= 0.
int Half(int n) {
  return n / 2;
}
int HalfUp(int n) {
  return (n + 1) / 2;
}

}  // namespace

void CenterViewport(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  if (width >= 2 && height >= 2) {
    // For an even size the extra column lies right of the centre and the extra row below it.
    const std::int16_t c = Wrap16(199 - y);
    ClipAndStore(s, Wrap16(x - Half(width - 1)), Wrap16(c - HalfUp(height - 1)),
                 Wrap16(x + HalfUp(width - 1)), Wrap16(c + Half(height - 1)));
  }
  HomeTurtle(s);
}

void SetViewport(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  ClipAndStore(s, x1, Wrap16(199 - y2), x2, Wrap16(199 - y1));
  HomeTurtle(s);
}

}  // namespace umo
