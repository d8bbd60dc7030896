// Turtle motion: exact fixed-point moves, turns in compass degrees, the pen, the tracks with and
// without wrap-around, placing, skipping and the step delay setting.

#include <random>
#include <vector>

#include "graphics/heading.h"
#include "graphics/viewport.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

using Action = void (*)(Unit&);

// The screen that a blank one becomes when the given internal points are set to colour c.
ScreenImage BlankWith(const GraphState& s, const std::vector<Point>& points, std::uint8_t c) {
  ScreenImage image{};
  for (const Point& p : points) SetPixelOf(s, image, p.x, p.y, c);
  return image;
}

std::vector<Point> Column(int x, int fromY, int toY) {
  std::vector<Point> points;
  for (int y = fromY; y <= toY; ++y) points.push_back({Wrap16(x), Wrap16(y)});
  return points;
}

struct MoveCase {
  const char* name;
  Action turnAndMove;
  Fixed16 x;
  Fixed16 y;
  std::int16_t xPos;
  std::int16_t yPos;
};

TEST_F(UnitTest, MovesLandOnExactFractions) {
  // clang-format off
  const MoveCase table[] = {
      {"forward 10", [](Unit& u) { TurtleForward(u, 10); }, {0x8000, 159}, {0x8000, 110}, 0, 10},
      {"right 45, forward 10",
       [](Unit& u) {
         TurnRightBy(u, 45);
         TurtleForward(u, 10);
       },
       {0x9232, 166}, {0x9232, 107}, 7, 7},
      {"compass 60, forward 10",
       [](Unit& u) {
         SetCompassHeading(u, 60);
         TurtleForward(u, 10);
       },
       {0x2908, 168}, {0x8000, 105}, 9, 5},
      {"compass 315, forward 1",
       [](Unit& u) {
         SetCompassHeading(u, 315);
         TurtleForward(u, 1);
       },
       {0xCAFB, 158}, {0x3505, 101}, -1, 1},
      {"compass 90, backward 10",
       [](Unit& u) {
         SetCompassHeading(u, 90);
         TurtleBackward(u, 10);
       },
       {0x8000, 149}, {0x8000, 100}, -10, 0},
      {"right 45, ten times forward 1",
       [](Unit& u) {
         TurnRightBy(u, 45);
         for (int i = 0; i < 10; ++i) TurtleForward(u, 1);
       },
       {0x9232, 166}, {0x9232, 107}, 7, 7},
      // 32,768 units along +x carry the integer word past 32,767: it wraps to -32,609.
      {"compass 90, backward -32768",
       [](Unit& u) {
         SetCompassHeading(u, 90);
         LiftPen(u);
         TurtleBackward(u, -32768);
       },
       {0x8000, -32609}, {0x8000, 100}, -32768, 0},
  };
  // clang-format on
  for (const MoveCase& c : table) {
    SCOPED_TRACE(c.name);
    EnterMode4(unit);
    c.turnAndMove(unit);
    EXPECT_EQ(state.turtleX, c.x) << std::hex << state.turtleX.fraction;
    EXPECT_EQ(state.turtleY, c.y) << std::hex << state.turtleY.fraction;
    EXPECT_EQ(TurtleXPos(unit), c.xPos);
    EXPECT_EQ(TurtleYPos(unit), c.yPos);
  }
}

// Fractions carry from move to move: n skips of d at any heading end exactly where one skip of
// n x d ends.
TEST_F(Mode4Test, ShortMovesDoNotDrift) {
  for (int compass = 0; compass < 360; ++compass) {
    SetCompassHeading(unit, static_cast<std::int16_t>(compass));
    PlaceTurtle(unit, 0, 0);
    for (int i = 0; i < 12; ++i) TurtleSkip(unit, 7);
    const Fixed16 x = state.turtleX, y = state.turtleY;
    PlaceTurtle(unit, 0, 0);
    TurtleSkip(unit, 84);
    ASSERT_EQ(state.turtleX, x) << compass;
    ASSERT_EQ(state.turtleY, y) << compass;
  }
}

