// The turtle sprite: the stored shapes, the shape and orientation chosen for a heading, painting
// and exact restoring, folding at the viewport's edges, and the step delay.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graphics/heading.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

using ShapePoints = std::vector<std::pair<int, int>>;

ShapePoints PointsOf(int shape) {
  ShapePoints points;
  for (const std::uint8_t* p = ShapeStart(shape); *p != shapeEndByte; p += 2) {
    points.emplace_back(static_cast<std::int8_t>(p[0]), static_cast<std::int8_t>(p[1]));
  }
  return points;
}

TEST(TurtleShapes, ListsCountsAndSymmetries) {
  const int pointCounts[] = {41, 34, 39, 42, 41, 40};
  const int byteSizes[] = {84, 70, 80, 86, 84, 82};
  EXPECT_EQ(ShapeStart(0), turtleShapes.data());
  int begin = 0;
  for (int shape = 0; shape < 6; ++shape) {
    SCOPED_TRACE(shape);
    const std::uint8_t* start = ShapeStart(shape);
    EXPECT_EQ(start, turtleShapes.data() + begin);
    EXPECT_EQ(ShapePointCount(start), pointCounts[shape]);
    const int size = byteSizes[shape];
    EXPECT_EQ(start[size - 2], 0xAA);
    EXPECT_EQ(start[size - 1], 0x00);
    const ShapePoints points = PointsOf(shape);
    const std::set<std::pair<int, int>> distinct(points.begin(), points.end());
    EXPECT_EQ(distinct.size(), points.size()) << "a point is stored twice";
    for (const auto& [a, b] : points) {
      EXPECT_NE(b, -86);  // 0xAA is no coordinate
      if (shape == 0) {
        EXPECT_TRUE(distinct.contains({a, -b})) << a << "," << b;
      }
      if (shape == 5) {
        EXPECT_TRUE(distinct.contains({-b, -a})) << a << "," << b;
      }
    }
    begin += size;
  }
  EXPECT_EQ(begin, 486);
  EXPECT_EQ(LargestShapePointCount(), 42);
}

TEST(TurtleShapes, ShapeForEveryHeading) {
  // Shape by heading mod 90, in runs: 0..4 shape 0, 5..13 shape 1, ..., 86..89 shape 0.
  const std::pair<int, int> runs[] = {{4, 0},  {13, 1}, {22, 2}, {31, 3}, {40, 4}, {49, 5},
                                      {58, 4}, {67, 3}, {76, 2}, {85, 1}, {89, 0}};
  for (int heading = 0; heading < 360; ++heading) {
    const int r = heading % 90;
    int expected = -1;
    for (const auto& [last, shape] : runs) {
      if (r <= last) {
        expected = shape;
        break;
      }
    }
    EXPECT_EQ(ChooseShape(static_cast<std::int16_t>(heading)), expected) << heading;
  }
}

// Each octant lays the shape's (a, b) onto the screen in its own way, around the turtle's pixel.
TEST_F(Mode4Test, OrientationOfEachOctant) {
  struct Case {
    std::uint8_t flags;
    int x, y;  // where (a, b) = (2, 5) lands, relative to the turtle
  };
  const Case table[] = {{4, 2, -5}, {3, -5, 2}, {1, 5, 2},   {6, -2, -5},
                        {2, -2, 5}, {5, 5, -2}, {7, -5, -2}, {0, 2, 5}};
  for (std::size_t octant = 0; octant < 8; ++octant) {
    SCOPED_TRACE(octant);
    EXPECT_EQ(octantFlags[octant], table[octant].flags);
    state.shapeFlags = octantFlags[octant];
    SetTurtleAt(state, 100, 50);
    EXPECT_EQ(OrientShapePoint(state, 2, 5),
              (Point{Wrap16(100 + table[octant].x), Wrap16(50 + table[octant].y)}));
    EXPECT_FALSE(state.Flag(pointWrapped));
  }
  state.shapeFlags = 0;
  SetTurtleAt(state, 318, 198);
  EXPECT_EQ(OrientShapePoint(state, 2, 5), (Point{0, 3}));
  EXPECT_TRUE(state.Flag(pointWrapped));
}

