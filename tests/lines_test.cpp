// Lines: the exact points of the stepping, clipping point by point, colours, and the turtle
// step's pen, wrap-around and reached point.

#include "graphics/lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "graphics/heading.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

// The points of the line from a to b worked out from the rounding rule rather than the error
// term: after k steps along the longer axis the other axis has moved k * m / L units toward b,
// rounded to the nearest unit, an exact half toward a.
std::vector<Pixel> ReferenceLine(int x1, int y1, int x2, int y2) {
  const long long dx = x2 - x1, dy = y2 - y1;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long length = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long m = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  std::vector<Pixel> points;
  for (long long k = 0; k <= length; ++k) {
    const long long minor = length == 0 ? 0 : (2 * k * m + length - 1) / (2 * length);
    const long long along = xMajor ? k : minor, across = xMajor ? minor : k;
    points.push_back({static_cast<int>(x1 + sx * along), static_cast<int>(y1 + sy * across)});
  }
  return points;
}

// The screen pixels that DrawSegment between two user points sets: the points go to internal
// coordinates with 16-bit wrapping sums, the line is stepped there, and only its points in the
// viewport count.
std::vector<Pixel> SegmentPixels(const GraphState& s, int x1, int y1, int x2, int y2) {
  const std::vector<Pixel> internal =
      ReferenceLine(Wrap16(x1 + s.viewLeft), Wrap16(s.viewTop - y1), Wrap16(x2 + s.viewLeft),
                    Wrap16(s.viewTop - y2));
  std::vector<Pixel> pixels;
  for (const Pixel& p : internal) {
    if (p.column >= s.viewLeft && p.column <= s.viewRight && p.row >= s.viewBottom &&
        p.row <= s.viewTop)
      pixels.push_back({p.column, 199 - p.row});
  }
  return Sorted(pixels);
}

std::vector<Pixel> Screen(std::initializer_list<Pixel> pixels) {
  return Sorted(pixels);
}

