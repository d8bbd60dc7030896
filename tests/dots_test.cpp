// The colour rule, ColorMap, the ink, and single dots: writing, reading and clipping them.

#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

TEST_F(Mode4Test, ColorMapExamplesFourColour) {
  SetColorMap(unit, 1, 2, 3, 0);
  EXPECT_EQ(state.ColorMap[0x00], 0x55);
  EXPECT_EQ(state.ColorMap[0x1B], 0x6C);
  EXPECT_EQ(state.ColorMap[0xE4], 0x39);
  EXPECT_EQ(state.ColorMap[0xFF], 0x00);
}

TEST_F(Mode6Test, ColorMapExamplesTwoColour) {
  SetColorMap(unit, 1, 0, 0, 0);
  EXPECT_EQ(state.ColorMap[0x00], 0xFF);
  EXPECT_EQ(state.ColorMap[0x0F], 0xF0);
  // Targets 1, 0 invert every pixel of every byte.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(state.ColorMap[static_cast<std::size_t>(b)], 255 - b);
}

// Every field of every entry is the target of the same field of its index, in both geometries;
// targets are the low byte of the argument cut to the mode's colours.
TEST_F(UnitTest, ColorMapTranslatesEveryFieldOfEveryByte) {
  struct Case {
    int mode;
    std::int16_t c[4];
    int t[4];
  };
  const Case cases[] = {
      {4, {2, 0, 3, 1}, {2, 0, 3, 1}},
      {4, {4, 5, 6, 7}, {0, 1, 2, 3}},  // the identity again
      {4, {0x102, -1, 0x7F0, 9}, {2, 3, 0, 1}},
      {6, {1, 1, 0, 0}, {1, 1}},
      {6, {2, 3, 1, 1}, {0, 1}},  // c2 and c3 have no effect in mode 6
  };
  for (const Case& c : cases) {
    EnterMode(unit, c.mode);
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " targets " << c.c[0] << "," << c.c[1]
                                      << "," << c.c[2] << "," << c.c[3]);
    screen = Patterned();
    const GraphState before = state;
    SetColorMap(unit, c.c[0], c.c[1], c.c[2], c.c[3]);
    const int bits = state.bitsPerPixel, mask = state.colorMask;
    for (int b = 0; b < 256; ++b) {
      const int entry = state.ColorMap[static_cast<std::size_t>(b)];
      for (int at = 0; at < 8; at += bits)
        ASSERT_EQ((entry >> at) & mask, c.t[(b >> at) & mask]) << "entry " << b << " field " << at;
    }
    EXPECT_EQ(screen, Patterned()) << "building the map draws nothing";
    EXPECT_EQ(state.inkColor, before.inkColor);
    EXPECT_EQ(state.modeFlags, before.modeFlags);
  }
}

TEST_F(Mode4Test, SetInkStoresTheLowByteUnmasked) {
  const GraphState before = state;
  SetInk(unit, 0x1FE);
  EXPECT_EQ(state.inkColor, 0xFE);
  SetInk(unit, -1);
  EXPECT_EQ(state.inkColor, 0xFF);
  SetInk(unit, 2);
  EXPECT_EQ(state.inkColor, 2);
  EXPECT_EQ(state.modeFlags, before.modeFlags);
  EXPECT_EQ(state.ColorMap, before.ColorMap);
  EXPECT_EQ(screen, platform::ScreenImage{});
}

// A direct colour replaces the one pixel, at each position of a byte, in both banks, whatever
// the neighbours hold.
TEST_F(UnitTest, PutDotWritesDirectColours) {
  struct Mode {
    int mode;
    std::vector<int> rows;
    std::vector<int> columns;  // every position of a byte, the next byte, the middle, the end
  };
  const Mode modes[] = {
      {4, {0, 1, 98, 199}, {0, 1, 2, 3, 4, 157, 319}},
      {6, {0, 1, 199}, {0, 1, 6, 7, 8, 333, 639}},
  };
  for (const Mode& m : modes) {
    EnterMode(unit, m.mode);
    const int bits = state.bitsPerPixel;
    for (int row : m.rows) {
      for (int column : m.columns) {
        for (int colour = 0; colour <= state.colorMask; ++colour) {
          SCOPED_TRACE(::testing::Message() << "mode " << m.mode << ", " << column << "," << row
                                            << " colour " << colour);
          screen = Patterned();
          platform::ScreenImage expected = screen;
          SetPixelAt(expected, bits, column, row, colour);
          PutDot(unit, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                 static_cast<std::int16_t>(colour));
          ASSERT_EQ(Changed(expected, screen, bits), std::vector<Pixel>{});
        }
      }
    }
  }
}

