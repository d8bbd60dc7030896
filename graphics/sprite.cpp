// The turtle sprite on the screen. The pipeline of DrawTurtle:
//
//   1. The heading gives the shape and its orientation (shapeOfHeading), and with them the
//      laid-out shape: each point's offset from the turtle's pixel, made in advance for all 48
//      pairs (laidOutShapes).
//   2. Wholly inside the viewport (AllInside, four compares on the shape's box): the sprite's
//      screen bytes for this shape, orientation, column of the turtle in its byte and
//      geometry, made in advance (SpriteBytes), are read once and written once with all their
//      points in the ink (PaintInside); the byte each point saves comes from the bytes as read
//      (SaveBytes: 16 points at a time through a byte shuffle, or a plain loop).
//   3. At the viewport's edge: the points inside take their bytes from the same tables, the
//      few outside are found at once (OutsidePoints) and folded in one by one; then the points
//      are saved and painted one by one, in order, as the order decides what each saves
//      (PaintAtEdge).
//
// EraseTurtle walks the same tables: a byte at a time inside (RestoreInside), point by point
// from the last at the edge (RestoreAtEdge), and for a saved count or shape that DrawTurtle did
// not leave, the stored pairs read as they lie. The vector forms of steps 2 and 3 are chosen
// once (SpriteWay); the plain forms beside them give the same bytes.

#include "graphics/sprite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "graphics/dots.h"
#include "graphics/viewport.h"
#include "platform/host/vector_units.h"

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
// Arrays of the points run on to a whole number of 16-byte groups.
constexpr std::size_t pointSlots = (mostPoints + 15) / 16 * 16;