// The arrowhead of shape 0 pointing up, the turtle's pixel in the middle of the bottom row.
constexpr const char* arrowUp[] = {
    ".....#.....",  // 8 rows above the turtle
    "....###....",  //
    "....###....",  //
    "...#####...",  //
    "...#####...",  //
    "..#######..",  //
    "..#.....#..",  //
    ".##.....##.",  //
    "###########",  // the turtle's row, columns -5 to 5
};

// The screen that `base` becomes with the upright arrowhead at (x, y) in colour c. Columns left
// of the screen are dropped, or with `wrapColumns` drawn at the right edge.
ScreenImage WithArrowUp(const GraphState& s, ScreenImage base, int x, int y, std::uint8_t c,
                        bool wrapColumns = false) {
  for (int row = 0; row < 9; ++row) {
    for (int col = 0; col < 11; ++col) {
      if (arrowUp[row][col] != '#') continue;
      int px = x + col - 5;
      if (px < 0 && wrapColumns) px += s.screenMaxX + 1;
      if (px >= 0) SetPixelOf(s, base, px, y + 8 - row, c);
    }
  }
  return base;
}

TEST_F(UnitTest, RevealPaintsTheArrowheadAtHome) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    EXPECT_FALSE(TurtleShown(unit));
    RevealTurtle(unit);
    EXPECT_TRUE(TurtleShown(unit));
    EXPECT_EQ(state.savedCount, 41);
    EXPECT_EQ(StateCaches::ShapeRef(state), ShapeStart(0));
    const ScreenImage expected =
        WithArrowUp(state, ScreenImage{}, state.homeX, 100, state.colorMask);
    EXPECT_TRUE(SameScreen(state, expected, screen));
    EXPECT_EQ(DiffScreens(state, ScreenImage{}, screen).pixels.size(), 41u);

    ConcealTurtle(unit);
    EXPECT_FALSE(TurtleShown(unit));
    EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));
  }
}

// The property the sprite guard rests on: drawing the sprite and erasing it again gives back the
// screen byte for byte, for every heading, in both geometries, with direct and mapped inks,
// with wrap-around off and on, in viewports larger and smaller than the sprite, at positions
// inside, across and far outside the viewport. And the sprite never paints outside the viewport.
TEST_F(UnitTest, DrawThenEraseRestoresTheScreenExactly) {
  struct Viewport {
    std::int16_t x1, y1, x2, y2;  // screen coordinates
  };
  const Viewport viewports[] = {
      {0, 0, 639, 199}, {37, 21, 94, 150}, {200, 100, 201, 101}, {5, 190, 9, 193}};
  std::mt19937 random(20240611);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int painted = 0;
  for (int mode : {4, 6}) {
    for (const Viewport& v : viewports) {
      for (bool mapped : {false, true}) {
        for (bool wrap : {false, true}) {
          EnterMode(unit, mode);
          SetViewport(unit, v.x1, v.y1, v.x2, v.y2);
          if (wrap) EnableWrap(unit);
          if (mapped) {
            BuildColorMap(state, mode == 4 ? std::array<std::uint8_t, 4>{2, 3, 1, 0}
                                           : std::array<std::uint8_t, 4>{1, 0, 0, 0});
          }
          state.inkColor = mapped ? 0xFF : static_cast<std::uint8_t>(mode == 4 ? 2 : 1);
          for (auto& byte : screen) byte = static_cast<std::uint8_t>(between(0, 255));
          for (int heading = 0; heading < 360; ++heading) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << mode << ", viewport " << v.x1 << "," << v.y1 << " mapped "
                         << mapped << " wrap " << wrap << " heading " << heading);
            ApplyHeading(state, heading);
            const int spread = heading % 7 == 0 ? 30000 : 12;
            SetTurtleAt(state, Wrap16(between(state.viewLeft - spread, state.viewRight + spread)),
                        Wrap16(between(state.viewBottom - spread, state.viewTop + spread)));
            const ScreenImage before = screen;
            state.SetFlag(turtleVisible, true);
            DrawTurtle(unit);
            ASSERT_EQ(state.savedCount, ShapePointCount(ShapeStart(ChooseShape(state.heading))));
            const ScreenDiff drawn = DiffScreens(state, before, screen);
            ASSERT_EQ(drawn.hiddenBytes, 0);
            for (const PixelChange& c : drawn.pixels) {
              ASSERT_TRUE(c.at.x >= state.viewLeft && c.at.x <= state.viewRight &&
                          c.at.y >= state.viewBottom && c.at.y <= state.viewTop)
                  << c.at.x << "," << c.at.y;
            }
            painted += static_cast<int>(drawn.pixels.size());
            EraseTurtle(unit);
            state.SetFlag(turtleVisible, false);
            ASSERT_TRUE(SameScreen(state, before, screen));
          }
        }
      }
    }
  }
  EXPECT_GT(painted, 10000);  // the sprite really was drawn
}