TEST_F(UnitTest, TurnsReduceEveryAngle) {
  struct Case {
    const char* name;
    Action turn;
    std::int16_t heading;
  };
  const Case table[] = {
      {"left 370", [](Unit& u) { TurnLeftBy(u, 370); }, 100},
      {"left 32767", [](Unit& u) { TurnLeftBy(u, 32767); }, 97},
      {"left -32768", [](Unit& u) { TurnLeftBy(u, -32768); }, 82},
      {"right -32768", [](Unit& u) { TurnRightBy(u, -32768); }, 98},
      {"right 32767", [](Unit& u) { TurnRightBy(u, 32767); }, 83},
      {"right 100", [](Unit& u) { TurnRightBy(u, 100); }, 350},
      {"compass -32768", [](Unit& u) { SetCompassHeading(u, -32768); }, 98},
      {"compass 32767", [](Unit& u) { SetCompassHeading(u, 32767); }, 83},
      {"compass 360", [](Unit& u) { SetCompassHeading(u, 360); }, 90},
      {"compass 91", [](Unit& u) { SetCompassHeading(u, 91); }, 359},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EnterMode4(unit);
    c.turn(unit);
    EXPECT_EQ(state.heading, c.heading);
    // The cached sine, cosine and signs always belong to the heading.
    GraphState fresh;
    ApplyHeading(fresh, c.heading);
    EXPECT_EQ(state.headingSine, fresh.headingSine);
    EXPECT_EQ(state.headingCosine, fresh.headingCosine);
    EXPECT_EQ(state.headingSigns, fresh.headingSigns);
  }
}

TEST_F(Mode4Test, CompassHeadingOfInternalHeadings) {
  const std::pair<int, int> table[] = {{90, 0},    {0, 90},   {180, 270},
                                       {270, 180}, {91, 359}, {359, 91}};
  for (const auto& [heading, compass] : table) {
    ApplyHeading(state, heading);
    EXPECT_EQ(CompassHeading(unit), compass) << heading;
  }
  // Setting and reading the compass heading agree on every angle, reduced into 0..359.
  for (int a = -800; a <= 800; ++a) {
    SetCompassHeading(unit, static_cast<std::int16_t>(a));
    ASSERT_EQ(CompassHeading(unit), ((a % 360) + 360) % 360) << a;
  }
}

TEST_F(UnitTest, TrackOfALongStepWithWrapAndPen) {
  struct Case {
    bool wrap;
    bool penUp;
    std::vector<Point> plotted;
    std::int16_t endRow;
    std::int16_t yPos;
  };
  std::vector<Point> wrapped = Column(159, 100, 199);
  for (const Point& p : Column(159, 0, 50)) wrapped.push_back(p);
  const Case table[] = {
      {false, false, Column(159, 100, 199), 250, 150},
      {true, false, wrapped, 50, -50},
      {false, true, {}, 250, 150},
      {true, true, {}, 50, -50},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(::testing::Message() << "wrap " << c.wrap << ", pen up " << c.penUp);
    EnterMode4(unit);
    if (c.wrap) EnableWrap(unit);
    if (c.penUp) LiftPen(unit);
    TurtleForward(unit, 150);
    EXPECT_TRUE(SameScreen(state, BlankWith(state, c.plotted, 3), screen));
    EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 159}));
    EXPECT_EQ(state.turtleY, (Fixed16{0x8000, c.endRow}));
    EXPECT_EQ(TurtleYPos(unit), c.yPos);
    EXPECT_TRUE(state.Flag(turtleStep));  // left set; only lines read it
  }
}

TEST_F(Mode4Test, SkipNeverFoldsButTheNextStepStartsFolded) {
  EnableWrap(unit);
  TurtleSkip(unit, 150);
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 250}));
  EXPECT_EQ(TurtleYPos(unit), 150);
  EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));

  TurtleForward(unit, 10);
  EXPECT_TRUE(SameScreen(state, BlankWith(state, Column(159, 50, 60), 3), screen));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 60}));
  EXPECT_EQ(TurtleYPos(unit), -40);
}

