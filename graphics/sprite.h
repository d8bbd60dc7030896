#pragma once
// The turtle sprite: a small arrowhead pointing along the heading, painted in the ink around
// the turtle's pixel and removed again by writing back the screen bytes it covered. The three
// hooks of the sprite guard (state.h) live here.
//
// Six stored shapes, the arrowhead turned clockwise in steps of about 9 degrees, and eight ways
// of laying a shape onto the screen (swap the axes, negate either) give 40 directions without
// any rotation arithmetic. Every point of a shape is folded into the viewport, so the sprite
// never touches memory outside it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "graphics/state.h"

namespace umo {

namespace sprite_tables {

// A stored pair of bytes: a point (a, b) of a shape in its own axes, as signed bytes, or the
// pair that ends a list. 0xAA is -86 as a signed byte, which no point uses.
struct StoredPair {
  int first;
  int second;
};
inline constexpr StoredPair shapeEnd{0xAA, 0x00};

// Shape 0 points along +a; +b lies a quarter turn counter-clockwise from +a.
// clang-format off
inline constexpr StoredPair storedShapes[] = {
    // Shape 0, 41 points.
    {0, -5}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},
    {1, -4}, {1, -3}, {1, 3}, {1, 4}, {2, -3}, {2, 3}, {3, -3}, {3, -2}, {3, -1}, {3, 0}, {3, 1},
    {3, 2}, {3, 3}, {4, -2}, {4, -1}, {4, 0}, {4, 1}, {4, 2}, {5, -2}, {5, -1}, {5, 0}, {5, 1},
    {5, 2}, {6, -1}, {6, 0}, {6, 1}, {7, -1}, {7, 0}, {7, 1}, {8, 0}, shapeEnd,
    // Shape 1, 34 points.
    {0, -4}, {0, -3}, {0, -2}, {0, -1}, {0, 0}, {1, -4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4},
    {2, -4}, {2, -3}, {2, 3}, {2, 4}, {3, -3}, {3, 2}, {3, 3}, {4, -3}, {4, -2}, {4, -1}, {4, 0},
    {4, 1}, {4, 2}, {5, -3}, {5, -2}, {5, -1}, {5, 0}, {5, 1}, {6, -2}, {6, -1}, {6, 0}, {7, -2},
    {7, -1}, shapeEnd,
    // Shape 2, 39 points.
    {-1, -4}, {-1, -3}, {-1, -2}, {0, -4}, {0, -3}, {0, -1}, {0, 0}, {0, 1}, {1, -4}, {1, 2},
    {1, 3}, {1, 4}, {2, -4}, {2, -3}, {2, 3}, {3, -4}, {3, -3}, {3, -2}, {3, -1}, {3, 1}, {3, 2},
    {3, 3}, {4, -3}, {4, -2}, {4, -1}, {4, 0}, {4, 1}, {4, 2}, {5, -3}, {5, -2}, {5, -1}, {5, 0},
    {5, 1}, {6, -3}, {6, -2}, {6, -1}, {7, -3}, {7, -2}, {8, -3}, shapeEnd,
    // Shape 3, 42 points.
    {-2, -3}, {-1, -3}, {-1, -2}, {-1, -1}, {0, -4}, {0, -3}, {0, 0}, {1, -4}, {1, -3}, {1, 1},
    {1, 2}, {2, -4}, {2, -3}, {2, -2}, {2, 2}, {2, 3}, {2, 4}, {3, -4}, {3, -3}, {3, -2}, {3, -1},
    {3, 0}, {3, 2}, {3, 3}, {3, 4}, {4, -4}, {4, -3}, {4, -2}, {4, -1}, {4, 0}, {4, 1}, {4, 2},
    {5, -4}, {5, -3}, {5, -2}, {5, -1}, {5, 0}, {6, -4}, {6, -3}, {6, -2}, {7, -4}, {7, -3},
    shapeEnd,
    // Shape 4, 41 points.
    {-3, -4}, {-2, -4}, {-2, -3}, {-2, -2}, {-1, -4}, {-1, -3}, {-1, -2}, {-1, -1}, {0, -4},
    {0, -1}, {0, 0}, {1, -4}, {1, 1}, {2, -4}, {2, -3}, {2, 2}, {2, 3}, {3, -5}, {3, -4}, {3, -3},
    {3, -2}, {3, -1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, -5}, {4, -4}, {4, -3}, {4, -2}, {4, -1},
    {4, 0}, {4, 1}, {4, 2}, {5, -5}, {5, -4}, {5, -3}, {5, -2}, {5, -1}, {6, -5}, {6, -4}, shapeEnd,
    // Shape 5, 40 points.
    {-4, -4}, {-3, -4}, {-3, -3}, {-2, -4}, {-2, -3}, {-2, -2}, {-1, -4}, {-1, -3}, {-1, -1},
    {0, -4}, {0, 0}, {1, -5}, {1, -4}, {1, 1}, {2, -5}, {2, -4}, {2, -3}, {2, 2}, {3, -5}, {3, -4},
    {3, -3}, {3, -2}, {3, 1}, {3, 2}, {3, 3}, {4, -5}, {4, -4}, {4, -3}, {4, -2}, {4, -1}, {4, 0},
    {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, -5}, {5, -4}, {5, -3}, {5, -2}, {5, -1}, shapeEnd,
};
// clang-format on

template <std::size_t N>
constexpr std::array<std::uint8_t, 2 * N> Pack(const StoredPair (&pairs)[N]) {
  std::array<std::uint8_t, 2 * N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    bytes[2 * i] = LowByte(pairs[i].first);
    bytes[2 * i + 1] = LowByte(pairs[i].second);
  }
  return bytes;
}

}  // namespace sprite_tables