TEST_F(Mode4Test, SpriteCutOffOrFoldedAtTheLeftEdge) {
  PlaceTurtle(unit, -159, 0);  // internal column 0, row 100, heading 90
  RevealTurtle(unit);
  EXPECT_EQ(state.savedCount, 41);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 0, 100, 3), screen));
  EXPECT_EQ(DiffScreens(state, ScreenImage{}, screen).pixels.size(), 24u);

  EnableWrap(unit);  // redraws: the 17 points left of column 0 appear in columns 315 to 319
  EXPECT_EQ(state.savedCount, 41);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 0, 100, 3, true), screen));
  int right = 0;
  for (const PixelChange& c : DiffScreens(state, ScreenImage{}, screen).pixels) {
    if (c.at.x >= 315) ++right;
  }
  EXPECT_EQ(right, 17);

  DisableWrap(unit);
  EXPECT_EQ(DiffScreens(state, ScreenImage{}, screen).pixels.size(), 24u);
  ConcealTurtle(unit);
  EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));
}

TEST_F(Mode4Test, ShapeAndFlagsForAHeading) {
  state.SetFlag(turtleVisible, true);
  const struct {
    int heading;
    int shape;
    std::uint8_t flags;
  } table[] = {{100, 1, 1}, {4, 0, 4}, {5, 1, 4}, {44, 5, 4}, {45, 5, 3}, {359, 0, 0}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.heading);
    ApplyHeading(state, c.heading);
    DrawTurtle(unit);
    EXPECT_EQ(StateCaches::ShapeRef(state), ShapeStart(c.shape));
    EXPECT_EQ(state.shapeFlags, c.flags);
    EXPECT_EQ(state.savedCount, ShapePointCount(ShapeStart(c.shape)));
    EraseTurtle(unit);
  }
}

// On both sides of every octant boundary the same shape is laid down in two orientations that
// cover the same pixels, thanks to the symmetries of shapes 0 and 5.
TEST_F(Mode4Test, OctantBoundariesShowTheSamePixels) {
  state.SetFlag(turtleVisible, true);
  auto drawn = [&](int heading) {
    ApplyHeading(state, heading);
    DrawTurtle(unit);
    const ScreenImage image = screen;
    EraseTurtle(unit);
    return image;
  };
  for (int boundary = 0; boundary < 360; boundary += 45) {
    SCOPED_TRACE(boundary);
    const ScreenImage after = drawn(boundary);
    const ScreenImage before = drawn((boundary + 359) % 360);
    EXPECT_TRUE(SameScreen(state, before, after));
  }
}