struct LaidOutShape {
  int count = 0;
  std::array<std::int8_t, pointSlots> x{};
  std::array<std::int8_t, pointSlots> y{};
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

// For each heading, the shape times 8 plus its shapeFlags.
constexpr std::array<std::uint8_t, 360> shapeOfHeading = [] {
  std::array<std::uint8_t, 360> all{};
  for (int heading = 0; heading < 360; ++heading) {
    all[static_cast<std::size_t>(heading)] =
        static_cast<std::uint8_t>(ChooseShape(static_cast<std::int16_t>(heading)) * 8 +
                                  octantFlags[static_cast<std::size_t>(heading / 45)]);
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
// where each byte lies from the turtle's, depend only on the laid-out shape, on the turtle's
// column within its byte and on whether the turtle's row is even or odd; so they are worked
// out in advance, and the sprite is drawn and erased a byte at a time rather than a point at a
// time (about 20 bytes in mode 4 and 15 in mode 6 for 34 to 42 points).
//
// Drawing: the last write of the point-by-point rule to a byte holds all of its points, so
// each byte is read once and written once with every pixel field of its points in the ink.
// The byte saved for a point is the byte as read with the pixel fields of the points before it
// in that byte painted; the colour rule gives that at once from the byte as it was, as it
// paints each pixel field on its own from that field's own value. Erasing: the point-by-point
// rule writes the saved bytes back from the last point to the first, so a byte ends up with
// the value saved for the first of its points, which is the byte as it was.

constexpr std::size_t mostBytes = 32;

struct SpriteBytes {
  int points = 0;
  int bytes = 0;
  // Bytes 0 to sameBank - 1 lie in the turtle's bank, the rest in the other one.
  int sameBank = 0;
  // Each byte: where it lies from the turtle's byte with the turtle on an even row, the pixel
  // fields of all its points and its first point.
  std::array<std::int16_t, mostBytes> offset{};
  std::array<std::uint8_t, mostBytes> fields{};
  std::array<std::uint8_t, mostBytes> first{};
  // Each byte's row and byte column from the turtle's (for the sprite folded at the edge).
  std::array<std::int8_t, mostBytes> row{};
  std::array<std::int8_t, mostBytes> column{};
  // Each point: its byte, its pixel field and the pixel fields of the points before it in that
  // byte. Past the shape's points all three are 0.
  std::array<std::uint8_t, pointSlots> byteOf{};
  std::array<std::uint8_t, pointSlots> field{};
  std::array<std::uint8_t, pointSlots> before{};
};

// With the turtle on an even row a point on an odd row from it lies in the other bank, about
// 8,192 bytes before the turtle's byte; with the turtle on an odd row that bank lies after it,
// oddTurtleRow further on.
constexpr int turtleRow = 100;  // an even row
constexpr int oddTurtleRow =
    (rowOffsets[102] - rowOffsets[101]) - (rowOffsets[101] - rowOffsets[100]);
static_assert(oddTurtleRow == 2 * platform::bankBytes - platform::screenRowBytes);

// How much further on the other bank's bytes lie for the turtle on row y than on an even row.
constexpr int OtherBankShift(int y) {
  return -(y & 1) & oddTurtleRow;
}

template <typename Layout>
constexpr SpriteBytes GroupBytes(const LaidOutShape& laid, int phase) {
  SpriteBytes g;
  g.points = laid.count;
  std::array<int, mostPoints> pointOffset{};
  std::array<int, mostPoints> pointColumn{};
  std::array<std::uint8_t, mostPoints> field{};
  for (int i = 0; i < laid.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int x = phase + laid.x[at];
    // Byte columns from the turtle's byte, rounded down for negative x too.
    const int column =
        x >= 0 ? x / Layout::perByte : -((-x + Layout::perByte - 1) / Layout::perByte);
    pointOffset[at] = rowOffsets[static_cast<std::size_t>(turtleRow + laid.y[at])] -
                      rowOffsets[turtleRow] + column;
    pointColumn[at] = column;
    field[at] = Layout::Field(x - column * Layout::perByte);
  }
  // The bytes in the order of their first points, those of the turtle's bank first.
  for (const bool otherBank : {false, true}) {
    for (int i = 0; i < laid.count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (((laid.y[at] & 1) != 0) != otherBank) continue;
      int k = 0;
      while (k < g.bytes && g.offset[static_cast<std::size_t>(k)] != pointOffset[at]) ++k;
      if (k == g.bytes) {
        // Not a constant expression, so the tables do not compile, if a shape needs more.
        if (g.bytes == static_cast<int>(mostBytes)) throw "a sprite of more than mostBytes bytes";
        g.offset[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(pointOffset[at]);
        g.first[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i);
        g.row[static_cast<std::size_t>(k)] = laid.y[at];
        g.column[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(pointColumn[at]);
        ++g.bytes;
      }
      const auto byte = static_cast<std::size_t>(k);
      g.byteOf[at] = static_cast<std::uint8_t>(k);
      g.field[at] = field[at];
      g.before[at] = g.fields[byte];
      g.fields[byte] = static_cast<std::uint8_t>(g.fields[byte] | field[at]);
    }
    if (!otherBank) g.sameBank = g.bytes;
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

// The turtle's byte, and the byte that the offsets of the other bank count from.
template <typename Layout>
struct BankBases {
  std::uint8_t* same;
  std::uint8_t* other;

  BankBases(std::uint8_t* screen, const GraphState& s) {
    const int x = s.turtleX.integer;
    const int y = s.turtleY.integer;
    same = screen + rowOffsets[static_cast<std::size_t>(y)] + (x >> Layout::columnShift);
    other = same + OtherBankShift(y);
  }
};

// The bytes of the sprite's bytes as they were, and (for a mapped ink) in the ink.
using ByteValues = std::array<std::uint8_t, mostBytes>;
using SavedUnder = std::array<std::uint8_t, savedUnderSize>;

constexpr ByteValues SameBytes(std::uint8_t value) {
  ByteValues all;
  all.fill(value);
  return all;
}

// The saved byte of every point from the bytes as they were: the byte with the pixel fields of
// the points before it painted. savedUnder keeps its bytes past the shape's points.
inline void SaveBytesPlain(SavedUnder& savedUnder, const SpriteBytes& g, const ByteValues& was,
                           const ByteValues& inked) {
  const auto points = static_cast<std::size_t>(g.points);
  for (std::size_t i = 0; i < points; ++i) {
    const std::size_t k = g.byteOf[i];
    savedUnder[i] = MergeUnderMask(was[k], inked[k], g.before[i]);
  }
}

#ifdef UMO_X86_VECTORS
// Byte i of the result is byte index[i] (0 to 31) of low and high together: 0 to 15 come from
// the low half, 16 to 31 from the high one, and a shuffle index with its top bit set gives 0.
__attribute__((target("ssse3"))) inline __m128i LookUp32(__m128i index, __m128i low, __m128i high) {
  return _mm_or_si128(_mm_shuffle_epi8(low, _mm_adds_epu8(index, _mm_set1_epi8(0x70))),
                      _mm_shuffle_epi8(high, _mm_sub_epi8(index, _mm_set1_epi8(16))));
}

// The saved bytes of points i to i + 15 as SaveBytesPlain makes them, with savedUnder's own
// bytes past the shape's points, from the sprite's 32 bytes as they were and in the ink.
template <bool mapped>
__attribute__((target("ssse3"))) inline __m128i SavedGroup(const SavedUnder& savedUnder,
                                                           const SpriteBytes& g, std::size_t i,
                                                           const __m128i (&was)[2],
                                                           const __m128i (&inked)[2]) {
  const auto load = [](const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const __m128i index = load(g.byteOf.data() + i);
  const __m128i byte = LookUp32(index, was[0], was[1]);
  const __m128i ink = mapped ? LookUp32(index, inked[0], inked[1]) : inked[0];
  const __m128i saved =
      _mm_xor_si128(byte, _mm_and_si128(_mm_xor_si128(byte, ink), load(g.before.data() + i)));
  const __m128i numbers = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // i and the count of points are at most 42, so both are the same as chars.
  const __m128i isPoint = _mm_cmplt_epi8(_mm_add_epi8(numbers, _mm_set1_epi8(static_cast<char>(i))),
                                         _mm_set1_epi8(static_cast<char>(g.points)));
  return _mm_or_si128(_mm_and_si128(isPoint, saved),
                      _mm_andnot_si128(isPoint, load(savedUnder.data() + i)));
}

// The same as SaveBytesPlain, 16 points at a time: the bytes of the points looked up by a byte
// shuffle from the 32 bytes of the sprite. The groups are stored straight into savedUnder, the
// last one ending at its end and so overlapping the one before, where it stores the same bytes.
template <bool mapped>
__attribute__((target("ssse3"))) void SaveBytesSsse3(SavedUnder& savedUnder, const SpriteBytes& g,
                                                     const ByteValues& wasBytes,
                                                     const ByteValues& inkedBytes) {
  static_assert(mostBytes == 32 && pointSlots >= savedUnderSize && savedUnderSize >= 32 &&
                savedUnderSize <= 48);
  const auto load = [](const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const __m128i was[2] = {load(wasBytes.data()), load(wasBytes.data() + 16)};
  const __m128i inked[2] = {load(inkedBytes.data()), load(inkedBytes.data() + 16)};
  constexpr std::size_t last = savedUnderSize - 16;
  const __m128i first = SavedGroup<mapped>(savedUnder, g, 0, was, inked);
  const __m128i second = SavedGroup<mapped>(savedUnder, g, 16, was, inked);
  const __m128i third = SavedGroup<mapped>(savedUnder, g, last, was, inked);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(savedUnder.data()), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(savedUnder.data() + 16), second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(savedUnder.data() + last), third);
}
#endif

template <bool mapped>
void SaveBytes(SavedUnder& savedUnder, const SpriteBytes& g, const ByteValues& was,
               const ByteValues& inked, [[maybe_unused]] SpriteWay way) {
#ifdef UMO_X86_VECTORS
  if (way == SpriteWay::vectors) return SaveBytesSsse3<mapped>(savedUnder, g, was, inked);
#endif
  SaveBytesPlain(savedUnder, g, was, inked);
}

template <typename Layout, typename Ink>
void PaintInside(std::uint8_t* screen, GraphState& s, const SpriteBytes& g, Ink ink,
                 SpriteWay way) {
  const BankBases<Layout> bases(screen, s);
  // Each byte as it was, and (for a mapped ink) the byte in the ink. All the bytes are read
  // before any is written (they are all different bytes): then the stores into `was` are done
  // by the time SaveBytes reads it 16 bytes at a time, a read that would otherwise wait for
  // them to reach the cache.
  ByteValues was;
  ByteValues inked;
  const auto sameBank = static_cast<std::size_t>(g.sameBank);
  const auto bytes = static_cast<std::size_t>(g.bytes);
  for (std::size_t k = 0; k < sameBank; ++k) was[k] = bases.same[g.offset[k]];
  for (std::size_t k = sameBank; k < bytes; ++k) was[k] = bases.other[g.offset[k]];
  const auto paint = [&](std::uint8_t* base, std::size_t k) {
    const std::uint8_t byte = was[k];
    if constexpr (Ink::isMapped) inked[k] = ink.Whole(byte);
    base[g.offset[k]] = ink(byte, g.fields[k]);
  };
  for (std::size_t k = 0; k < sameBank; ++k) paint(bases.same, k);
  for (std::size_t k = sameBank; k < bytes; ++k) paint(bases.other, k);
  SaveBytes<Ink::isMapped>(s.savedUnder, g, was, Ink::isMapped ? inked : SameBytes(ink.Solid()),
                           way);
}

template <typename Layout>
void RestoreInside(std::uint8_t* screen, const GraphState& s, const SpriteBytes& g) {
  const BankBases<Layout> bases(screen, s);
  const SavedUnder saved = s.savedUnder;
  const auto sameBank = static_cast<std::size_t>(g.sameBank);
  const auto bytes = static_cast<std::size_t>(g.bytes);
  for (std::size_t k = 0; k < sameBank; ++k) bases.same[g.offset[k]] = saved[g.first[k]];
  for (std::size_t k = sameBank; k < bytes; ++k) bases.other[g.offset[k]] = saved[g.first[k]];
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

// A point that lies outside the viewport by less than its width and height, folded in by one
// width or height at most.
Point FoldNear(const GraphState& s, int x, int y) {
  const int width = s.viewRight - s.viewLeft + 1;
  const int height = s.viewTop - s.viewBottom + 1;
  x += x < s.viewLeft ? width : x > s.viewRight ? -width : 0;
  y += y < s.viewBottom ? height : y > s.viewTop ? -height : 0;
  return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

// Where each of the sprite's bytes lies on the screen, for the turtle at (x, y).
using ByteOffsets = std::array<std::uint16_t, mostBytes>;
template <typename Layout>
ByteOffsets OffsetsOnScreen(const SpriteBytes& g, int x, int y) {
  const int turtleByte = Layout::Offset(x, y);
  ByteOffsets at;
  // The sums wrap in 16 bits as the offsets do; every byte of the sprite lies on the screen.
  for (std::size_t k = 0; k < mostBytes; ++k) {
    at[k] = static_cast<std::uint16_t>(turtleByte + g.offset[k]);
  }
  const auto otherBank = static_cast<std::uint16_t>(OtherBankShift(y));
  for (auto k = static_cast<std::size_t>(g.sameBank); k < static_cast<std::size_t>(g.bytes); ++k) {
    at[k] = static_cast<std::uint16_t>(at[k] + otherBank);
  }
  return at;
}

// With the turtle inside the viewport: bit i for each of the first `count` (1 to 63) points
// that lies outside it.
inline std::uint64_t OutsidePoints(const GraphState& s, const LaidOutShape& shape,
                                   std::size_t count, [[maybe_unused]] SpriteWay way) {
  const int x = s.turtleX.integer;
  const int y = s.turtleY.integer;
  // How far the viewport reaches from the turtle, in the points' range of -8 to 8.
  const auto reach = [](int far) { return std::clamp(far, -127, 127); };
  const int left = reach(s.viewLeft - x), right = reach(s.viewRight - x);
  const int bottom = reach(s.viewBottom - y), top = reach(s.viewTop - y);
  std::uint64_t outside = 0;
#ifdef UMO_X86_VECTORS
  if (way == SpriteWay::vectors) {
    const auto splat = [](int v) { return _mm_set1_epi8(static_cast<char>(v)); };
    const __m128i lefts = splat(left), rights = splat(right);
    const __m128i bottoms = splat(bottom), tops = splat(top);
    for (std::size_t i = 0; i < pointSlots; i += 16) {
      const __m128i dx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.x.data() + i));
      const __m128i dy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.y.data() + i));
      const __m128i out =
          _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(dx, lefts), _mm_cmpgt_epi8(dx, rights)),
                       _mm_or_si128(_mm_cmplt_epi8(dy, bottoms), _mm_cmpgt_epi8(dy, tops)));
      outside |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(out))} << i;
    }
    return outside & ((std::uint64_t{1} << count) - 1);
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    const bool out =
        shape.x[i] < left || shape.x[i] > right || shape.y[i] < bottom || shape.y[i] > top;
    outside |= std::uint64_t{out} << i;
  }
  return outside;
}

// The bytes of a laid-out shape's points, and their pixel fields, first all of them and then
// the writes: the reads of the tables do not wait behind the writes to the screen.
template <typename Layout>
struct ShapeBytes {
  std::array<std::uint16_t, mostPoints> offset;
  std::array<std::uint8_t, mostPoints> field;  // none for a folded point left unpainted
  bool firstFolded = false;
  bool lastFolded = false;

  // The first `count` points of the shape; g is the shape's SpriteBytes at the turtle's column.
  ShapeBytes(GraphState& s, const LaidOutShape& shape, const SpriteBytes& g, std::size_t count,
             bool paintFolded, SpriteWay way) {
    if (InViewport(s, s.turtleX.integer, s.turtleY.integer)) {
      NearTurtle(s, shape, g, count, paintFolded, way);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      bool folded = false;
      const Point p = Land(s, shape, i, folded);
      offset[i] = static_cast<std::uint16_t>(Layout::Offset(p.x, p.y));
      field[i] = folded && !paintFolded ? 0 : Layout::Field(p.x);
      if (i == 0) firstFolded = folded;
      lastFolded = folded;
    }
  }

 private:
  // With the turtle inside the viewport every point lies within 8 pixels of it, so on the
  // screen: the points inside the viewport lie where the sprite's bytes put them, and the few
  // outside it are folded in one by one afterwards.
  void NearTurtle(GraphState& s, const LaidOutShape& shape, const SpriteBytes& g, std::size_t count,
                  bool paintFolded, SpriteWay way) {
    const int x = s.turtleX.integer;
    const int y = s.turtleY.integer;
    const ByteOffsets byteAt = OffsetsOnScreen<Layout>(g, x, y);
    for (std::size_t i = 0; i < count; ++i) offset[i] = byteAt[g.byteOf[i]];
    std::copy_n(g.field.begin(), mostPoints, field.begin());
    std::uint64_t folded = OutsidePoints(s, shape, count, way);
    firstFolded = (folded & 1) != 0;
    lastFolded = ((folded >> (count - 1)) & 1) != 0;
    for (; folded != 0; folded &= folded - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(folded));
      const int px = x + shape.x[i];
      const int py = y + shape.y[i];
      Point p = FoldNear(s, px, py);
      // A viewport narrower or lower than the sprite may take several folds.
      if (!InViewport(s, p.x, p.y)) p = WrapPoint(s, {Wrap16(px), Wrap16(py)});
      offset[i] = static_cast<std::uint16_t>(Layout::Offset(p.x, p.y));
      field[i] = paintFolded ? Layout::Field(p.x) : 0;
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
bool PaintAtEdge(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape,
                 const SpriteBytes& g, Ink ink, SpriteWay way) {
  const auto count = static_cast<std::size_t>(shape.count);
  const ShapeBytes<Layout> bytes(s, shape, g, count, s.Flag(wrapEnabled), way);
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
bool RestoreAtEdge(std::uint8_t* screen, GraphState& s, const LaidOutShape& shape,
                   const SpriteBytes& g, SpriteWay way) {
  const std::size_t count = s.savedCount;
  const ShapeBytes<Layout> bytes(s, shape, g, count, false, way);
  const std::uint8_t* const saved = s.savedUnder.data();
  for (std::size_t i = count; i-- > 0;) screen[bytes.offset[i]] = saved[i];
  return bytes.firstFolded;
}

// --- The sprite folded whole at the viewport's edge -------------------------------------------
// With the turtle inside the viewport every point lies within 8 pixels of it, so a point
// outside is folded in by one width or height. When the viewport's sides lie on byte
// boundaries, all the points of one of the sprite's bytes lie on the same side of each of them
// and are folded together: they land in one byte again, each in its own pixel field. When the
// viewport is also at least foldsWholeWidth wide, the bytes folded across a side land at least
// a byte away from those that were not (the points that stay lie within 15 columns of that
// side, those folded in at least width - 8 columns from it), and when it is at least
// foldsWholeHeight high, on other rows. Then no two of the sprite's bytes land in one, and no
// two points in one pixel, so that the sprite is drawn and erased a byte at a time as wholly
// inside, each byte where its first point lands (the viewport of the whole screen, with the
// turtle at its sides and corners).

constexpr int foldsWholeWidth = 24;
constexpr int foldsWholeHeight = 17;

template <typename Layout>
bool FoldsWhole(const GraphState& s) {
  constexpr int inByte = Layout::perByte - 1;
  return (s.viewLeft & inByte) == 0 && ((s.viewRight + 1) & inByte) == 0 &&
         s.viewRight - s.viewLeft + 1 >= foldsWholeWidth &&
         s.viewTop - s.viewBottom + 1 >= foldsWholeHeight &&
         InViewport(s, s.turtleX.integer, s.turtleY.integer);
}

// Where each of the sprite's bytes lands, and bit k for each byte k that was folded in. As the
// viewport's sides lie on byte boundaries, a byte's column is folded by the viewport's width in
// bytes.
struct LandedBytes {
  ByteOffsets at;
  std::uint32_t folded = 0;
};

// The turtle's byte column and row, and the viewport's in bytes and rows.
struct FoldBounds {
  int column, row;
  int left, right, columns;
  int bottom, top, rows;
  template <typename Layout>
  static FoldBounds Of(const GraphState& s, Layout) {
    constexpr int shift = Layout::columnShift;
    const int left = s.viewLeft >> shift, right = s.viewRight >> shift;
    return {s.turtleX.integer >> shift, s.turtleY.integer, left,      right,
            right - left + 1,           s.viewBottom,      s.viewTop, s.viewTop - s.viewBottom + 1};
  }
};

// The plain reading: each byte's column and row from the turtle's, folded in where they lie
// outside.
LandedBytes LandBytesPlain(const FoldBounds& b, const SpriteBytes& g) {
  LandedBytes landed;
  for (std::size_t k = 0; k < static_cast<std::size_t>(g.bytes); ++k) {
    const int c = b.column + g.column[k];
    const int r = b.row + g.row[k];
    const int foldC = c < b.left ? b.columns : c > b.right ? -b.columns : 0;
    const int foldR = r < b.bottom ? b.rows : r > b.top ? -b.rows : 0;
    landed.at[k] =
        static_cast<std::uint16_t>(rowOffsets[static_cast<std::size_t>(r + foldR)] + c + foldC);
    landed.folded |= std::uint32_t{(foldC | foldR) != 0} << k;
  }
  return landed;
}

#ifdef UMO_X86_VECTORS
// The same for all 32 bytes at once, eight in each 16-bit lane of a register, with a row's
// offset worked out rather than looked up: row r is screen row 199 - r, in bank (199 - r) & 1,
// (199 - r) / 2 rows of 80 bytes into it.
__attribute__((target("ssse3"))) LandedBytes LandBytesSsse3(const FoldBounds& b,
                                                            const SpriteBytes& g) {
  static_assert(mostBytes == 32);
  static_assert(rowOffsets[0] == platform::bankBytes * (199 & 1) + 80 * (199 / 2));
  const auto splat = [](int v) { return _mm_set1_epi16(static_cast<short>(v)); };
  // Eight signed bytes widened to 16-bit lanes.
  const auto widen = [](const std::int8_t* at) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
  };
  // The fold of each lane: the span where it lies below low, minus it where above high.
  const auto fold = [](__m128i v, __m128i low, __m128i high, __m128i span) {
    return _mm_sub_epi16(_mm_and_si128(_mm_cmplt_epi16(v, low), span),
                         _mm_and_si128(_mm_cmpgt_epi16(v, high), span));
  };
  const __m128i column = splat(b.column), row = splat(b.row);
  const __m128i left = splat(b.left), right = splat(b.right), columns = splat(b.columns);
  const __m128i bottom = splat(b.bottom), top = splat(b.top), rows = splat(b.rows);
  const __m128i lastRow = splat(199), one = splat(1), rowBytes = splat(platform::screenRowBytes);
  LandedBytes landed;
  for (std::size_t k = 0; k < mostBytes; k += 8) {
    const __m128i c = _mm_add_epi16(column, widen(g.column.data() + k));
    const __m128i r = _mm_add_epi16(row, widen(g.row.data() + k));
    const __m128i foldC = fold(c, left, right, columns);
    const __m128i foldR = fold(r, bottom, top, rows);
    const __m128i screenRow = _mm_sub_epi16(lastRow, _mm_add_epi16(r, foldR));
    const __m128i offset =
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_and_si128(screenRow, one), 13),
                                    _mm_mullo_epi16(_mm_srli_epi16(screenRow, 1), rowBytes)),
                      _mm_add_epi16(c, foldC));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(landed.at.data() + k), offset);
    const __m128i stays = _mm_cmpeq_epi16(_mm_or_si128(foldC, foldR), _mm_setzero_si128());
    const auto staying =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(stays, _mm_setzero_si128())));
    landed.folded |= (~staying & 0xFF) << k;
  }
  // Bytes past the sprite's are the turtle's own, inside the viewport: never folded.
  return landed;
}
#endif

