#include "graphics/sprite.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

// --- The sprite inside the viewport ---------------------------------------------------------
// Nearly always every point of the sprite lies inside the viewport, none is folded, and the
// points can be laid out in advance: each shape in each of the eight layouts, as offsets from
// the turtle's pixel.

constexpr int shapeCount = static_cast<int>(shapeOffsets.size());

struct LaidOutShape {
  int count = 0;
  std::array<std::int8_t, savedUnderSize> x{};
  std::array<std::int8_t, savedUnderSize> y{};
};

// Indexed by shape, then by shapeFlags.
constexpr std::array<std::array<LaidOutShape, 8>, shapeCount> laidOutShapes = [] {
  std::array<std::array<LaidOutShape, 8>, shapeCount> all{};
  for (int shape = 0; shape < shapeCount; ++shape) {
    const std::uint8_t* points = ShapeStart(shape);
    for (int flags = 0; flags < 8; ++flags) {
      LaidOutShape& laid = all[static_cast<std::size_t>(shape)][static_cast<std::size_t>(flags)];
      laid.count = ShapePointCount(points);
      for (int i = 0; i < laid.count; ++i) {
        const ShapeOffset o =
            OrientOffset(static_cast<std::uint8_t>(flags), SignedByte(points[2 * i]),
                         SignedByte(points[2 * i + 1]));
        laid.x[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(o.x);
        laid.y[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(o.y);
      }
    }
  }
  return all;
}();

// The furthest any point of any shape lies from the turtle's pixel along an axis.
constexpr int spriteReach = [] {
  int reach = 0;
  for (const auto& layouts : laidOutShapes) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(layouts[0].count); ++i) {
      reach = std::max({reach, std::abs(layouts[0].x[i]), std::abs(layouts[0].y[i])});
    }
  }
  return reach;
}();

// The shape that shapeRef points to, or -1 for none of them.
int ShapeAt(const std::uint8_t* shapeRef) {
  for (int shape = 0; shape < shapeCount; ++shape) {
    if (shapeRef == ShapeStart(shape)) return shape;
  }
  return -1;
}

// Where the points of a laid-out shape land around the turtle's pixel: as they lie, or folded
// into the viewport (which sets pointWrapped) when they lie outside. The turtle's pixel and
// the viewport are read once, not again after every byte written.
class Landing {
 public:
  explicit Landing(GraphState& s)
      : s_(s),
        x_(s.turtleX.integer),
        y_(s.turtleY.integer),
        left_(s.viewLeft),
        bottom_(s.viewBottom),
        right_(s.viewRight),
        top_(s.viewTop) {}

  // Whether every point lies inside the viewport, none further than `reach` from the
  // turtle's pixel along an axis.
  bool AllInside(int reach) const {
    return x_ - reach >= left_ && x_ + reach <= right_ && y_ - reach >= bottom_ &&
           y_ + reach <= top_;
  }

  // Point i, inside the viewport; `folded` tells whether it had to be folded in. With
  // `allInside` no point is. Whole ints: 16-bit arithmetic in a loop would make each point
  // wait for the one before, as a 16-bit result is merged into the register it is written to.
  template <bool allInside>
  ShapeOffset Land(const LaidOutShape& shape, std::size_t i, bool& folded) const {
    const int x = x_ + shape.x[i];
    const int y = y_ + shape.y[i];
    if constexpr (allInside) {
      folded = false;
      return {x, y};
    } else {
      const Point p{Wrap16(x), Wrap16(y)};
      folded = !(p.x >= left_ && p.x <= right_ && p.y >= bottom_ && p.y <= top_);
      if (!folded) return {p.x, p.y};
      const Point in = WrapPoint(s_, p);
      return {in.x, in.y};
    }
  }

 private:
  GraphState& s_;
  int x_, y_;
  int left_, bottom_, right_, top_;
};

