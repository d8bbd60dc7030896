// What a ported program sees after `#include <umo/umo.hpp>` and `using namespace umo;`: the
// forty operations and the types it passes, and nothing of the unit's inside.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <umo/umo.hpp>
#include <vector>

// Names of the unit's inside and of the machine. Each is declared here again in a namespace
// of the program's own; were any of them also declared by <umo/umo.hpp>, its use in the test
// below would be ambiguous and this file would not compile.
namespace program {
struct Point {};
struct Fixed16 {};
struct GraphState {};
struct Unit {};
struct LentInk {};
struct ScreenPosition {};
struct Corners {};
struct Extent {};
using ScreenImage = int;
namespace platform {
inline constexpr int machine = 0;
}  // namespace platform
namespace sprite_tables {
inline constexpr int shapes = 0;
}  // namespace sprite_tables
inline constexpr int ActiveUnit = 0, ApplyColorRule = 0, BuildColorMap = 0, CornersToExtent = 0,
                     CornersToInternal = 0, DrawLine = 0, DrawTurtle = 0, EraseTurtle = 0,
                     HomeTurtle = 0, InViewport = 0, LocatePixel = 0, OrientShapePoint = 0,
                     PointToInternal = 0, ShowAndPause = 0, SineOf = 0, StepDown = 0, StepLeft = 0,
                     StepRight = 0, StepUp = 0, TurtleLine = 0, WritePixel = 0, WrapPoint = 0,
                     Wrap16 = 0, WrapU16 = 0, LowByte = 0, AdvanceTurtle = 0, ApplyHeading = 0,
                     TurnBy = 0, SetTurtleAt = 0, arcSteps = 0, octantFlags = 0, quadrantSigns = 0,
                     shapeOffsets = 0, sineTable = 0, turtleShapes = 0, pixelWriteLog = 0,
                     writeLog = 0, turtleStep = 0, wrapEnabled = 0, pointWrapped = 0,
                     turtleVisible = 0, penLifted = 0, savedUnderSize = 0, screenBytes = 0;
}  // namespace program

using namespace umo;
using namespace program;

namespace {

TEST(PublicHeader, BringsNoNameOfTheUnitsInside) {
  [[maybe_unused]] Point point;
  [[maybe_unused]] Fixed16 fixed;
  [[maybe_unused]] GraphState state;
  [[maybe_unused]] Unit unit;
  [[maybe_unused]] LentInk ink;
  [[maybe_unused]] ScreenPosition position;
  [[maybe_unused]] Corners corners;
  [[maybe_unused]] Extent extent;
  [[maybe_unused]] ScreenImage screen = platform::machine + sprite_tables::shapes;
  const int sum = ActiveUnit + ApplyColorRule + BuildColorMap + CornersToExtent +
                  CornersToInternal + DrawLine + DrawTurtle + EraseTurtle + HomeTurtle +
                  InViewport + LocatePixel + OrientShapePoint + PointToInternal + ShowAndPause +
                  SineOf + StepDown + StepLeft + StepRight + StepUp + TurtleLine + WritePixel +
                  WrapPoint + Wrap16 + WrapU16 + LowByte + AdvanceTurtle + ApplyHeading + TurnBy +
                  SetTurtleAt + arcSteps + octantFlags + quadrantSigns + shapeOffsets + sineTable +
                  turtleShapes + pixelWriteLog + writeLog + turtleStep + wrapEnabled +
                  pointWrapped + turtleVisible + penLifted + savedUnderSize + screenBytes;
  EXPECT_EQ(sum, 0);
}

// The size rule of a picture block, 6 + height x ceil(width x pixelBits / 8), with the sizes
// the unit's own operations need.
TEST(PublicHeader, PictureBlockBytesFollowsTheSizeRule) {
  struct Case {
    int width, height, pixelBits;
    std::size_t bytes;
  };
  constexpr Case cases[] = {
      {10, 10, 2, 36}, {10, 10, 1, 26}, {1, 1, 2, 7},  {1, 1, 1, 7},         {4, 3, 2, 9},
      {5, 3, 2, 12},   {8, 2, 1, 8},    {9, 2, 1, 10}, {320, 200, 2, 16006}, {640, 200, 1, 16006},
      {0, 10, 2, 6},   {10, 0, 2, 6},   {-3, 5, 2, 6}, {4, 4, 0, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureBlockBytes(c.width, c.height, c.pixelBits), c.bytes)
        << c.width << " by " << c.height << ", " << c.pixelBits << " bits";
  }
  static_assert(PictureBlockBytes(10, 10) == 36, "two bits a pixel unless told otherwise");
}

// A block sized by the rule holds what GrabPicture takes, and a std::vector passes as either
// span: the whole round trip through the program's unit.
TEST(PublicHeader, BlocksAndPatternsPassAsTheCallerKeepsThem) {
  EnterMode4();
  static const FillPattern stripes = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  SetPattern(stripes);
  PatternBox(0, 0, 9, 7, 3);
  std::vector<std::uint8_t> block(PictureBlockBytes(10, 8));
  GrabPicture(block, 0, 0, 9, 7);
  EXPECT_EQ(block[0], 2);   // pixelBits
  EXPECT_EQ(block[2], 10);  // width
  EXPECT_EQ(block[4], 8);   // height
  StampPicture(block, 20, 7);
  for (std::int16_t y = 0; y < 8; ++y) {
    for (std::int16_t x = 0; x < 10; ++x) {
      EXPECT_EQ(ReadDot(static_cast<std::int16_t>(20 + x), y), ReadDot(x, y)) << x << ", " << y;
    }
  }
  SetPattern(solidPattern);
  PatternBox(0, 0, 9, 7, 1);
  EXPECT_EQ(ReadDot(0, 1), 1);
}

}  // namespace
