// Viewport fills, pattern boxes and flood fills, checked pixel by pixel against simple models
// of what each should draw, with every other byte of screen memory unchanged.

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "graphics/heading.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

// Internal coordinates of a screen-coordinate viewport rectangle, for readable expectations.
struct View {
  int left, bottom, right, top;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};
View ViewOf(const GraphState& s) {
  return {s.viewLeft, s.viewBottom, s.viewRight, s.viewTop};
}

// Every pixel (x, y) of the screen for which f says so changed to f's value, all the rest of
// screen memory (the bytes that belong to no row too) as it was.
template <typename Change>
ScreenImage Expect(const GraphState& s, const ScreenImage& before, Change change) {
  ScreenImage after = before;
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= s.screenMaxX; ++x) {
      const int v = change(x, y, PixelOf(s, before, x, y));
      SetPixelOf(s, after, x, y, v);
    }
  }
  return after;
}

// --- FillViewport and ClearViewport -------------------------------------------------------

TEST_F(Mode4Test, FillInsideOneByteMasksEachRowWith0x3C) {
  screen.fill(0b00'01'11'01);
  SetViewport(unit, 1, 0, 2, 199);
  FillViewport(unit, 2);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    using platform::bankBytes, platform::screenRowBytes, platform::shownBankBytes;
    const std::size_t inBank = i % bankBytes;
    const bool rowStart = inBank < shownBankBytes && inBank % screenRowBytes == 0;
    ASSERT_EQ(screen[i], rowStart ? 0b00'10'10'01 : 0b00'01'11'01) << "offset " << i;
  }
}

struct FillCase {
  int mode;
  int x1, y1, x2, y2;  // viewport, screen coordinates
  int colour;
  const char* what;
};

TEST_F(UnitTest, FillViewportPaintsExactlyTheViewport) {
  const FillCase cases[] = {
      {4, 1, 0, 2, 199, 2, "one byte, positions 1-2"},
      {4, 6, 20, 9, 30, 1, "adjacent bytes, no middle"},
      {4, 7, 5, 8, 6, 3, "adjacent bytes, one pixel each"},
      {4, 3, 0, 316, 199, 3, "many middle bytes"},
      {4, 318, 190, 319, 199, 1, "the screen's last byte"},
      {4, 0, 0, 319, 199, 0x102, "whole screen, colour 258 is 2"},
      {6, 2, 50, 5, 60, 1, "one byte, positions 2-5"},
      {6, 6, 0, 9, 199, 1, "adjacent bytes, no middle"},
      {6, 0, 0, 639, 199, 0, "whole screen"},
      {6, 9, 3, 630, 196, 1, "many middle bytes"},
      // Whole bytes at both edges, and rows as wide as the screen: each bank's rows in one run.
      {4, 4, 7, 315, 150, 2, "whole edge bytes, narrower than the screen"},
      {4, 0, 9, 318, 12, 1, "whole left edge byte, partial right one"},
      {4, 0, 1, 319, 198, 3, "screen-wide, odd top and bottom rows"},
      {4, 0, 6, 319, 7, 2, "screen-wide, two rows, one in each bank"},
      {4, 0, 100, 319, 102, 1, "screen-wide, three rows"},
      {6, 0, 3, 639, 4, 1, "two colours, screen-wide, two rows"},
      {6, 8, 0, 15, 199, 1, "two colours, one whole byte a row"},
      {4, 0, 0, 319, 199, 0xFF, "mapped colour, screen-wide"},
      {4, 7, 0, 312, 198, 0x80, "mapped colour, partial edges"},
      {6, 0, 50, 639, 51, 0x7F, "two colours, mapped colour, screen-wide"},
      {4, 5, 0, 5, 199, 2, "one pixel wide"},
      {6, 13, 40, 13, 41, 0xC4, "two colours, one pixel wide, mapped colour"},
      {4, 4, 9, 7, 9, 3, "one whole byte, one row"},
      {6, 0, 100, 639, 100, 1, "two colours, screen-wide, one row"},
      {4, 0, 199, 319, 199, 0x90, "screen-wide, the bottom row alone, mapped colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMode(unit, c.mode);
    screen = RandomScreen(7);
    SetViewport(unit, Wrap16(c.x1), Wrap16(c.y1), Wrap16(c.x2), Wrap16(c.y2));
    const ScreenImage before = screen;
    const View v = ViewOf(state);
    // Mapped colours go through the targets 3, 1, 0, 2 (mode 6: 1, 0): every pixel changes.
    const std::array<std::uint8_t, 4> targets = c.mode == 6
                                                    ? std::array<std::uint8_t, 4>{1, 0, 0, 0}
                                                    : std::array<std::uint8_t, 4>{3, 1, 0, 2};
    BuildColorMap(state, targets);
    FillViewport(unit, Wrap16(c.colour));
    const int colour = c.colour & 0xFF;
    const bool mapped = colour > state.colorMask;
    EXPECT_TRUE(SameScreen(state,
                           Expect(state, before,
                                  [&](int x, int y, int old) {
                                    if (!v.Contains(x, y)) return old;
                                    return mapped ? int{targets[static_cast<std::size_t>(old)]}
                                                  : colour;
                                  }),
                           screen));
  }
}

TEST_F(UnitTest, MappedFillsTranslateEveryPixelOfTheViewport) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    screen = RandomScreen(11);
    SetViewport(unit, 5, 17, mode == 4 ? 250 : 501, 180);
    const View v = ViewOf(state);
    const ScreenImage original = screen;

    // Right after mode entry ColorMap is the identity: mapped colours change nothing.
    FillViewport(unit, 4);
    FillViewport(unit, -1);
    EXPECT_TRUE(SameScreen(state, original, screen));

    const int colours = state.colorMask + 1;
    BuildColorMap(state, mode == 4 ? std::array<std::uint8_t, 4>{1, 2, 3, 0}
                                   : std::array<std::uint8_t, 4>{1, 0, 0, 0});
    for (int round = 1; round <= colours; ++round) {
      SCOPED_TRACE(round);
      const ScreenImage before = screen;
      FillViewport(unit, 255);
      EXPECT_TRUE(SameScreen(state,
                             Expect(state, before,
                                    [&](int x, int y, int old) {
                                      return v.Contains(x, y) ? (old + 1) % colours : old;
                                    }),
                             screen));
    }
    EXPECT_TRUE(SameScreen(state, original, screen)) << "a full cycle restores the screen";
  }
}

