// Picture blocks: GrabPicture and StampPicture, their layout, cuts and refusals, and the
// caller's buffer never being read or written past its end.

#include "graphics/pictures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "graphics/runs.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A buffer that ends exactly where the heap allocation ends, so that the address sanitizer
// stops any access one byte past it.
class TightBuffer {
 public:
  explicit TightBuffer(std::size_t size, std::uint8_t fill = 0xA5)
      : size_(size), data_(new std::uint8_t[size == 0 ? 1 : size]) {
    // An empty buffer still needs an allocation to point at; it is offered with size 0.
    std::fill_n(data_.get(), size == 0 ? 1 : size, fill);
  }
  explicit TightBuffer(const Bytes& bytes) : TightBuffer(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::span<std::uint8_t> Span() { return {data_.get(), size_}; }
  Bytes Contents() const { return Bytes(data_.get(), data_.get() + size_); }

 private:
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> data_;
};

Bytes Header(int pixelBits, int width, int height) {
  return {LowByte(pixelBits),  LowByte(pixelBits >> 8), LowByte(width),
          LowByte(width >> 8), LowByte(height),         LowByte(height >> 8)};
}

void Append(Bytes& block, std::initializer_list<std::uint8_t> bytes) {
  block.insert(block.end(), bytes.begin(), bytes.end());
}

// --- The worked examples ------------------------------------------------------------------

class PictureMode4 : public Mode4Test {
 protected:
  // Top row 0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1; second row 3, 3, 3, 3, 0, 0, 0, 0, 2, 2, 2, 2.
  void TwoRows() {
    const std::uint8_t top[] = {0x1B, 0xE4, 0x55};
    const std::uint8_t second[] = {0xFF, 0x00, 0xAA};
    std::copy(std::begin(top), std::end(top), screen.begin() + RowStart(0));
    std::copy(std::begin(second), std::end(second), screen.begin() + RowStart(1));
  }
  const Bytes example = {0x02, 0x00, 0x05, 0x00, 0x02, 0x00, 0xF0, 0x0A, 0xBE, 0x45};

