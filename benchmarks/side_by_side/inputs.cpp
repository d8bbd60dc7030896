#include "benchmarks/side_by_side/inputs.h"

#include <algorithm>
#include <cstdlib>

namespace umo::bench {

namespace {

// xorshift32: small, and the same in pillow_jobs.py.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

std::vector<Line> MakeLines() {
  Random random(0x2545F491u);
  std::vector<Line> lines(4096);
  for (Line& line : lines) {
    line.x1 = random.Below(screenWidth);
    line.y1 = random.Below(screenHeight);
    line.x2 = random.Below(screenWidth);
    line.y2 = random.Below(screenHeight);
  }
  return lines;
}

void Wall(FloodShape& shape, int x, int y) {
  shape.walls[static_cast<std::size_t>(y * screenWidth + x)] = 1;
}

FloodShape MakeEmpty() {
  FloodShape shape{"empty screen"};
  shape.seedX = 100;
  shape.seedY = 100;
  return shape;
}

FloodShape MakeComb() {
  FloodShape shape{"comb"};
  for (int x = 1; x < screenWidth; x += 2) {
    for (int y = 1; y < screenHeight; ++y) Wall(shape, x, y);
  }
  shape.seedX = 0;
  shape.seedY = screenHeight - 1;
  return shape;
}

// One wall wound inwards: along the top, down the right, back along the bottom and up the
// left side to 4 rows below where it began, then around the rectangle 4 pixels further in.
FloodShape MakeSpiral() {
  FloodShape shape{"spiral"};
  int left = 0, top = 0, right = screenWidth - 1, bottom = screenHeight - 1;
  int from = left;  // where this turn's top side starts: the end of the last turn's left side
  while (right - left >= 8 && bottom - top >= 8) {
    for (int x = from; x <= right; ++x) Wall(shape, x, top);
    for (int y = top; y <= bottom; ++y) Wall(shape, right, y);
    for (int x = right; x >= left; --x) Wall(shape, x, bottom);
    for (int y = bottom; y >= top + 4; --y) Wall(shape, left, y);
    from = left;
    left += 4;
    top += 4;
    right -= 4;
    bottom -= 4;
  }
  shape.seedX = 1;
  shape.seedY = 1;
  return shape;
}

}  // namespace

const std::vector<Line>& RandomLines() {
  static const std::vector<Line> lines = MakeLines();
  return lines;
}

std::int64_t LinePoints(const std::vector<Line>& lines) {
  std::int64_t points = 0;
  for (const Line& l : lines) points += std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1;
  return points;
}

const FloodShape& EmptyShape() {
  static const FloodShape shape = MakeEmpty();
  return shape;
}
const FloodShape& CombShape() {
  static const FloodShape shape = MakeComb();
  return shape;
}
const FloodShape& SpiralShape() {
  static const FloodShape shape = MakeSpiral();
  return shape;
}

}  // namespace umo::bench