template <typename Layout>
LandedBytes LandBytes(const GraphState& s, const SpriteBytes& g, [[maybe_unused]] SpriteWay way) {
  const FoldBounds bounds = FoldBounds::Of(s, Layout{});
#ifdef UMO_X86_VECTORS
  if (way == SpriteWay::vectors) return LandBytesSsse3(bounds, g);
#endif
  return LandBytesPlain(bounds, g);
}

// Whether point i's byte was folded in.
bool FoldedPoint(const LandedBytes& landed, const SpriteBytes& g, std::size_t i) {
  return ((landed.folded >> g.byteOf[i]) & 1) != 0;
}

// DrawTurtle a byte at a time as PaintInside, each byte where it lands; with wrap-around off
// the bytes folded in keep their pixels, and their points save them as they are. Returns
// whether the last point was folded.
template <typename Layout, typename Ink>
bool PaintFolded(std::uint8_t* screen, GraphState& s, const SpriteBytes& g, Ink ink,
                 SpriteWay way) {
  const LandedBytes landed = LandBytes<Layout>(s, g, way);
  const std::uint32_t kept = s.Flag(wrapEnabled) ? 0 : landed.folded;
  ByteValues was;
  ByteValues inked;
  for (std::size_t k = 0; k < static_cast<std::size_t>(g.bytes); ++k) {
    std::uint8_t* const at = screen + landed.at[k];
    const std::uint8_t byte = *at;
    const std::uint8_t whole = ((kept >> k) & 1) != 0 ? byte : ink.Whole(byte);
    was[k] = byte;
    inked[k] = whole;
    *at = MergeUnderMask(byte, whole, g.fields[k]);
  }
  SaveBytes<true>(s.savedUnder, g, was, inked, way);
  return FoldedPoint(landed, g, static_cast<std::size_t>(g.points - 1));
}

