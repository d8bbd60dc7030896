// The BIOS font and teletype output, and console text in the text and graphics modes.

#include <algorithm>
#include <set>

#include "platform/machine/font.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

using platform::CursorPosition;
using platform::GlyphOf;

TEST(Font, CaretAndC) {
  const platform::Glyph caret = {0b000'1'0000, 0b00'1'0'1'000, 0b0'1'000'1'00, 0, 0, 0, 0, 0};
  const platform::Glyph c = {0b00'111'000, 0b0'1'000'1'00, 0b0'1'000000, 0b0'1'000000,
                             0b0'1'000000, 0b0'1'000'1'00, 0b00'111'000, 0};
  EXPECT_EQ(GlyphOf('^'), caret);
  EXPECT_EQ(GlyphOf('C'), c);
  EXPECT_EQ(GlyphOf('~')[3], 0b0'1'0'1'0'1'00);
}

// Every printable character has a glyph of its own that keeps clear of the cell's left column
// and its two right columns; space and code 0 are empty, and every other code shows the
// replacement glyph, which is none of the characters'.
TEST(Font, PrintableGlyphsAreDistinctAndKeepTheirGap) {
  std::set<platform::Glyph> seen;
  const platform::Glyph& replacement = platform::ReplacementGlyph();
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const platform::Glyph& glyph = GlyphOf(static_cast<std::uint8_t>(code));
    const bool blank = std::all_of(glyph.begin(), glyph.end(), [](auto row) { return row == 0; });
    if (code == 0 || code == 0x20) {
      EXPECT_TRUE(blank);
      continue;
    }
    if (code < 0x20 || code >= 0x7F) {
      EXPECT_EQ(glyph, replacement);
      continue;
    }
    EXPECT_FALSE(blank);
    EXPECT_TRUE(seen.insert(glyph).second) << "same glyph as another character";
    for (auto row : glyph) EXPECT_EQ(row & 0b1'00000'11, 0);
  }
  EXPECT_FALSE(seen.contains(replacement));
  for (auto row : replacement) EXPECT_EQ(row & 0b1'00000'11, 0);
}

// The four-colour cell as the BIOS draws it: each glyph bit as a two-bit pixel of `color`.
std::array<std::uint8_t, 2> Expanded(std::uint8_t bits, unsigned color) {
  unsigned pair = 0;
  for (int bit = 7; bit >= 0; --bit) pair = pair << 2 | (((bits >> bit) & 1u) ? color : 0u);
  return {static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)};
}

// Puts the glyph of `character` into character cell (row, column) of an expected four-colour
// screen.
void PutCell(ScreenImage& screen, int row, int column, std::uint8_t character, unsigned color) {
  for (int line = 0; line < 8; ++line) {
    const auto pair = Expanded(GlyphOf(character)[static_cast<std::size_t>(line)], color);
    const std::size_t at = RowStart(row * 8 + line) + 2 * static_cast<std::size_t>(column);
    screen[at] = pair[0];
    screen[at + 1] = pair[1];
  }
}

class TeletypeTest : public Mode4Test {
 protected:
  platform::Console& console = machine.GetConsole();
  platform::VideoBios& bios = machine.GetVideoBios();
};

// Mode entry turns direct video off, so console text is drawn by the BIOS from the top-left in
// colour 3; carriage return and line feed only move the cursor.
TEST_F(TeletypeTest, ConsoleTextInMode4) {
  EXPECT_FALSE(console.DirectVideo());
  EXPECT_EQ(bios.Cursor(), (CursorPosition{0, 0}));
  console.Write("^C");
  EXPECT_EQ(bios.Cursor(), (CursorPosition{0, 2}));
  ScreenImage expected{};
  PutCell(expected, 0, 0, '^', 3);
  PutCell(expected, 0, 1, 'C', 3);
  EXPECT_EQ(screen, expected);

  console.Write("\r\n");
  EXPECT_EQ(bios.Cursor(), (CursorPosition{1, 0}));
  EXPECT_EQ(screen, expected);
  console.Write("\nC\b\b\r");
  EXPECT_EQ(bios.Cursor(), (CursorPosition{2, 0}));
  PutCell(expected, 2, 0, 'C', 3);
  EXPECT_EQ(screen, expected);
}