// Whole-byte writers take the colour rule on whole bytes: a mapped colour turns each byte b of
// the viewport into ColorMap[b], the bits outside the viewport kept. That holds for any table,
// also one that a program wrote into the state itself rather than through SetColorMap.
TEST_F(UnitTest, MappedFillsTakeAnyTableByteByByte) {
  std::mt19937 random(12);
  const int views[][4] = {{0, 0, 319, 199}, {3, 5, 290, 180}, {8, 2, 11, 3}};
  for (int mode : {4, 6}) {
    for (const auto& view : views) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " viewport " << view[0]);
      EnterMode(unit, mode);
      SetViewport(unit, Wrap16(view[0]), Wrap16(view[1]), Wrap16(view[2]), Wrap16(view[3]));
      for (auto& entry : state.ColorMap) entry = static_cast<std::uint8_t>(random());
      screen = RandomScreen(static_cast<std::uint32_t>(random()));
      const ScreenImage before = screen;
      FillViewport(unit, 255);
      ScreenImage expected = before;
      for (int y = state.viewBottom; y <= state.viewTop; ++y) {
        for (int x = state.viewLeft; x <= state.viewRight; ++x) {
          const std::size_t at = ByteOf(state, x, y);
          const int fieldMask = state.colorMask << ShiftOf(state.bitsPerPixel, x);
          expected[at] = static_cast<std::uint8_t>((expected[at] & ~fieldMask) |
                                                   (state.ColorMap[before[at]] & fieldMask));
        }
      }
      EXPECT_TRUE(SameScreen(state, expected, screen));
    }
  }
}

TEST_F(Mode4Test, ClearViewportHomesTheTurtleAndFillViewportDoesNot) {
  screen = RandomScreen(3);
  SetViewport(unit, 10, 30, 21, 60);  // internal rows 139 to 169
  const ScreenImage scrambled = screen;

  SetTurtleAt(state, 3, 4);
  ApplyHeading(state, 200);
  FillViewport(unit, 0);
  EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 3}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 4}));
  EXPECT_EQ(state.heading, 200);
  const ScreenImage filled = screen;

  screen = scrambled;
  ClearViewport(unit);
  EXPECT_TRUE(SameScreen(state, filled, screen));
  EXPECT_EQ(state.homeX, 15);
  EXPECT_EQ(state.homeY, 154);
  EXPECT_EQ(state.turtleX, (Fixed16{0x8000, 15}));
  EXPECT_EQ(state.turtleY, (Fixed16{0x8000, 154}));
  EXPECT_EQ(state.heading, 90);
}

// --- PatternBox ---------------------------------------------------------------------------