TEST_F(Mode4Test, MappedInkThroughIdentityMapIsInvisible) {
  screen = RandomScreen(7);
  const ScreenImage before = screen;
  state.inkColor = 0x80;
  RevealTurtle(unit);
  EXPECT_EQ(state.savedCount, 41);
  EXPECT_TRUE(SameScreen(state, before, screen));
}

// In a 2 by 2 viewport the 41 points of shape 0 fold onto four pixels; with wrap-around on and
// a mapped ink each pixel is translated once per point: 10, 12, 9 and 10 times.
TEST_F(Mode4Test, FoldedPointsTranslateAPixelOncePerPoint) {
  SetViewport(unit, 200, 100, 201, 101);  // internal columns 200-201, rows 98-99; home (200, 99)
  EnableWrap(unit);
  BuildColorMap(state, {1, 2, 3, 0});  // every translation adds 1
  state.inkColor = 0xFF;
  RevealTurtle(unit);
  ScreenImage expected{};
  SetPixelOf(state, expected, 200, 99, 10 % 4);  // even a, even b
  SetPixelOf(state, expected, 201, 99, 12 % 4);  // even a, odd b
  SetPixelOf(state, expected, 200, 98, 9 % 4);   // odd a, even b
  SetPixelOf(state, expected, 201, 98, 10 % 4);  // odd a, odd b
  EXPECT_TRUE(SameScreen(state, expected, screen));
  ConcealTurtle(unit);
  EXPECT_TRUE(SameScreen(state, ScreenImage{}, screen));
}

// A step drawn while the sprite is shown goes under it, never into it: concealing afterwards
// leaves exactly the track.
TEST_F(Mode4Test, TrackIsDrawnUnderTheSprite) {
  RevealTurtle(unit);
  TurtleForward(unit, 20);
  ScreenImage trackOnly{};
  for (int y = 100; y <= 120; ++y) SetPixelOf(state, trackOnly, 159, y, 3);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, trackOnly, 159, 120, 3), screen));
  ConcealTurtle(unit);
  EXPECT_TRUE(SameScreen(state, trackOnly, screen));
}

// An operation with hooks that refuses its arguments still erases the sprite and draws it again:
// the refused viewport request homes the turtle, and the sprite follows it there.
TEST_F(Mode4Test, RefusedViewportRequestRedrawsTheSprite) {
  RevealTurtle(unit);
  PlaceTurtle(unit, 60, -40);
  TurnRightBy(unit, 90);
  SetViewport(unit, 10, 20, 10, 40);
  EXPECT_EQ(state.viewRight, 319);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 3), screen));
}

// Every operation with hooks erases and redraws the sprite even when it refuses its arguments
// or draws nothing: an ink changed before it (SetInk has no hooks) shows in the redrawn sprite.
TEST_F(Mode4Test, RefusalsOfEveryAreaStillRedrawTheSprite) {
  static const std::array<std::uint8_t, 6> zeroWidth = {2, 0, 0, 0, 1, 0};
  std::array<std::uint8_t, 64> block{};
  const std::pair<const char*, void (*)(Unit&)> refusals[] = {
      {"PutDot outside", [](Unit& u) { PutDot(u, -1, 5, 2); }},
      {"ReadDot outside", [](Unit& u) { EXPECT_EQ(ReadDot(u, 5, 200), -1); }},
      {"DrawSegment outside", [](Unit& u) { DrawSegment(u, -10, -10, -2, -20, 2); }},
      {"FillViewport with identity map", [](Unit& u) { FillViewport(u, 200); }},
      {"PatternBox outside", [](Unit& u) { PatternBox(u, 400, 10, 500, 20, 2); }},
      {"FloodFill seed outside", [](Unit& u) { FloodFill(u, 320, 0, 2, 3); }},
      {"DrawCircle negative radius", [](Unit& u) { DrawCircle(u, 10, 10, -5, 2); }},
      {"DrawArc radius 2", [](Unit& u) { DrawArc(u, 10, 10, 90, 2, 2); }},
      {"StampPicture width 0", [](Unit& u) { StampPicture(u, zeroWidth, 0, 0); }},
      {"DisableWrap", [](Unit& u) { DisableWrap(u); }},
  };
  for (const auto& [name, refuse] : refusals) {
    SCOPED_TRACE(name);
    EnterMode4(unit);
    RevealTurtle(unit);
    SetInk(unit, 1);
    EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 3), screen));
    refuse(unit);
    EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 1), screen));
  }
  // GrabPicture of a rectangle beside the viewport writes only pixelBits = 0, and redraws too.
  EnterMode4(unit);
  RevealTurtle(unit);
  SetInk(unit, 2);
  block.fill(0xEE);
  GrabPicture(unit, block, 330, 0, 340, 5);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[2], 0xEE);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 2), screen));
}