TEST_F(Mode4Test, StepOfNothingPlotsTheTurtlesPixel) {
  TurnRightBy(unit, 30);
  TurtleSkip(unit, 3);  // 3 x (1/2, 0.866): x lands on a pixel's edge
  ASSERT_EQ(state.turtleX, (Fixed16{0x0000, 161}));
  ASSERT_EQ(state.turtleY, (Fixed16{0x191C, 103}));
  TurtleForward(unit, 0);
  EXPECT_EQ(state.turtleX, (Fixed16{0x0000, 161}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x191C, 103}));
  EXPECT_TRUE(SameScreen(state, BlankWith(state, {{161, 103}}, 3), screen));

  // Outside the viewport with wrap-around on, the step of nothing folds the turtle in and
  // plots the folded pixel; the fractions stay.
  EnterMode4(unit);
  SetCompassHeading(unit, 0);
  EnableWrap(unit);
  TurtleSkip(unit, 150);
  TurtleForward(unit, 0);
  EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 159}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 50}));
  EXPECT_TRUE(SameScreen(state, BlankWith(state, {{159, 50}}, 3), screen));
}

// Steps of one pixel or none at every heading from a busy screen, in a direct and a mapped
// ink: the start pixel is painted and then the end one, once when they are the same pixel,
// whether or not they share a byte.
TEST_F(Mode4Test, ShortStepsPaintStartThenEnd) {
  std::mt19937 random(1515);
  SetColorMap(unit, 2, 3, 1, 0);
  for (int i = 0; i < 3000; ++i) {
    RandomScreen(screen, random);
    const std::uint8_t ink = (i & 1) ? 3 : 7;
    SetInk(unit, ink);
    SetCompassHeading(unit, Wrap16(random() % 360));
    PlaceTurtle(unit, Wrap16(static_cast<int>(random() % 300) - 150),
                Wrap16(static_cast<int>(random() % 180) - 90));
    TurtleSkip(unit, Wrap16(random() % 7));
    const Point from{state.turtleX.integer, state.turtleY.integer};
    const int distance = static_cast<int>(random() % 3) - 1;
    ScreenImage expected = screen;
    const auto paint = [&](Point p) {
      if (!InViewport(state, p.x, p.y)) return;
      const int v = PixelOf(state, expected, p.x, p.y);
      const int targets[4] = {2, 3, 1, 0};
      SetPixelOf(state, expected, p.x, p.y, ink == 3 ? 3 : targets[v]);
    };
    TurtleForward(unit, Wrap16(distance));
    const Point end{state.turtleX.integer, state.turtleY.integer};
    paint(from);
    if (!(end == from)) paint(end);
    ASSERT_TRUE(SameScreen(state, expected, screen)) << "case " << i;
  }
}

TEST_F(Mode4Test, StepWithoutWrapStaysOutside) {
  SetCompassHeading(unit, 270);
  TurtleForward(unit, 200);  // columns 159 down to 0 plotted, then off the screen
  EXPECT_EQ(state.turtleX.integer, -41);
  EXPECT_EQ(TurtleXPos(unit), -200);
  DisableWrap(unit);
  EXPECT_EQ(state.turtleX.integer, -41);
  TurnLeftBy(unit, 180);
  TurtleForward(unit, 50);  // back in: only columns 0..9 of this track are inside
  EXPECT_EQ(state.turtleX.integer, 9);
  std::vector<Point> row;
  for (int x = 0; x <= 159; ++x) row.push_back({Wrap16(x), 100});
  EXPECT_TRUE(SameScreen(state, BlankWith(state, row, 3), screen));
}

