// Circles and arcs: the points written and their order, the repeats, clipping, 16-bit wrap,
// mapped colours, and the turtle that DrawArc borrows and gives back.

#include "graphics/curves.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "graphics/dots.h"
#include "graphics/heading.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

// Points as pairs, which failure messages print as (x, y).
using Points = std::vector<std::pair<int, int>>;

Points AsPairs(const std::vector<Point>& points) {
  Points pairs;
  for (const Point& p : points) pairs.push_back({p.x, p.y});
  return pairs;
}

// The circles and arcs of these tests go through the point-by-point forms, which log every
// point they write; DrawCircle must leave the same screen and state as its point-by-point form.
class CurvesTest : public Mode4Test {
 protected:
  void Circle(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour) {
    const ScreenImage before = screen;
    const GraphState stateBefore = state;
    DrawCircle(unit, x, y, radius, colour);
    const ScreenImage drawn = screen;
    const GraphState stateDrawn = state;
    screen = before;
    state = stateBefore;
    DrawCirclePointByPoint(unit, x, y, radius, colour, PointSink(logged));
    EXPECT_EQ(screen, drawn);
    EXPECT_EQ(state, stateDrawn);
  }
  void Arc(std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
           std::int16_t colour) {
    DrawArcThrough(unit, x, y, angle, radius, colour, PointSink(logged));
  }

  // The writes so far, in user coordinates.
  Points UserWrites() const {
    Points user;
    for (const Point& p : log) {
      user.push_back({Wrap16(p.x - state.viewLeft), Wrap16(state.viewTop - p.y)});
    }
    return user;
  }

  // The screen as it was with the user points set to a direct colour.
  ScreenImage Painted(ScreenImage image, const Points& user, std::uint8_t colour) const {
    for (auto [x, y] : user) {
      const Point p = PointToInternal(state, Wrap16(x), Wrap16(y));
      SetPixelOf(state, image, p.x, p.y, colour);
    }
    return image;
  }

  int UserPixel(const ScreenImage& image, std::int16_t x, std::int16_t y) const {
    const Point p = PointToInternal(state, x, y);
    return PixelOf(state, image, p.x, p.y);
  }

  // Every pixel a different neighbour of its own, so a missed or doubled write shows.
  void FillWithStripes() {
    for (std::size_t i = 0; i < screen.size(); ++i) {
      screen[i] = static_cast<std::uint8_t>(0b00'01'10'11 + 0b01'01'01'01 * (i % 4));
    }
  }

  std::vector<Point> log;
  std::function<void(Point)> logged = [this](Point p) {
    log.push_back(p);
    WritePixel(unit, p.x, p.y);
  };
};

std::multiset<std::pair<int, int>> AsMultiset(const Points& points) {
  return {points.begin(), points.end()};
}

// --- DrawCircle ---------------------------------------------------------------------------

TEST_F(CurvesTest, CircleOfRadiusThreeWritesItsSixteenPointsInOrder) {
  state.inkColor = 1;
  state.modeFlags = penLifted | wrapEnabled;
  const ScreenImage before = screen;
  Circle(10, 10, 3, 2);
  const Points expected = {{10, 13}, {10, 7},  {7, 10}, {13, 10}, {9, 13}, {11, 13},
                           {9, 7},   {11, 7},  {7, 11}, {13, 11}, {7, 9},  {13, 9},
                           {8, 12},  {12, 12}, {8, 8},  {12, 8}};
  EXPECT_EQ(UserWrites(), expected);
  EXPECT_EQ(screen, Painted(before, expected, 2));
  EXPECT_EQ(state.inkColor, 1);
  EXPECT_EQ(state.modeFlags, penLifted | wrapEnabled);
}