// The sprite never hides the picture from a read: ReadDot sees the pixel under it.
TEST_F(Mode4Test, ReadDotSeesThePictureUnderTheSprite) {
  PutDot(unit, 159, 99, 2);  // user (159, 99) is the home pixel, internal (159, 100)
  RevealTurtle(unit);
  EXPECT_EQ(ReadDot(unit, 159, 99), 2);
  EXPECT_EQ(ReadDot(unit, 159, 91), 0);  // the arrow's tip lies here on the screen
  EXPECT_TRUE(TurtleShown(unit));
}

TEST_F(Mode4Test, InkChangeShowsAtTheNextRedraw) {
  RevealTurtle(unit);
  SetInk(unit, 1);  // no hooks: the sprite keeps its colour until it is next drawn
  LiftPen(unit);
  SetStepDelay(unit, 0);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 3), screen));
  TurnLeftBy(unit, 0);
  EXPECT_TRUE(SameScreen(state, WithArrowUp(state, ScreenImage{}, 159, 100, 1), screen));
}

// A machine that counts the millisecond waits instead of sleeping, and keeps the screen as it
// was at the last wait.
class CountingServices final : public platform::Services {
 public:
  ScreenImage& ScreenMemory() override { return machine.ScreenMemory(); }
  std::uint8_t ReadLowMemory(platform::RealAddress a) const override {
    return machine.ReadLowMemory(a);
  }
  void WriteLowMemory(platform::RealAddress a, std::uint8_t v) override {
    machine.WriteLowMemory(a, v);
  }
  void SetVideoMode(std::uint8_t mode) override { machine.SetVideoMode(mode); }
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl) override {
    machine.SetColorPalette(bh, bl);
  }
  void SetDirectVideo(bool on) override { machine.SetDirectVideo(on); }
  void WaitMilliseconds(std::uint16_t milliseconds) override {
    waits.push_back(milliseconds);
    screenAtWait = machine.ScreenMemory();
  }
  void OperationEnded() override { machine.OperationEnded(); }

  platform::Machine machine;
  std::vector<std::uint16_t> waits;
  ScreenImage screenAtWait{};
};

class StepDelayTest : public ::testing::Test {
 protected:
  void SetUp() override { EnterMode4(unit); }
  CountingServices services;
  Unit unit{services};
  GraphState& state = unit.state;
};

TEST_F(StepDelayTest, TurnWaitsOnceAfterDrawingTheNewSprite) {
  SetStepDelay(unit, 100);
  TurnLeftBy(unit, 10);  // hidden: nothing drawn, nothing waited
  EXPECT_TRUE(services.waits.empty());
  EXPECT_TRUE(SameScreen(state, ScreenImage{}, unit.screen));

  RevealTurtle(unit);
  ASSERT_EQ(services.waits, (std::vector<std::uint16_t>{100}));
  services.waits.clear();
  TurnLeftBy(unit, 10);  // heading 110: shape 2
  EXPECT_EQ(services.waits, (std::vector<std::uint16_t>{100}));
  EXPECT_EQ(services.screenAtWait, unit.screen);
  EXPECT_EQ(DiffScreens(state, ScreenImage{}, unit.screen).pixels.size(), 39u);
}

