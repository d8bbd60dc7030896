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

// Folds a point into the viewport by whole viewport widths and heights, and sets pointWrapped
// exactly when the point lay outside.
Point WrapPoint(GraphState& s, Point p);

// Screen coordinates: (x, y) the centre, then the size in pixels.
void CenterViewport(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height);
// Screen coordinates: the top-left and the bottom-right pixel, both inside; not reordered.
void SetViewport(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

void CenterViewport(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
void SetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

}  // namespace umo
