#include "graphics/sprite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "graphics/dots.h"
#include "graphics/viewport.h"

namespace umo {

// While the sprite is hidden the hooks cost one bit test and do nothing else.

Point OrientShapePoint(GraphState& s, std::int8_t a, std::int8_t b) {
  const auto [x, y] = OrientOffset(s.shapeFlags, a, b);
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

// --- Laid-out shapes -------------------------------------------------------------------------
// Each shape in each of the eight orientations, as offsets from the turtle's pixel, so that no
// point is oriented again at every drawing.

constexpr int shapeCount = static_cast<int>(shapeOffsets.size());
constexpr int mostPoints = LargestShapePointCount();

struct LaidOutShape {
  int count = 0;
  std::array<std::int8_t, mostPoints> x{};
  std::array<std::int8_t, mostPoints> y{};
  // The box around the points, from the turtle's pixel.
  int left = 0, right = 0, bottom = 0, top = 0;
};

constexpr LaidOutShape LayOut(int shape, int flags) {
  LaidOutShape laid;
  const std::uint8_t* points = ShapeStart(shape);
  laid.count = ShapePointCount(points);
  for (int i = 0; i < laid.count; ++i) {
    const ShapeOffset o = OrientOffset(static_cast<std::uint8_t>(flags), SignedByte(points[2 * i]),
                                       SignedByte(points[2 * i + 1]));
    laid.x[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(o.x);
    laid.y[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(o.y);
    laid.left = std::min(laid.left, o.x);
    laid.right = std::max(laid.right, o.x);
    laid.bottom = std::min(laid.bottom, o.y);
    laid.top = std::max(laid.top, o.y);
  }
  return laid;
}

// Indexed by shape, then by shapeFlags.
constexpr std::array<std::array<LaidOutShape, 8>, shapeCount> laidOutShapes = [] {
  std::array<std::array<LaidOutShape, 8>, shapeCount> all{};
  for (int shape = 0; shape < shapeCount; ++shape) {
    for (int flags = 0; flags < 8; ++flags) {
      all[static_cast<std::size_t>(shape)][static_cast<std::size_t>(flags)] = LayOut(shape, flags);
    }
  }
  return all;
}();

// The shape that shapeRef points to, or -1 for none of them.
int ShapeAt(const std::uint8_t* shapeRef) {
  for (int shape = 0; shape < shapeCount; ++shape) {
    if (shapeRef == ShapeStart(shape)) return shape;
  }
  return -1;
}

// Whether every point of the laid-out shape around the turtle's pixel lies in the viewport.
bool AllInside(const GraphState& s, const LaidOutShape& laid) {
  const int x = s.turtleX.integer;
  const int y = s.turtleY.integer;
  return x + laid.left >= s.viewLeft && x + laid.right <= s.viewRight &&
         y + laid.bottom >= s.viewBottom && y + laid.top <= s.viewTop;
}

// --- The sprite wholly inside the viewport ----------------------------------------------------
// No point is folded and no two points share a pixel. Which points share a screen byte, and
// where each point's byte lies from the turtle's, depend only on the laid-out shape, on the
// turtle's column within its byte and on whether the turtle's row is even or odd; so they are
// worked out in advance. Every byte is read before any is written: the byte saved for a point
// is the byte as read with the pixel fields of the points before it in that byte painted, and
// the colour rule gives that at once, as it paints each pixel field on its own from that
// field's own value. Each point then writes its byte painted up to and including itself, in
// the order of the points, so that the last write to a byte holds all of its points. The work
// between the reads and the writes is done on whole arrays, a point in every byte.

struct SpriteBytes {
  int points = 0;
  // The byte of each point, from the turtle's byte with the turtle on an even row.
  std::array<std::int16_t, mostPoints> offset{};
  // The pixel fields of the points of each point's byte, up to the point itself: without it
  // and with it.
  std::array<std::uint8_t, mostPoints> before{};
  std::array<std::uint8_t, mostPoints> after{};
};

// With the turtle on an even row a point on an odd row from it lies in the other bank, about
// 8,192 bytes before the turtle's byte (a point on an even row from it lies within a few rows
// of its bank); with the turtle on an odd row that bank lies after it.
constexpr int otherBankBefore = -4096;
constexpr int oddTurtleRow =
    (rowOffsets[102] - rowOffsets[101]) - (rowOffsets[101] - rowOffsets[100]);
static_assert(oddTurtleRow == 2 * platform::bankBytes - platform::screenRowBytes);

template <typename Layout>
constexpr SpriteBytes GroupBytes(const LaidOutShape& laid, int phase) {
  // Every point lies within 8 rows and 8 columns of the turtle, so within 2 byte columns.
  constexpr int rows = 17, columns = 5;
  std::array<std::uint8_t, rows * columns> painted{};
  SpriteBytes g;
  g.points = laid.count;
  constexpr int turtleRow = 100;  // an even row
  for (int i = 0; i < laid.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int x = phase + laid.x[at];
    // Byte columns from the turtle's byte, rounded down for negative x too.
    const int column =
        x >= 0 ? x / Layout::perByte : -((-x + Layout::perByte - 1) / Layout::perByte);
    const int row = laid.y[at];
    std::uint8_t& fields = painted[static_cast<std::size_t>((row + 8) * columns + column + 2)];
    g.offset[at] = static_cast<std::int16_t>(rowOffsets[static_cast<std::size_t>(turtleRow + row)] -
                                             rowOffsets[turtleRow] + column);
    g.before[at] = fields;
    fields = static_cast<std::uint8_t>(fields | Layout::Field(x - column * Layout::perByte));
    g.after[at] = fields;
  }
  return g;
}

// For one geometry and shape: indexed by shapeFlags times the pixels of a byte plus the
// turtle's column within its byte.
template <typename Layout, int shape>
constexpr auto spriteBytes = [] {
  std::array<SpriteBytes, 8 * Layout::perByte> all{};
  for (int flags = 0; flags < 8; ++flags) {
    for (int phase = 0; phase < Layout::perByte; ++phase) {
      all[static_cast<std::size_t>(flags * Layout::perByte + phase)] = GroupBytes<Layout>(
          laidOutShapes[static_cast<std::size_t>(shape)][static_cast<std::size_t>(flags)], phase);
    }
  }
  return all;
}();

template <typename Layout>
constexpr std::array<const SpriteBytes*, shapeCount> spriteBytesOf = {
    spriteBytes<Layout, 0>.data(), spriteBytes<Layout, 1>.data(), spriteBytes<Layout, 2>.data(),
    spriteBytes<Layout, 3>.data(), spriteBytes<Layout, 4>.data(), spriteBytes<Layout, 5>.data(),
};

template <typename Layout>
const SpriteBytes& BytesAround(const GraphState& s, int shape, int flags) {
  const int phase = s.turtleX.integer & (Layout::perByte - 1);
  return spriteBytesOf<Layout>[static_cast<std::size_t>(shape)]
                              [static_cast<std::size_t>(flags * Layout::perByte + phase)];
}

// The sprite's bytes around the turtle's: the turtle's byte and each point's offset from it.
template <typename Layout>
struct SpriteOffsets {
  std::uint8_t* turtle;
  std::array<std::int16_t, mostPoints> offset;

  SpriteOffsets(std::uint8_t* screen, const GraphState& s, const SpriteBytes& g) {
    const int x = s.turtleX.integer;
    const int y = s.turtleY.integer;
    turtle = screen + rowOffsets[static_cast<std::size_t>(y)] + (x >> Layout::columnShift);
    const int odd = -(y & 1);
    for (std::size_t i = 0; i < mostPoints; ++i) {
      const int otherBank = -static_cast<int>(g.offset[i] < otherBankBefore);
      offset[i] = static_cast<std::int16_t>(g.offset[i] + (otherBank & odd & oddTurtleRow));
    }
  }
};

template <typename Layout, typename Ink>
void PaintInside(std::uint8_t* screen, GraphState& s, const SpriteBytes& g, Ink ink) {
  const SpriteOffsets<Layout> at(screen, s, g);
  // Past the shape's points the offsets are 0: those reads take the turtle's byte again, and
  // nothing is written for them.
  std::array<std::uint8_t, mostPoints> under;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < mostPoints; ++i) under[i] = at.turtle[at.offset[i]];
  const SpriteBytes fields = g;  // a copy that no write to the screen can change
  std::array<std::uint8_t, mostPoints> saved;
  std::array<std::uint8_t, mostPoints> painted;
  for (std::size_t i = 0; i < mostPoints; ++i) {
    saved[i] = ink(under[i], fields.before[i]);
    painted[i] = ink(under[i], fields.after[i]);
  }
  // savedUnder keeps its bytes past the shape's points.
  const auto points = static_cast<std::size_t>(g.points);
  std::memcpy(s.savedUnder.data(), saved.data(), points);
#pragma GCC unroll 8
  for (std::size_t i = 0; i < points; ++i) at.turtle[at.offset[i]] = painted[i];
}

// The saved bytes written back from the last point to the first: a byte shared by several
// points ends up with the value saved for the first of them.
template <typename Layout>
void RestoreInside(std::uint8_t* screen, const GraphState& s, const SpriteBytes& g) {
  const SpriteOffsets<Layout> at(screen, s, g);
  const std::array<std::uint8_t, savedUnderSize> saved = s.savedUnder;
  for (std::size_t i = static_cast<std::size_t>(g.points); i-- > 0;) {
    at.turtle[at.offset[i]] = saved[i];
  }
}

// --- The sprite at the viewport's edge --------------------------------------------------------

// A byte that no point of the sprite ever lies in: the first of bank 0 that belongs to no row.
constexpr std::size_t unusedOffset = platform::shownBankBytes;

// Where point i of a laid-out shape lands: as it lies, or folded into the viewport when it
// lies outside; `folded` tells which.
Point Land(GraphState& s, const LaidOutShape& shape, std::size_t i, bool& folded) {
  const Point p{Wrap16(s.turtleX.integer + shape.x[i]), Wrap16(s.turtleY.integer + shape.y[i])};
  folded = !InViewport(s, p.x, p.y);
  return folded ? WrapPoint(s, p) : p;
}

// The bytes of a laid-out shape's points, and their pixel fields, first all of them and then
// the writes: the reads of the tables do not wait behind the writes to the screen.
template <typename Layout>
struct ShapeBytes {
  std::array<std::uint16_t, mostPoints> offset;
  std::array<std::uint8_t, mostPoints> field;  // none for a folded point left unpainted
  bool firstFolded = false;
  bool lastFolded = false;

  // The first `count` points of the shape.
  ShapeBytes(GraphState& s, const LaidOutShape& shape, std::size_t count, bool paintFolded) {
    for (std::size_t i = 0; i < count; ++i) {
      bool folded = false;
      const Point p = Land(s, shape, i, folded);
      offset[i] = static_cast<std::uint16_t>(Layout::Offset(p.x, p.y));
      field[i] = folded && !paintFolded ? 0 : Layout::Field(p.x);
      if (i == 0) firstFolded = folded;
      lastFolded = folded;
    }
  }
};

// DrawTurtle's points one by one: each byte saved, then painted. A point that had to be folded
// in is painted only with wrap-around on; its byte is saved either way, so that erasing never
// needs to know which points were painted. Points sharing a byte save it with the earlier
// points already painted into it; a point in the byte of the point before takes it from a
// register rather than from memory, as a read of the byte just written would wait for the
// write. Returns whether the last point was folded.
template <typename Layout, typename Ink>
bool PaintAtEdge(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape, Ink ink) {
  const auto count = static_cast<std::size_t>(shape.count);
  const ShapeBytes<Layout> bytes(s, shape, count, s.Flag(wrapEnabled));
  std::uint8_t* const saved = s.savedUnder.data();
  std::size_t previous = unusedOffset;
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = bytes.offset[i];
    // No branch, as whether a point shares the byte of the one before follows the shape and
    // the turtle's column: all ones when it does, and then the read goes to an unused byte.
    const std::size_t same = 0 - static_cast<std::size_t>(at == previous);
    const std::uint8_t read = screen[at ^ ((at ^ unusedOffset) & same)];
    byte = LowByte((byte & same) | (read & ~same));
    saved[i] = byte;
    byte = ink(byte, bytes.field[i]);
    screen[at] = byte;
    previous = at;
  }
  return bytes.lastFolded;
}

// EraseTurtle's points, the last first: a byte shared by several points ends up with the value
// saved for the first of them, the byte as it was before the sprite. Returns whether the first
// point was folded.
template <typename Layout>
bool RestoreAtEdge(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape) {
  const std::size_t count = s.savedCount;
  const ShapeBytes<Layout> bytes(s, shape, count, false);
  const std::uint8_t* const saved = s.savedUnder.data();
  for (std::size_t i = count; i-- > 0;) screen[bytes.offset[i]] = saved[i];
  return bytes.firstFolded;
}

}  // namespace

void DrawTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible)) return;
  const int shape = ChooseShape(s.heading);
  const std::uint8_t flags = octantFlags[static_cast<std::size_t>(s.heading / 45)];
  s.shapeRef = ShapeStart(shape);
  s.shapeFlags = flags;
  const LaidOutShape& laid =
      laidOutShapes[static_cast<std::size_t>(shape)][static_cast<std::size_t>(flags)];
  s.savedCount = Narrow<std::uint16_t>(laid.count);
  const bool inside = AllInside(s, laid);
  bool lastFolded = false;
  std::uint8_t* const screen = unit.screen.data();
  WithPixelLayout(s, [&](auto layout) {
    WithInkRule(s, [&](auto ink) {
      using Layout = decltype(layout);
      if (inside) {
        PaintInside<Layout>(screen, s, BytesAround<Layout>(s, shape, flags), ink);
      } else {
        lastFolded = PaintAtEdge<Layout>(screen, s, laid, ink);
      }
    });
  });
  s.SetFlag(pointWrapped, lastFolded);
}

void EraseTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible) || s.savedCount == 0) return;
  const int shape = ShapeAt(s.shapeRef);
  const int flags = s.shapeFlags & 7;
  if (shape >= 0) {
    const LaidOutShape& laid =
        laidOutShapes[static_cast<std::size_t>(shape)][static_cast<std::size_t>(flags)];
    if (s.savedCount <= laid.count) {
      const bool inside = s.savedCount == laid.count && AllInside(s, laid);
      bool firstFolded = false;
      std::uint8_t* const screen = unit.screen.data();
      WithPixelLayout(s, [&](auto layout) {
        using Layout = decltype(layout);
        if (inside) {
          RestoreInside<Layout>(screen, s, BytesAround<Layout>(s, shape, flags));
        } else {
          firstFolded = RestoreAtEdge<Layout>(screen, s, laid);
        }
      });
      s.SetFlag(pointWrapped, firstFolded);
      return;
    }
  }
  // A saved count or shape that DrawTurtle did not leave: the stored pairs, read as they lie.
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