// PatternBox as a pixel-by-pixel walk: rows from the box's bottom row up, pattern byte 7 first,
// each row's pixels from its left column, bit 7 first; colour rule on the model's pixels.
ScreenImage ExpectedBox(const GraphState& s, const ScreenImage& before, const FillPattern& pattern,
                        int x1, int y1, int x2, int y2, int colour,
                        const std::array<std::uint8_t, 4>& targets) {
  ScreenImage after = before;
  const int ix1 = Wrap16(x1 + s.viewLeft), ix2 = Wrap16(x2 + s.viewLeft);
  const int iy1 = Wrap16(s.viewTop - y1), iy2 = Wrap16(s.viewTop - y2);
  const int left = std::min(ix1, ix2), width = std::abs(ix2 - ix1) + 1;
  const int bottom = std::min(iy1, iy2), height = std::abs(iy2 - iy1) + 1;
  colour &= 0xFF;
  for (int k = 0; k < height; ++k) {
    const int y = bottom + k;
    if (y < s.viewBottom) continue;
    if (y > s.viewTop) break;
    const int bits = pattern[static_cast<std::size_t>(7 - k % 8)];
    for (int j = 0; j < width; ++j) {
      const int x = left + j;
      if (((bits >> (7 - j % 8)) & 1) == 0) continue;
      if (x < s.viewLeft) continue;
      if (x > s.viewRight) break;
      const int old = PixelOf(s, after, x, y);
      SetPixelOf(s, after, x, y,
                 colour <= s.colorMask ? colour : targets[static_cast<std::size_t>(old)]);
    }
  }
  return after;
}

constexpr FillPattern checkerboard = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr FillPattern diagonal = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr FillPattern ragged = {0b1011'0001, 0b0110'1100, 0b1111'0000, 0b0000'0001,
                                0b1000'0000, 0b0101'0101, 0b1100'0011, 0b0011'1110};