// With the viewport on the whole screen, user coordinates are screen coordinates.
TEST_F(Mode4Test, ExampleLinesSetExactlyTheirPoints) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
    std::vector<Pixel> points;
  };
  const Case cases[] = {
      // The two directions of one line round their halves differently.
      {0, 0, 4, 2, Screen({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}})},
      {4, 2, 0, 0, Screen({{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}})},
      {0, 0, 2, 4, Screen({{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}})},
      {2, 4, 0, 0, Screen({{2, 4}, {2, 3}, {1, 2}, {1, 1}, {0, 0}})},
      {0, 0, 5, 2, Screen({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}})},
      {5, 5, 5, 5, Screen({{5, 5}})},
      {0, 0, 3, 3, Screen({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
      {319, 0, 316, 3, Screen({{319, 0}, {318, 1}, {317, 2}, {316, 3}})},
      {10, 7, 3, 7, Screen({{3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}})},
      {6, 2, 6, 9, Screen({{6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}})},
      {198, 199, 201, 199, Screen({{198, 199}, {199, 199}, {200, 199}, {201, 199}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
    screen.fill(0);
    DrawSegment(unit, c.x1, c.y1, c.x2, c.y2, 2);
    EXPECT_EQ(Changed(platform::ScreenImage{}, screen, 2), c.points);
    EXPECT_EQ(c.points, SegmentPixels(state, c.x1, c.y1, c.x2, c.y2));
  }
}

TEST_F(Mode6Test, HorizontalAndVerticalRunsTwoColour) {
  DrawSegment(unit, 5, 10, 20, 10, 1);
  DrawSegment(unit, 639, 199, 639, 196, 1);
  platform::ScreenImage expected{};
  for (int column = 5; column <= 20; ++column) SetPixelAt(expected, 1, column, 10, 1);
  for (int row = 196; row <= 199; ++row) SetPixelAt(expected, 1, 639, row, 1);
  EXPECT_EQ(Changed(expected, screen, 1), std::vector<Pixel>{});
}

// Lines between random points on and around the screen set exactly the points of the rounding
// rule that lie on it, in both geometries.
TEST_F(UnitTest, RandomLinesFollowTheRoundingRule) {
  std::mt19937 random(25);
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    const int maxX = state.screenMaxX, bits = state.bitsPerPixel;
    std::uniform_int_distribution<int> x(-60, maxX + 60), y(-60, 259);
    for (int i = 0; i < 300; ++i) {
      const int x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
      screen.fill(0);
      DrawSegment(unit, Wrap16(x1), Wrap16(y1), Wrap16(x2), Wrap16(y2), 1);
      ASSERT_EQ(Changed(platform::ScreenImage{}, screen, bits),
                SegmentPixels(state, x1, y1, x2, y2))
          << "mode " << mode << ": (" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ")";
    }
  }
}

// A line clipped to a small viewport sets the same pixels there as the same line drawn in the
// whole screen, and nothing outside it; end points range over the whole 16-bit plane too.
TEST_F(Mode4Test, ClippingEqualsTheSameLineInALargerViewport) {
  std::mt19937 random(2);
  std::uniform_int_distribution<int> near(-400, 500), any(-32768, 32767);
  const int left = 50, top = 40, right = 120, bottom = 110;
  for (int i = 0; i < 240; ++i) {
    auto pick = [&] { return i < 200 ? near(random) : any(random); };
    // User points of the small viewport; the whole screen sees them shifted by its corner.
    const int x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
    SCOPED_TRACE(::testing::Message()
                 << "(" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ")");
    SetViewport(unit, 0, 0, 319, 199);
    screen = Patterned();
    DrawSegment(unit, Wrap16(x1 + left), Wrap16(y1 + top), Wrap16(x2 + left), Wrap16(y2 + top), 2);
    platform::ScreenImage expected = Patterned();
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        SetPixelAt(expected, 2, column, row, PixelAt(screen, 2, column, row));

    SetViewport(unit, left, top, right, bottom);
    screen = Patterned();
    DrawSegment(unit, Wrap16(x1), Wrap16(y1), Wrap16(x2), Wrap16(y2), 2);
    ASSERT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});
  }
}

// Each point of a line in a mapped colour goes through ColorMap once; two turtle steps that
// share a point translate it twice.
TEST_F(Mode4Test, MappedColourLineTranslatesEachPointOnce) {
  SetColorMap(unit, 1, 2, 3, 0);
  screen = Patterned();
  DrawSegment(unit, 10, 10, 60, 33, 255);
  platform::ScreenImage expected = Patterned();
  for (const Pixel& p : ReferenceLine(10, 10, 60, 33))
    SetPixelAt(expected, 2, p.column, p.row, (PixelAt(expected, 2, p.column, p.row) + 1) % 4);
  EXPECT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});

  screen = Patterned();
  state.inkColor = 200;
  state.modeFlags = turtleStep;
  DrawLine(unit, {100, 100}, {104, 100});
  DrawLine(unit, {104, 100}, {104, 103});
  expected = Patterned();
  const int row = 199 - 100;
  for (int column = 100; column <= 103; ++column)
    SetPixelAt(expected, 2, column, row, (PixelAt(expected, 2, column, row) + 1) % 4);
  SetPixelAt(expected, 2, 104, row, (PixelAt(expected, 2, 104, row) + 2) % 4);
  for (int r = row - 3; r < row; ++r)
    SetPixelAt(expected, 2, 104, r, (PixelAt(expected, 2, 104, r) + 1) % 4);
  EXPECT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});
}

// DrawSegment draws a plain line whatever the turtle's switches say: with the pen up, and
// clipped instead of wrapped; it gives back the ink and the switches and leaves the turtle.
TEST_F(Mode4Test, DrawSegmentIgnoresPenAndWrapAndRestoresTheInk) {
  SetViewport(unit, 100, 50, 200, 150);  // user x and y 0..100
  SetTurtleAt(state, 120, 80);
  state.inkColor = 1;
  for (std::uint8_t flags : {std::uint8_t{penLifted | wrapEnabled},
                             std::uint8_t{turtleStep | penLifted | wrapEnabled | pointWrapped}}) {
    SCOPED_TRACE(int{flags});
    state.modeFlags = flags;
    screen.fill(0);
    DrawSegment(unit, 90, 10, 130, 10, 2);
    DrawSegment(unit, 50, 95, 50, 120, 3);
    platform::ScreenImage expected{};
    for (int column = 190; column <= 200; ++column) SetPixelAt(expected, 2, column, 60, 2);
    for (int row = 145; row <= 150; ++row) SetPixelAt(expected, 2, 150, row, 3);
    EXPECT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});
    EXPECT_EQ(state.inkColor, 1);
    EXPECT_EQ(state.modeFlags, flags);
    EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 120}));
    EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 80}));
  }
}