TEST_F(StepDelayTest, MotionsWaitOnceAndTheRestNever) {
  struct Case {
    const char* name;
    void (*op)(Unit&);
    std::size_t waits;
  };
  // clang-format off
  const Case table[] = {
      {"TurtleHome", [](Unit& u) { TurtleHome(u); }, 1},
      {"PlaceTurtle", [](Unit& u) { PlaceTurtle(u, 3, 4); }, 1},
      {"TurtleSkip", [](Unit& u) { TurtleSkip(u, 9); }, 1},
      {"TurtleForward", [](Unit& u) { LiftPen(u); TurtleForward(u, 9); }, 1},
      {"TurtleBackward", [](Unit& u) { LiftPen(u); TurtleBackward(u, 9); }, 1},
      {"TurnLeftBy", [](Unit& u) { TurnLeftBy(u, 20); }, 1},
      {"TurnRightBy", [](Unit& u) { TurnRightBy(u, 20); }, 1},
      {"SetCompassHeading", [](Unit& u) { SetCompassHeading(u, 200); }, 1},
      {"RevealTurtle again", [](Unit& u) { RevealTurtle(u); }, 1},
      {"EnableWrap", [](Unit& u) { EnableWrap(u); }, 0},
      {"DisableWrap", [](Unit& u) { DisableWrap(u); }, 0},
      {"SetViewport", [](Unit& u) { SetViewport(u, 10, 10, 200, 150); }, 0},
      {"CenterViewport", [](Unit& u) { CenterViewport(u, 100, 100, 1, 1); }, 0},
      {"LiftPen", [](Unit& u) { LiftPen(u); }, 0},
      {"LowerPen", [](Unit& u) { LowerPen(u); }, 0},
      {"SetStepDelay", [](Unit& u) { SetStepDelay(u, 30); }, 0},
      {"TurtleShown", [](Unit& u) { TurtleShown(u); }, 0},
      {"ConcealTurtle", [](Unit& u) { ConcealTurtle(u); }, 0},
  };
  // clang-format on
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EnterMode4(unit);
    SetStepDelay(unit, 40);
    RevealTurtle(unit);
    services.waits.clear();
    c.op(unit);
    EXPECT_EQ(services.waits.size(), c.waits);
    // The screen holds exactly one sprite, or none after ConcealTurtle.
    EXPECT_EQ(DiffScreens(state, ScreenImage{}, unit.screen).pixels.size(),
              TurtleShown(unit) ? std::size_t{state.savedCount} : 0u);
  }

  // A step delay of 0 never waits, even with the sprite shown.
  EnterMode4(unit);
  RevealTurtle(unit);
  services.waits.clear();
  TurtleForward(unit, 5);
  EXPECT_TRUE(services.waits.empty());
}

// The console's millisecond wait really lets the time pass.
TEST_F(Mode4Test, StepDelayTakesTime) {
  SetStepDelay(unit, 30);
  const auto start = std::chrono::steady_clock::now();
  RevealTurtle(unit);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(30));
}

// --- The sprite against a point-by-point reading of its rules -------------------------------

// One point of the shape as the plain reading places it: the pair oriented by the shape's
// flags, moved to the turtle, wrapped.
Point PlainShapePoint(GraphState& s, const std::uint8_t* pair) {
  int x = static_cast<std::int8_t>(pair[0]);
  int y = static_cast<std::int8_t>(pair[1]);
  if (s.shapeFlags & 1) std::swap(x, y);
  if (s.shapeFlags & 2) x = -x;
  if (s.shapeFlags & 4) y = -y;
  return WrapPoint(s, {Wrap16(s.turtleX.integer + x), Wrap16(s.turtleY.integer + y)});
}

