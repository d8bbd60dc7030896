#include "graphics/state.h"

#include <utility>

namespace umo {

Extent CornersToExtent(Corners corners) {
  auto order = [](std::int16_t a, std::int16_t b, std::int16_t& low, std::int16_t& size) {
    if (a >= b) std::swap(a, b);
    low = a;
    size = Wrap16(b - a + 1);
  };
  Extent e;
  order(corners.first.x, corners.second.x, e.left, e.width);
  order(corners.first.y, corners.second.y, e.bottom, e.height);
  return e;
}

}  // namespace umo
