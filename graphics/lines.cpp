#include "graphics/lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/dots.h"
#include "graphics/viewport.h"

namespace umo {

namespace {

// --- The line as the stepping sees it ----------------------------------------------------
//
// From the start point, `length` steps along the major axis; the error term starts at
// length / 2, loses `minor` at every step and, where it would fall below 0, gains `length`
// while the minor axis moves one unit. After k steps it is therefore
// length / 2 - k * minor + c * length, between 0 and length - 1, where c is the number of
// minor moves so far: c(k) = ceil((k * minor - length / 2) / length).

// Every field is a whole int: the plotting reads them right after they are stored, and a load
// that takes part of a wider store waits for it.
struct LineSteps {
  int startX = 0;
  int startY = 0;
  int length = 0;  // the major axis's magnitude, 0 to 65,535
  int minor = 0;   // the minor axis's magnitude, 0 to length
  int xMajor = 0;
  int xDecreasing = 0;
  int yDecreasing = 0;
};

LineSteps StepsOf(Point start, Point end) {
  // The magnitudes are unsigned 16-bit: end points anywhere in the 16-bit range differ by at
  // most 65,535 along an axis. The whole line is drawn even when it is longer than 32,768.
  const int dx = end.x >= start.x ? end.x - start.x : start.x - end.x;
  const int dy = end.y >= start.y ? end.y - start.y : start.y - end.y;
  const bool xMajor = dx >= dy;  // a tie goes to x
  return {start.x, start.y,         xMajor ? dx : dy, xMajor ? dy : dx,
          xMajor,  end.x < start.x, end.y < start.y};
}

// The minor moves in the first k steps.
std::int64_t MinorMovesIn(const LineSteps& l, std::int64_t k) {
  if (k == 0) return 0;
  return (k * l.minor - l.length / 2 + l.length - 1) / l.length;
}

// --- The general walk, point by point ----------------------------------------------------

// One unit along an axis; the screen position follows by a one-step move, never by locating.
template <bool isX, bool decreasing>
void Move(const GraphState& s, Point& p, ScreenPosition& at) {
  if constexpr (isX && decreasing) {
    p.x = Wrap16(p.x - 1);
    StepLeft(s, at);
  } else if constexpr (isX) {
    p.x = Wrap16(p.x + 1);
    StepRight(s, at);
  } else if constexpr (decreasing) {
    p.y = Wrap16(p.y - 1);
    StepDown(at, p.y);
  } else {
    p.y = Wrap16(p.y + 1);
    StepUp(at, p.y);
  }
}

// The stepping itself, testing every point against the viewport, as a turtle step with
// wrap-around needs it: a point outside is folded in and the walk goes on from there. The
// major axis moves on every step, the minor one on the steps where the error term runs out.
// One copy for each major axis and pair of directions, so that the loop tests none of them.
template <bool xMajor, bool xDecreasing, bool yDecreasing>
Point Walk(Unit& unit, Point p, std::uint16_t length, std::uint16_t m) {
  GraphState& s = unit.state;
  const bool step = s.Flag(turtleStep);
  const bool wraps = step && s.Flag(wrapEnabled);
  const bool plots = !(step && s.Flag(penLifted));

  std::uint16_t error = Narrow<std::uint16_t>(length / 2);
  ScreenPosition at = LocatePixel(s, p.x, p.y);
  for (int count = length;; --count) {
    bool inside = InViewport(s, p.x, p.y);
    if (!inside && wraps) {
      p = WrapPoint(s, p);
      at = LocatePixel(s, p.x, p.y);
      inside = true;
    }
    if (inside && plots) ApplyColorRule(s, unit.screen, at);
    if (count == 0) break;
    bool minorMoves = false;
    if (error >= m) {
      error = Narrow<std::uint16_t>(error - m);
    } else {
      error = Narrow<std::uint16_t>(error - m + length);
      minorMoves = true;
    }
    Move<xMajor, xMajor ? xDecreasing : yDecreasing>(s, p, at);
    if (minorMoves) Move<!xMajor, xMajor ? yDecreasing : xDecreasing>(s, p, at);
  }
  return p;
}

using WalkFunction = Point (*)(Unit&, Point, std::uint16_t, std::uint16_t);
// Indexed by x major, x decreasing, y decreasing, from the highest bit down.
constexpr WalkFunction walks[8] = {
    Walk<false, false, false>, Walk<false, false, true>, Walk<false, true, false>,
    Walk<false, true, true>,   Walk<true, false, false>, Walk<true, false, true>,
    Walk<true, true, false>,   Walk<true, true, true>,
};

[[gnu::noinline]] Point WalkPointByPoint(Unit& unit, const LineSteps& l) {
  const int which = (l.xMajor ? 4 : 0) | (l.xDecreasing ? 2 : 0) | (l.yDecreasing ? 1 : 0);
  const Point start{Narrow<std::int16_t>(l.startX), Narrow<std::int16_t>(l.startY)};
  return walks[which](unit, start, Narrow<std::uint16_t>(l.length), Narrow<std::uint16_t>(l.minor));
}

// --- Clipped once, then plotted without tests --------------------------------------------

// The units u = 0, 1, 2, ... that a coordinate starting at `from` can move in its direction
// and stay within lo..hi: first to last, none when first > last.
struct Units {
  std::int64_t first;
  std::int64_t last;
};
Units UnitsWithin(int from, bool decreasing, int lo, int hi) {
  return decreasing ? Units{from - hi, from - lo} : Units{lo - from, hi - from};
}

// The steps 0 to length whose points lie in the viewport: the points of a line run
// monotonously along both axes, so they are one range of steps, found from the formula for
// c(k) above without stepping. None when first > last.
Units StepsInViewport(const GraphState& s, const LineSteps& l) {
  const Units xs = UnitsWithin(l.startX, l.xDecreasing, s.viewLeft, s.viewRight);
  const Units ys = UnitsWithin(l.startY, l.yDecreasing, s.viewBottom, s.viewTop);
  const Units major = l.xMajor ? xs : ys;
  const Units minor = l.xMajor ? ys : xs;
  const std::int64_t cFirst = std::max<std::int64_t>(minor.first, 0);
  const std::int64_t cLast = std::min<std::int64_t>(minor.last, l.minor);
  if (cFirst > cLast) return {1, 0};
  const std::int64_t length = l.length, m = l.minor, half = l.length / 2;
  Units steps{std::max<std::int64_t>(major.first, 0), std::min(major.last, length)};
  // c(k) >= c exactly when k * m > (c - 1) * length + length / 2, and c(k) <= c exactly when
  // k * m <= c * length + length / 2; c(k) never exceeds m.
  if (cFirst > 0) steps.first = std::max(steps.first, ((cFirst - 1) * length + half) / m + 1);
  if (cLast < m) steps.last = std::min(steps.last, (cLast * length + half) / m);
  return steps;
}

// Where the stepping stands: a point of the line and the error term there.
struct LinePoint {
  std::ptrdiff_t x = 0;
  std::ptrdiff_t y = 0;
  int error = 0;
};

// The point after k steps.
LinePoint PointAt(const LineSteps& l, std::int64_t k) {
  const std::int64_t c = MinorMovesIn(l, k);
  const int along = Narrow<int>(l.xMajor ? k : c);
  const int across = Narrow<int>(l.xMajor ? c : k);
  return {l.startX + (l.xDecreasing ? -along : along),
          l.startY + (l.yDecreasing ? -across : across),
          Narrow<int>(l.length / 2 - k * l.minor + c * l.length)};
}

// --- The minor axis by a reciprocal --------------------------------------------------------
//
// Along a line the minor axis's moves follow from the error term's rule without stepping it:
// walked from a point whose error term is e, the minor axis has moved
// floor((j * minor + length - 1 - e) / length) units after j steps (the steps at which the
// error term runs out). The plotting finds such quotients with a multiplication by a
// reciprocal and a shift, one addition a point or a run, instead of stepping the error term
// and testing it at every point.
//
// floor(n / d) is (n * R) >> reciprocalShift with R = ceil(2^reciprocalShift / d) whenever
// n * d <= 2^reciprocalShift: R = (2^reciprocalShift + f) / d with 0 <= f < d, so n * R is
// 2^reciprocalShift * n / d plus n * f / d, less than 2^reciprocalShift / d, and the fraction
// of n / d is at most (d - 1) / d; the sum stays below the next whole number. The plotters say
// why their n stay within that bound, and why their sums fit in 63 bits.
constexpr int reciprocalShift = 42;

constexpr std::int64_t ComputeReciprocal(std::int64_t d) {
  return ((std::int64_t{1} << reciprocalShift) + d - 1) / d;
}

// The reciprocals of the lengths of lines on the screen, worked out at compile time: a 64-bit
// division costs more than the plotting of a short line.
constexpr int tabledReciprocals = 640;
constexpr std::array<std::int64_t, tabledReciprocals> reciprocals = [] {
  std::array<std::int64_t, tabledReciprocals> all{};
  for (int d = 1; d < tabledReciprocals; ++d)
    all[static_cast<std::size_t>(d)] = ComputeReciprocal(d);
  return all;
}();

// R for d, 1 to 65,535.
std::int64_t Reciprocal(std::int64_t d) {
  return d < tabledReciprocals ? reciprocals[static_cast<std::size_t>(d)] : ComputeReciprocal(d);
}

// The points of a line that are plotted, walked so that the column never decreases: from the
// first of them, or for a line drawn towards lower columns from the last of them, which gives
// the same points counted from the other end. After j steps from (x, y) the minor axis has
// moved floor((j * minor + bias) / length) units, with bias between 0 and length - 1: for the
// first point length - 1 - e, for the last point e, where e is the error term there. Each move
// of y is one rowStep (1 or -1); the major axis moves one unit a step.
struct PlottedPoints {
  std::ptrdiff_t x = 0;
  std::ptrdiff_t y = 0;
  std::ptrdiff_t rowStep = 1;
  std::int64_t bias = 0;
  int points = 0;
};

// Steps `steps` of the line as they are plotted; both ends of the line lie in the viewport when
// `whole`, and steps are then all of them.
PlottedPoints PlottedOf(const LineSteps& l, Units steps, bool whole) {
  const bool back = l.xDecreasing;
  LinePoint p;
  if (whole) {
    // The error term is length / 2 at both ends.
    const int along = l.xMajor ? l.length : l.minor;
    const int across = l.xMajor ? l.minor : l.length;
    p = {back ? l.startX - along : l.startX,
         back ? l.startY + (l.yDecreasing ? -across : across) : l.startY, l.length / 2};
  } else {
    p = PointAt(l, back ? steps.last : steps.first);
  }
  return {p.x, p.y, l.yDecreasing == back ? 1 : -1, back ? p.error : l.length - 1 - p.error,
          Narrow<int>(steps.last - steps.first + 1)};
}

// The plotting of one line's points in the viewport, in one geometry with the ink fixed.
template <typename Layout, typename Ink>
class LinePlotter {
 public:
  LinePlotter(std::uint8_t* screen, Ink ink) : screen_(screen), ink_(ink) {}