constexpr FillPattern solidBottom = {0b1011'0001, 0b0110'1100, 0b1111'0000, 0b0000'0001,
                                     0b1000'0000, 0xFF,        0xFF,        0xFF};
constexpr FillPattern solidButTop = {0b0110'1001, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct BoxCase {
  int mode;
  const FillPattern* pattern;
  int vx1, vy1, vx2, vy2;  // viewport, screen coordinates
  int x1, y1, x2, y2, colour;
  const char* what;
};

TEST_F(UnitTest, PatternBoxMatchesThePixelWalk) {
  const BoxCase cases[] = {
      {4, &solidPattern, 0, 0, 319, 199, 10, 20, 40, 60, 2, "solid pattern fills the box"},
      {4, &ragged, 0, 0, 319, 199, 3, 7, 77, 101, 1, "unaligned left column"},
      {4, &ragged, 20, 30, 200, 150, -13, -9, 300, 200, 3, "clipped on every side"},
      {4, &ragged, 20, 30, 200, 150, 5, 5, 5, 5, 3, "a single pixel"},
      {4, &ragged, 20, 30, 200, 150, 181, 0, 190, 10, 3, "right of the viewport"},
      {4, &ragged, 20, 30, 200, 150, 0, 121, 10, 130, 3, "below the viewport"},
      {4, &diagonal, 0, 0, 319, 199, -20000, -20000, 20000, 20000, 1,
       "wider and higher than 32,768, clipped"},
      {4, &ragged, 0, 0, 319, 199, 32000, 100, -32000, 0, 2, "64,001 wide, clipped"},
      {4, &checkerboard, 7, 9, 300, 180, 2, 3, 250, 160, 255, "mapped colour"},
      {6, &ragged, 0, 0, 639, 199, 3, 7, 600, 101, 1, "two colours, unaligned"},
      {6, &ragged, 100, 30, 500, 150, -13, -9, 700, 200, 0, "two colours, clipped"},
      {6, &checkerboard, 0, 0, 639, 199, 1, 1, 638, 198, 2, "two colours, mapped"},
      // Every pattern byte that the rows use is 0xFF: painted as a solid rectangle.
      {4, &solidPattern, 0, 0, 319, 199, 0, 0, 319, 199, 255, "solid, whole screen, mapped"},
      {4, &solidPattern, 0, 0, 319, 199, -5, 3, 400, 4, 2, "solid, screen-wide, two rows"},
      {4, &solidPattern, 30, 40, 31, 41, 0, 0, 1, 1, 1, "solid, viewport of 2 by 2"},
      {6, &solidPattern, 0, 0, 639, 199, 5, 7, 634, 190, 1, "two colours, solid, partial edges"},
      {4, &solidBottom, 0, 0, 319, 199, 9, 50, 200, 48, 3, "rows using only bytes 7 to 5"},
      {4, &solidBottom, 0, 0, 319, 199, 9, 50, 200, 47, 3, "a fourth row uses byte 4"},
      {4, &solidBottom, 0, 10, 319, 199, 9, 1, 200, -1, 1, "the rows left in the viewport"},
      {4, &solidButTop, 0, 0, 319, 199, 9, 50, 200, 43, 3, "the eighth row up uses byte 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMode(unit, c.mode);
    const std::array<std::uint8_t, 4> targets =
        c.mode == 4 ? std::array<std::uint8_t, 4>{1, 2, 3, 0} : std::array<std::uint8_t, 4>{1, 0};
    BuildColorMap(state, targets);
    screen = RandomScreen(5);
    SetViewport(unit, Wrap16(c.vx1), Wrap16(c.vy1), Wrap16(c.vx2), Wrap16(c.vy2));
    SetPattern(unit, *c.pattern);
    const ScreenImage before = screen;
    PatternBox(unit, Wrap16(c.x1), Wrap16(c.y1), Wrap16(c.x2), Wrap16(c.y2), Wrap16(c.colour));
    EXPECT_TRUE(SameScreen(
        state, ExpectedBox(state, before, *c.pattern, c.x1, c.y1, c.x2, c.y2, c.colour, targets),
        screen));
  }
}

TEST_F(Mode4Test, CheckerboardBottomLeftPixelComesFromBit7OfByte7) {
  SetPattern(unit, checkerboard);      // byte 7 is 0x55: its bit 7 is clear
  PatternBox(unit, 8, 20, 15, 27, 3);  // internal columns 8-15, rows 172-179
  EXPECT_EQ(PixelOf(state, screen, 8, 172), 0);
  EXPECT_EQ(PixelOf(state, screen, 9, 172), 3);
  EXPECT_EQ(PixelOf(state, screen, 8, 173), 3);
  // Row 172 uses byte 7 (0x55) and row 179, the top, byte 0 (0xAA).
  EXPECT_EQ(screen[ByteOf(state, 8, 172)], 0b00'11'00'11);
  EXPECT_EQ(screen[ByteOf(state, 8, 179)], 0b11'00'11'00);

  const FillPattern shifted = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  screen.fill(0);
  SetPattern(unit, shifted);
  PatternBox(unit, 15, 27, 8, 20, 3);  // same box, corners the other way round
  EXPECT_EQ(PixelOf(state, screen, 8, 172), 3);
  EXPECT_EQ(PixelOf(state, screen, 9, 172), 0);
}

TEST_F(Mode4Test, BoxStartingBelowTheViewportKeepsItsPatternAligned) {
  SetViewport(unit, 0, 0, 319, 99);     // internal rows 100 to 199
  SetPattern(unit, diagonal);           // byte i draws the pixels whose column in the group is i
  PatternBox(unit, 3, 90, 40, 109, 1);  // internal rows 90 to 109, left column 3
  // Row 100 is the box's 11th row from the bottom (k = 10): byte 7 - 10 mod 8 = 5, so it
  // draws columns 3 + 5, 3 + 13, ...
  EXPECT_EQ(PixelOf(state, screen, 8, 100), 1);
  EXPECT_EQ(PixelOf(state, screen, 3, 100), 0);
  EXPECT_TRUE(SameScreen(
      state,
      Expect(state, ScreenImage{},
             [](int x, int y, int) {
               const int byteIndex = 7 - (y - 90) % 8;
               return y >= 100 && y <= 109 && x >= 3 && x <= 40 && (x - 3) % 8 == byteIndex ? 1 : 0;
             }),
      screen));
}

TEST_F(UnitTest, ReversedCornersDrawTheSamePixels) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    SetViewport(unit, 11, 13, 200, 170);
    SetPattern(unit, ragged);
    screen = RandomScreen(9);
    const ScreenImage before = screen;
    PatternBox(unit, 3, 150, 61, 17, 1);
    const ScreenImage first = screen;
    const std::int16_t orders[][4] = {{61, 17, 3, 150}, {3, 17, 61, 150}, {61, 150, 3, 17}};
    for (const auto& o : orders) {
      screen = before;
      PatternBox(unit, o[0], o[1], o[2], o[3], 1);
      EXPECT_TRUE(SameScreen(state, first, screen));
    }
  }
}

// The stencil is 8 pixels wide in every mode: one bit per pixel in mode 6 and in mode 4.
TEST_F(UnitTest, StencilIsEightPixelsWideInBothGeometries) {
  FillPattern halves;
  halves.fill(0xF0);
  EnterMode6(unit);
  SetPattern(unit, halves);
  PatternBox(unit, 0, 0, 15, 0, 1);
  EXPECT_EQ(screen[0], 0b1111'0000);
  EXPECT_EQ(screen[1], 0b1111'0000);
  EXPECT_EQ(screen[2], 0);

  EnterMode4(unit);
  SetPattern(unit, halves);
  PatternBox(unit, 0, 0, 15, 0, 2);
  EXPECT_EQ(screen[0], 0b10'10'10'10);
  EXPECT_EQ(screen[1], 0);
  EXPECT_EQ(screen[2], 0b10'10'10'10);
  EXPECT_EQ(screen[3], 0);
  EXPECT_EQ(screen[4], 0);
}

TEST_F(Mode4Test, PatternChangedAfterSetPatternShowsInTheNextBox) {
  FillPattern mine{};  // all clear: draws nothing
  SetPattern(unit, mine);
  PatternBox(unit, 0, 0, 7, 7, 3);
  EXPECT_EQ(screen, ScreenImage{});
  mine[7] = 0x80;
  PatternBox(unit, 0, 0, 7, 7, 3);
  EXPECT_EQ(screen[ByteOf(state, 0, 192)], 0b11'00'00'00);
  EXPECT_EQ(PixelOf(state, screen, 1, 192), 0);
  EXPECT_EQ(PixelOf(state, screen, 0, 193), 0);
  // Mode entry selects the solid pattern again.
  EnterMode4(unit);
  PatternBox(unit, 0, 0, 3, 0, 1);
  EXPECT_EQ(screen[0], 0b01'01'01'01);
}

// --- FloodFill ----------------------------------------------------------------------------

// The 4-connected region of non-stops around the seed inside the viewport, painted with fill.
ScreenImage ExpectedFlood(const GraphState& s, const ScreenImage& before, int sx, int sy, int fill,
                          int border) {
  ScreenImage after = before;
  const View v = ViewOf(s);
  auto open = [&](int x, int y) {
    if (!v.Contains(x, y)) return false;
    const int p = PixelOf(s, after, x, y);
    return p != fill && p != border;
  };
  std::deque<std::pair<int, int>> queue;
  if (open(sx, sy)) {
    SetPixelOf(s, after, sx, sy, fill);
    queue.emplace_back(sx, sy);
  }
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& [nx, ny] : next) {
      if (!open(nx, ny)) continue;
      SetPixelOf(s, after, nx, ny, fill);
      queue.emplace_back(nx, ny);
    }
  }
  return after;
}

// An outlined box with some of its outline in the fill colour and other colours inside.
TEST_F(Mode4Test, FloodFillStopsAtFillAndBorderColours) {
  for (int x = 20; x <= 60; ++x) {
    SetPixelOf(state, screen, x, 100, 2);
    SetPixelOf(state, screen, x, 140, x < 40 ? 2 : 1);
  }
  for (int y = 100; y <= 140; ++y) {
    SetPixelOf(state, screen, 20, y, 1);
    SetPixelOf(state, screen, 60, y, 2);
  }
  for (int x = 30; x <= 50; ++x) SetPixelOf(state, screen, x, 120, 3);  // painted over
  const ScreenImage before = screen;
  FloodFill(unit, 40, 199 - 110, 1, 2);
  EXPECT_TRUE(SameScreen(state,
                         Expect(state, before,
                                [](int x, int y, int old) {
                                  return x > 20 && x < 60 && y > 100 && y < 140 ? 1 : old;
                                }),
                         screen));
}

TEST_F(Mode4Test, FloodFillOnAStopChangesNothing) {
  screen = RandomScreen(21);
  const ScreenImage before = screen;
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; x += 13) {
      const int v = PixelOf(state, screen, x, 199 - y);
      FloodFill(unit, Wrap16(x), Wrap16(y), Wrap16(v), Wrap16((v + 1) % 4));
      FloodFill(unit, Wrap16(x), Wrap16(y), Wrap16((v + 2) % 4), Wrap16(v + 4));
    }
  }
  EXPECT_TRUE(SameScreen(state, before, screen));
}

TEST_F(UnitTest, DiagonalOnlyOutlineHoldsTheFill) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    const int cx = 100, cy = 100, r = 9;
    for (int dy = -r; dy <= r; ++dy) {
      const int dx = r - std::abs(dy);
      SetPixelOf(state, screen, cx - dx, cy + dy, 1);
      SetPixelOf(state, screen, cx + dx, cy + dy, 1);
    }
    const ScreenImage before = screen;
    FloodFill(unit, cx, Wrap16(199 - cy), 1, 1);
    EXPECT_TRUE(SameScreen(state,
                           Expect(state, before,
                                  [&](int x, int y, int old) {
                                    return std::abs(x - cx) + std::abs(y - cy) < r ? 1 : old;
                                  }),
                           screen));
  }
}

TEST_F(UnitTest, FloodFillStopsAtTheViewportsEdges) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    SetViewport(unit, 9, 10, mode == 4 ? 150 : 331, 120);
    const View v = ViewOf(state);
    const ScreenImage before = screen;  // all 0
    FloodFill(unit, 50, 50, 1, 1);
    EXPECT_TRUE(SameScreen(
        state,
        Expect(state, before, [&](int x, int y, int old) { return v.Contains(x, y) ? 1 : old; }),
        screen));
    // A seed outside the viewport, on any side, changes nothing.
    const ScreenImage filled = screen;
    const int w = v.right - v.left, h = v.top - v.bottom;
    const std::int16_t outside[][2] = {{-1, 5}, {5, -1}, {Wrap16(w + 1), 5}, {5, Wrap16(h + 1)}};
    for (const auto& o : outside) FloodFill(unit, o[0], o[1], 0, 0);
    EXPECT_TRUE(SameScreen(state, filled, screen));
  }
}