// A byte that no point of the sprite ever lies in: the first of bank 0 that belongs to no row.
constexpr std::size_t unusedOffset = platform::shownBankBytes;

// The bytes of a laid-out shape's points, and their pixel fields, first all of them and then
// the writes: the reads of the tables do not wait behind the writes to the screen.
template <bool allInside, typename Layout>
struct ShapeBytes {
  std::array<std::uint16_t, savedUnderSize> offset;
  std::array<std::uint8_t, savedUnderSize> field;  // none for a folded point left unpainted
  bool firstFolded = false;
  bool lastFolded = false;

  // The first `count` points of the shape.
  ShapeBytes(GraphState& s, const LaidOutShape& shape, std::size_t count, bool paintFolded) {
    const Landing landing(s);
    for (std::size_t i = 0; i < count; ++i) {
      bool folded = false;
      const ShapeOffset p = landing.template Land<allInside>(shape, i, folded);
      offset[i] = static_cast<std::uint16_t>(rowOffsets[static_cast<std::size_t>(p.y)] +
                                             (p.x >> Layout::columnShift));
      field[i] = folded && !paintFolded ? 0 : Layout::Field(p.x);
      if (i == 0) firstFolded = folded;
      lastFolded = folded;
    }
  }
};

// DrawTurtle's points: each byte saved, then painted. A point that had to be folded in is
// painted only with wrap-around on; its byte is saved either way, so that erasing never needs
// to know which points were painted. Points sharing a byte save it with the earlier points
// already painted into it; a point in the byte of the point before takes it from a register
// rather than from memory, as a read of the byte just written would wait for the write.
// Returns whether the last point was folded.
template <bool allInside, typename Layout, typename Ink>
bool Paint(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape, Ink ink) {
  const auto count = static_cast<std::size_t>(shape.count);
  const ShapeBytes<allInside, Layout> bytes(s, shape, count, s.Flag(wrapEnabled));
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
template <bool allInside, typename Layout>
bool Restore(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape) {
  const std::size_t count = s.savedCount;
  const ShapeBytes<allInside, Layout> bytes(s, shape, count, false);
  const std::uint8_t* const saved = s.savedUnder.data();
  for (std::size_t i = count; i-- > 0;) screen[bytes.offset[i]] = saved[i];
  return bytes.firstFolded;
}

}  // namespace

void DrawTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible)) return;
  const int shape = ChooseShape(s.heading);
  s.shapeRef = ShapeStart(shape);
  s.shapeFlags = octantFlags[static_cast<std::size_t>(s.heading / 45)];
  const LaidOutShape& laid =
      laidOutShapes[static_cast<std::size_t>(shape)][static_cast<std::size_t>(s.shapeFlags)];
  bool lastFolded = false;
  const bool allInside = Landing(s).AllInside(spriteReach);
  WithPixelLayout(s, [&](auto layout) {
    WithInkRule(s, [&](auto ink) {
      using Layout = decltype(layout);
      lastFolded = allInside ? Paint<true, Layout>(unit.screen.data(), s, laid, ink)
                             : Paint<false, Layout>(unit.screen.data(), s, laid, ink);
    });
  });
  s.savedCount = Narrow<std::uint16_t>(laid.count);
  s.SetFlag(pointWrapped, lastFolded);
}

void EraseTurtle(Unit& unit) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible) || s.savedCount == 0) return;
  const int shape = ShapeAt(s.shapeRef);
  if (shape >= 0) {
    const LaidOutShape& laid = laidOutShapes[static_cast<std::size_t>(shape)][s.shapeFlags & 7u];
    if (s.savedCount <= laid.count) {
      bool firstFolded = false;
      const bool allInside = Landing(s).AllInside(spriteReach);
      WithPixelLayout(s, [&](auto layout) {
        using Layout = decltype(layout);
        firstFolded = allInside ? Restore<true, Layout>(unit.screen.data(), s, laid)
                                : Restore<false, Layout>(unit.screen.data(), s, laid);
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