TEST_F(UnitTest, PlaceTurtleAlwaysFoldsIntoTheViewport) {
  struct Case {
    std::int16_t x, y;
    Point at;
    std::int16_t xPos, yPos;
  };
  const Case table[] = {
      {200, 0, {39, 100}, -120, 0},
      {-200, 150, {279, 50}, 120, -50},
      {0, 0, {159, 100}, 0, 0},
      {160, -101, {319, 199}, 160, 99},
      // 16-bit sums: 159 + 32,767 is -32,610, folded to 30; 100 + 32,767 is -32,669, to 131.
      {32767, 32767, {30, 131}, -129, 31},
  };
  for (bool wrap : {false, true}) {
    for (const Case& c : table) {
      SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") wrap " << wrap);
      EnterMode4(unit);
      SetCompassHeading(unit, 123);
      if (wrap) EnableWrap(unit);
      PlaceTurtle(unit, c.x, c.y);
      EXPECT_EQ(state.turtleX, (Fixed16{0x8000, c.at.x}));
      EXPECT_EQ(state.turtleY, (Fixed16{0x8000, c.at.y}));
      EXPECT_EQ(TurtleXPos(unit), c.xPos);
      EXPECT_EQ(TurtleYPos(unit), c.yPos);
      EXPECT_EQ(CompassHeading(unit), 123);
      EXPECT_EQ(state.Flag(wrapEnabled), wrap);
      EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));
    }
  }
}

TEST_F(Mode4Test, EnableWrapFoldsTheTurtleAndKeepsFractions) {
  state.turtleX = {0x1234, 410};
  state.turtleY = {0xFEDC, -5};
  EnableWrap(unit);
  EXPECT_EQ(state.turtleX, (Fixed16{0x1234, 90}));
  EXPECT_EQ(state.turtleY, (Fixed16{0xFEDC, 195}));
  DisableWrap(unit);
  EXPECT_EQ(state.turtleX, (Fixed16{0x1234, 90}));
  EXPECT_FALSE(state.Flag(wrapEnabled));

  state.turtleX = {0x0001, -700};
  DisableWrap(unit);
  EXPECT_EQ(state.turtleX, (Fixed16{0x0001, -700}));
}

TEST_F(Mode4Test, HomeKeepsPenWrapInkAndDelay) {
  LiftPen(unit);
  EnableWrap(unit);
  SetStepDelay(unit, 5);
  state.inkColor = 2;
  TurnLeftBy(unit, 33);
  TurtleSkip(unit, 77);
  TurtleHome(unit);
  EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 159}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 100}));
  EXPECT_EQ(state.heading, 90);
  EXPECT_TRUE(state.Flag(penLifted));
  EXPECT_TRUE(state.Flag(wrapEnabled));
  EXPECT_EQ(state.inkColor, 2);
  EXPECT_EQ(state.stepDelay, 5);

  // In a smaller viewport home is its centre.
  SetViewport(unit, 10, 176, 13, 179);
  TurtleSkip(unit, 1);
  TurtleHome(unit);
  EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 11}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 22}));
}

TEST_F(Mode4Test, PenAndDelaySettings) {
  LiftPen(unit);
  EXPECT_EQ(state.modeFlags, penLifted);
  LowerPen(unit);
  EXPECT_EQ(state.modeFlags, 0);
  SetStepDelay(unit, -1);
  EXPECT_EQ(state.stepDelay, 65535);
  SetStepDelay(unit, -32768);
  EXPECT_EQ(state.stepDelay, 32768);
  SetStepDelay(unit, 250);
  EXPECT_EQ(state.stepDelay, 250);
  EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));
}

// The forms without a unit act on the program's unit.
TEST(ActiveUnitTurtle, OperationsReachTheProgramsUnit) {
  EnterMode4();
  TurnRightBy(90);
  TurtleForward(5);
  EXPECT_EQ(TurtleXPos(), 5);
  EXPECT_EQ(TurtleYPos(), 0);
  EXPECT_EQ(CompassHeading(), 90);
  PlaceTurtle(-3, 4);
  EXPECT_EQ(TurtleXPos(), -3);
  TurtleHome();
  EXPECT_EQ(CompassHeading(), 0);
  EnterMode4();
}

}  // namespace
}  // namespace umo::testing