// Colours 5 and 7 reduce to 1 and 3: the fill paints with 1 and stops at 3 and at 1.
TEST_F(Mode4Test, FloodFillReducesItsColoursToDirectColours) {
  std::mt19937 random(33);
  for (int y = 0; y < 200; ++y) {  // seven in ten pixels 0 or 2, the others 1 or 3
    for (int x = 0; x < 320; ++x) {
      const auto r = random() % 20;
      SetPixelOf(state, screen, x, y, r < 7 ? 0 : r < 14 ? 2 : r < 17 ? 1 : 3);
    }
  }
  SetPixelOf(state, screen, 160, 99, 2);
  const ScreenImage before = screen;
  FloodFill(unit, 160, 100, 5, 7);  // internal (160, 99)
  EXPECT_TRUE(SameScreen(state, ExpectedFlood(state, before, 160, 99, 1, 3), screen));
  int painted = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int old = PixelOf(state, before, x, y);
      const int now = PixelOf(state, screen, x, y);
      ASSERT_TRUE(now == old || (now == 1 && (old == 0 || old == 2)));
      painted += now != old;
    }
  }
  EXPECT_GT(painted, 10000);
}

// Random screens of blocks, lines and noise, random viewports, seeds and colours.
TEST_F(UnitTest, FloodFillMatchesAReferenceFillOnRandomScreens) {
  std::mt19937 random(2024);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int mode : {4, 6}) {
    EnterMode(unit, mode);
    const int maxX = state.screenMaxX;
    const int colours = state.colorMask + 1;
    for (int round = 0; round < 250; ++round) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", round " << round);
      ScreenImage& sc = screen;
      sc.fill(static_cast<std::uint8_t>(uniform(0, 255)));
      for (int n = uniform(0, 30); n > 0; --n) {  // solid blocks
        const int x0 = uniform(0, maxX), y0 = uniform(0, 199);
        const int x1 = std::min(maxX, x0 + uniform(0, 80)), y1 = std::min(199, y0 + uniform(0, 60));
        const int c = uniform(0, colours - 1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) SetPixelOf(state, sc, x, y, c);
      }
      for (int n = uniform(0, 20); n > 0; --n) {  // walls
        const int c = uniform(0, colours - 1);
        if (uniform(0, 1)) {
          const int x = uniform(0, maxX);
          for (int y = 0; y < 200; ++y) SetPixelOf(state, sc, x, y, c);
        } else {
          const int y = uniform(0, 199);
          for (int x = 0; x <= maxX; ++x) SetPixelOf(state, sc, x, y, c);
        }
      }
      const int noise = uniform(0, 3) * uniform(0, 40);
      for (int n = noise * 50; n > 0; --n) {
        SetPixelOf(state, sc, uniform(0, maxX), uniform(0, 199), uniform(0, colours - 1));
      }
      const int vx1 = uniform(-20, maxX - 1), vy1 = uniform(-20, 198);
      SetViewport(unit, Wrap16(vx1), Wrap16(vy1), Wrap16(uniform(vx1 + 1, maxX + 20)),
                  Wrap16(uniform(vy1 + 1, 220)));
      const int ux = uniform(-5, maxX + 5), uy = uniform(-5, 205);
      const int fill = uniform(-300, 300), border = uniform(-300, 300);
      const ScreenImage before = screen;
      FloodFill(unit, Wrap16(ux), Wrap16(uy), Wrap16(fill), Wrap16(border));
      ASSERT_TRUE(
          SameScreen(state,
                     ExpectedFlood(state, before, ux + state.viewLeft, state.viewTop - uy,
                                   fill & 0xFF & state.colorMask, border & 0xFF & state.colorMask),
                     screen));
    }
  }
}