// Turtle steps in the viewport of internal columns 100-200 and rows 49-149 (101 by 101).
class TurtleStepTest : public Mode4Test {
 protected:
  void SetUp() override {
    Mode4Test::SetUp();
    SetViewport(unit, 100, 50, 200, 150);
    state.inkColor = 3;
  }
  // Screen pixels of internal points.
  static std::vector<Pixel> Internal(std::initializer_list<std::pair<int, int>> runs, int y) {
    std::vector<Pixel> pixels;
    for (auto [from, to] : runs)
      for (int x = from; x <= to; ++x) pixels.push_back({x, 199 - y});
    return Sorted(pixels);
  }
};

TEST_F(TurtleStepTest, WrappedStepContinuesFromTheOppositeEdge) {
  struct Case {
    Point start, end, reached;
    std::vector<Pixel> points;  // screen pixels
  };
  std::vector<Pixel> diagonal;
  for (int k = 0; k < 5; ++k) diagonal.push_back({195 + k, 199 - (145 + k)});
  diagonal.push_back({200, 199 - 49});
  for (int k = 0; k < 5; ++k) diagonal.push_back({100 + k, 199 - (50 + k)});
  std::vector<Pixel> vertical;
  for (int y = 54; y >= 49; --y) vertical.push_back({150, 199 - y});
  for (int y = 149; y >= 140; --y) vertical.push_back({150, 199 - y});
  const Case cases[] = {
      // From viewRight - 19 to viewRight + 20 on one row.
      {{181, 100}, {220, 100}, {119, 100}, Internal({{181, 200}, {100, 119}}, 100)},
      {{119, 100}, {80, 100}, {181, 100}, Internal({{181, 200}, {100, 119}}, 100)},
      {{150, 54}, {150, 39}, {150, 140}, Sorted(vertical)},
      // Through the top-right corner: shifted by a whole width and a whole height.
      {{195, 145}, {205, 155}, {104, 54}, Sorted(diagonal)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.start.x << ", " << c.start.y << ")-(" << c.end.x
                                      << ", " << c.end.y << ")");
    for (bool penUp : {false, true}) {
      state.modeFlags =
          static_cast<std::uint8_t>(turtleStep | wrapEnabled | (penUp ? penLifted : 0));
      screen.fill(0);
      EXPECT_EQ(DrawLine(unit, c.start, c.end), c.reached) << "pen up " << penUp;
      EXPECT_EQ(Changed(platform::ScreenImage{}, screen, 2),
                penUp ? std::vector<Pixel>{} : c.points);
      EXPECT_TRUE(state.Flag(pointWrapped));
    }
  }
}

TEST_F(TurtleStepTest, StepWithoutWrapReturnsItsEndOutside) {
  state.modeFlags = turtleStep;
  EXPECT_EQ(DrawLine(unit, {181, 100}, {220, 100}), (Point{220, 100}));
  EXPECT_EQ(Changed(platform::ScreenImage{}, screen, 2), Internal({{181, 200}}, 100));
  // A plain line with wrap on is not wrapped either.
  state.modeFlags = wrapEnabled;
  screen.fill(0);
  EXPECT_EQ(DrawLine(unit, {181, 90}, {220, 90}), (Point{220, 90}));
  EXPECT_EQ(Changed(platform::ScreenImage{}, screen, 2), Internal({{181, 200}}, 90));
  EXPECT_FALSE(state.Flag(pointWrapped));
}

