#pragma once
// The inputs every library draws from, so that all of them do the same work: the random lines,
// the circle radii and the flood shapes, on the 320 by 200 screen with row 0 at the top.

#include <array>
#include <cstdint>
#include <vector>

namespace umo::bench {

inline constexpr int screenWidth = 320;
inline constexpr int screenHeight = 200;
inline constexpr int screenPixels = screenWidth * screenHeight;

struct Line {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// 4,096 lines with both ends anywhere on the screen, from a fixed seed. pillow_jobs.py makes
// the same ones with the same generator.
const std::vector<Line>& RandomLines();
// The points a line of single-pixel steps plots: the longer axis's length plus one.
std::int64_t LinePoints(const std::vector<Line>& lines);

// Circles around (160, 100), radius 1 to 99: the largest touches rows 1 and 199.
inline constexpr int circleX = 160;
inline constexpr int circleY = 100;
inline constexpr int largestRadius = 99;

// A flood shape: walls (1) on a background (0), one byte a pixel, and the seed inside.
struct FloodShape {
  const char* name;
  std::array<std::uint8_t, screenPixels> walls{};
  int seedX = 0;
  int seedY = 0;
};

// The whole screen without walls, seeded in the middle.
const FloodShape& EmptyShape();
// One-pixel walls in every odd column from row 1 down, open along the top row: every run of
// the fill is one pixel wide but the top one. Seeded at the bottom left.
const FloodShape& CombShape();
// A one-pixel wall wound inwards as a square spiral, with a corridor 3 pixels wide between its
// turns; seeded at the corridor's outer end in the top-left corner.
const FloodShape& SpiralShape();

}  // namespace umo::bench