// Fills a region that takes the whole screen but its walls, and checks it against the
// reference fill and against "every 0 pixel painted".
void ExpectEveryGapFilled(Unit& unit, std::int16_t userX, std::int16_t userY) {
  const GraphState& s = unit.state;
  const ScreenImage before = unit.screen;
  const int fill = s.colorMask == 3 ? 2 : 1;
  FloodFill(unit, userX, userY, Wrap16(fill), 1);
  const ScreenImage everyGap =
      Expect(s, before, [&](int, int, int old) { return old == 0 ? fill : old; });
  EXPECT_TRUE(SameScreen(s, everyGap, unit.screen));
  EXPECT_TRUE(SameScreen(s, ExpectedFlood(s, before, userX, 199 - userY, fill, 1), everyGap));
}

// A serpentine of one-pixel corridors over the whole screen: every row is cut into the most
// runs it can hold and the region is one path through all of them.
TEST_F(UnitTest, WorstCaseSerpentineFillsCompletely) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    for (int x = 1; x <= state.screenMaxX; x += 2) {
      const int gap = (x / 2) % 2 == 0 ? 0 : 199;  // each wall open at the bottom or the top
      for (int y = 0; y <= 199; ++y) {
        if (y != gap) SetPixelOf(state, screen, x, y, 1);
      }
    }
    ExpectEveryGapFilled(unit, 0, 0);
  }
}