// Each radius's pairs (a, b) mirror into the points written: all of them, each once.
TEST_F(CurvesTest, SmallRadiiWriteTheirPairsMirrored) {
  struct Case {
    std::int16_t radius;
    std::vector<std::pair<int, int>> pairs;
    std::size_t count;
  };
  const Case cases[] = {
      {0, {{1, 0}}, 4},
      {1, {{1, 0}}, 4},
      {2, {{2, 0}, {1, 1}}, 8},
      {3, {{3, 0}, {3, 1}, {2, 2}}, 16},
      {4, {{4, 0}, {4, 1}, {3, 2}}, 20},
      {5, {{5, 0}, {5, 1}, {4, 2}, {4, 3}}, 28},
      {10, {{10, 0}, {10, 1}, {10, 2}, {9, 3}, {9, 4}, {8, 5}, {8, 6}, {7, 7}}, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    log.clear();
    EnterMode4(unit);
    Circle(50, 60, c.radius, 3);
    std::multiset<std::pair<int, int>> expected;
    for (auto [a, b] : c.pairs) {
      for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
          expected.insert({50 + sx * a, 60 + sy * b});
          expected.insert({50 + sx * b, 60 + sy * a});
        }
      }
    }
    const std::set<std::pair<int, int>> distinct(expected.begin(), expected.end());
    EXPECT_EQ(log.size(), c.count);
    EXPECT_EQ(AsMultiset(UserWrites()), std::multiset(distinct.begin(), distinct.end()));
  }
}

TEST_F(CurvesTest, SmallestCirclesComeInTheirOrder) {
  // Radius 0 draws as 1: below, above, left, right of the centre.
  Circle(20, 20, 0, 3);
  EXPECT_EQ(UserWrites(), (Points{{20, 21}, {20, 19}, {19, 20}, {21, 20}}));
  log.clear();
  // Radius 2: the four axis points, then the four diagonal neighbours of the centre.
  Circle(20, 20, 2, 3);
  EXPECT_EQ(
      UserWrites(),
      (Points{{20, 22}, {20, 18}, {18, 20}, {22, 20}, {19, 21}, {21, 21}, {19, 19}, {21, 19}}));
}