// The byte at the top-left holds 2, 3, 1, 0 from the left.
TEST_F(Mode4Test, MappedColoursTranslateThePresentValue) {
  screen[0] = 0b10'11'01'00;
  PutDot(unit, 0, 0, 4);  // identity map right after mode entry: unchanged
  PutDot(unit, 1, 0, 255);
  EXPECT_EQ(screen[0], 0b10'11'01'00);

  SetColorMap(unit, 1, 2, 3, 0);
  PutDot(unit, 0, 0, 255);  // 2 becomes 3
  EXPECT_EQ(screen[0], 0b11'11'01'00);
  PutDot(unit, 1, 0, 255);  // 3 becomes 0
  EXPECT_EQ(screen[0], 0b11'00'01'00);
  PutDot(unit, 3, 0, -1);  // -1 is colour 255: 0 becomes 1
  EXPECT_EQ(screen[0], 0b11'00'01'01);
  PutDot(unit, 2, 0, 256);  // 256 is colour 0, a direct colour
  EXPECT_EQ(screen[0], 0b11'00'00'01);
  PutDot(unit, 2, 0, 4);  // every colour above 3 is mapped: 0 becomes 1
  EXPECT_EQ(screen[0], 0b11'00'01'01);
  platform::ScreenImage expected{};
  expected[0] = 0b11'00'01'01;
  EXPECT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});

  // A mode entry brings back the identity: mapped colours change nothing again.
  EnterMode4(unit);
  screen[0] = 0b10'11'01'00;
  for (int c : {4, 100, 255}) PutDot(unit, 0, 0, static_cast<std::int16_t>(c));
  EXPECT_EQ(screen[0], 0b10'11'01'00);
}

TEST_F(Mode6Test, MappedColoursInvertWithTargetsOneZero) {
  screen[0] = 0b1010'0110;
  PutDot(unit, 0, 0, 2);  // identity: unchanged
  EXPECT_EQ(screen[0], 0b1010'0110);
  SetColorMap(unit, 1, 0, 0, 0);
  int expected = 0b1010'0110;
  for (int colour = 2; colour < 256; ++colour) {
    const int column = colour % 8;
    PutDot(unit, static_cast<std::int16_t>(column), 0, static_cast<std::int16_t>(colour));
    expected ^= 0x80 >> column;
    ASSERT_EQ(screen[0], expected) << "colour " << colour;
  }
  platform::ScreenImage all{};
  all[0] = static_cast<std::uint8_t>(expected);
  EXPECT_EQ(Changed(all, screen, 1), std::vector<Pixel>{});
}

// The ink is lent and given back, and a dot outside the viewport touches nothing.
TEST_F(Mode4Test, PutDotKeepsTheInkAndClips) {
  SetViewport(unit, 100, 50, 200, 150);
  screen = Patterned();
  state.inkColor = 2;
  state.modeFlags = penLifted | wrapEnabled | turtleStep;
  const GraphState before = state;
  const std::int16_t outside[][2] = {{-1, 0},     {101, 0},   {0, -1},    {0, 101},
                                     {-32768, 0}, {0, 32767}, {-100, -50}};
  for (const auto& p : outside) PutDot(unit, p[0], p[1], 1);
  EXPECT_EQ(screen, Patterned());
  PutDot(unit, 50, 50, 255);
  PutDot(unit, 51, 50, 0);
  EXPECT_EQ(state.inkColor, 2);
  EXPECT_EQ(state.modeFlags, before.modeFlags);
  EXPECT_EQ(state.turtleX, before.turtleX);
  EXPECT_EQ(state.turtleY, before.turtleY);
  platform::ScreenImage expected = Patterned();
  SetPixelAt(expected, 2, 151, 100, 0);
  EXPECT_EQ(Changed(expected, screen, 2), std::vector<Pixel>{});
}

// Just outside each edge reads -1 although the screen holds a pixel there; on the edge the
// pixel's value is read.
TEST_F(Mode4Test, ReadDotInsideAndJustOutside) {
  SetViewport(unit, 100, 50, 200, 150);  // user x 0..100, y 0..100
  screen.fill(0b01'10'11'10);
  const platform::ScreenImage before = screen;
  struct Case {
    std::int16_t x, y;
    int value;
  };
  // clang-format off
  const Case cases[] = {
      {-1, 0, -1},    {0, -1, -1},    {101, 0, -1},         {0, 101, -1},  {-1, 101, -1},
      {101, 50, -1},  {50, -1, -1},   {-32768, -32768, -1}, {0, 0, 0b01},  // column 100: the first
                                                                           // pixel of its byte
      {100, 0, 0b01},                                                      // column 200
      {0, 100, 0b01}, {1, 100, 0b10}, {2, 50, 0b11},        {3, 50, 0b10},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ReadDot(unit, c.x, c.y), c.value) << c.x << "," << c.y;
  EXPECT_EQ(screen, before);
}

TEST_F(Mode6Test, ReadDotTwoColour) {
  screen[0] = 0b1000'0001;
  screen[16191] = 0b0000'0001;  // bottom-right pixel
  EXPECT_EQ(ReadDot(unit, 0, 0), 1);
  EXPECT_EQ(ReadDot(unit, 1, 0), 0);
  EXPECT_EQ(ReadDot(unit, 7, 0), 1);
  EXPECT_EQ(ReadDot(unit, 639, 199), 1);
  EXPECT_EQ(ReadDot(unit, 640, 199), -1);
  EXPECT_EQ(ReadDot(unit, 639, 200), -1);
}

}  // namespace
}  // namespace umo::testing