// A comb: a spine along the top row, one-pixel teeth down to the bottom row, seeded at the
// bottom of the last tooth.
TEST_F(UnitTest, WorstCaseCombFillsCompletely) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    for (int x = 1; x <= state.screenMaxX; x += 2)
      for (int y = 0; y <= 198; ++y) SetPixelOf(state, screen, x, y, 1);
    ExpectEveryGapFilled(unit, Wrap16(state.screenMaxX - 1), 199);
  }
}

// Walls, corridors and diagonals whose edges fall on and beside the edges of bytes (4 or 8
// pixels) and of 64-bit words (32 or 64 pixels), in random colours: runs that start or end on
// such an edge, corridors that jog by a pixel, one-pixel gaps and diagonal steps.
void DrawMaze(const GraphState& s, ScreenImage& sc, std::mt19937& random) {
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int maxX = s.screenMaxX;
  const int colours = s.colorMask + 1;
  // A column near a byte or word edge, or anywhere.
  auto column = [&] {
    static constexpr int edges[] = {4, 8, 32, 64};
    const int unit = edges[uniform(0, 3)];
    const int x =
        uniform(0, 2) == 0 ? uniform(0, maxX) : unit * uniform(0, maxX / unit) + uniform(-2, 1);
    return std::clamp(x, 0, maxX);
  };
  sc.fill(static_cast<std::uint8_t>(uniform(0, 1) ? 0 : uniform(0, 255)));
  for (int n = uniform(0, 12); n > 0; --n) {  // corridors: two walls, jogging together
    const int c = uniform(0, colours - 1);
    int x = column();
    const int width = uniform(1, 5);
    const int y0 = uniform(0, 199), y1 = std::min(199, y0 + uniform(1, 199));
    for (int y = y0; y <= y1; ++y) {
      if (uniform(0, 15) == 0) x = std::clamp(x + uniform(-1, 1), 0, maxX);
      if (uniform(0, 40) == 0) continue;  // a gap in both walls
      SetPixelOf(s, sc, x, y, c);
      if (x + width + 1 <= maxX) SetPixelOf(s, sc, x + width + 1, y, c);
    }
  }
  for (int n = uniform(0, 8); n > 0; --n) {  // horizontal walls with gaps
    const int c = uniform(0, colours - 1);
    const int y = uniform(0, 199);
    const int x0 = column(), x1 = std::min(maxX, x0 + uniform(0, maxX));
    for (int x = x0; x <= x1; ++x)
      if (uniform(0, 30) != 0) SetPixelOf(s, sc, x, y, c);
  }
  for (int n = uniform(0, 6); n > 0; --n) {  // diagonal staircases, joined only at corners
    const int c = uniform(0, colours - 1);
    int x = column(), y = uniform(0, 199);
    const int dx = uniform(0, 1) ? 1 : -1, dy = uniform(0, 1) ? 1 : -1;
    for (int i = uniform(5, 150); i > 0 && x >= 0 && x <= maxX && y >= 0 && y <= 199; --i) {
      SetPixelOf(s, sc, x, y, c);
      x += dx;
      y += dy;
    }
  }
  for (int n = uniform(0, 2) * uniform(0, 400); n > 0; --n)  // scattered dots
    SetPixelOf(s, sc, uniform(0, maxX), uniform(0, 199), uniform(0, colours - 1));
}

