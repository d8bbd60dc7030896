// Screen addressing, the one-step moves and the argument routines.

#include "tests/fixture.h"

namespace umo::testing {
namespace {

// One table row: a pixel with y counted upward from the bottom row, the screen byte that holds it,
// and how far right that byte is shifted to bring the pixel to bit 0.
struct Located {
  std::int16_t x, y;
  std::uint16_t offset;
  std::uint8_t shift;
};

// Even rows from the top start at 0 and odd ones at 8192, 80 bytes apart. For (160, 100) the row
// is 199 - 100 = 99, so the offset is 8192 + 49 * 80 + 160 / 4 = 12152. Points off the screen
// follow the same sum, rounded down and wrapped to 16 bits: x = -1 gives 65535.
TEST_F(Mode4Test, LocatePixelFourColourTable) {
  const Located table[] = {
      {0, 199, 0, 6},    {1, 199, 0, 4},       {3, 199, 0, 0},      {4, 199, 1, 6},
      {0, 198, 8192, 6}, {160, 100, 12152, 6}, {0, 0, 16112, 6},    {319, 0, 16191, 0},
      {0, 200, 8112, 6}, {0, -1, 8000, 6},     {-1, 199, 65535, 0},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(LocatePixel(state, c.x, c.y), (ScreenPosition{c.offset, c.shift}));
  }
}

// Eight pixels share a byte here, so x = 160 adds 20 rather than 40, and the shift runs from 7
// down to 0.
TEST_F(Mode6Test, LocatePixelTwoColourTable) {
  const Located table[] = {
      {0, 199, 0, 7}, {7, 199, 0, 0}, {8, 199, 1, 7}, {160, 100, 12132, 7}, {639, 0, 16191, 0},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(LocatePixel(state, c.x, c.y), (ScreenPosition{c.offset, c.shift}));
  }
}

// Walking from every point one step in each direction lands where LocatePixel says, on the
// screen and across its edges, in both geometries.
TEST_F(UnitTest, OneStepMovesAgreeWithLocatePixel) {
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    SCOPED_TRACE(mode);
    for (int y = -3; y <= 202; ++y) {
      // Nine columns past each side cross a whole byte even at eight pixels per byte.
      for (int x = -9; x <= state.screenMaxX + 9; ++x) {
        const auto px = static_cast<std::int16_t>(x), py = static_cast<std::int16_t>(y);
        const ScreenPosition here = LocatePixel(state, px, py);
        ScreenPosition p = here;
        // Steps change the position in place, hence the reset from `here` before each one.
        // Vertical steps are given the row they arrive at, not the one they leave.
        StepUp(p, Wrap16(y + 1));
        ASSERT_EQ(p, LocatePixel(state, px, Wrap16(y + 1))) << x << "," << y << " up";
        p = here;
        StepDown(p, Wrap16(y - 1));
        ASSERT_EQ(p, LocatePixel(state, px, Wrap16(y - 1))) << x << "," << y << " down";
        p = here;
        StepRight(state, p);
        ASSERT_EQ(p, LocatePixel(state, Wrap16(x + 1), py)) << x << "," << y << " right";
        p = here;
        StepLeft(state, p);
        ASSERT_EQ(p, LocatePixel(state, Wrap16(x - 1), py)) << x << "," << y << " left";
      }
    }
  }
}

TEST_F(Mode4Test, StepsIntoTheScreenFromOutside) {
  ScreenPosition above = LocatePixel(state, 0, 200);
  StepDown(above, 199);
  EXPECT_EQ(above, (ScreenPosition{0, 6}));
  ScreenPosition left = LocatePixel(state, -1, 199);
  StepRight(state, left);
  EXPECT_EQ(left, (ScreenPosition{0, 6}));
}

// Either corner may come first. Both ends count, so x from 3 to 10 is 8 wide.
TEST_F(Mode4Test, CornersToExtentOrdersAndSizes) {
  EXPECT_EQ(CornersToExtent({{10, 5}, {3, 5}}), (Extent{3, 5, 8, 1}));
  EXPECT_EQ(CornersToExtent({{3, 5}, {10, 5}}), (Extent{3, 5, 8, 1}));
  EXPECT_EQ(CornersToExtent({{-4, 20}, {-4, -7}}), (Extent{-4, -7, 1, 28}));
}

TEST_F(Mode4Test, UserPointsBecomeInternal) {
  SetViewport(unit, 100, 50, 200, 150);
  // User y grows downward from the viewport's top: 199 - 50 - 0 = 149.
  EXPECT_EQ(PointToInternal(state, 0, 0), (Point{100, 149}));
  EXPECT_EQ(PointToInternal(state, 0, 100), (Point{100, 49}));
  const Corners c = CornersToInternal(state, 5, 6, -7, 8);
  EXPECT_EQ(c.first, (Point{105, 143}));
  EXPECT_EQ(c.second, (Point{93, 141}));
  // 16-bit wrapping sums.
  EXPECT_EQ(PointToInternal(state, 32767, -32768), (Point{-32669, -32619}));
}

// A narrowing that would lose bits is a bug that debug builds stop at; an intended wrap is not.
TEST(NarrowTest, StopsDebugBuildsOnALostValue) {
  EXPECT_EQ(Narrow<std::uint8_t>(255), 255);
  EXPECT_EQ(Narrow<std::int16_t>(-32768), -32768);
  EXPECT_EQ(Wrap16(65535), -1);
  // With NDEBUG defined the statement just runs and no death is expected.
  EXPECT_DEBUG_DEATH(Narrow<std::uint8_t>(256), "");
  EXPECT_DEBUG_DEATH(Narrow<std::uint16_t>(-1), "");
}

}  // namespace
}  // namespace umo::testing