  // Along x the points fall into runs of columns, one a row. Run c (c >= 1) begins after
  // ceil((c * length - bias) / minor) = floor((c * length + minor - 1 - bias) / minor) steps,
  // a quotient by the reciprocal of minor: one addition a run. Up to the run after the last,
  // c * length <= (points - 1) * minor + bias + length, so n = c * length + minor - 1 - bias
  // is at most points * minor + length, with points <= 640: n * minor < 641 * 2^32 < 2^42, and
  // n * R < (points + length / minor) * 2^42 + n < 2^59. A run is written as one 64-bit word
  // where it fits in one, as runs of up to 29 (or 57) columns always do.
  void AlongX(const PlottedPoints& line, int length, int minor) const {
    std::ptrdiff_t x = line.x;
    const std::ptrdiff_t end = x + line.points;  // the column after the last
    if (minor == 0) {
      Run(line.y, x, line.points);
      return;
    }
    const std::int64_t r = Reciprocal(minor);
    // The column where run 1 begins, and the steps from one run's beginning to the next's.
    std::int64_t next = (std::int64_t{x} << reciprocalShift) + (length + minor - 1 - line.bias) * r;
    const std::int64_t step = length * r;
    std::ptrdiff_t y = line.y;
    // Runs have q or q + 1 points, q = length / minor, the first and the last no more: with
    // q + 1 <= longest every run fits in one word.
    if (length < Runs::longest * minor) {
      for (std::ptrdiff_t to; (to = next >> reciprocalShift) < end; next += step) {
        ShortRun(y, x, to - x);
        x = to;
        y += line.rowStep;
      }
      ShortRun(y, x, end - x);
    } else {
      for (std::ptrdiff_t to; (to = next >> reciprocalShift) < end; next += step) {
        Run(y, x, to - x);
        x = to;
        y += line.rowStep;
      }
      Run(y, x, end - x);
    }
  }