// A line longer than 32,768 along its major axis is drawn whole.
TEST_F(Mode4Test, LongLinesAreDrawnWhole) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {-30000, 5, 30000, 5},      {-32768, -32568, 32767, 32767}, {30000, 199, -30000, 0},
      {-200, -32568, 600, 32767}, {32767, -32568, -32768, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
    screen.fill(0);
    DrawSegment(unit, c.x1, c.y1, c.x2, c.y2, 1);
    const std::vector<Pixel> expected = SegmentPixels(state, c.x1, c.y1, c.x2, c.y2);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Changed(platform::ScreenImage{}, screen, 2), expected);
  }
  // The first case crosses the whole of row 5.
  screen.fill(0);
  DrawSegment(unit, -30000, 5, 30000, 5, 1);
  for (int column = 0; column <= 319; ++column) ASSERT_EQ(PixelAt(screen, 2, column, 5), 1);

  // User y -32,768 is internal row 199 + 32,768, which wraps to -32,569: this line lies wholly
  // below the screen.
  screen.fill(0);
  DrawSegment(unit, -32768, -32768, 32767, 32767, 1);
  EXPECT_EQ(screen, platform::ScreenImage{});

  // A long turtle step reaches its end, folded into the viewport when wrap is on.
  state.modeFlags = turtleStep;
  EXPECT_EQ(DrawLine(unit, {-20000, 100}, {20000, 100}), (Point{20000, 100}));
  state.modeFlags = turtleStep | wrapEnabled;
  EXPECT_EQ(DrawLine(unit, {-20000, 100}, {20000, 100}), (Point{160, 100}));
}

// --- DrawLine against a point-by-point reading of its rules ---------------------------------

// DrawLine as its rules read: every point tested against the viewport, folded into it for a
// turtle step with wrap-around, plotted by the colour rule at a position kept by one-step
// moves, unless the pen is up for a turtle step.
Point PlainDrawLine(GraphState& s, ScreenImage& screen, Point start, Point end) {
  const int dx = end.x - start.x, dy = end.y - start.y;
  const bool xDown = dx < 0, yDown = dy < 0;
  const int ax = xDown ? -dx : dx, ay = yDown ? -dy : dy;
  const bool xMajor = ax >= ay;
  const int length = xMajor ? ax : ay, minor = xMajor ? ay : ax;
  const bool step = s.Flag(turtleStep);
  int error = length / 2;
  Point p = start;
  ScreenPosition at = LocatePixel(s, p.x, p.y);
  for (int count = length;; --count) {
    bool inside = InViewport(s, p.x, p.y);
    if (!inside && step && s.Flag(wrapEnabled)) {
      p = WrapPoint(s, p);
      at = LocatePixel(s, p.x, p.y);
      inside = true;
    }
    if (inside && !(step && s.Flag(penLifted))) ApplyColorRule(s, screen, at);
    if (count == 0) return p;
    bool minorMoves = false;
    if (error >= minor) {
      error -= minor;
    } else {
      error += length - minor;
      minorMoves = true;
    }
    auto move = [&](bool alongX, bool down) {
      if (alongX) {
        p.x = Wrap16(p.x + (down ? -1 : 1));
        down ? StepLeft(s, at) : StepRight(s, at);
      } else {
        p.y = Wrap16(p.y + (down ? -1 : 1));
        down ? StepDown(at, p.y) : StepUp(at, p.y);
      }
    };
    move(xMajor, xMajor ? xDown : yDown);
    if (minorMoves) move(!xMajor, xMajor ? yDown : xDown);
  }
}

// A random ink and random flags of a line or turtle step: turtle step, wrap-around, the pen
// lifted about once in liftOneIn rounds, and pointWrapped as a step before may have left it.
void RandomInkAndLineFlags(GraphState& state, std::mt19937& random, int liftOneIn) {
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  state.inkColor = RandomInk(random);
  state.SetFlag(turtleStep, between(0, 1) == 1);
  state.SetFlag(wrapEnabled, between(0, 1) == 1);
  state.SetFlag(penLifted, between(0, liftOneIn - 1) == 0);
  state.SetFlag(pointWrapped, between(0, 1) == 1);
}