// Mazes in every mode, in viewports from the whole screen down to 2 by 2 pixels with edges on
// and beside byte and word edges, seeded anywhere (on a wall too), with every kind of colour.
TEST_F(UnitTest, FloodFillMatchesAReferenceFillInMazes) {
  std::mt19937 random(1515);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int mode : {4, 5, 6}) {
    EnterMode(unit, mode);
    const int maxX = state.screenMaxX;
    for (int round = 0; round < 100; ++round) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", round " << round);
      DrawMaze(state, screen, random);
      int left = 0, right = maxX, top = 0, bottom = 199;  // screen coordinates
      switch (uniform(0, 3)) {
        case 0:  // the whole screen
          break;
        case 1: {  // 2 or 3 pixels wide or high, anywhere
          left = uniform(0, maxX - 1);
          right = std::min(maxX, left + uniform(1, 2));
          top = uniform(0, 198);
          bottom = uniform(0, 1) ? std::min(199, top + uniform(1, 2)) : uniform(top + 1, 199);
          break;
        }
        default: {  // edges beside byte and word edges
          const int unit8 = mode == 6 ? 64 : 32;
          left = std::clamp(unit8 * uniform(0, 9) + uniform(-1, 1), 0, maxX - 1);
          right = std::clamp(unit8 * uniform(0, 10) + uniform(-2, 0), left + 1, maxX);
          top = uniform(0, 197);
          bottom = uniform(top + 1, 199);
        }
      }
      SetViewport(unit, Wrap16(left), Wrap16(top), Wrap16(right), Wrap16(bottom));
      const View v = ViewOf(state);
      const int sx = uniform(v.left - 1, v.right + 1), sy = uniform(v.bottom - 1, v.top + 1);
      const int fill = uniform(-300, 300), border = uniform(-300, 300);
      const ScreenImage before = screen;
      FloodFill(unit, Wrap16(sx - v.left), Wrap16(v.top - sy), Wrap16(fill), Wrap16(border));
      ASSERT_TRUE(SameScreen(state,
                             ExpectedFlood(state, before, sx, sy, fill & 0xFF & state.colorMask,
                                           border & 0xFF & state.colorMask),
                             screen));
    }
  }
}

// Fills on two units in turn, of different shapes, modes and viewports: nothing of one fill is
// carried into the next.
TEST_F(UnitTest, FloodFillsOnTwoUnitsInTurnStayApart) {
  TestMachine other;
  std::mt19937 random(77);
  EnterMode4(unit);
  EnterMode6(other.unit);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    for (TestMachine* m : {static_cast<TestMachine*>(this), &other}) {
      DrawMaze(m->state, m->screen, random);
      if (round % 3 == 1) SetViewport(m->unit, 30, 20, 100, 90);
      if (round % 3 == 2) SetViewport(m->unit, 0, 0, m->state.screenMaxX, 199);
      const ScreenImage before = m->screen;
      const int x = static_cast<int>(random() % 120), y = static_cast<int>(random() % 120);
      FloodFill(m->unit, Wrap16(x), Wrap16(y), 2, 3);
      const View v = ViewOf(m->state);
      ASSERT_TRUE(SameScreen(m->state,
                             ExpectedFlood(m->state, before, x + v.left, v.top - y,
                                           2 & m->state.colorMask, 3 & m->state.colorMask),
                             m->screen));
    }
  }
}

// With the sprite shown the fill sees the screen without it, and the sprite is drawn again
// over the result: the same screen and state as a fill with the sprite hidden that is then
// shown, in every mode, with the sprite on the region's edge and inside it.
TEST_F(UnitTest, FloodFillWithTheSpriteShownFillsUnderIt) {
  for (int mode : {4, 5, 6}) {
    for (const int turtleX : {-60, 0, 3}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", turtle x " << turtleX);
      TestMachine hidden;
      for (TestMachine* m : {static_cast<TestMachine*>(this), &hidden}) {
        EnterMode(m->unit, mode);
        DrawCircle(m->unit, 140, 100, 40, 1);  // its left edge at x = 100 (turtle x -60)
        PlaceTurtle(m->unit, Wrap16(turtleX), 0);
      }
      RevealTurtle(unit);
      FloodFill(unit, 140, 100, 2, 1);
      FloodFill(hidden.unit, 140, 100, 2, 1);
      RevealTurtle(hidden.unit);
      EXPECT_EQ(state, hidden.state);
      EXPECT_TRUE(SameScreen(state, hidden.screen, screen));
    }
  }
}

}  // namespace
}  // namespace umo::testing