  // Along y every point has a row of its own. The column after j steps is a quotient by the
  // reciprocal of length: one addition a point. With n = j * minor + bias and j < points <= 200,
  // n < 200 * length: n * length < 200 * 2^32 < 2^42, and n * R < 200 * 2^42 + n.
  void AlongY(const PlottedPoints& line, int length, int minor) const {
    const std::int64_t r = Reciprocal(length);
    std::int64_t at = (std::int64_t{line.x} << reciprocalShift) + line.bias * r;
    const std::int64_t step = minor * r;
    std::ptrdiff_t y = line.y;
    for (int points = line.points;;) {
      PlotPoint(y, at);
      if (--points == 0) break;
      y += line.rowStep;
      at += step;
    }
  }

 private:
  using Runs = ColumnRuns<Layout>;
  static constexpr int bitsPerPixel = Runs::bitsPerPixel;

  std::uint8_t* Byte(std::ptrdiff_t y, std::ptrdiff_t x) const {
    return screen_ + rowOffsets[static_cast<std::size_t>(y)] + (x >> Layout::columnShift);
  }

  // The run of `count` columns (1 to Runs::longest) from x in row y, in one word.
  void ShortRun(std::ptrdiff_t y, std::ptrdiff_t x, std::ptrdiff_t count) const {
    WriteColumnRun<Layout>(screen_ + rowOffsets[static_cast<std::size_t>(y)], x, count, ink_);
  }