// Every radius that fits inside the screen, centred at every column of a byte, in both
// geometries, direct and mapped: the inside circle's runs at the top and bottom are worked out
// for each radius at compile time, so each one is checked.
TEST_F(CurvesTest, EveryInsideRadiusAtEveryColumnOfAByte) {
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    SetColorMap(unit, 2, 3, 0, 1);
    for (const std::int16_t colour : {std::int16_t{1}, std::int16_t{255}}) {
      for (int radius = 0; radius <= 99; ++radius) {
        for (int x = 120; x < 128; ++x) {
          SCOPED_TRACE(::testing::Message() << "mode " << mode << ", colour " << colour
                                            << ", radius " << radius << ", centre x " << x);
          FillWithStripes();
          log.clear();
          Circle(Narrow<std::int16_t>(x), 99, Narrow<std::int16_t>(radius), colour);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(CurvesTest, NegativeRadiusDrawsNothing) {
  FillWithStripes();
  const ScreenImage before = screen;
  for (int radius : {-1, -2, -32768}) {
    Circle(100, 100, Wrap16(radius), 3);
    EXPECT_TRUE(log.empty()) << radius;
  }
  EXPECT_EQ(screen, before);
  EXPECT_EQ(state.inkColor, 3);
}

TEST_F(CurvesTest, CircleIsCutAtTheViewport) {
  SetViewport(unit, 100, 50, 119, 69);
  const ScreenImage before = screen;
  // Centred on the viewport's top-left pixel: only the quarter towards the inside lands.
  Circle(0, 0, 5, 3);
  EXPECT_EQ(log.size(), 28u);
  const Points inside = {{0, 5}, {5, 0}, {1, 5}, {5, 1}, {2, 4}, {4, 2}, {3, 4}, {4, 3}};
  EXPECT_EQ(screen, Painted(before, inside, 3));
}

TEST_F(CurvesTest, HugeCircleWrapsItsFarSideBackIn) {
  // Centre 32,700 columns left of the screen, radius 32,736: the near side crosses column 36,
  // and the far side, at column -65,436, wraps in 16 bits to column 100. Over the 200 rows
  // around the centre row the larger offset stays 32,736, so both are straight columns.
  const ScreenImage before = screen;
  DrawCircle(unit, -32700, 100, 32736, 3);
  Points columns;
  for (int y = 0; y < 200; ++y) {
    columns.push_back({36, y});
    columns.push_back({100, y});
  }
  EXPECT_EQ(screen, Painted(before, columns, 3));
}

// An inverting map turns each point of the circle once: once on the first drawing, back on
// the second.
TEST_F(CurvesTest, MappedColourMapsEveryCirclePointOnce) {
  FillWithStripes();
  BuildColorMap(state, {3, 2, 1, 0});
  const ScreenImage before = screen;
  Circle(150, 90, 10, 255);
  ASSERT_EQ(log.size(), 56u);
  const Points points = UserWrites();
  ScreenImage inverted = before;
  for (auto [x, y] : points) {
    const Point p = PointToInternal(state, Wrap16(x), Wrap16(y));
    SetPixelOf(state, inverted, p.x, p.y, 3 - PixelOf(state, inverted, p.x, p.y));
  }
  EXPECT_EQ(screen, inverted);
  Circle(150, 90, 10, 255);
  EXPECT_EQ(screen, before);
}

// --- DrawArc ------------------------------------------------------------------------------

struct ArcCase {
  const char* name;
  std::int16_t heading;
  std::int16_t angle;
  std::int16_t radius;
  Points writes;
};

TEST_F(CurvesTest, ArcsWriteTheirPointsInOrder) {
  const Points right = {{110, 90}, {109, 90}, {108, 90},  {107, 90}, {106, 91}, {105, 91},
                        {104, 92}, {103, 93}, {100, 100}, {100, 99}, {100, 98}, {100, 97},
                        {101, 96}, {101, 95}, {102, 94},  {110, 90}};
  const Points left = {{100, 100}, {100, 99}, {100, 98}, {100, 97}, {99, 96}, {99, 95},
                       {98, 94},   {97, 93},  {90, 90},  {91, 90},  {92, 90}, {93, 90},
                       {94, 91},   {95, 91},  {96, 92},  {90, 90}};
  const Points degrees45 = {{100, 100}, {100, 99}, {100, 98}, {100, 97}, {100, 96}, {100, 95},
                            {101, 94},  {101, 93}, {101, 92}, {102, 91}, {102, 90}, {103, 89},
                            {104, 88},  {105, 87}, {105, 86}, {106, 86}};
  const Points radius3 = {{103, 97}, {102, 97}, {101, 97}, {100, 100},
                          {100, 99}, {100, 98}, {103, 97}};
  const Points headingRight = {{100, 100}, {101, 100}, {102, 100}, {103, 100},
                               {104, 101}, {105, 101}, {105, 101}};
  const ArcCase cases[] = {
      {"quarter right", 90, 90, 10, right},
      {"quarter left", 90, -90, 10, left},
      {"quarter left by radius", 90, 90, -10, left},
      {"45 degrees, end point one column on", 90, 45, 20, degrees45},
      {"radius 3", 90, 90, 3, radius3},
      {"heading right", 0, 30, 10, headingRight},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    EnterMode4(unit);
    log.clear();
    ApplyHeading(state, c.heading);
    const ScreenImage before = screen;
    Arc(100, 100, c.angle, c.radius, 2);
    EXPECT_EQ(UserWrites(), c.writes);
    EXPECT_EQ(screen, Painted(before, c.writes, 2));
    EXPECT_EQ(state.heading, c.heading);
  }
}

TEST_F(CurvesTest, FullCircleArcRepeatsItsAxisAndStartPoints) {
  Arc(100, 100, 360, 10, 3);
  const Points writes = UserWrites();
  EXPECT_EQ(writes.size(), 61u);
  std::map<std::pair<int, int>, int> times;
  for (auto p : writes) ++times[p];
  EXPECT_EQ(times.size(), 56u);
  std::map<std::pair<int, int>, int> repeated;
  for (auto [p, n] : times) {
    if (n > 1) repeated[p] = n;
  }
  const std::map<std::pair<int, int>, int> expected = {
      {{110, 110}, 2}, {{120, 100}, 2}, {{110, 90}, 2}, {{100, 100}, 3}};
  EXPECT_EQ(repeated, expected);
  // Counted from the sine table and halved upwards, unlike the circle's points.
  EXPECT_EQ(times.count({100, 103}), 1u);
  EXPECT_EQ(times.count({101, 103}), 0u);
  // The start point opens the walk and the end point, the same one, closes it.
  EXPECT_EQ(writes.front(), std::pair(100, 100));
  EXPECT_EQ(writes.back(), std::pair(100, 100));
}

// With an inverting map every write turns a point: the axis points, written twice, come back;
// the start point, written three times, stays turned like the rest.
TEST_F(CurvesTest, MappedColourMapsArcPointsOnceForEveryWrite) {
  FillWithStripes();
  BuildColorMap(state, {3, 2, 1, 0});
  const ScreenImage before = screen;
  Arc(100, 100, 360, 10, 255);
  EXPECT_EQ(UserPixel(screen, 100, 100), 3 - UserPixel(before, 100, 100));
  EXPECT_EQ(UserPixel(screen, 101, 96), 3 - UserPixel(before, 101, 96));
  for (auto [x, y] : Points{{110, 110}, {120, 100}, {110, 90}}) {
    EXPECT_EQ(UserPixel(screen, Wrap16(x), Wrap16(y)), UserPixel(before, Wrap16(x), Wrap16(y)))
        << x << ", " << y;
  }
}

// A sector that steps onto the point (-1, -1), which stands for "no sector has stopped yet",
// ends there as if a previous sector had.
TEST_F(CurvesTest, ArcStopsOnThePointThatStandsForNone) {
  // Start at internal (-1, -2), turning left from heading up: the centre is (-11, -2) and
  // the first step of sector 0 goes from (-1, -2) up to (-1, -1). Only the end point, 30
  // degrees round at (-1.84, 3.5), follows.
  Arc(-1, 201, -30, 10, 3);
  EXPECT_EQ(AsPairs(log), (Points{{-1, -2}, {-2, 3}}));
}

TEST_F(CurvesTest, AnglesAreTakenModulo360) {
  struct Same {
    std::int16_t angle, radius, likeAngle, likeRadius;
  };
  const Same cases[] = {
      {370, 10, 10, 10},  {720, 10, 360, 10},   {-370, 10, -10, 10}, {-720, 7, -360, 7},
      {32767, 15, 7, 15}, {-32768, 15, -8, 15}, {50, -12, -50, 12},  {-135, -12, 135, 12},
  };
  for (const Same& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << ", " << c.radius);
    log.clear();
    Arc(150, 90, c.likeAngle, c.likeRadius, 3);
    const Points expected = AsPairs(log);
    ASSERT_FALSE(expected.empty());
    log.clear();
    Arc(150, 90, c.angle, c.radius, 3);
    EXPECT_EQ(AsPairs(log), expected);
  }
}

TEST_F(CurvesTest, ArcsTooSmallOrWithoutTurnDrawNothing) {
  struct Case {
    std::int16_t angle, radius;
  };
  const Case nothing[] = {{90, 0},  {90, 1},      {90, -1}, {90, 2},
                          {90, -2}, {90, -32768}, {0, 10},  {0, -10}};
  FillWithStripes();
  const ScreenImage before = screen;
  for (const Case& c : nothing) {
    Arc(150, 90, c.angle, c.radius, 3);
    EXPECT_TRUE(log.empty()) << c.angle << ", " << c.radius;
  }
  EXPECT_EQ(screen, before);
  for (int radius : {3, -3}) {
    log.clear();
    Arc(150, 90, 90, Wrap16(radius), 3);
    EXPECT_EQ(log.size(), 7u) << radius;
  }
}

// Whatever the arguments, refused ones too, the turtle stands and heads where it did.
TEST_F(CurvesTest, ArcLeavesTheTurtleAsItFoundIt) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any16(-32768, 32767);
  std::uniform_int_distribution<int> smallRadius(-300, 300);
  std::uniform_int_distribution<int> heading(0, 359);
  std::uniform_int_distribution<std::uint32_t> raw;
  const std::int16_t special[] = {0, 1, -1, 2, -2, 3, -3, -32768, 32767, -32767};
  for (int i = 0; i < 400; ++i) {
    ApplyHeading(state, heading(random));
    state.turtleX.SetRaw(raw(random));
    state.turtleY.SetRaw(raw(random));
    state.inkColor = static_cast<std::uint8_t>(i);
    state.modeFlags = static_cast<std::uint8_t>(i & 0x1F);
    const GraphState before = state;
    const auto x = Wrap16(any16(random) % 400);
    const auto y = Wrap16(any16(random) % 300);
    const auto angle = Wrap16(any16(random));
    const auto radius = i % 4 == 0 ? special[static_cast<std::size_t>(i / 4) % std::size(special)]
                                   : Wrap16(smallRadius(random));
    SCOPED_TRACE(::testing::Message() << "DrawArc(" << x << ", " << y << ", " << angle << ", "
                                      << radius << ") at heading " << before.heading);
    DrawArc(unit, x, y, angle, radius, Wrap16(any16(random)));
    ASSERT_EQ(state.turtleX, before.turtleX);
    ASSERT_EQ(state.turtleY, before.turtleY);
    ASSERT_EQ(state.heading, before.heading);
    ASSERT_EQ(state.headingSine, before.headingSine);
    ASSERT_EQ(state.headingCosine, before.headingCosine);
    ASSERT_EQ(state.headingSigns, before.headingSigns);
    ASSERT_EQ(state.inkColor, before.inkColor);
    // A shown sprite is drawn again last, and folding its points leaves pointWrapped as its
    // last point had it.
    const std::uint8_t compared =
        before.Flag(turtleVisible) ? static_cast<std::uint8_t>(~pointWrapped) : 0xFF;
    ASSERT_EQ(state.modeFlags & compared, before.modeFlags & compared);
  }
}

// --- DrawCircle against a point-by-point reading of its rules -------------------------------

// DrawCircle's points as its rules read, each through WritePixel (which tests it against the
// viewport and applies the colour rule).
void PlainCircle(Unit& unit, Point centre, int radius) {
  const int r = radius == 0 ? 1 : radius;
  const std::uint32_t rSquared = static_cast<std::uint32_t>(r * r);
  int a = r, b = 0;
  auto pair = [&](int p, int q) {
    const std::int16_t y = Wrap16(centre.y + q);
    if (p != 0) WritePixel(unit, Wrap16(centre.x - p), y);
    WritePixel(unit, Wrap16(centre.x + p), y);
  };
  auto four = [&](int p, int q) {
    if (q != 0) pair(p, -q);
    pair(p, q);
  };
  do {
    if (a != b) four(b, a);
    four(a, b);
    ++b;
    const std::uint32_t n = rSquared - static_cast<std::uint32_t>(b * b);
    std::uint32_t q = n / static_cast<std::uint32_t>(a);
    if (2 * (n % static_cast<std::uint32_t>(a)) > static_cast<std::uint32_t>(a)) ++q;
    a = static_cast<int>((static_cast<std::uint32_t>(a) + q) / 2);
  } while (a >= b);
}

// Circles wholly inside the viewport, touching its edges from inside, crossing them and lying
// outside, in viewports of 2 pixels up to the whole screen, in both geometries, with direct
// and mapped inks: the same screen bytes and state as the point-by-point reading.
TEST_F(UnitTest, CirclesMatchThePointByPointRules) {
  std::mt19937 random(4242);
  std::mt19937_64 random64(4243);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int touching = 0;
  for (int round = 0; round < 3000; ++round) {
    RandomDrawingPlace(unit, round, random);
    RandomBytes(screen, random64);
    const int colour = RandomInk(random);
    const int radius = between(0, 3) == 0 ? between(0, 4) : between(0, 110);
    // The centre often exactly one radius from an edge of the viewport, so the circle touches
    // it from inside or just crosses it.
    const int r = radius == 0 ? 1 : radius;
    const int slack = between(-1, 1);
    const Point centre{
        Wrap16(between(0, 2) == 0   ? state.viewLeft + r + slack
               : between(0, 1) == 0 ? state.viewRight - r - slack
                                    : between(state.viewLeft - 20, state.viewRight + 20)),
        Wrap16(between(0, 2) == 0   ? state.viewBottom + r + slack
               : between(0, 1) == 0 ? state.viewTop - r - slack
                                    : between(state.viewBottom - 20, state.viewTop + 20))};
    if (slack == 0) ++touching;
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": mode " << int{Mode()} << ", viewport " << state.viewLeft
                 << ".." << state.viewRight << " x " << state.viewBottom << ".." << state.viewTop
                 << ", centre " << centre.x << "," << centre.y << ", radius " << radius
                 << ", colour " << colour);
    const ScreenImage before = screen;
    const GraphState stateBefore = state;
    state.inkColor = static_cast<std::uint8_t>(colour);
    PlainCircle(unit, centre, radius);
    state.inkColor = stateBefore.inkColor;
    const ScreenImage expected = screen;
    screen = before;
    DrawCircle(unit, Wrap16(centre.x - state.viewLeft), Wrap16(state.viewTop - centre.y),
               Wrap16(radius), Wrap16(colour));
    ASSERT_EQ(state, stateBefore);
    if (screen != expected) {
      ASSERT_TRUE(SameScreen(state, expected, screen));
    }
  }
  EXPECT_GT(touching, 500);
}

}  // namespace
}  // namespace umo::testing