// DrawLine's points, colours, reached point and pointWrapped agree with the plain reading for
// plain lines and turtle steps (pen up or down, wrap-around on or off), in both geometries,
// with direct and mapped inks, in viewports of 2 pixels up to the whole screen: steps of one
// pixel or none at and across the viewport's edges, lines along and near the axes, runs that
// begin and end at every column within a byte, lines touching the edges, and end points
// anywhere in the 16-bit plane.
TEST_F(UnitTest, LinesMatchThePointByPointRules) {
  std::mt19937 random(1529);
  std::mt19937_64 random64(1530);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 4000; ++round) {
    RandomDrawingPlace(unit, round, random);
    RandomInkAndLineFlags(state, random, 6);
    RandomBytes(screen, random64);
    // The start near the viewport, sometimes on its edge; the end by the kind of line.
    auto near = [&](int low, int high, int spread) {
      switch (between(0, 3)) {
        case 0:
          return low;
        case 1:
          return high;
        default:
          return between(low - spread, high + spread);
      }
    };
    const int spread = between(0, 1) == 0 ? 3 : 40;
    Point start{Wrap16(near(state.viewLeft, state.viewRight, spread)),
                Wrap16(near(state.viewBottom, state.viewTop, spread))};
    Point end{};
    // Far ends walk tens of thousands of points: one line in twenty.
    switch (between(0, 19) == 0 ? between(4, 5) : between(0, 3)) {
      case 0:  // a step of one pixel or none
        end = {Wrap16(start.x + between(-1, 1)), Wrap16(start.y + between(-1, 1))};
        break;
      case 1:  // along an axis
        end = between(0, 1) == 0 ? Point{Wrap16(start.x + between(-90, 90)), start.y}
                                 : Point{start.x, Wrap16(start.y + between(-90, 90))};
        break;
      case 2:  // near an axis: long runs
        end = between(0, 1) == 0
                  ? Point{Wrap16(start.x + between(-300, 300)), Wrap16(start.y + between(-3, 3))}
                  : Point{Wrap16(start.x + between(-3, 3)), Wrap16(start.y + between(-150, 150))};
        break;
      case 3:  // anywhere near the viewport
        end = {Wrap16(near(state.viewLeft, state.viewRight, 60)),
               Wrap16(near(state.viewBottom, state.viewTop, 60))};
        break;
      case 4:  // far away, the minor length large too
        end = {Wrap16(between(-32768, 32767)), Wrap16(between(-32768, 32767))};
        break;
      default:  // both ends far away
        start = {Wrap16(between(-32768, 32767)), Wrap16(between(-32768, 32767))};
        end = {Wrap16(between(-2000, 2000)), Wrap16(between(-2000, 2000))};
        break;
    }
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": mode " << int{Mode()} << ", viewport " << state.viewLeft
                 << ".." << state.viewRight << " x " << state.viewBottom << ".." << state.viewTop
                 << ", (" << start.x << ", " << start.y << ")-(" << end.x << ", " << end.y
                 << "), flags " << int{state.modeFlags} << ", ink " << int{state.inkColor});
    GraphState expectedState = state;
    ScreenImage expectedScreen = screen;
    const Point expectedReached = PlainDrawLine(expectedState, expectedScreen, start, end);
    ASSERT_EQ(DrawLine(unit, start, end), expectedReached);
    ASSERT_EQ(state, expectedState);
    ASSERT_TRUE(SameScreen(state, expectedScreen, screen));
  }
}