  // Screen all 0x55, the example stamped at (x, y); then every byte but the listed ones must
  // still be 0x55.
  void ExpectStamp(std::int16_t x, std::int16_t y,
                   std::vector<std::pair<int, std::array<std::uint8_t, 2>>> rows) {
    screen.fill(0x55);
    TightBuffer block(example);
    StampPicture(unit, block.Span(), x, y);
    ScreenImage expected;
    expected.fill(0x55);
    for (auto& [row, bytes] : rows) {
      std::copy(bytes.begin(), bytes.end(), expected.begin() + RowStart(row));
    }
    EXPECT_EQ(screen, expected);
  }
};

TEST_F(PictureMode4, GrabsTheWorkedExampleInEitherCornerOrder) {
  TwoRows();
  const ScreenImage before = screen;
  for (auto [x1, y1, x2, y2] :
       {std::array<std::int16_t, 4>{2, 0, 6, 1}, {6, 1, 2, 0}, {2, 1, 6, 0}, {6, 0, 2, 1}}) {
    TightBuffer block(example.size());
    GrabPicture(unit, block.Span(), x1, y1, x2, y2);
    EXPECT_EQ(block.Contents(), example) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
  EXPECT_EQ(screen, before);
}

TEST_F(PictureMode4, GrabWritesOnlyTheBlocksBytes) {
  TwoRows();
  TightBuffer block(40, 0xA5);
  GrabPicture(unit, block.Span(), 2, 0, 6, 1);
  Bytes expected = example;
  expected.resize(40, 0xA5);
  EXPECT_EQ(block.Contents(), expected);
}

TEST_F(PictureMode4, StampsTheWorkedExamples) {
  ExpectStamp(0, 11, {{11, {0xF0, 0x15}}, {10, {0xBE, 0x55}}});
  // The second row would lie above the viewport: the rows end there.
  ExpectStamp(0, 0, {{0, {0xF0, 0x15}}});
  ExpectStamp(1, 11, {{11, {0x7C, 0x05}}, {10, {0x6F, 0x95}}});
}

TEST_F(PictureMode4, StampTranslatesThroughColorMap) {
  SetColorMap(unit, 1, 2, 3, 0);
  ExpectStamp(0, 11, {{11, {0x05, 0x55}}, {10, {0xC3, 0x95}}});
}

TEST_F(Mode6Test, GrabsAndStampsTheTwoColourExample) {
  const std::uint8_t top[] = {0x81, 0xC3, 0x00};
  std::copy(std::begin(top), std::end(top), screen.begin());
  TightBuffer block(8);
  GrabPicture(unit, block.Span(), 3, 0, 12, 0);
  EXPECT_EQ(block.Contents(), (Bytes{0x01, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x0E, 0x18}));

  // Back onto 0x55 at column 3: 0, 0, 0, 0, 1 then 1, 1, 0, 0, 0; columns 0-2 and 13-15 keep
  // 0, 1, 0 and 1, 0, 1.
  screen.fill(0x55);
  StampPicture(unit, block.Span(), 3, 0);
  ScreenImage expected;
  expected.fill(0x55);
  expected[0] = 0b010'00001;
  expected[1] = 0b11000'101;
  EXPECT_EQ(screen, expected);

  // Inverting map: the stamped pixels flip, their neighbours in the edge bytes do not.
  screen.fill(0x55);
  SetColorMap(unit, 1, 0, 0, 0);
  StampPicture(unit, block.Span(), 3, 0);
  expected[0] = 0b010'11110;
  expected[1] = 0b00111'101;
  EXPECT_EQ(screen, expected);
}

// A one-pixel rectangle: the header (bitsPerPixel, 1, 1) and one byte with the pixel on top,
// the screen's next pixels below it. Stamped elsewhere it changes that one pixel.
TEST_F(UnitTest, OnePixelBlocksInBothModes) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    const int bits = state.bitsPerPixel;
    std::mt19937 rng(7);
    RandomScreen(screen, rng);
    // User (5, 3) is internal (5, 196).
    SetPixelOf(state, screen, 5, 196, state.colorMask);
    int expectedByte = 0;
    for (int k = 0; k < 8 / bits; ++k)
      expectedByte = (expectedByte << bits) | PixelOf(state, screen, 5 + k, 196);
    TightBuffer block(7);
    GrabPicture(unit, block.Span(), 5, 3, 5, 3);
    EXPECT_EQ(block.Contents(), (Bytes{LowByte(bits), 0, 1, 0, 1, 0, LowByte(expectedByte)}));

    SetPixelOf(state, screen, 10, 100, 0);
    ScreenImage expected = screen;
    SetPixelOf(state, expected, 10, 100, state.colorMask);
    StampPicture(unit, block.Span(), 10, 99);
    EXPECT_EQ(screen, expected);
  }
}

// --- Cuts and refusals of GrabPicture -------------------------------------------------------

struct GrabCase {
  const char* what;
  std::int16_t x1, y1, x2, y2;
  Bytes expected;  // the block's bytes; the rest of the buffer keeps 0xA5
};