  // A run of any length, eight bytes at a time.
  void Run(std::ptrdiff_t y, std::ptrdiff_t x, std::ptrdiff_t count) const {
    std::uint8_t* at = Byte(y, x);
    int before = static_cast<int>(x & (Layout::perByte - 1)) * bitsPerPixel;
    std::int64_t bits = count * bitsPerPixel;
    for (; bits > 64 - before; bits -= 64 - before, before = 0, at += 8) {
      const std::uint64_t w = LoadScreenWord(at);
      StoreScreenWord(at, MergeUnderMask(w, ink_.WholeWord(w), ~std::uint64_t{0} >> before));
    }
    const std::uint64_t w = LoadScreenWord(at);
    const std::uint64_t mask = (~std::uint64_t{0} << (64 - bits)) >> before;
    StoreScreenWord(at, MergeUnderMask(w, ink_.WholeWord(w), mask));
  }

  // The point in row y whose column is at >> reciprocalShift.
  void PlotPoint(std::ptrdiff_t y, std::int64_t at) const {
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(at >> reciprocalShift);
    std::uint8_t& byte = *Byte(y, x);
    byte = ink_(byte, Layout::Field(x));
  }

  std::uint8_t* screen_;
  Ink ink_;
};

// The points of the line that lie in the viewport, with inkColor.
void PlotClipped(Unit& unit, const LineSteps& l, bool bothEndsInside) {
  const GraphState& s = unit.state;
  const Units steps = bothEndsInside ? Units{0, l.length} : StepsInViewport(s, l);
  if (steps.first > steps.last) return;
  const PlottedPoints points = PlottedOf(l, steps, bothEndsInside);
  std::uint8_t* screen = unit.screen.data();
  WithPixelLayout(s, [&](auto layout) {
    WithInkRule(s, [&](auto ink) {
      const LinePlotter<decltype(layout), decltype(ink)> plotter(screen, ink);
      l.xMajor ? plotter.AlongX(points, l.length, l.minor)
               : plotter.AlongY(points, l.length, l.minor);
    });
  });
}

}  // namespace

Point DrawAnyLine(Unit& unit, Point start, Point end) {
  GraphState& s = unit.state;
  const bool step = s.Flag(turtleStep);
  const bool bothEndsInside = BothInViewport(s, start.x, start.y, end.x, end.y);
  // A turtle step with wrap-around folds every point that leaves the viewport back into it
  // and goes on from there; a line whose two ends lie inside never leaves it.
  if (step && s.Flag(wrapEnabled) && !bothEndsInside) {
    return WalkPointByPoint(unit, StepsOf(start, end));
  }
  if (!(step && s.Flag(penLifted))) PlotClipped(unit, StepsOf(start, end), bothEndsInside);
  return end;
}

// A plain line: never wrapped, drawn whatever the pen, and the turtle stays where it is. It
// is DrawLine's without a turtle step, plotted straight away.
void DrawSegment(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point start = PointToInternal(s, x1, y1);
  const Point end = PointToInternal(s, x2, y2);
  const LentInk lent(s, colour);
  PlotClipped(unit, StepsOf(start, end), BothInViewport(s, start.x, start.y, end.x, end.y));
}

}  // namespace umo
