#include "graphics/lines.h"

#include <algorithm>
#include <array>
#include <bit>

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

// The stepping of one line in one geometry and pair of directions, with the ink fixed; every
// point it plots lies in the viewport.
//
// The points of a line fall into runs: along y a run of rows in one column, along x a run of
// columns in one row. After the first run every run has q or q + 1 points, q = length / minor:
// a run that starts with the error term e (between length - minor and length - 1) has q + 1
// points exactly when e >= q * minor, and the next one starts with
// e + length - (points of the run) * minor.
template <typename Layout, bool xDecreasing, bool yDecreasing, typename Ink>
class LinePlotter {
 public:
  LinePlotter(std::uint8_t* screen, const LineSteps& l, Ink ink)
      : screen_(screen), length_(l.length), minor_(l.minor), ink_(ink) {}

  void PlotAlongY(LinePoint p, int points) const {
    if (2 * minor_ > length_) {
      for (;;) {
        PlotRow(p.x, p.y, Layout::Field(p.x));
        if (--points == 0) break;
        const std::ptrdiff_t moves = StepError(p);
        p.y += yStep;
        MoveIf<xStep>(p.x, moves);
      }
      return;
    }
    int run = FirstRun(p, points);
    for (;;) {
      PlotRows(p, run, Layout::Field(p.x));
      points -= run;
      if (points == 0) break;
      NextRun(p, run);
      p.x += xStep;
      p.y += yStep * run;
      // Whole runs of q or q + 1 rows while another point follows them: the row after q rows
      // is written either way, under no pixel field when it begins the next run.
      const int q = length_ / minor_;
      while (points > q + 1) {
        const std::uint8_t field = Layout::Field(p.x);
        PlotRows(p, q, field);
        const int longer = p.error >= q * minor_ ? 1 : 0;
        PlotRow(p.x, p.y + yStep * q, LowByte(field & -longer));
        run = q + longer;
        points -= run;
        NextRun(p, run);
        p.x += xStep;
        p.y += yStep * run;
      }
      run = std::min(q + (p.error >= q * minor_ ? 1 : 0), points);
    }
  }

  void PlotAlongX(LinePoint p, int points) const {
    if (Ink::isMapped || 2 * minor_ > length_) {
      PlotAlongXByBytes(p, points);
      return;
    }
    const std::uint64_t solid = std::uint64_t{ink_.Solid()} * 0x0101010101010101u;
    int run = FirstRun(p, points);
    const int q = minor_ == 0 ? 0 : length_ / minor_;
    for (;;) {
      PlotColumns(p, run, solid);
      points -= run;
      if (points == 0) break;
      NextRun(p, run);
      p.x += xStep * run;
      p.y += yStep;
      run = std::min(q + (p.error >= q * minor_ ? 1 : 0), points);
    }
  }

  // Along x up to eight points in a row fall into one byte; a byte's points are taken
  // together, so that no point reads a byte that the point before has just written.
  void PlotAlongXByBytes(LinePoint p, int points) const {
    for (; points > 0 && !AtByteStart(p.x); --points) {
      PlotRow(p.x, p.y, Layout::Field(p.x));
      StepAlongX(p);
    }
    for (; points >= Layout::perByte; points -= Layout::perByte) PlotByte(p);
    for (; points > 0; --points) {
      PlotRow(p.x, p.y, Layout::Field(p.x));
      StepAlongX(p);
    }
  }

 private:
  static constexpr int xStep = xDecreasing ? -1 : 1;
  static constexpr int yStep = yDecreasing ? -1 : 1;

  static constexpr bool AtByteStart(std::ptrdiff_t x) {
    return (x & (Layout::perByte - 1)) == (xDecreasing ? Layout::perByte - 1 : 0);
  }

  // The pixel fields of a byte in the order that the line steps through them: slot 0 first.
  static constexpr std::uint8_t SlotField(int slot) {
    return Layout::Field(xDecreasing ? Layout::perByte - 1 - slot : slot);
  }

  // One step of the error term; all ones when the minor axis moves, else 0. No branch: the
  // moves follow no pattern that a branch could learn, so the result is a mask and not a
  // bool, and the error term is chosen from two values formed side by side.
  std::ptrdiff_t StepError(LinePoint& p) const {
    const int lost = p.error - minor_;
    const int gained = lost + length_;
    p.error = lost < 0 ? gained : lost;
    return std::ptrdiff_t{lost} >> 31;
  }

  // Moves one unit along an axis where `moves` (a mask from StepError) is all ones.
  template <int step>
  static void MoveIf(std::ptrdiff_t& coordinate, std::ptrdiff_t moves) {
    if constexpr (step > 0) {
      coordinate -= moves;
    } else {
      coordinate += moves;
    }
  }

  void StepAlongX(LinePoint& p) const {
    const std::ptrdiff_t moves = StepError(p);
    p.x += xStep;
    MoveIf<yStep>(p.y, moves);
  }

  // The points of one whole byte column, from its slot 0 on. The points in one row make one
  // run of slots; each point's write carries the run so far, so the last write of a row has
  // all of it, and every byte is read before any is written.
  void PlotByte(LinePoint& p) const {
    constexpr int n = Layout::perByte;
    std::uint8_t* const column = screen_ + (p.x >> Layout::columnShift);
    std::uint8_t* at[n];
    std::uint8_t run[n];
    std::ptrdiff_t moves = 0;
    for (int slot = 0; slot < n; ++slot) {
      at[slot] = column + Row(p.y);
      run[slot] = LowByte(((slot == 0 ? 0 : run[slot - 1]) & ~moves) | SlotField(slot));
      moves = StepError(p);
      MoveIf<yStep>(p.y, moves);
    }
    p.x += n * xStep;
    std::uint8_t bytes[n];
    for (int slot = 0; slot < n; ++slot) bytes[slot] = *at[slot];
    for (int slot = 0; slot < n; ++slot) *at[slot] = ink_(bytes[slot], run[slot]);
  }