// Lines of every length class through the whole screen, plotted from far outside it: the
// longest lines the 16-bit plane holds, the lengths around the screen's widths, minor lengths
// from 1 to the length, both major axes and all four directions. The plotting finds the minor
// axis's moves by a reciprocal of the length or of the minor length; these are its largest
// quotients.
TEST_F(UnitTest, LongLinesAcrossTheScreenMatchThePointByPointRules) {
  std::mt19937 random(2804);
  std::mt19937_64 random64(2805);
  auto between = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  const int lengths[] = {2, 199, 200, 319, 638, 639, 640, 641, 1000, 32767, 32768, 65534, 65535};
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    for (const int length : lengths) {
      for (int round = 0; round < 12; ++round) {
        const int minor = round < 4 ? std::min(round + 1, length)
                                    : (round < 8 ? Narrow<int>(length - between(0, 2))
                                                 : Narrow<int>(between(1, length)));
        const bool xMajor = round % 2 == 0;
        // A point on the screen that the line passes next to, and where along the line it
        // lies: as far as both ends stay in the 16-bit plane. The line rises to the right, or
        // with its rows turned over (y to 199 - y) falls.
        const bool falls = between(0, 1) == 1;
        const std::int64_t yLow = falls ? 199 - 32767 : -32768, yHigh = falls ? 199 + 32768 : 32767;
        const std::int64_t px = between(0, state.screenMaxX), py = between(0, 199);
        const std::int64_t dx = xMajor ? length : minor, dy = xMajor ? minor : length;
        std::int64_t low = std::max<std::int64_t>(0, px + dx - 32767);
        std::int64_t high = std::min<std::int64_t>(dx, px + 32768);
        if (dy > 0) {  // b = a * dy / dx from py - yLow down to py + dy - yHigh
          low = std::max(low, (py + dy - yHigh) * dx / dy + 1);
          high = std::min(high, (py - yLow) * dx / dy);
        }
        if (low > high) continue;
        const std::int64_t a = between(low, high), b = a * dy / dx;
        const auto row = [&](std::int64_t y) { return Narrow<std::int16_t>(falls ? 199 - y : y); };
        Point start{Narrow<std::int16_t>(px - a), row(py - b)};
        Point end{Narrow<std::int16_t>(px - a + dx), row(py - b + dy)};
        if (between(0, 1) == 1) std::swap(start, end);
        state.inkColor = RandomInk(random);
        state.modeFlags = 0;
        RandomBytes(screen, random64);
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << ": (" << start.x << ", " << start.y << ")-(" << end.x
                     << ", " << end.y << "), ink " << int{state.inkColor});
        GraphState expectedState = state;
        ScreenImage expectedScreen = screen;
        PlainDrawLine(expectedState, expectedScreen, start, end);
        DrawLine(unit, start, end);
        ASSERT_TRUE(SameScreen(state, expectedScreen, screen));
      }
    }
  }
}

// AdvanceTurtle as its rules read: the magnitude times each factor, 65,535 standing for one
// whole pixel, added or taken away by the sign bits, which a negative distance turns over.
void PlainAdvance(GraphState& s, int distance) {
  std::uint8_t signs = s.headingSigns;
  std::uint32_t m = static_cast<std::uint32_t>(distance);
  if (distance < 0) {
    signs = LowByte(~signs);
    m = static_cast<std::uint32_t>(-distance);
  }
  const auto product = [m](std::uint16_t f) { return f == 65535 ? m * 65536 : m * f; };
  const std::uint32_t y = s.turtleY.Raw(), x = s.turtleX.Raw();
  s.turtleY.SetRaw((signs & 1) ? y - product(s.headingSine) : y + product(s.headingSine));
  s.turtleX.SetRaw((signs & 2) ? x - product(s.headingCosine) : x + product(s.headingCosine));
}

