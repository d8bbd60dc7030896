// The sine table, headings and the turtle's home.

#include "graphics/heading.h"

#include <cmath>
#include <numbers>

#include "tests/fixture.h"

namespace umo::testing {
namespace {

TEST(SineTable, CheckValuesAndRounding) {
  const std::pair<int, std::uint16_t> checks[] = {{0, 0},      {1, 1144},   {29, 31772},
                                                  {30, 32768}, {45, 46341}, {60, 56756},
                                                  {71, 61966}, {89, 65526}, {90, 65535}};
  for (auto [k, v] : checks) EXPECT_EQ(sineTable[static_cast<std::size_t>(k)], v) << k;
  // The loop stops short of 90, where the exact value is 1.0 * 65536 = 65536, one more than 16
  // bits hold; the cast would make it 0. The table has 65535 there, which the list above checks.
  for (int k = 0; k < 90; ++k) {
    const double exact = std::sin(k * std::numbers::pi / 180.0) * 65536.0;
    EXPECT_EQ(sineTable[static_cast<std::size_t>(k)],
              static_cast<std::uint16_t>(std::lround(exact)))
        << k;
  }
}

// |sin| of every angle of the circle is the table's entry for the angle it mirrors in the first
// quadrant: |sin a| = |sin(180 - a)| = |sin(180 + a)| = |sin(360 - a)|.
TEST(SineOf, UsesTheSymmetries) {
  EXPECT_EQ(SineOf(90), 65535);
  EXPECT_EQ(SineOf(270), 65535);
  EXPECT_EQ(SineOf(0), 0);
  EXPECT_EQ(SineOf(180), 0);
  for (int k = 0; k <= 90; ++k) {
    const std::uint16_t entry = sineTable[static_cast<std::size_t>(k)];
    EXPECT_EQ(SineOf(k), entry) << k;
    EXPECT_EQ(SineOf(180 - k), entry) << 180 - k;
    EXPECT_EQ(SineOf(180 + k), entry) << 180 + k;
    // For k = 0 the mirrored angle would be 360, past the headings 0 to 359.
    if (k > 0) {
      EXPECT_EQ(SineOf(360 - k), entry) << 360 - k;
    }
  }
}

TEST(ApplyHeading, SineCosineAndSigns) {
  struct Row {
    int heading;
    std::uint16_t sine, cosine;
    std::uint8_t signs;
  };
  // Sine and cosine are magnitudes; the signs are kept apart. The value changes on the axis
  // itself: 90 already has bit 1 set though its cosine is 0, and 180 has bit 0 as well though its
  // sine is 0.
  const Row table[] = {{0, 0, 65535, 0},  {1, 1144, 65526, 0},    {45, 46341, 46341, 0},
                       {90, 65535, 0, 2}, {135, 46341, 46341, 2}, {180, 0, 65535, 3},
                       {270, 65535, 0, 1}};
  GraphState s;
  for (const Row& r : table) {
    ApplyHeading(s, r.heading);
    EXPECT_EQ(s.heading, r.heading);
    EXPECT_EQ(s.headingSine, r.sine) << r.heading;
    EXPECT_EQ(s.headingCosine, r.cosine) << r.heading;
    EXPECT_EQ(s.headingSigns, r.signs) << r.heading;
  }
}

// The result must be 0 to 359 for negative angles too, where % alone leaves a negative remainder:
// -32768 + 92 * 360 = 352. The last angle lies below the 16-bit range; wrapped to 16 bits it would
// be 32678 and give 278, not 262.
TEST(ApplyHeading, ReducesEveryAngle) {
  const std::pair<int, int> table[] = {{-1, 359},     {-360, 0},  {450, 90},         {720, 0},
                                       {-32768, 352}, {32767, 7}, {-32768 - 90, 262}};
  GraphState s;
  for (auto [angle, heading] : table) {
    ApplyHeading(s, angle);
    EXPECT_EQ(s.heading, heading) << angle;
  }
}

// A fresh state heads 90, so the first sum is 32857, which reduces to 97. Kept in 16 bits it would
// wrap to -32679 and give 81.
TEST(TurnBy, FormsTheSumExactly) {
  GraphState s;
  TurnBy(s, 32767);
  EXPECT_EQ(s.heading, 97);
  ApplyHeading(s, 90);
  TurnBy(s, -32768);
  EXPECT_EQ(s.heading, 82);
  // The cached values always belong to the heading.
  EXPECT_EQ(s.headingSine, SineOf(82));
  EXPECT_EQ(s.headingCosine, SineOf(8));
  EXPECT_EQ(s.headingSigns, 0);
}

// The fraction 0x8000 is half a pixel. It stays the same below zero, so the integer part is still
// the pixel's own number.
TEST(SetTurtleAt, CentresTheTurtleOnThePixel) {
  GraphState s;
  SetTurtleAt(s, 10, -3);
  EXPECT_EQ(s.turtleX, (Fixed16{0x8000, 10}));
  EXPECT_EQ(s.turtleY, (Fixed16{0x8000, -3}));
}

TEST_F(Mode4Test, HomeTurtleFindsTheViewportCentre) {
  struct Row {
    std::int16_t left, bottom, right, top;
    std::int16_t homeX, homeY;
  };
  // Even sizes: the left of two middle columns, the upper of two middle rows.
  const Row table[] = {{10, 20, 13, 23, 11, 22},
                       {158, 97, 162, 101, 160, 99},
                       {0, 0, 319, 199, 159, 100},
                       {0, 0, 1, 1, 0, 1}};
  for (const Row& r : table) {
    state.viewLeft = r.left;
    state.viewBottom = r.bottom;
    state.viewRight = r.right;
    state.viewTop = r.top;
    // A heading other than 90, so that the turn back to 90 shows.
    ApplyHeading(state, 200);
    HomeTurtle(state);
    EXPECT_EQ(state.homeX, r.homeX);
    EXPECT_EQ(state.homeY, r.homeY);
    EXPECT_EQ(state.turtleX, (Fixed16{0x8000, r.homeX}));
    EXPECT_EQ(state.turtleY, (Fixed16{0x8000, r.homeY}));
    EXPECT_EQ(state.heading, 90);
    EXPECT_EQ(state.headingSigns, 2);
  }
}

TEST_F(Mode4Test, HomeTurtleAfterSetViewport) {
  // Rows given from the top are turned over: 199 - 179 = 20 and 199 - 176 = 23. SetViewport homes
  // by itself; no HomeTurtle call is needed.
  SetViewport(unit, 10, 176, 13, 179);  // internal rows 20-23
  EXPECT_EQ(state.homeX, 11);
  EXPECT_EQ(state.homeY, 22);
}

TEST_F(Mode4Test, HomeTurtleLeavesPenWrapInkAndDelay) {
  state.modeFlags = penLifted | wrapEnabled;
  state.inkColor = 2;
  state.stepDelay = 40;
  HomeTurtle(state);
  EXPECT_EQ(state.modeFlags, penLifted | wrapEnabled);
  EXPECT_EQ(state.inkColor, 2);
  EXPECT_EQ(state.stepDelay, 40);
}

}  // namespace
}  // namespace umo::testing