TEST_F(PictureMode4, GrabCutsAndRefusals) {
  screen.fill(0x5A);
  const GrabCase cases[] = {
      {"ends just right of the viewport", 320, 0, 330, 9, Header(2, 0, 10)},
      {"a column between it and the viewport", 321, 0, 330, 9, {0, 0}},
      {"wholly below", 0, 205, 3, 210, Header(2, 4, -5)},
      {"wholly above", 0, -20, 3, -5, Header(2, 4, -4)},
      {"wholly left", -20, 0, -10, 0, {0, 0}},
      {"ends just left of the viewport", -20, 0, -1, 0, Header(2, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TightBuffer block(16);
    GrabPicture(unit, block.Span(), c.x1, c.y1, c.x2, c.y2);
    Bytes expected = c.expected;
    expected.resize(16, 0xA5);
    EXPECT_EQ(block.Contents(), expected);
  }
}

// Far above a viewport that does not reach the bottom, the height would pass -32,768; it
// stays the most negative height instead of turning into a large positive one.
TEST_F(PictureMode4, GrabFarAboveKeepsANegativeHeight) {
  SetViewport(unit, 0, 0, 319, 150);  // internal rows 49 to 199
  TightBuffer block(16);
  // User row -32,569 is internal row -32,768 (199 + 32,569 wraps).
  GrabPicture(unit, block.Span(), 0, -32569, 7, -32569);
  Bytes expected = Header(2, 8, -32768);
  expected.resize(16, 0xA5);
  EXPECT_EQ(block.Contents(), expected);
}

TEST_F(PictureMode4, GrabCutsNegativeColumnsToTheViewport) {
  std::mt19937 rng(3);
  RandomScreen(screen, rng);
  TightBuffer block(6 + 3);
  GrabPicture(unit, block.Span(), -20, 0, 10, 0);
  Bytes expected = Header(2, 11, 1);
  expected.insert(expected.end(), screen.begin(), screen.begin() + 3);
  EXPECT_EQ(block.Contents(), expected);
}

// The clipped block must fit the buffer whole, or the buffer gets pixelBits 0 and nothing
// else: as much of that word as it holds.
TEST_F(PictureMode4, GrabIntoABufferTooShort) {
  std::mt19937 rng(5);
  RandomScreen(screen, rng);
  // 10 by 10 pixels at an unaligned column take 6 + 10 x 3 = 36 bytes.
  for (std::size_t size : {0u, 1u, 2u, 5u, 6u, 35u}) {
    SCOPED_TRACE(size);
    TightBuffer block(size);
    GrabPicture(unit, block.Span(), 3, 3, 12, 12);
    Bytes expected(size, 0xA5);
    std::fill_n(expected.begin(), std::min<std::size_t>(size, 2), 0);
    EXPECT_EQ(block.Contents(), expected);
  }
  TightBuffer exact(36);
  GrabPicture(unit, exact.Span(), 3, 3, 12, 12);
  const Bytes taken = exact.Contents();
  EXPECT_EQ(Bytes(taken.begin(), taken.begin() + 6), Header(2, 10, 10));
  // Rows that are not taken need no room: a block wholly below fits its bare header.
  TightBuffer header(6);
  GrabPicture(unit, header.Span(), 0, 205, 100, 210);
  EXPECT_EQ(header.Contents(), Header(2, 101, -5));
}

// --- Cuts and refusals of StampPicture ------------------------------------------------------

// Every refused or empty block leaves the screen exactly as it was.
TEST_F(PictureMode4, StampRefusals) {
  auto withRows = [](Bytes header, std::size_t rowBytes) {
    header.resize(header.size() + rowBytes, 0xFF);
    return header;
  };
  struct Case {
    const char* what;
    Bytes block;
    std::int16_t x, y;
  };
  const Case cases[] = {
      {"empty buffer", {}, 0, 0},
      {"one byte", {2}, 0, 0},
      {"five bytes", {2, 0, 1, 0, 1}, 0, 0},
      {"width 0", withRows(Header(2, 0, 5), 5), 0, 10},
      {"right of the viewport", withRows(Header(2, 4, 1), 1), 320, 10},
      {"left of the viewport", withRows(Header(2, 4, 1), 1), -4, 10},
      {"two-colour block", withRows(Header(1, 8, 1), 1), 0, 10},
      {"pixelBits 0", withRows(Header(0, 8, 1), 2), 0, 10},
      {"negative width", withRows(Header(2, -2, 1), 1), 9, 10},
      {"rows of 129 bytes", withRows(Header(2, 513, 1), 129), 0, 10},
      {"height beyond the buffer", withRows(Header(2, 8, 3), 5), 0, 10},
      {"height 0", Header(2, 8, 0), 0, 10},
      {"negative height", Header(2, 8, -3), 0, 10},
      {"above the viewport", withRows(Header(2, 8, 3), 6), 0, -1},
      {"below the viewport", withRows(Header(2, 8, 3), 6), 0, 203},
  };
  std::mt19937 rng(11);
  RandomScreen(screen, rng);
  const ScreenImage before = screen;
  const GraphState stateBefore = state;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TightBuffer block(c.block);
    StampPicture(unit, block.Span(), c.x, c.y);
    EXPECT_EQ(screen, before);
  }
  EXPECT_EQ(state, stateBefore);
}

TEST_F(UnitTest, StampRefusesBlocksOfTheOtherGeometry) {
  std::mt19937 rng(13);
  Bytes fourColour = Header(2, 4, 1), twoColour = Header(1, 8, 1);
  Append(fourColour, {0xE4});
  Append(twoColour, {0xA5});
  for (int mode : {4, 5, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(unit, mode);
    RandomScreen(screen, rng);
    screen[0] = 0;
    const ScreenImage before = screen;
    TightBuffer block(mode == 6 ? fourColour : twoColour);
    StampPicture(unit, block.Span(), 0, 0);
    EXPECT_EQ(screen, before);
    TightBuffer own(mode == 6 ? twoColour : fourColour);
    StampPicture(unit, own.Span(), 0, 0);
    EXPECT_NE(screen, before);
  }
}

// Only the low byte of pixelBits is compared with the mode.
TEST_F(PictureMode4, StampLooksOnlyAtTheLowByteOfPixelBits) {
  screen.fill(0);
  Bytes bytes = Header(0x0302, 4, 1);
  Append(bytes, {0xE4});
  TightBuffer block(bytes);
  StampPicture(unit, block.Span(), 0, 0);
  EXPECT_EQ(screen[0], 0xE4);
}

// The longest row taken is 128 bytes: a 512-pixel row is cut to the viewport and drawn.
TEST_F(PictureMode4, StampTakesRowsOf128Bytes) {
  screen.fill(0);
  Bytes bytes = Header(2, 512, 1);
  bytes.resize(6 + 128, 0b11'10'01'00);
  TightBuffer block(bytes);
  StampPicture(unit, block.Span(), 0, 0);
  ScreenImage expected{};
  std::fill_n(expected.begin(), 80, 0b11'10'01'00);
  EXPECT_EQ(screen, expected);
}

// Rows climb from y: from below the viewport only the rows that reach into it are drawn.
TEST_F(PictureMode4, StampFromBelowTheViewportDrawsTheRowsThatClimbIn) {
  screen.fill(0);
  Bytes bytes = Header(2, 4, 5);
  Append(bytes, {0x11, 0x22, 0x33, 0x44, 0x55});
  TightBuffer block(bytes);
  StampPicture(unit, block.Span(), 0, 201);  // internal row -2
  ScreenImage expected{};
  expected[RowStart(199)] = 0x33;
  expected[RowStart(198)] = 0x44;
  expected[RowStart(197)] = 0x55;
  EXPECT_EQ(screen, expected);
}

// A rectangle whose columns all lie in one screen byte writes that byte only, under both
// masks at once.
TEST_F(PictureMode4, StampInsideOneByteChangesOnlyThatByte) {
  screen.fill(0b01'01'01'01);
  Bytes bytes = Header(2, 2, 2);
  Append(bytes, {0b11'10'00'00, 0b10'11'11'11});
  TightBuffer block(bytes);
  StampPicture(unit, block.Span(), 5, 20);  // columns 5 and 6 of byte 1
  ScreenImage expected;
  expected.fill(0b01'01'01'01);
  expected[RowStart(20) + 1] = 0b01'11'10'01;
  expected[RowStart(19) + 1] = 0b01'10'11'01;
  EXPECT_EQ(screen, expected);
}

// A block partly left of the viewport draws its remaining columns in their places, whatever
// bit positions the block's first column and the viewport's left edge have.
TEST_F(PictureMode4, StampPartlyLeftOfTheViewport) {
  // Twelve pixels 1, 2, 3, 1, 2, 3, ... in every row.
  Bytes bytes = Header(2, 12, 2);
  Append(bytes, {0b01'10'11'01, 0b10'11'01'10, 0b11'01'10'11});
  Append(bytes, {0b01'10'11'01, 0b10'11'01'10, 0b11'01'10'11});
  TightBuffer block(bytes);
  for (int viewLeft : {4, 5, 6, 7}) {
    for (int x = -11; x < 0; ++x) {
      SCOPED_TRACE(::testing::Message() << "viewLeft " << viewLeft << " x " << x);
      EnterMode4(unit);
      SetViewport(unit, static_cast<std::int16_t>(viewLeft), 0, 300, 199);
      screen.fill(0);
      ScreenImage expected{};
      for (int j = 0; j < 12; ++j) {
        const int column = viewLeft + x + j;
        if (column < viewLeft) continue;
        SetPixelOf(state, expected, column, 191, j % 3 + 1);
        SetPixelOf(state, expected, column, 192, j % 3 + 1);
      }
      StampPicture(unit, block.Span(), static_cast<std::int16_t>(x), 8);  // internal row 191
      ASSERT_EQ(screen, expected);
    }
  }
}

// --- The sprite guard -------------------------------------------------------------------------

// With the sprite shown, a grab sees the picture under it, and every stamp, refused or not,
// works on the picture and puts the sprite back on top: the same screens as on a machine
// whose sprite is revealed only afterwards.
TEST(PictureSprite, WorksUnderTheSpriteAndRedrawsIt) {
  TestMachine shown, hidden;
  EnterMode4(shown.unit);
  EnterMode4(hidden.unit);
  std::mt19937 rng(21);
  RandomScreen(shown.screen, rng);
  hidden.screen = shown.screen;
  RevealTurtle(shown.unit);
  ASSERT_NE(shown.screen, hidden.screen);

  // Around the turtle's home, internal (159, 100): user (159, 99).
  TightBuffer underShown(6 + 21 * 6), underHidden(6 + 21 * 6);
  GrabPicture(shown.unit, underShown.Span(), 150, 90, 170, 110);
  GrabPicture(hidden.unit, underHidden.Span(), 150, 90, 170, 110);
  EXPECT_EQ(underShown.Contents(), underHidden.Contents());

  Bytes cover = Header(2, 16, 3);
  cover.resize(6 + 12, 0b10'01'11'00);
  TightBuffer block(cover);
  Bytes refused = Header(2, 0, 3);
  TightBuffer empty(refused);
  for (TestMachine* m : {&shown, &hidden}) {
    StampPicture(m->unit, block.Span(), 153, 100);
    StampPicture(m->unit, empty.Span(), 153, 100);
  }
  RevealTurtle(hidden.unit);
  EXPECT_EQ(shown.screen, hidden.screen);
  EXPECT_EQ(shown.state.savedUnder, hidden.state.savedUnder);
}

// --- Properties ------------------------------------------------------------------------------

// A reference stamp, pixel by pixel, targets applied to each pixel.
void ReferenceStamp(const GraphState& s, ScreenImage& screen, const Bytes& block, int X, int Y,
                    const std::array<std::uint8_t, 4>& targets) {
  const int bits = s.bitsPerPixel;
  const int width = static_cast<std::int16_t>(block[2] | (block[3] << 8));
  const int height = static_cast<std::int16_t>(block[4] | (block[5] << 8));
  const int rowBytes = (width * bits + 7) / 8;
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      const int x = X + j, y = Y + i;
      if (x < s.viewLeft || x > s.viewRight || y < s.viewBottom || y > s.viewTop) continue;
      const int bit = j * bits;
      const std::uint8_t byte = block[static_cast<std::size_t>(6 + i * rowBytes + (bit >> 3))];
      const int v = (byte >> (8 - bits - (bit & 7))) & s.colorMask;
      SetPixelOf(s, screen, x, y, targets[static_cast<std::size_t>(v)]);
    }
  }
}

struct Viewport {
  int left, top, right, bottom;  // screen coordinates
};

Viewport RandomViewport(std::mt19937& rng, int screenMaxX) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  if (pick(0, 3) == 0) return {0, 0, screenMaxX, 199};
  const int left = pick(0, screenMaxX - 1), right = pick(left + 1, screenMaxX);
  const int top = pick(0, 198), bottom = pick(top + 1, 199);
  return {left, top, right, bottom};
}

void SetViewport(Unit& unit, const Viewport& v) {
  SetViewport(unit, Wrap16(v.left), Wrap16(v.top), Wrap16(v.right), Wrap16(v.bottom));
}

// The random comparisons run with every set of row movers that the processor can run, by name.
class PictureGroups : public UnitTest, public ::testing::WithParamInterface<const RowMovers*> {
 protected:
  const RowMovers& Movers() const { return *GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Movers, PictureGroups, ::testing::ValuesIn(RunnableRows()), MoversName);

// A rectangle grabbed from one screen and stamped onto another at the lower-left corner of
// the part that was kept puts back exactly that part: aligned and unaligned left edges, whole
// and cut rectangles, any viewport. The block also holds, bit for bit, the screen's bit stream
// from each row's first pixel on.
TEST_P(PictureGroups, GrabThenStampRestoresTheRectangle) {
  std::mt19937 rng(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int mode : {4, 6}) {
    for (int round = 0; round < 300; ++round) {
      EnterMode(unit, mode);
      const Viewport v = RandomViewport(rng, state.screenMaxX);
      SetViewport(unit, v);
      const int vw = state.viewRight - state.viewLeft + 1,
                vh = state.viewTop - state.viewBottom + 1;
      // User corners, mostly inside the viewport, sometimes hanging over its edges.
      const int x1 = pick(-8, vw + 7), x2 = pick(-8, vw + 7);
      const int y1 = pick(-8, vh + 7), y2 = pick(-8, vh + 7);
      SCOPED_TRACE(::testing::Message()
                   << "mode " << mode << " view " << v.left << "," << v.top << "," << v.right << ","
                   << v.bottom << " corners " << x1 << "," << y1 << " " << x2 << "," << y2);
      RandomScreen(screen, rng);
      const ScreenImage source = screen;
      const int bits = state.bitsPerPixel;
      const int L = std::max(std::min(x1, x2), 0) + state.viewLeft;
      const int R = std::min(std::max(x1, x2), vw - 1) + state.viewLeft;
      const int T = state.viewTop - std::max(std::min(y1, y2), 0);
      const int B = state.viewTop - std::min(std::max(y1, y2), vh - 1);
      const int w = R - L + 1, h = T - B + 1;
      const int rowBytes = w > 0 ? (w * bits + 7) / 8 : 0;
      const std::size_t size = static_cast<std::size_t>(6 + std::max(h, 0) * rowBytes);

      TightBuffer block(size);
      GrabPictureWith(Movers(), unit, block.Span(), Wrap16(x1), Wrap16(y1), Wrap16(x2), Wrap16(y2));
      ASSERT_EQ(screen, source);
      const Bytes grabbed = block.Contents();
      if (w < 0) {
        ASSERT_EQ(grabbed[0], 0);
        ASSERT_EQ(grabbed[1], 0);
        continue;
      }
      ASSERT_EQ(Bytes(grabbed.begin(), grabbed.begin() + 6), Header(bits, w, h));
      for (int i = 0; i < h; ++i) {
        const int first = static_cast<int>(RowStart(199 - (B + i))) * 8 + L * bits;
        for (int k = 0; k < rowBytes * 8; ++k) {
          const int bit = first + k;
          const int screenBit = (source[static_cast<std::size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1;
          const int blockBit =
              (grabbed[static_cast<std::size_t>(6 + i * rowBytes + (k >> 3))] >> (7 - (k & 7))) & 1;
          ASSERT_EQ(blockBit, screenBit) << "row " << i << " bit " << k;
        }
      }

      RandomScreen(screen, rng);
      ScreenImage expected = screen;
      for (int y = B; y <= T; ++y) {
        for (int x = L; x <= R; ++x)
          SetPixelOf(state, expected, x, y, PixelOf(state, source, x, y));
      }
      const GraphState before = state;
      StampPictureWith(Movers(), unit, block.Span(), Wrap16(L - state.viewLeft),
                       Wrap16(state.viewTop - B));
      ASSERT_EQ(screen, expected);
      EXPECT_EQ(state, before);
    }
  }
}

// Random blocks of every shape stamped anywhere, through random colour maps, against the
// pixel-by-pixel reference; each block in a buffer of exactly its size.
TEST_P(PictureGroups, StampAgreesWithAPixelByPixelStamp) {
  std::mt19937 rng(99);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int mode : {4, 6}) {
    for (int round = 0; round < 600; ++round) {
      EnterMode(unit, mode);
      SetViewport(unit, RandomViewport(rng, state.screenMaxX));
      const int bits = state.bitsPerPixel;
      std::array<std::uint8_t, 4> targets = {0, 1, 2, 3};
      if (pick(0, 1)) {
        for (auto& t : targets) t = static_cast<std::uint8_t>(pick(0, state.colorMask));
        SetColorMap(unit, targets[0], targets[1], targets[2], targets[3]);
      }
      const int width = pick(1, 1024 / bits);
      const int height = pick(-2, 30);
      const int rowBytes = (width * bits + 7) / 8;
      Bytes bytes = Header(bits, width, height);
      for (int n = 0; n < std::max(height, 0) * rowBytes; ++n)
        bytes.push_back(static_cast<std::uint8_t>(rng()));
      const int x = pick(-width - 4, state.viewRight - state.viewLeft + 4);
      const int y = pick(-4, state.viewTop - state.viewBottom + height + 4);
      SCOPED_TRACE(::testing::Message()
                   << "mode " << mode << " round " << round << " width " << width << " height "
                   << height << " at " << x << "," << y);
      RandomScreen(screen, rng);
      ScreenImage expected = screen;
      ReferenceStamp(state, expected, bytes, x + state.viewLeft, state.viewTop - y, targets);
      TightBuffer block(bytes);
      StampPictureWith(Movers(), unit, block.Span(), Wrap16(x), Wrap16(y));
      ASSERT_EQ(screen, expected);
    }
  }
}

// StampPicture's rule byte by byte, for any table in ColorMap (also one that a program wrote
// into the state itself, which need not translate each pixel on its own): each destination
// byte that the stamped columns touch is the block row's bit stream at that byte's bits, 0
// before the row's first bit and after its last byte, translated through the table and
// merged with the screen under the bits of the stamped columns.
void ReferenceStampBytes(const GraphState& s, ScreenImage& screen, const Bytes& block, int X,
                         int Y) {
  const int bits = s.bitsPerPixel;
  const int width = static_cast<std::int16_t>(block[2] | (block[3] << 8));
  const int height = static_cast<std::int16_t>(block[4] | (block[5] << 8));
  const int rowBytes = (width * bits + 7) / 8;
  const int L = std::max(X, int{s.viewLeft}), R = std::min(X + width - 1, int{s.viewRight});
  if (L > R) return;
  for (int i = 0; i < height; ++i) {
    const int y = Y + i;
    if (y > s.viewTop) break;
    if (y < s.viewBottom) continue;
    const std::size_t line = RowStart(199 - y);
    for (int byte = L * bits / 8; byte <= R * bits / 8; ++byte) {
      int v = 0, mask = 0;
      for (int p = 0; p < 8; ++p) {
        const int screenBit = byte * 8 + p;
        const int blockBit = screenBit - X * bits;
        int bit = 0;
        if (blockBit >= 0 && blockBit < rowBytes * 8) {
          const std::uint8_t from =
              block[static_cast<std::size_t>(6 + i * rowBytes + (blockBit >> 3))];
          bit = (from >> (7 - (blockBit & 7))) & 1;
        }
        v |= bit << (7 - p);
        const int column = screenBit / bits;
        if (column >= L && column <= R) mask |= 1 << (7 - p);
      }
      std::uint8_t& out = screen[line + static_cast<std::size_t>(byte)];
      out = static_cast<std::uint8_t>((s.ColorMap[static_cast<std::size_t>(v)] & mask) |
                                      (out & ~mask));
    }
  }
}

// Random blocks stamped through tables of every kind: the identity (copied rows), maps that
// SetColorMap builds, and random tables that do not split into halves of a byte; over
// viewports down to one pixel wide and blocks down to one pixel, aligned and not, cut at every
// edge of the viewport and of the screen.
TEST_P(PictureGroups, StampAgreesByteByByteForAnyTable) {
  std::mt19937 rng(321);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int mode : {4, 6}) {
    for (int round = 0; round < 800; ++round) {
      EnterMode(unit, mode);
      const int maxX = state.screenMaxX;
      Viewport v = RandomViewport(rng, maxX);
      switch (pick(0, 4)) {
        case 0:  // one or two pixels wide
          v.left = pick(0, maxX - 1);
          v.right = v.left + pick(0, 1);
          break;
        case 1:  // one or two rows
          v.top = pick(0, 198);
          v.bottom = v.top + pick(0, 1);
          break;
        default:
          break;
      }
      SetViewport(unit, v);
      switch (pick(0, 2)) {
        case 0:
          break;  // identity
        case 1:
          SetColorMap(unit, Wrap16(pick(0, 3)), Wrap16(pick(0, 3)), Wrap16(pick(0, 3)),
                      Wrap16(pick(0, 3)));
          break;
        default:
          for (auto& entry : state.ColorMap) entry = static_cast<std::uint8_t>(rng());
          break;
      }
      const int bits = state.bitsPerPixel;
      const int width = pick(0, 1) ? pick(1, 12) : pick(1, 1024 / bits);
      const int height = pick(1, 40);
      const int rowBytes = (width * bits + 7) / 8;
      Bytes bytes = Header(bits, width, height);
      for (int n = 0; n < height * rowBytes; ++n) bytes.push_back(static_cast<std::uint8_t>(rng()));
      const int vw = state.viewRight - state.viewLeft + 1;
      const int vh = state.viewTop - state.viewBottom + 1;
      const int x = pick(-width - 2, vw + 2);
      const int y = pick(-3, vh + height + 3);
      SCOPED_TRACE(::testing::Message()
                   << "mode " << mode << " round " << round << " view " << v.left << "," << v.top
                   << "," << v.right << "," << v.bottom << " width " << width << " height "
                   << height << " at " << x << "," << y);
      RandomScreen(screen, rng);
      ScreenImage expected = screen;
      ReferenceStampBytes(state, expected, bytes, x + state.viewLeft, state.viewTop - y);
      TightBuffer block(bytes);
      const GraphState before = state;
      StampPictureWith(Movers(), unit, block.Span(), Wrap16(x), Wrap16(y));
      ASSERT_TRUE(SameScreen(state, expected, screen));
      EXPECT_EQ(state, before);
    }
  }
}

// Random buffers of random lengths with random headers, stamped and grabbed anywhere: nothing
// is read or written outside the buffer (the sanitizers watch) and nothing is drawn outside
// the viewport.
TEST_P(PictureGroups, RandomBuffersNeverReachPastTheirEnd) {
  std::mt19937 rng(4711);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto coordinate = [&] {
    switch (pick(0, 3)) {
      case 0:
        return Wrap16(pick(-32768, 32767));
      case 1:
        return Wrap16(pick(-700, 700));
      default:
        return Wrap16(pick(-20, 660));
    }
  };
  for (int round = 0; round < 1500; ++round) {
    EnterMode(unit, pick(0, 1) ? 4 : 6);
    SetViewport(unit, RandomViewport(rng, state.screenMaxX));
    const std::size_t size = static_cast<std::size_t>(pick(0, 3) == 0 ? pick(0, 8) : pick(0, 2000));
    TightBuffer block(size);
    for (auto& b : block.Span()) b = static_cast<std::uint8_t>(rng());
    if (size >= 6 && pick(0, 1)) {
      // Headers that pass the first tests more often than random ones would.
      block.Span()[0] = state.bitsPerPixel;
      block.Span()[1] = 0;
      const int width = pick(-40, 1100), height = pick(-40, 300);
      block.Span()[2] = LowByte(width);
      block.Span()[3] = LowByte(width >> 8);
      block.Span()[4] = LowByte(height);
      block.Span()[5] = LowByte(height >> 8);
    }
    RandomScreen(screen, rng);
    const ScreenImage before = screen;
    if (pick(0, 1)) {
      StampPictureWith(Movers(), unit, block.Span(), coordinate(), coordinate());
    } else {
      GrabPictureWith(Movers(), unit, block.Span(), coordinate(), coordinate(), coordinate(),
                      coordinate());
      ASSERT_EQ(screen, before);
    }
    using platform::bankBytes, platform::screenRowBytes, platform::shownBankBytes;
    for (int y = 0; y < 200; ++y) {
      const bool rowInside = y >= state.viewBottom && y <= state.viewTop;
      const std::size_t start = RowStart(199 - y);
      if (!rowInside) {
        ASSERT_TRUE(std::equal(&screen[start], &screen[start + screenRowBytes], &before[start]))
            << y;
        continue;
      }
      for (int x = 0; x <= state.screenMaxX; ++x) {
        if (x == state.viewLeft) x = state.viewRight + 1;
        if (x > state.screenMaxX) break;
        ASSERT_EQ(PixelOf(state, screen, x, y), PixelOf(state, before, x, y));
      }
    }
    // The unshown bytes of both banks are never touched.
    for (const std::size_t bank : {std::size_t{0}, std::size_t{bankBytes}}) {
      const std::size_t unshown = bank + shownBankBytes;
      ASSERT_TRUE(
          std::equal(&screen[unshown], &screen[bank + bankBytes - 1] + 1, &before[unshown]));
    }
  }
}

}  // namespace
}  // namespace umo::testing