// TurtleForward and TurtleBackward with the sprite hidden agree with the plain reading of a
// step (the move, then DrawLine from the old pixel to the new one, the turtle at the reached
// point), in both geometries, viewports of 2 pixels up to the whole screen, direct and mapped
// inks, the pen up or down, wrap-around on or off: mostly steps of one unit or none, from
// pixels on, next to and just inside the viewport's edges, from outside it, with fractions at
// a pixel's edges, along the axes and at any heading.
TEST_F(UnitTest, TurtleStepsMatchThePlainStep) {
  std::mt19937 random(1561);
  std::mt19937_64 random64(1562);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto near = [&](int low, int high) {
    const int offsets[] = {-1, 0, 1, 2};
    switch (between(0, 4)) {
      case 0:
        return low + offsets[between(0, 3)];
      case 1:
        return high - offsets[between(0, 3)];
      case 2:
        return between(-32000, 32000);
      default:
        return between(low - 3, high + 3);
    }
  };
  auto fraction = [&] {
    const int edges[] = {0, 1, 0x8000, 0xFFFF};
    return static_cast<std::uint16_t>(between(0, 2) == 0 ? edges[between(0, 3)]
                                                         : between(0, 0xFFFF));
  };
  for (int round = 0; round < 6000; ++round) {
    RandomDrawingPlace(unit, round, random);
    RandomInkAndLineFlags(state, random, 4);
    ApplyHeading(state, between(0, 2) == 0 ? 90 * between(0, 3) : between(0, 359));
    state.turtleX = {fraction(), Wrap16(near(state.viewLeft, state.viewRight))};
    state.turtleY = {fraction(), Wrap16(near(state.viewBottom, state.viewTop))};
    RandomBytes(screen, random64);
    const int distance = between(0, 4) == 0 ? between(-3, 3) : between(-1, 1);
    const bool backward = between(0, 1) == 1;
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": mode " << int{Mode()} << ", viewport " << state.viewLeft
                 << ".." << state.viewRight << " x " << state.viewBottom << ".." << state.viewTop
                 << ", turtle " << state.turtleX.integer << ":" << state.turtleX.fraction << ", "
                 << state.turtleY.integer << ":" << state.turtleY.fraction << ", heading "
                 << state.heading << ", distance " << distance << ", flags " << int{state.modeFlags}
                 << ", ink " << int{state.inkColor});
    GraphState expectedState = state;
    ScreenImage expectedScreen = screen;
    expectedState.SetFlag(turtleStep, true);
    const Point from{expectedState.turtleX.integer, expectedState.turtleY.integer};
    PlainAdvance(expectedState, distance);
    const Point reached =
        PlainDrawLine(expectedState, expectedScreen, from,
                      {expectedState.turtleX.integer, expectedState.turtleY.integer});
    expectedState.turtleX.integer = reached.x;
    expectedState.turtleY.integer = reached.y;
    backward ? TurtleBackward(unit, Wrap16(-distance)) : TurtleForward(unit, Wrap16(distance));
    ASSERT_EQ(state, expectedState);
    ASSERT_TRUE(SameScreen(state, expectedScreen, screen));
  }
}

// Runs of every length from every column within a byte, alone and as the runs of shallow and
// steep lines, in both geometries: the runs are written several bytes at a time.
TEST_F(UnitTest, RunsOfEveryLengthAndColumn) {
  const ScreenImage patterned = Patterned();
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    for (const std::uint8_t ink : {std::uint8_t{1}, std::uint8_t{0xFF}}) {
      SetColorMap(unit, 1, 0, 3, 2);
      state.inkColor = ink;
      for (int length = 1; length <= 140; length += length < 70 ? 1 : 7) {
        for (int column = 0; column < 8; ++column) {
          for (int rise : {0, 1, 2, 5}) {
            for (bool backwards : {false, true}) {
              for (bool steep : {false, true}) {
                // A line of `rise` + 1 runs of about `length` points each.
                const int along = length * (rise + 1) - 1;
                Point start{Wrap16(8 + column), 20};
                Point end = steep ? Point{Wrap16(start.x + rise), Wrap16(start.y + along)}
                                  : Point{Wrap16(start.x + along), Wrap16(start.y + rise)};
                if (steep && along > 170) continue;
                if (backwards) std::swap(start, end);
                SCOPED_TRACE(::testing::Message()
                             << "mode " << mode << ", ink " << int{ink} << ", (" << start.x << ", "
                             << start.y << ")-(" << end.x << ", " << end.y << ")");
                screen = patterned;
                GraphState expectedState = state;
                ScreenImage expectedScreen = screen;
                PlainDrawLine(expectedState, expectedScreen, start, end);
                DrawLine(unit, start, end);
                if (screen != expectedScreen) {
                  ASSERT_TRUE(SameScreen(state, expectedScreen, screen));
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace umo::testing