// EraseTurtle a byte at a time as RestoreInside, each byte where it lands. Returns whether the
// first point was folded.
template <typename Layout>
bool RestoreFolded(std::uint8_t* screen, const GraphState& s, const SpriteBytes& g, SpriteWay way) {
  const LandedBytes landed = LandBytes<Layout>(s, g, way);
  for (std::size_t k = 0; k < static_cast<std::size_t>(g.bytes); ++k) {
    screen[landed.at[k]] = s.savedUnder[g.first[k]];
  }
  return FoldedPoint(landed, g, 0);
}

}  // namespace

bool CanRun(SpriteWay way) {
#ifdef UMO_X86_VECTORS
  return way == SpriteWay::plain || ProcessorVectors() >= VectorUnit::ssse3;
#else
  return way == SpriteWay::plain;
#endif
}

SpriteWay ChosenSpriteWay() {
  static const SpriteWay chosen = HasSsse3() ? SpriteWay::vectors : SpriteWay::plain;
  return chosen;
}

void DrawTurtle(Unit& unit) {
  DrawTurtleBy(unit, ChosenSpriteWay());
}
void EraseTurtle(Unit& unit) {
  EraseTurtleBy(unit, ChosenSpriteWay());
}

void DrawTurtleBy(Unit& unit, SpriteWay way) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible)) return;
  if (!CanRun(way)) way = SpriteWay::plain;
  const std::uint8_t chosen = shapeOfHeading[static_cast<std::size_t>(s.heading)];
  const int shape = chosen >> 3;
  const std::uint8_t flags = chosen & 7;
  StateCaches::ShapeRef(s) = ShapeStart(shape);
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
      const SpriteBytes& g = BytesAround<Layout>(s, shape, flags);
      if (inside) {
        PaintInside<Layout>(screen, s, g, ink, way);
      } else if (FoldsWhole<Layout>(s)) {
        lastFolded = PaintFolded<Layout>(screen, s, g, ink, way);
      } else {
        lastFolded = PaintAtEdge<Layout>(screen, s, laid, g, ink, way);
      }
    });
  });
  s.SetFlag(pointWrapped, lastFolded);
}

void EraseTurtleBy(Unit& unit, SpriteWay way) {
  GraphState& s = unit.state;
  if (!s.Flag(turtleVisible) || s.savedCount == 0) return;
  if (!CanRun(way)) way = SpriteWay::plain;
  const int shape = ShapeAt(StateCaches::ShapeRef(s));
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
        const SpriteBytes& g = BytesAround<Layout>(s, shape, flags);
        if (inside) {
          RestoreInside<Layout>(screen, s, g);
        } else if (s.savedCount == laid.count && FoldsWhole<Layout>(s)) {
          firstFolded = RestoreFolded<Layout>(screen, s, g, way);
        } else {
          firstFolded = RestoreAtEdge<Layout>(screen, s, laid, g, way);
        }
      });
      s.SetFlag(pointWrapped, firstFolded);
      return;
    }
  }
  // A saved count or shape that DrawTurtle did not leave: the stored pairs, read as they lie.
  for (int i = s.savedCount - 1; i >= 0; --i) {
    const Point p = ShapePoint(s, StateCaches::ShapeRef(s) + 2 * i);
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