// DrawTurtle as its rules read, one point at a time: each point laid out, folded into the
// viewport where it lies outside, its byte saved and then painted unless folded with
// wrap-around off.
void PlainDrawTurtle(GraphState& s, ScreenImage& screen) {
  const int shape = ChooseShape(s.heading);
  StateCaches::ShapeRef(s) = ShapeStart(shape);
  s.shapeFlags = octantFlags[static_cast<std::size_t>(s.heading / 45)];
  std::uint16_t count = 0;
  for (const std::uint8_t* pair = StateCaches::ShapeRef(s); *pair != shapeEndByte;
       pair += 2, ++count) {
    const Point p = PlainShapePoint(s, pair);
    const ScreenPosition at = LocatePixel(s, p.x, p.y);
    s.savedUnder[count] = screen[at.offset];
    if (!s.Flag(pointWrapped) || s.Flag(wrapEnabled)) ApplyColorRule(s, screen, at);
  }
  s.savedCount = count;
}

// EraseTurtle likewise: the saved bytes written back from the last point to the first.
void PlainEraseTurtle(GraphState& s, ScreenImage& screen) {
  for (int i = s.savedCount - 1; i >= 0; --i) {
    const std::uint8_t* pair = StateCaches::ShapeRef(s) + 2 * i;
    const Point p = PlainShapePoint(s, pair);
    screen[LocatePixel(s, p.x, p.y).offset] = s.savedUnder[static_cast<std::size_t>(i)];
  }
}

// Drawing and erasing give the same screen bytes, saved bytes and state fields as the plain
// reading, wherever the turtle stands: well inside the viewport (each of the turtle's columns
// within its byte, even and odd rows), touching its edges, across them and far outside, in
// viewports of 2 pixels to the whole screen, near the screen's sides and corners, in both
// geometries, with direct and mapped inks and wrap-around on and off; with the processor's
// vector instructions and without them.
class SpriteRules : public UnitTest, public ::testing::WithParamInterface<SpriteWay> {};
std::string WayName(const ::testing::TestParamInfo<SpriteWay>& way) {
  return way.param == SpriteWay::plain ? "plain" : "vectors";
}
INSTANTIATE_TEST_SUITE_P(Ways, SpriteRules, ::testing::Values(SpriteWay::plain, SpriteWay::vectors),
                         WayName);

// Draws the sprite where the state puts it, on a random screen, and erases it again, each
// against the plain reading (now and then erasing with fewer saved bytes than points, or with
// other saved bytes, which are written back as they are). Returns whether no point was folded.
bool MatchesThePlainRules(Unit& unit, SpriteWay way, std::mt19937& random,
                          std::mt19937_64& random64) {
  GraphState& state = unit.state;
  ScreenImage& screen = unit.screen;
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  RandomBytes(screen, random64);
  for (auto& byte : state.savedUnder) byte = static_cast<std::uint8_t>(between(0, 255));
  state.SetFlag(pointWrapped, between(0, 1) == 1);
  state.SetFlag(turtleVisible, true);
  SCOPED_TRACE(::testing::Message()
               << "mode " << int{state.bitsPerPixel == 2 ? 4 : 6} << ", viewport " << state.viewLeft
               << ".." << state.viewRight << " x " << state.viewBottom << ".." << state.viewTop
               << ", wrap " << state.Flag(wrapEnabled) << ", turtle " << state.turtleX.integer
               << "," << state.turtleY.integer << ", heading " << state.heading << ", ink "
               << int{state.inkColor});

  GraphState expectedState = state;
  ScreenImage expectedScreen = screen;
  PlainDrawTurtle(expectedState, expectedScreen);
  DrawTurtleBy(unit, way);
  EXPECT_EQ(state, expectedState);
  EXPECT_TRUE(SameScreen(state, expectedScreen, screen));
  const bool inside = !state.Flag(pointWrapped);

  if (between(0, 4) == 0)
    state.savedCount = static_cast<std::uint16_t>(between(1, state.savedCount));
  if (between(0, 4) == 0) {
    for (auto& byte : state.savedUnder) byte = static_cast<std::uint8_t>(between(0, 255));
  }
  expectedState = state;
  expectedScreen = screen;
  PlainEraseTurtle(expectedState, expectedScreen);
  EraseTurtleBy(unit, way);
  EXPECT_EQ(state, expectedState);
  EXPECT_TRUE(SameScreen(state, expectedScreen, screen));
  return inside;
}