inline constexpr std::uint8_t shapeEndByte = 0xAA;

// The six TurtleShape lists back to back, each ended by the pair 0xAA, 0x00.
inline constexpr std::array<std::uint8_t, 486> turtleShapes =
    sprite_tables::Pack(sprite_tables::storedShapes);

// Where each shape begins, counted back from the end of turtleShapes (the byte where a table
// stored right after it would begin).
inline constexpr std::array<std::int16_t, 6> shapeOffsets = {-486, -402, -332, -252, -166, -82};

// shapeFlags for each octant of the heading (heading div 45): bit 0 exchanges the shape's
// axes, bit 1 negates x, bit 2 negates y.
inline constexpr std::array<std::uint8_t, 8> octantFlags = {4, 3, 1, 6, 2, 5, 7, 0};

constexpr const std::uint8_t* ShapeStart(int shape) {
  return turtleShapes.data() + static_cast<std::ptrdiff_t>(turtleShapes.size()) +
         shapeOffsets[static_cast<std::size_t>(shape)];
}

// The points of a shape, counted up to its end pair.
constexpr int ShapePointCount(const std::uint8_t* shape) {
  int count = 0;
  while (shape[2 * count] != shapeEndByte) ++count;
  return count;
}

constexpr int LargestShapePointCount() {
  int most = 0;
  for (int shape = 0; shape < static_cast<int>(shapeOffsets.size()); ++shape) {
    const int count = ShapePointCount(ShapeStart(shape));
    if (count > most) most = count;
  }
  return most;
}
// savedUnder holds one byte per point of the largest shape.
static_assert(LargestShapePointCount() <= static_cast<int>(savedUnderSize));

// The shape for a heading in 0..359: the arrowhead turned to the nearest multiple of 9 degrees
// within the heading's octant.
constexpr int ChooseShape(std::int16_t heading) {
  const int r = heading % 90;
  const int off = r >= 45 ? r - 45 : 45 - r;
  return 5 - (off + 4) / 9;
}

// Point (a, b) of a shape laid out by shapeFlags: bit 0 exchanges the axes, bit 1 negates x,
// bit 2 negates y. The offset from the turtle's pixel.
struct ShapeOffset {
  int x;
  int y;
};
constexpr ShapeOffset OrientOffset(std::uint8_t flags, int a, int b) {
  int x = a;
  int y = b;
  if (flags & 1) std::swap(x, y);
  if (flags & 2) x = -x;
  if (flags & 4) y = -y;
  return {x, y};
}

// The two ways in which DrawTurtle and EraseTurtle work out, for a sprite drawn a byte at a
// time, the bytes that its points save and which of its points lie outside the viewport:
// plain loops, or the vector units (the saved bytes 16 points at a time through a byte
// shuffle, SSSE3; the points outside by 16-byte compares). The results are the same.
// DrawTurtle and EraseTurtle take the way chosen once, vectors where the processor has SSSE3;
// DrawTurtleBy and EraseTurtleBy take the one named, if the processor can run it (CanRun),
// else the plain one.
enum class SpriteWay : std::uint8_t { plain, vectors };
bool CanRun(SpriteWay way);
SpriteWay ChosenSpriteWay();
void DrawTurtleBy(Unit& unit, SpriteWay way);
void EraseTurtleBy(Unit& unit, SpriteWay way);

// Where point (a, b) of the current shape lands: laid out by shapeFlags around the turtle's
// pixel and folded into the viewport. Sets or clears pointWrapped.
Point OrientShapePoint(GraphState& s, std::int8_t a, std::int8_t b);

}  // namespace umo
