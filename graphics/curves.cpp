#include "graphics/curves.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "graphics/dots.h"
#include "graphics/heading.h"
#include "graphics/turtle.h"

namespace umo {

namespace {

// --- Circles ------------------------------------------------------------------------------

// The two points of (p, q): left before right, one point when p is 0.
void PlotPair(PointSink sink, Point centre, std::uint16_t p, int q) {
  const std::int16_t y = Wrap16(centre.y + q);
  if (p != 0) sink({Wrap16(centre.x - p), y});
  sink({Wrap16(centre.x + p), y});
}

// The four points of (p, q): below the centre before above it, two points when q is 0.
void PlotFour(PointSink sink, Point centre, std::uint16_t p, std::uint16_t q) {
  if (q != 0) PlotPair(sink, centre, p, -q);
  PlotPair(sink, centre, p, q);
}

// The points of one pair a >= b >= 0: the steep ones (b, a) before the flat ones (a, b). A pair
// on a diagonal is not swapped and a zero offset is not mirrored, so no point comes twice.
void PlotCirclePoints(PointSink sink, Point centre, std::uint16_t a, std::uint16_t b) {
  if (a != b) PlotFour(sink, centre, b, a);
  PlotFour(sink, centre, a, b);
}

// The sink of the drawings: every point through WritePixel.
struct WriteEach {
  Unit& unit;
  void operator()(Point p) const { WritePixel(unit, p.x, p.y); }
};

// a is the larger offset, b the smaller; a follows b around the eighth by one Newton step per
// pass, started from the previous a, and plot gets every pair. For radii up to 32,767, a + q
// stays in 16 bits.
template <typename Plot>
constexpr void WalkEighth(std::uint16_t r, Plot&& plot) {
  const std::uint32_t rSquared = std::uint32_t{r} * r;
  std::uint16_t a = r;
  std::uint16_t b = 0;
  do {
    plot(a, b);
    ++b;
    const std::uint32_t n = rSquared - std::uint32_t{b} * b;
    std::uint32_t q = n / a;
    if (2 * (n % a) > a) ++q;
    a = Narrow<std::uint16_t>((a + q) / 2);
  } while (a >= b);
}

// WalkEighth's larger offsets for the radii of the circles that fit inside a viewport (at most
// 200 rows high, so a radius of at most 99), worked out at compile time by WalkEighth itself:
// such a circle takes pass b's a from the table instead of a division (3.6 KB, and 1.5 KB for
// its runs below).
constexpr int tabledRadii = 99;

constexpr std::size_t EighthPasses(int r) {
  std::size_t passes = 0;
  WalkEighth(static_cast<std::uint16_t>(r), [&](std::uint16_t, std::uint16_t) { ++passes; });
  return passes;
}

constexpr std::size_t tabledPasses = [] {
  std::size_t passes = 0;
  for (int r = 1; r <= tabledRadii; ++r) passes += EighthPasses(r);
  return passes;
}();

// The passes of one radius that share their larger offset: from the pass where it first comes
// to the pass before it changes. Their (b, a) points lie side by side in the rows y - a and
// y + a, as runs of columns.
constexpr std::size_t EighthRuns(int r) {
  std::size_t runs = 0;
  int last = -1;
  WalkEighth(static_cast<std::uint16_t>(r), [&](std::uint16_t a, std::uint16_t) {
    if (a != last) ++runs;
    last = a;
  });
  return runs;
}

constexpr std::size_t tabledRuns = [] {
  std::size_t runs = 0;
  for (int r = 1; r <= tabledRadii; ++r) runs += EighthRuns(r);
  return runs;
}();

struct EighthTable {
  // Radius r's passes are a[first[r]] to a[first[r + 1] - 1], pass b at a[first[r] + b].
  std::array<std::uint16_t, tabledRadii + 2> first{};
  std::array<std::uint8_t, tabledPasses> a{};
  // Its runs of passes with one a end at the passes lastOfRun[firstRun[r]] to
  // lastOfRun[firstRun[r + 1] - 1].
  std::array<std::uint16_t, tabledRadii + 2> firstRun{};
  std::array<std::uint8_t, tabledRuns> lastOfRun{};
};

constexpr EighthTable eighths = [] {
  EighthTable t;
  std::size_t at = 0;
  std::size_t runs = 0;
  for (int r = 1; r <= tabledRadii; ++r) {
    t.first[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(at);
    t.firstRun[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(runs);
    WalkEighth(static_cast<std::uint16_t>(r), [&](std::uint16_t a, std::uint16_t b) {
      // A pass with a new a begins a run; the pass before it ended the one before.
      if (b != 0 && a != t.a[at - 1]) t.lastOfRun[runs++] = static_cast<std::uint8_t>(b - 1);
      t.a[at++] = static_cast<std::uint8_t>(a);
    });
    t.lastOfRun[runs++] = static_cast<std::uint8_t>(at - 1 - t.first[static_cast<std::size_t>(r)]);
  }
  t.first[tabledRadii + 1] = static_cast<std::uint16_t>(at);
  t.firstRun[tabledRadii + 1] = static_cast<std::uint16_t>(runs);
  return t;
}();
static_assert(tabledRadii <= 255, "the table holds each a and b in a byte");

// The longest run of a circle's top or bottom, to be written as one word: the first, across the
// centre.
constexpr int longestEighthRun = [] {
  int longest = 0;
  for (int r = 1; r <= tabledRadii; ++r) {
    const std::size_t first = eighths.firstRun[static_cast<std::size_t>(r)];
    longest = std::max(longest, 2 * eighths.lastOfRun[first] + 1);
  }
  return longest;
}();
static_assert(longestEighthRun <= ColumnRuns<PixelLayout<2>>::longest);

// The same points as DrawCirclePointByPoint's for a circle that lies wholly inside the viewport
// (so of a radius in the table), written without the viewport test through the table
// of rows, in a loop made for one geometry and kind of ink. The points go in two sets, none in
// both: the steep ones (a, b) of each pass off the diagonal, four a pass in the rows y - b and
// y + b (two when b is 0), and the flat ones (b, a) of every pass, which for the passes of one
// a lie side by side: a run of columns in each of the rows y - a and y + a on either side
// (joined across the centre for the first a), each run written as one word.
template <typename Layout, typename Ink>
class InsideCircle {
 public:
  InsideCircle(std::uint8_t* screen, Point centre, Ink ink)
      : screen_(screen), x_(centre.x), y_(centre.y), ink_(ink) {}

  void Draw(int r) const {
    const auto radius = static_cast<std::size_t>(r);
    const std::uint8_t* const a = eighths.a.data() + eighths.first[radius];
    const int passes = eighths.first[radius + 1] - eighths.first[radius];
    // Only the last pass can lie on the diagonal; its points are flat ones.
    const int steep = passes - (a[passes - 1] == passes - 1 ? 1 : 0);
    if (steep != 0) {
      std::uint8_t* const row = Row(y_);
      Plot(row, ColumnOf(x_ - a[0]));
      Plot(row, ColumnOf(x_ + a[0]));
    }
    for (int b = 1; b < steep; ++b) {
      const Column left = ColumnOf(x_ - a[b]), right = ColumnOf(x_ + a[b]);
      std::uint8_t* const below = Row(y_ - b);
      std::uint8_t* const above = Row(y_ + b);
      Plot(below, left);
      Plot(below, right);
      Plot(above, left);
      Plot(above, right);
    }
    const std::uint8_t* const lastOfRun = eighths.lastOfRun.data() + eighths.firstRun[radius];
    const int runs = eighths.firstRun[radius + 1] - eighths.firstRun[radius];
    int last = lastOfRun[0];
    Runs(a[0], x_ - last, 2 * last + 1);
    for (int i = 1; i < runs; ++i) {
      const int first = last + 1;
      last = lastOfRun[i];
      Runs(a[first], x_ + first, last - first + 1);
      Runs(a[first], x_ - last, last - first + 1);
    }
  }

 private:
  // A column's byte in its row and its pixel field.
  struct Column {
    int byte;
    std::uint8_t field;
  };
  static Column ColumnOf(int x) { return {x >> Layout::columnShift, Layout::Field(x)}; }

  std::uint8_t* Row(int y) const { return screen_ + rowOffsets[static_cast<std::size_t>(y)]; }

  void Plot(std::uint8_t* row, Column c) const {
    std::uint8_t& at = row[c.byte];
    at = ink_(at, c.field);
  }

  // `count` columns from x in the rows y - a and y + a.
  void Runs(int a, int x, int count) const {
    WriteColumnRun<Layout>(Row(y_ - a), x, count, ink_);
    WriteColumnRun<Layout>(Row(y_ + a), x, count, ink_);
  }

  std::uint8_t* screen_;
  int x_;
  int y_;
  Ink ink_;
};

// --- Arcs ---------------------------------------------------------------------------------

struct Arc {
  PointSink write;
  std::uint16_t r;  // 3 to 32,767
  std::uint32_t rSquared;
  Point reference;             // where the sector being drawn touches its axis
  Point last{-1, -1};          // where the previous sector stopped writing; (-1, -1): none
  std::uint8_t sectorBit = 1;  // bit j set for sector j

  bool Is(std::uint8_t mask) const { return (sectorBit & mask) != 0; }
};

// One walk through a sector: u along the reference point's axis, v across it.
struct SectorWalk {
  std::uint16_t u;
  int v = 0;
  Point p;
};

// One step across the axis, with one Newton step for the new u. The halving rounds up.
void ArcStep(const Arc& arc, SectorWalk& w) {
  ++w.v;
  const std::int64_t n = std::int64_t{arc.rSquared} - std::int64_t{w.v} * w.v;
  if (n < 0) return;
  const auto remaining = Narrow<std::uint32_t>(n);
  std::uint32_t q = remaining / w.u;
  if (2 * (remaining % w.u) > w.u) ++q;
  const auto next = Narrow<std::uint16_t>((w.u + q + 1) / 2);
  const int d = w.u - next;
  w.u = next;
  const int change = arc.Is(changeNegated) ? -d : d;
  const int unit = arc.Is(unitStepNegative) ? -1 : 1;
  const int dx = arc.Is(axesSwapped) ? unit : change;
  const int dy = arc.Is(axesSwapped) ? change : unit;
  w.p = {Wrap16(w.p.x + dx), Wrap16(w.p.y + dy)};
}

// The directions lo to hi (0 <= lo <= hi <= 45) of the current sector, from its axis towards
// its diagonal. A sector that steps onto the point where the previous one stopped ends there,
// so a diagonal point shared by two sectors is written once.
void DrawArcSector(Arc& arc, int lo, int hi) {
  if (lo == hi) return;
  if (arc.Is(oddSectors)) {
    const int mirroredLo = 45 - hi;
    hi = 45 - lo;
    lo = mirroredLo;
  }
  const int first = Narrow<int>((std::uint32_t{arc.r} * SineOf(lo)) >> 16);
  const int last = Narrow<int>((std::uint32_t{arc.r} * SineOf(hi) + 32768) >> 16);
  SectorWalk w{arc.r, 0, arc.reference};
  while (w.v < first) ArcStep(arc, w);
  arc.write(w.p);
  while (w.v < last) {
    ArcStep(arc, w);
    if (w.p == arc.last) return;
    arc.write(w.p);
  }
  arc.last = w.p;
}

void MoveReference(Arc& arc, int k) {
  const auto at = static_cast<std::size_t>(2 * k);
  arc.reference = {Wrap16(arc.reference.x + arcSteps[at] * arc.r),
                   Wrap16(arc.reference.y + arcSteps[at + 1] * arc.r)};
}

// Everything of DrawArc between borrowing the turtle and giving it back.
void DrawArcOnLoan(GraphState& s, std::int16_t angle, std::int16_t radius, PointSink sink) {
  if (radius == 0) return;
  // -32,768 has no magnitude in the 16-bit working values of the iteration.
  if (radius == std::numeric_limits<std::int16_t>::min()) return;
  const int r = radius > 0 ? radius : -radius;
  const int turn = radius > 0 ? -angle : angle;  // counter-clockwise positive
  if (r <= 2 || turn == 0) return;

  TurnBy(s, turn > 0 ? 90 : -90);  // towards the centre
  int start = s.heading - 180;
  if (start < 0) start += 360;
  AdvanceTurtle(s, r);
  const Point centre{s.turtleX.integer, s.turtleY.integer};
  // From the centre, keeping the fractions, to the end point.
  ApplyHeading(s, start + turn);
  AdvanceTurtle(s, r);
  const int end = s.heading;

  int lo = turn < 0 ? end : start;
  int hi = turn < 0 ? start : end;
  if (lo >= hi) hi += 360;

  Arc arc{sink, Narrow<std::uint16_t>(r), Narrow<std::uint32_t>(r * r), centre};
  // With lo below 360 and hi at most lo + 360, the sectors passed and drawn number at most 16.
  int k = 0;
  for (; lo > 45; lo -= 45, hi -= 45, ++k) {
    MoveReference(arc, k);
    arc.sectorBit = std::rotl(arc.sectorBit, 1);
  }
  for (;; ++k, lo = 0, hi -= 45) {
    MoveReference(arc, k);
    DrawArcSector(arc, lo, hi < 45 ? hi : 45);
    arc.sectorBit = std::rotl(arc.sectorBit, 1);
    if (hi < 45) break;
  }
  // The end point of the fixed-point walk, whether or not a sector wrote it already.
  sink({s.turtleX.integer, s.turtleY.integer});
}

}  // namespace

void DrawCirclePointByPoint(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t radius,
                            std::int16_t colour, PointSink sink) {
  const SpriteGuard guard(unit);
  GraphState& s = unit.state;
  const Point centre = PointToInternal(s, x, y);
  if (radius < 0) return;
  const LentInk lent(s, colour);
  const std::uint16_t r = radius == 0 ? 1 : Narrow<std::uint16_t>(radius);
  WalkEighth(r, [&](std::uint16_t a, std::uint16_t b) { PlotCirclePoints(sink, centre, a, b); });
}

void DrawCircle(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t radius,
                std::int16_t colour) {
  GraphState& s = unit.state;
  const Point centre = PointToInternal(s, x, y);
  const int r = radius == 0 ? 1 : radius;
  // No point lies further than r from the centre along either axis; a circle inside the
  // viewport has a radius in the table.
  const bool inside = radius >= 0 && r <= tabledRadii && centre.x - r >= s.viewLeft &&
                      centre.x + r <= s.viewRight && centre.y - r >= s.viewBottom &&
                      centre.y + r <= s.viewTop;
  if (!inside) {
    WriteEach write{unit};
    DrawCirclePointByPoint(unit, x, y, radius, colour, PointSink(write));
    return;
  }
  const SpriteGuard guard(unit);
  const LentInk lent(s, colour);
  std::uint8_t* screen = unit.screen.data();
  WithPixelLayout(s, [&](auto layout) {
    WithInkRule(s, [&](auto ink) {
      const InsideCircle<decltype(layout), decltype(ink)> circle(screen, centre, ink);
      circle.Draw(r);
    });
  });
}

void DrawArcThrough(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t angle,
                    std::int16_t radius, std::int16_t colour, PointSink sink) {
  const SpriteGuard guard(unit);
  GraphState& s = unit.state;
  const Fixed16 savedX = s.turtleX;
  const Fixed16 savedY = s.turtleY;
  const std::int16_t savedHeading = s.heading;
  {
    const LentInk lent(s, colour);
    const Point start = PointToInternal(s, x, y);
    SetTurtleAt(s, start.x, start.y);
    DrawArcOnLoan(s, angle, radius, sink);
  }
  s.turtleX = savedX;
  s.turtleY = savedY;
  ApplyHeading(s, savedHeading);
}

void DrawArc(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour) {
  WriteEach write{unit};
  DrawArcThrough(unit, x, y, angle, radius, colour, PointSink(write));
}

}  // namespace umo