TEST_P(SpriteRules, SpriteMatchesThePointByPointRules) {
  const SpriteWay way = GetParam();
  if (!CanRun(way))
    GTEST_SKIP() << "the vector way needs SSSE3, which this processor or build lacks";
  std::mt19937 random(715);
  std::mt19937_64 random64(716);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int inside = 0;
  for (int round = 0; round < 4000; ++round) {
    RandomDrawingPlace(unit, round, random);
    if (between(0, 1) == 1) EnableWrap(unit);
    state.inkColor = RandomInk(random);
    ApplyHeading(state, between(0, 359));
    const int spread = between(0, 9) == 0 ? 30000 : between(0, 2) == 0 ? 12 : 0;
    SetTurtleAt(state, Wrap16(between(state.viewLeft - spread, state.viewRight + spread)),
                Wrap16(between(state.viewBottom - spread, state.viewTop + spread)));
    SCOPED_TRACE(::testing::Message() << "round " << round);
    if (MatchesThePlainRules(unit, way, random, random64)) ++inside;
    if (HasFailure()) return;
  }
  EXPECT_GT(inside, 1000);  // many sprites lay wholly inside
}

// The sprite with the turtle inside the viewport within 9 pixels of its sides and corners, so
// that points fold across one side or two: in viewports whose sides lie on byte boundaries,
// the whole screen and the narrowest and lowest on which the sprite's bytes fold whole, and in
// viewports just narrower, lower or off the byte boundaries, where they do not.
TEST_P(SpriteRules, SpriteFoldedAtTheSidesMatchesThePointByPointRules) {
  const SpriteWay way = GetParam();
  if (!CanRun(way))
    GTEST_SKIP() << "the vector way needs SSSE3, which this processor or build lacks";
  struct Viewport {
    int left, width, bottom, height;  // internal columns and rows
  };
  const Viewport viewports[] = {{0, 0, 0, 200},   {8, 24, 40, 17},  {16, 32, 7, 18},
                                {8, 16, 40, 17},  {8, 24, 40, 16},  {9, 24, 40, 17},
                                {8, 25, 100, 40}, {64, 48, 183, 17}};
  std::mt19937 random(717);
  std::mt19937_64 random64(718);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int mode : {4, 6}) {
    for (const Viewport& v : viewports) {
      EnterMode(unit, mode);
      const int width = v.width == 0 ? state.screenMaxX + 1 : v.width;
      SetViewport(unit, Wrap16(v.left), Wrap16(199 - (v.bottom + v.height - 1)),
                  Wrap16(v.left + width - 1), Wrap16(199 - v.bottom));
      ASSERT_EQ(state.viewRight - state.viewLeft + 1, width);
      ASSERT_EQ(state.viewBottom, v.bottom);
      for (int round = 0; round < 300; ++round) {
        SetColorMap(unit, Wrap16(between(0, 3)), Wrap16(between(0, 3)), Wrap16(between(0, 3)),
                    Wrap16(between(0, 3)));
        state.SetFlag(wrapEnabled, between(0, 1) == 1);
        state.inkColor = RandomInk(random);
        ApplyHeading(state, between(0, 359));
        const auto near = [&](int low, int high) {
          const int from = between(0, 1) == 0 ? low : high - 8;
          return std::clamp(between(from, from + 8), low, high);
        };
        SetTurtleAt(state, Wrap16(near(state.viewLeft, state.viewRight)),
                    Wrap16(near(state.viewBottom, state.viewTop)));
        MatchesThePlainRules(unit, way, random, random64);
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace umo::testing
