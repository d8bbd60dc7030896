#pragma once
// The viewport: the rectangle of the screen that all drawing is clipped to, in which the
// drawing operations measure their user coordinates, and whose centre is the turtle's home.
// It always lies on the screen and is at least 2 by 2 pixels.

#include <cstdint>

#include "graphics/state.h"

namespace umo {

// The viewport test: bounds included, signed comparisons.
inline bool InViewport(const GraphState& s, std::int16_t x, std::int16_t y) {
  return x >= s.viewLeft && x <= s.viewRight && y >= s.viewBottom && y <= s.viewTop;
}

// The viewport test for two points at once: each point's distance inward from each bound is
// not negative, so that their sign bits together give the answer with one test.
inline bool BothInViewport(const GraphState& s, int x0, int y0, int x1, int y1) {
  const int inward = (x0 - s.viewLeft) | (s.viewRight - x0) | (x1 - s.viewLeft) |
                     (s.viewRight - x1) | (y0 - s.viewBottom) | (s.viewTop - y0) |
                     (y1 - s.viewBottom) | (s.viewTop - y1);
  return inward >= 0;
}

// Folds a point into the viewport by whole viewport widths and heights, and sets pointWrapped
// exactly when the point lay outside.
Point WrapPoint(GraphState& s, Point p);

}  // namespace umo