  static std::size_t Row(std::ptrdiff_t y) { return rowOffsets[static_cast<std::size_t>(y)]; }

  // The points of the run that starts at p: up to the first step where the error term runs
  // out, all of them on a line without minor moves.
  int FirstRun(const LinePoint& p, int points) const {
    if (minor_ == 0) return points;
    return std::min(p.error / minor_ + 1, points);
  }

  // From the first point of a run to the first point of the next: the error term after the
  // run's steps and the minor move.
  void NextRun(LinePoint& p, int run) const { p.error += length_ - run * minor_; }

  // The colour rule at column x of row y, for the pixel fields under mask.
  void PlotRow(std::ptrdiff_t x, std::ptrdiff_t y, std::uint8_t mask) const {
    std::uint8_t& at = screen_[Row(y) + static_cast<std::size_t>(x >> Layout::columnShift)];
    at = ink_(at, mask);
  }

  // `count` rows (at least 1) from p's, in p's column.
  void PlotRows(const LinePoint& p, int count, std::uint8_t field) const {
    std::uint8_t* const column = screen_ + (p.x >> Layout::columnShift);
    const std::uint16_t* row = rowOffsets.data() + p.y;
    for (;;) {
      column[*row] = ink_(column[*row], field);
      if (--count == 0) break;
      row += yStep;
    }
  }

  // `count` columns from p's, in p's row, eight bytes at a time: the bytes of a word outside
  // the run are written back as they were.
  void PlotColumns(const LinePoint& p, int count, std::uint64_t solid) const {
    const std::ptrdiff_t left = xDecreasing ? p.x - (count - 1) : p.x;
    std::uint8_t* at = screen_ + Row(p.y) + (left >> Layout::columnShift);
    int before = static_cast<int>(left & (Layout::perByte - 1)) * bitsPerPixel;
    int bits = count * bitsPerPixel;
    for (; bits > 64 - before; bits -= 64 - before, before = 0, at += 8) {
      StoreScreenWord(at, MergeUnderMask(LoadScreenWord(at), solid, ~std::uint64_t{0} >> before));
    }
    const std::uint64_t mask = (~std::uint64_t{0} << (64 - bits)) >> before;
    StoreScreenWord(at, MergeUnderMask(LoadScreenWord(at), solid, mask));
  }

  static constexpr int bitsPerPixel = 8 / Layout::perByte;

  std::uint8_t* screen_;
  int length_;
  int minor_;
  Ink ink_;
};

template <typename Layout, bool xDecreasing, bool yDecreasing, typename Ink>
void PlotSteps(std::uint8_t* screen, const LineSteps& l, Units steps, Ink ink) {
  const LinePlotter<Layout, xDecreasing, yDecreasing, Ink> plotter(screen, l, ink);
  const LinePoint first = PointAt(l, steps.first);
  const int points = Narrow<int>(steps.last - steps.first + 1);
  l.xMajor ? plotter.PlotAlongX(first, points) : plotter.PlotAlongY(first, points);
}

// The points of the line that lie in the viewport, with inkColor.
void PlotClipped(Unit& unit, const LineSteps& l, bool bothEndsInside) {
  const GraphState& s = unit.state;
  const Units steps = bothEndsInside ? Units{0, l.length} : StepsInViewport(s, l);
  if (steps.first > steps.last) return;
  std::uint8_t* screen = unit.screen.data();
  WithPixelLayout(s, [&](auto layout) {
    using Layout = decltype(layout);
    WithInkRule(s, [&](auto ink) {
      using Ink = decltype(ink);
      if (l.xDecreasing) {
        l.yDecreasing ? PlotSteps<Layout, true, true, Ink>(screen, l, steps, ink)
                      : PlotSteps<Layout, true, false, Ink>(screen, l, steps, ink);
      } else {
        l.yDecreasing ? PlotSteps<Layout, false, true, Ink>(screen, l, steps, ink)
                      : PlotSteps<Layout, false, false, Ink>(screen, l, steps, ink);
      }
    });
  });
}

}  // namespace

Point DrawAnyLine(Unit& unit, Point start, Point end) {
  GraphState& s = unit.state;
  const bool step = s.Flag(turtleStep);
  const bool bothEndsInside = InViewport(s, start.x, start.y) && InViewport(s, end.x, end.y);
  // A turtle step with wrap-around folds every point that leaves the viewport back into it
  // and goes on from there; a line whose two ends lie inside never leaves it.
  if (step && s.Flag(wrapEnabled) && !bothEndsInside) {
    return WalkPointByPoint(unit, StepsOf(start, end));
  }
  if (!(step && s.Flag(penLifted))) PlotClipped(unit, StepsOf(start, end), bothEndsInside);
  return end;
}

// A plain line: never wrapped, drawn whatever the pen, and the turtle stays where it is.
void DrawSegment(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point start = PointToInternal(s, x1, y1);
  const Point end = PointToInternal(s, x2, y2);
  const LentInk lent(s, colour);
  s.SetFlag(turtleStep, false);
  DrawLine(unit, start, end);
}

}  // namespace umo