// A glyph replaces its whole cell; after the last column the cursor goes to the next line.
TEST_F(TeletypeTest, CellReplacedAndLineWrapped) {
  screen.fill(0b01'10'11'01);
  bios.SetCursor({3, 39});
  bios.WriteTeletype('A', 2);
  EXPECT_EQ(bios.Cursor(), (CursorPosition{4, 0}));
  ScreenImage expected;
  expected.fill(0b01'10'11'01);
  PutCell(expected, 3, 39, 'A', 2);
  EXPECT_EQ(screen, expected);
}

// A line feed on the last row moves the picture up by a character row and clears the bottom.
TEST_F(TeletypeTest, LineFeedOnTheLastRowScrolls) {
  for (int y = 0; y < 200; ++y) {
    std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(RowStart(y)), 80,
                static_cast<std::uint8_t>(y + 1));
  }
  screen[8191] = 0xAB;  // beyond the last row of bank 0: not part of the picture
  bios.SetCursor({24, 5});
  bios.WriteTeletype('\n', 3);
  EXPECT_EQ(bios.Cursor(), (CursorPosition{24, 5}));
  for (int y = 0; y < 200; ++y) {
    const auto want = static_cast<std::uint8_t>(y < 192 ? y + 9 : 0);
    for (std::size_t x = 0; x < 80; ++x) ASSERT_EQ(screen[RowStart(y) + x], want) << y;
  }
  EXPECT_EQ(screen[8191], 0xAB);
}

TEST_F(Mode6Test, TeletypeInTheTwoColourMode) {
  platform::VideoBios& bios = machine.GetVideoBios();
  bios.SetCursor({0, 79});
  machine.GetConsole().Write("C");
  EXPECT_EQ(bios.Cursor(), (CursorPosition{1, 0}));
  ScreenImage expected{};
  for (int line = 0; line < 8; ++line) {
    expected[RowStart(line) + 79] = GlyphOf('C')[static_cast<std::size_t>(line)];
  }
  EXPECT_EQ(screen, expected);
}

// A break at a key read empties the keyboard, echoes ^C and a line break on the graphics
// screen and ends with 255, the mode still in force.
TEST_F(TeletypeTest, BreakEchoesAndEndsWith255) {
  std::vector<int> exits;
  console.SetExitHandler([&](int code) { exits.push_back(code); });
  machine.GetKeyboard().Push(platform::breakKey);
  machine.GetKeyboard().Push(platform::Key{false, 'x'});
  console.ReadKey();
  EXPECT_EQ(exits, std::vector<int>{255});
  EXPECT_TRUE(machine.GetKeyboard().Empty());
  EXPECT_EQ(Mode(), 4);
  EXPECT_EQ(bios.Cursor(), (CursorPosition{1, 0}));
  ScreenImage expected{};
  PutCell(expected, 0, 0, '^', 3);
  PutCell(expected, 0, 1, 'C', 3);
  EXPECT_EQ(screen, expected);
}

// A program that takes breaks itself (the Python module) gets the same echo and empty keyboard,
// and the key read gives it the break instead of ending the program; no scan code follows it.
TEST_F(TeletypeTest, BreakHandlerRunsInsteadOfTheExit) {
  std::vector<int> exits;
  int breaks = 0;
  console.SetExitHandler([&](int code) { exits.push_back(code); });
  console.SetBreakHandler([&] { ++breaks; });
  machine.GetKeyboard().Push(platform::breakKey);
  machine.GetKeyboard().Push(platform::Key{false, 'x'});
  EXPECT_EQ(console.ReadKey(), platform::breakKey);
  EXPECT_EQ(breaks, 1);
  machine.GetKeyboard().Push(platform::breakKey);
  machine.GetKeyboard().Push(platform::Key{false, 'y'});
  EXPECT_EQ(console.ReadCharacter(), 0);
  EXPECT_EQ(breaks, 2);
  machine.GetKeyboard().Push(platform::Key{false, 'z'});
  EXPECT_EQ(console.ReadCharacter(), 'z');
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(machine.GetKeyboard().Empty());
  ScreenImage expected{};
  PutCell(expected, 0, 0, '^', 3);
  PutCell(expected, 0, 1, 'C', 3);
  PutCell(expected, 1, 0, '^', 3);
  PutCell(expected, 1, 1, 'C', 3);
  EXPECT_EQ(screen, expected);
}

// In text mode console text goes straight into the cells with the text colour; the BIOS
// teletype changes characters only. Text mode 3 brings back light grey on black.
TEST_F(UnitTest, ConsoleTextInTextMode) {
  platform::Console& console = machine.GetConsole();
  console.TextMode();
  console.SetTextAttribute(0x1E);
  console.Write("Hi\r\nA");
  EXPECT_EQ(machine.GetVideoBios().Cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(screen[0], 'H');
  EXPECT_EQ(screen[1], 0x1E);
  EXPECT_EQ(screen[2], 'i');
  EXPECT_EQ(screen[3], 0x1E);
  EXPECT_EQ(screen[4], ' ');
  EXPECT_EQ(screen[5], 0x07);
  EXPECT_EQ(screen[160], 'A');
  EXPECT_EQ(screen[161], 0x1E);
  machine.GetVideoBios().WriteTeletype('z', 3);
  EXPECT_EQ(screen[162], 'z');
  EXPECT_EQ(screen[163], 0x07);

  console.TextMode();
  EXPECT_EQ(console.TextAttribute(), 0x07);
  EXPECT_EQ(machine.GetVideoBios().Cursor(), (CursorPosition{0, 0}));
}

// Writing past the last cell of the last row scrolls the text up and blanks the bottom row.
TEST_F(UnitTest, TextScrollsAtTheBottom) {
  platform::Console& console = machine.GetConsole();
  console.TextMode();
  console.Write("top\r\n");
  machine.GetVideoBios().SetCursor({24, 79});
  console.Write("!");
  EXPECT_EQ(machine.GetVideoBios().Cursor(), (CursorPosition{24, 0}));
  EXPECT_EQ(screen[0], ' ');                   // "top" has left the screen
  EXPECT_EQ(screen[(23 * 80 + 79) * 2], '!');  // the last cell moved up a row
  for (std::size_t i = 24 * 160; i < 25 * 160; i += 2) {
    EXPECT_EQ(screen[i], ' ');
    EXPECT_EQ(screen[i + 1], 0x07);
  }
}

// A text screen shows its characters in the font, in the attribute's colours.
TEST_F(UnitTest, TextModeRendersTheCells) {
  machine.GetConsole().TextMode();
  screen[2 * 81] = 'A';  // row 1, column 1
  screen[2 * 81 + 1] = 0x1E;
  const platform::RgbImage image = machine.GetAdapter().Render();
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::uint32_t want = 0x000000;
      if (x / 8 == 1 && y / 8 == 1) {
        const bool lit = (GlyphOf('A')[static_cast<std::size_t>(y % 8)] >> (7 - x % 8)) & 1;
        want = lit ? 0xFFFF55 : 0x0000AA;
      }
      ASSERT_EQ(image.At(x, y), want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace umo::testing
