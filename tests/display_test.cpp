// The display back ends' shared parts: which back end a program gets, where the picture goes in
// a window and in a terminal, screenshots, the terminal's cell painting, and the ways a break
// reaches the console.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/displays/choice.h"
#include "platform/displays/frame.h"
#include "platform/displays/terminal_keys.h"
#include "platform/displays/terminal_painter.h"
#include "platform/files/picture_size.h"
#include "platform/machine/key_interrupt.h"
#include "platform/machine/machine.h"

namespace umo::platform {
namespace {

using ::testing::HasSubstr;

class NamedDisplay final : public Display {
 public:
  explicit NamedDisplay(std::string name) : name_(std::move(name)) {}
  std::string_view Name() const override { return name_; }
  void FrameDue(const Adapter&) override {}
  void WaitForKey(const Adapter&, Keyboard& keyboard) override { keyboard.Push(spaceKey); }
  void Wait(const Adapter&, Keyboard&, std::uint16_t) override {}

 private:
  std::string name_;
};

// --- the choice ----------------------------------------------------------------------------

struct ChoiceCase {
  const char* requested;  // nullptr: UMO_DISPLAY unset
  bool displayServer;
  bool outputIsTerminal;
  bool windowStarts;
  bool terminalStarts;
  const char* chosen;
  std::vector<std::string> tried;
  std::vector<std::string> notesMention;  // one entry per note: a word that note must hold
};

TEST(DisplayChoice, FollowsRequestSurroundingsAndFallBacks) {
  const ChoiceCase table[] = {
      // Chosen by itself.
      {nullptr, true, true, true, true, "window", {"window"}, {}},
      {nullptr, true, true, false, true, "terminal", {"window", "terminal"}, {"window"}},
      {nullptr, true, false, false, true, "headless", {"window", "headless"}, {"window"}},
      {nullptr, false, true, true, true, "terminal", {"terminal"}, {}},
      {nullptr, false, true, true, false, "headless", {"terminal", "headless"}, {"terminal"}},
      // Nowhere to show the screen: one line says so.
      {nullptr, false, false, true, true, "headless", {"headless"}, {"not shown"}},
      // Asked for.
      {"window", false, true, false, true, "terminal", {"window", "terminal"}, {"window"}},
      {"window", true, false, false, true, "headless", {"window", "headless"}, {"window"}},
      {"window",
       true,
       true,
       false,
       false,
       "headless",
       {"window", "terminal", "headless"},
       {"window", "terminal"}},
      {"terminal", true, true, true, true, "terminal", {"terminal"}, {}},
      {"terminal", true, false, true, false, "headless", {"terminal", "headless"}, {"terminal"}},
      {"headless", true, true, true, true, "headless", {"headless"}, {}},
      // Not understood: a note, then chosen by itself.
      {"Window", true, true, true, true, "window", {"window"}, {"'Window'"}},
      {"tv", false, false, true, true, "headless", {"headless"}, {"'tv'", "not shown"}},
  };
  for (const ChoiceCase& c : table) {
    SCOPED_TRACE(::testing::Message()
                 << "UMO_DISPLAY=" << (c.requested ? c.requested : "(unset)") << " server "
                 << c.displayServer << " tty " << c.outputIsTerminal << " window " << c.windowStarts
                 << " terminal " << c.terminalStarts);
    DisplaySituation situation;
    if (c.requested) situation.requested = c.requested;
    situation.displayServer = c.displayServer;
    situation.outputIsTerminal = c.outputIsTerminal;
    std::vector<std::string> tried;
    std::vector<std::string> notes;
    auto display = ChooseDisplay(
        situation,
        [&](DisplayKind kind, std::string& why) -> std::unique_ptr<Display> {
          tried.emplace_back(DisplayKindName(kind));
          const bool starts = kind == DisplayKind::headless ||
                              (kind == DisplayKind::window ? c.windowStarts : c.terminalStarts);
          if (!starts) {
            why = "cannot";
            return nullptr;
          }
          return std::make_unique<NamedDisplay>(std::string(DisplayKindName(kind)));
        },
        notes);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->Name(), c.chosen);
    EXPECT_EQ(tried, c.tried);
    ASSERT_EQ(notes.size(), c.notesMention.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      EXPECT_THAT(notes[i], HasSubstr(c.notesMention[i]));
      EXPECT_EQ(notes[i].find('\n'), std::string::npos);
      EXPECT_EQ(notes[i].rfind("umo: ", 0), 0u);
    }
  }
}

// A display that every back end gives: what was tried, and the notes.
struct Chosen {
  std::string name;
  std::vector<std::string> tried;
  std::vector<std::string> notes;
};
Chosen ChooseWith(const DisplaySituation& situation) {
  Chosen chosen;
  auto display = ChooseDisplay(
      situation,
      [&](DisplayKind kind, std::string&) -> std::unique_ptr<Display> {
        chosen.tried.emplace_back(DisplayKindName(kind));
        return std::make_unique<NamedDisplay>(std::string(DisplayKindName(kind)));
      },
      chosen.notes);
  chosen.name = std::string(display->Name());
  return chosen;
}

TEST(DisplayChoice, APromptInTheTerminalKeepsTheTerminalDisplayAway) {
  DisplaySituation situation;
  situation.outputIsTerminal = true;
  situation.terminalBusy = true;
  situation.displayServer = true;
  Chosen c = ChooseWith(situation);
  EXPECT_EQ(c.name, "window");
  EXPECT_TRUE(c.notes.empty());

  situation.displayServer = false;
  c = ChooseWith(situation);
  EXPECT_EQ(c.name, "headless");
  EXPECT_EQ(c.tried, (std::vector<std::string>{"headless"}));
  ASSERT_EQ(c.notes.size(), 1u);
  EXPECT_EQ(c.notes[0],
            "umo: no display server to open a window on, and the terminal holds the session: the "
            "screen is not shown (UMO_SNAPSHOT=BASE writes it to BASE.png)");

  // Asked for, it cannot be had either: a note, and the choice made without it.
  situation.requested = "terminal";
  situation.snapshot = "out/s";
  c = ChooseWith(situation);
  EXPECT_EQ(c.name, "headless");
  ASSERT_EQ(c.notes.size(), 2u);
  EXPECT_THAT(c.notes[0], HasSubstr("cannot share the terminal with the session"));
  EXPECT_THAT(c.notes[1], HasSubstr("the screen goes to out/s.png and out/s.screen"));
}

TEST(DisplayChoice, HeadlessSaysWhereTheScreenWentUnlessAskedFor) {
  DisplaySituation situation;
  situation.requested = "headless";
  EXPECT_TRUE(ChooseWith(situation).notes.empty());
  situation.requested.reset();
  situation.snapshot = "shot";
  const Chosen c = ChooseWith(situation);
  ASSERT_EQ(c.notes.size(), 1u);
  EXPECT_EQ(c.notes[0],
            "umo: no display server to open a window on, and standard output is no terminal: the "
            "screen goes to shot.png and shot.screen");
}

TEST(DisplayChoice, FallBackNoteNamesTheReasonAndTheNextBackEnd) {
  DisplaySituation situation;
  situation.displayServer = true;
  situation.outputIsTerminal = true;
  std::vector<std::string> notes;
  ChooseDisplay(
      situation,
      [](DisplayKind kind, std::string& why) -> std::unique_ptr<Display> {
        if (kind == DisplayKind::window) {
          why = "no X server";
          return nullptr;
        }
        return std::make_unique<NamedDisplay>("terminal");
      },
      notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(
      notes[0],
      "umo: cannot start the window display (no X server); using the terminal display instead");

  // Falling back to no display at all says where the screen goes, in the same line.
  situation.outputIsTerminal = false;
  notes.clear();
  ChooseDisplay(
      situation,
      [](DisplayKind kind, std::string& why) -> std::unique_ptr<Display> {
        if (kind == DisplayKind::window) {
          why = "no X server";
          return nullptr;
        }
        return std::make_unique<NamedDisplay>("headless");
      },
      notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            "umo: cannot start the window display (no X server); using the headless display "
            "instead: the screen is not shown (UMO_SNAPSHOT=BASE writes it to BASE.png)");
}

// --- where the picture goes ----------------------------------------------------------------

TEST(Frame, LetterboxKeepsFourToThreeCentred) {
  const struct {
    int width, height;
    Rect rect;
  } table[] = {
      {960, 720, {0, 0, 960, 720}},       {1000, 600, {100, 0, 800, 600}},
      {500, 700, {0, 162, 500, 375}},     {641, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}}, {0, 480, {}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(::testing::Message() << c.width << " by " << c.height);
    EXPECT_EQ(LetterboxRect(c.width, c.height), c.rect);
  }
}

TEST(Frame, ScreenshotIsFourToThreeWithWholeBlocks) {
  int scaleX = 0;
  int scaleY = 0;
  ASSERT_TRUE(ScreenshotScale(320, scaleX, scaleY));
  EXPECT_EQ(320 * scaleX, 1600);
  EXPECT_EQ(200 * scaleY, 1200);
  ASSERT_TRUE(ScreenshotScale(640, scaleX, scaleY));
  EXPECT_EQ(640 * scaleX, 3200);
  EXPECT_EQ(200 * scaleY, 2400);
  EXPECT_FALSE(ScreenshotScale(200, scaleX, scaleY));
}

TEST(Frame, ScreenshotsGoWhereTheProgramStartedOrWhereUmoScreenshotsSays) {
  const std::filesystem::path start = "/home/ada/pictures";
  EXPECT_EQ(ScreenshotFolder(std::nullopt, start), start);
  EXPECT_EQ(ScreenshotFolder("/tmp/shots", start), "/tmp/shots");
  EXPECT_EQ(ScreenshotFolder("shots", start), "/home/ada/pictures/shots");
  EXPECT_EQ(ScreenshotFolder("../shots/", start), "/home/ada/shots/");
}

TEST(Frame, ScreenshotNameNeverReplacesAFile) {
  const char* zone = std::getenv("TZ");
  const std::string savedZone = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  std::set<std::string> existing;
  auto exists = [&](const std::string& name) { return existing.count(name) != 0; };
  EXPECT_EQ(ScreenshotName(when, exists), "umo-20231114-221320.png");
  existing = {"umo-20231114-221320.png", "umo-20231114-221320-2.png"};
  EXPECT_EQ(ScreenshotName(when, exists), "umo-20231114-221320-3.png");
  if (zone) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Frame, ShownFrameSeesEveryChangeOfThePicture) {
  Adapter adapter;
  ShownFrame shown;
  EXPECT_TRUE(shown.Differs(adapter));
  shown.Remember(adapter);
  EXPECT_FALSE(shown.Differs(adapter));
  adapter.Memory()[16383] = 1;
  EXPECT_TRUE(shown.Differs(adapter));
  shown.Remember(adapter);
  adapter.SetColorSelect(0x31);
  EXPECT_TRUE(shown.Differs(adapter));
  shown.Remember(adapter);
  const ScreenImage before = adapter.Memory();
  adapter.SetMode(6);
  adapter.Memory() = before;
  adapter.SetColorSelect(0x31);
  EXPECT_TRUE(shown.Differs(adapter));  // the mode alone
}

// --- the terminal ------------------------------------------------------------------------

TEST(Terminal, LayoutIsTheLargestFourToThreeBlockOfCells) {
  const struct {
    int columns, rows;
    Rect layout;
  } table[] = {
      {100, 40, {0, 1, 100, 38}},
      {80, 24, {8, 0, 64, 24}},
      {60, 20, {3, 0, 53, 20}},
      {200, 10, {87, 0, 26, 10}},
      {1, 1, {}},
      {0, 0, {}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(::testing::Message() << c.columns << " by " << c.rows);
    EXPECT_EQ(TerminalLayout(c.columns, c.rows), c.layout);
  }
}

// Plays painter output onto a grid of cells, as a terminal would.
struct Screen {
  struct Cell {
    std::uint32_t fg = 0xDEAD, bg = 0xDEAD;
    int blocks = 0;         // how often a half block was written here
    std::string character;  // the last character written here
  };
  int columns, rows;
  std::vector<Cell> cells;
  int cleared = 0;

  Screen(int c, int r) : columns(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}
  Cell& At(int column, int row) { return cells[static_cast<std::size_t>(row * columns + column)]; }

  // Returns the number of characters written: half blocks, unless `text`.
  int Play(const std::string& bytes, bool text = false) {
    int row = 0, column = 0, written = 0;
    std::uint32_t fg = 0, bg = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        const std::size_t end = bytes.find_first_of("mHJ", i);
        std::vector<int> params;
        std::string number;
        for (std::size_t j = i + 2; j < end; ++j) {
          if (bytes[j] == ';') {
            params.push_back(std::atoi(number.c_str()));
            number.clear();
          } else {
            number += bytes[j];
          }
        }
        params.push_back(std::atoi(number.c_str()));
        if (bytes[end] == 'H') {
          row = params[0] - 1;
          column = params[1] - 1;
        } else if (bytes[end] == 'J') {
          ++cleared;
          cells.assign(cells.size(), Cell{});
        } else if (params.size() == 5 && params[1] == 2) {
          const auto rgb =
              static_cast<std::uint32_t>((params[2] << 16) | (params[3] << 8) | params[4]);
          (params[0] == 38 ? fg : bg) = rgb;
        }
        i = end + 1;
      } else {
        const std::size_t length = (bytes[i] & 0x80) == 0 ? 1 : 3;
        const std::string character = bytes.substr(i, length);
        if (!text) {
          EXPECT_EQ(character, "\u2580") << "at byte " << i;
        }
        Cell& cell = At(column, row);
        cell.fg = fg;
        cell.bg = bg;
        cell.character = character;
        if (character == "\u2580") ++cell.blocks;
        ++written;
        ++column;
        i += length;
      }
    }
    return written;
  }
};

// A 320 by 200 picture whose colour tells which cell of an 8 by 3 terminal (8 columns of 40
// pixels; 6 half rows of 33 or 34 pixels) a pixel's nearest sample belongs to.
RgbImage CellPattern() {
  RgbImage image;
  image.width = 320;
  image.height = 200;
  image.pixels.resize(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      image.pixels[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint32_t>(0x100000 * (x / 40) + 0x10 * (y * 6 / 200));
    }
  }
  return image;
}

TEST(Terminal, PaintsEachCellAsTwoPixelsAndThenOnlyWhatChanged) {
  TerminalPainter painter;
  Screen screen(8, 3);
  RgbImage image = CellPattern();
  EXPECT_EQ(screen.Play(painter.Paint(image, 8, 3)), 24);
  EXPECT_EQ(screen.cleared, 1);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 8; ++column) {
      SCOPED_TRACE(::testing::Message() << "cell " << column << ", " << row);
      EXPECT_EQ(screen.At(column, row).fg,
                0x100000u * static_cast<unsigned>(column) + 0x10u * static_cast<unsigned>(2 * row));
      EXPECT_EQ(screen.At(column, row).bg, 0x100000u * static_cast<unsigned>(column) +
                                               0x10u * static_cast<unsigned>(2 * row + 1));
    }
  }

  EXPECT_EQ(painter.Paint(image, 8, 3), "");

  // One pixel under the sample of the lower half of cell (5, 1) changes: that cell alone.
  const int x = 11 * 320 / 16;
  const int y = 7 * 200 / 12;
  image.pixels[static_cast<std::size_t>(y * 320 + x)] = 0xABCDEF;
  EXPECT_EQ(screen.Play(painter.Paint(image, 8, 3)), 1);
  EXPECT_EQ(screen.At(5, 1).bg, 0xABCDEFu);
  EXPECT_EQ(screen.At(5, 1).fg, 0x500020u);
  EXPECT_EQ(screen.At(5, 1).blocks, 2);
  // A lone pixel anywhere in a half cell stands for it, away from the centre too.
  image.pixels[0] = 0x123456;
  EXPECT_EQ(screen.Play(painter.Paint(image, 8, 3)), 1);
  EXPECT_EQ(screen.At(0, 0).fg, 0x123456u);
  EXPECT_EQ(screen.At(0, 0).bg, 0x000010u);
}

// A text mode's cells are painted as the terminal's own characters in their attribute's
// colours, centred, then only the cells that change; a small terminal shows the top-left part.
TEST(Terminal, TextModeIsPaintedAsCharacters) {
  ScreenImage memory{};
  for (std::size_t i = 0; i < 4000; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
  const std::string text = "Hi\x01";
  for (std::size_t i = 0; i < text.size(); ++i) {
    memory[2 * (81 + i)] = static_cast<std::uint8_t>(text[i]);  // row 1 from column 1
    memory[2 * (81 + i) + 1] = 0x1E;
  }
  TerminalPainter painter;
  Screen screen(100, 30);
  EXPECT_EQ(screen.Play(painter.PaintText(memory, 80, 100, 30), true), 2000);
  // Centred: 10 columns and 2 rows of margin.
  EXPECT_EQ(screen.At(11, 3).character, "H");
  EXPECT_EQ(screen.At(11, 3).fg, 0xFFFF55u);
  EXPECT_EQ(screen.At(11, 3).bg, 0x0000AAu);
  EXPECT_EQ(screen.At(12, 3).character, "i");
  EXPECT_EQ(screen.At(13, 3).character, "\u25A1");
  EXPECT_EQ(screen.At(14, 3).character, " ");
  EXPECT_EQ(screen.At(14, 3).fg, 0xAAAAAAu);
  EXPECT_EQ(screen.At(14, 3).bg, 0u);
  EXPECT_EQ(screen.At(9, 1).character, "");  // outside the 80 by 25 cells

  EXPECT_EQ(painter.PaintText(memory, 80, 100, 30), "");
  memory[2 * 82] = 'o';
  EXPECT_EQ(screen.Play(painter.PaintText(memory, 80, 100, 30), true), 1);
  EXPECT_EQ(screen.At(12, 3).character, "o");

  // 60 by 20: the top-left 60 columns of the first 20 rows.
  Screen small(60, 20);
  EXPECT_EQ(small.Play(painter.PaintText(memory, 80, 60, 20), true), 60 * 20);
  EXPECT_EQ(small.At(1, 1).character, "H");
  // A picture after text paints the whole terminal again.
  EXPECT_NE(painter.Paint(CellPattern(), 60, 20).find("\x1b[2J"), std::string::npos);
}

// A 320 by 200 picture in one colour with lines of others drawn into it.
RgbImage Backdrop(std::uint32_t color) {
  RgbImage image;
  image.width = 320;
  image.height = 200;
  image.pixels.assign(320 * 200, color);
  return image;
}

// The colour each half cell shows after one paint, by column and half row.
std::vector<std::vector<std::uint32_t>> HalfCells(const RgbImage& image, int columns, int rows) {
  TerminalPainter painter;
  Screen screen(columns, rows);
  screen.Play(painter.Paint(image, columns, rows));
  const Rect layout = painter.Layout();
  std::vector<std::vector<std::uint32_t>> shown(
      static_cast<std::size_t>(layout.width),
      std::vector<std::uint32_t>(static_cast<std::size_t>(2 * layout.height)));
  for (int c = 0; c < layout.width; ++c) {
    for (int r = 0; r < layout.height; ++r) {
      const auto& cell = screen.At(layout.x + c, layout.y + r);
      shown[static_cast<std::size_t>(c)][static_cast<std::size_t>(2 * r)] = cell.fg;
      shown[static_cast<std::size_t>(c)][static_cast<std::size_t>(2 * r + 1)] = cell.bg;
    }
  }
  return shown;
}

TEST(Terminal, ThinLinesStaySeenWhenThePictureIsScaledDown) {
  // A 200 by 60 pane gives 160 by 120 half cells: two pixels across and five to three down in
  // each. One-pixel lines of three colours, in the mode 4 colours of palette 1 on blue.
  constexpr std::uint32_t blue = 0x0000AA, cyan = 0x00AAAA, magenta = 0xAA00AA, grey = 0xAAAAAA;
  RgbImage image = Backdrop(blue);
  for (int y = 0; y < 200; ++y) image.pixels[static_cast<std::size_t>(y * 320 + 101)] = cyan;
  for (int x = 0; x < 320; ++x) image.pixels[static_cast<std::size_t>(77 * 320 + x)] = magenta;
  // A steep line, one pixel a row: no two of its pixels touch across.
  for (int y = 120; y < 200; ++y) image.pixels[static_cast<std::size_t>(y * 320 + y + 60)] = grey;
  // A filled box beside them, three pixels wide: it is no line, and the backdrop next to it is
  // not swallowed.
  for (int y = 10; y < 40; ++y) {
    for (int x = 250; x < 253; ++x) image.pixels[static_cast<std::size_t>(y * 320 + x)] = grey;
  }
  const auto shown = HalfCells(image, 200, 60);
  ASSERT_EQ(shown.size(), 160u);
  ASSERT_EQ(shown[0].size(), 120u);
  // The vertical line: column 50 (pixels 100 and 101) in every half row but the magenta one.
  for (std::size_t r = 0; r < 120; ++r) {
    SCOPED_TRACE(r);
    if (shown[50][r] != magenta) {
      EXPECT_EQ(shown[50][r], cyan);
    }
    EXPECT_EQ(shown[49][r] == blue || shown[49][r] == magenta, true);
  }
  // The horizontal line: half row 46 (rows 76 and 77) all across, where no other line crosses.
  for (std::size_t c = 0; c < 160; ++c) {
    if (c != 50) {
      EXPECT_EQ(shown[c][46], magenta) << c;
    }
  }
  // The steep line: each of its half rows shows it in the column its pixels fall in.
  for (int r = 72; r < 120; ++r) {
    SCOPED_TRACE(r);
    const int y = r * 200 / 120;  // the first pixel row of this half row
    EXPECT_EQ(shown[static_cast<std::size_t>((y + 60) / 2)][static_cast<std::size_t>(r)], grey);
  }
  // The box: columns 125 (250, 251) and 126 (252, 253), no wider.
  EXPECT_EQ(shown[125][15], grey);
  EXPECT_EQ(shown[126][15], grey);
  EXPECT_EQ(shown[124][15], blue);
  EXPECT_EQ(shown[127][15], blue);
}

TEST(Terminal, APaneLargeEnoughShowsEveryPixelAsItIs) {
  // A colour of its own for every pixel: each must be shown, in its place.
  RgbImage image = Backdrop(0);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint32_t>(i + 1);
  }
  const auto shown = HalfCells(image, 330, 120);
  ASSERT_EQ(shown.size(), 320u);
  std::set<std::uint32_t> seen;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    for (std::size_t r = 0; r < shown[c].size(); ++r) {
      const std::uint32_t color = shown[c][r];
      // Colour i + 1 is pixel (i % 320, i / 320): at its own column, in half rows in order.
      EXPECT_EQ((color - 1) % 320, c);
      EXPECT_EQ((color - 1) / 320, (2 * r + 1) * 200 / 480) << r;
      seen.insert(color);
    }
  }
  EXPECT_EQ(seen.size(), image.pixels.size());
}

TEST(Terminal, NewSizeClearsAndPaintsWhole) {
  TerminalPainter painter;
  const RgbImage image = CellPattern();
  painter.Paint(image, 8, 3);
  Screen wider(20, 3);
  EXPECT_EQ(wider.Play(painter.Paint(image, 20, 3)), 8 * 3);
  EXPECT_EQ(wider.cleared, 1);
  EXPECT_EQ(painter.Layout(), (Rect{6, 0, 8, 3}));
  EXPECT_EQ(wider.At(6, 0).blocks, 1);
  EXPECT_EQ(wider.At(5, 0).blocks, 0);
  painter.Forget();
  EXPECT_EQ(wider.Play(painter.Paint(image, 20, 3)), 8 * 3);
}

// --- breaks --------------------------------------------------------------------------------

// A back end that sees a break outside a key read every time a frame is due.
class BreakingDisplay final : public Display {
 public:
  std::string_view Name() const override { return "breaking"; }
  void FrameDue(const Adapter&) override { BreakOutsideKeyRead(); }
  void WaitForKey(const Adapter&, Keyboard& keyboard) override { Deliver(keyboard); }
  void Wait(const Adapter&, Keyboard& keyboard, std::uint16_t) override { Deliver(keyboard); }
  void Type(Key key) { Queue(key); }
};

// The terminals' escape sequences for the keys without a character, with the modifiers they
// carry, as the PC reads those keys; Alt with a key; a sequence of no key the PC has is 0 and 0.
TEST(Terminal, EscapeSequencesAreTheKeysWithoutACharacter) {
  struct Case {
    const char* sequence;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {"[A", 0x48},    {"[B", 0x50},    {"[C", 0x4D},     {"[D", 0x4B},    {"OA", 0x48},
      {"OD", 0x4B},    {"[H", 0x47},    {"[F", 0x4F},     {"OH", 0x47},    {"[1~", 0x47},
      {"[7~", 0x47},   {"[4~", 0x4F},   {"[8~", 0x4F},    {"[2~", 0x52},   {"[3~", 0x53},
      {"[5~", 0x49},   {"[6~", 0x51},   {"OP", 0x3B},     {"OS", 0x3E},    {"[11~", 0x3B},
      {"[15~", 0x3F},  {"[17~", 0x40},  {"[21~", 0x44},   {"[23~", 0x85},  {"[24~", 0x86},
      {"[[A", 0x3B},   {"[[E", 0x3F},   {"[Z", 0x0F},     {"[1;5D", 0x73}, {"[1;5C", 0x74},
      {"[1;5H", 0x77}, {"[5;5~", 0x84}, {"[6;5~", 0x76},  {"[1;2P", 0x54}, {"[15;5~", 0x62},
      {"[1;3Q", 0x69}, {"O5P", 0x5E},   {"[24;2~", 0x88}, {"[1;2A", 0x48}, {"x", 0x2D},
      {"7", 0x7E},     {"[200~", 0},    {"[1;5X", 0},     {"[99~", 0},     {"[x;5A", 0},
      {"!", 0},        {"Oz", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    EXPECT_TRUE(platform::EndsEscapeSequence(c.sequence) ||
                std::string_view(c.sequence).size() == 1);
    EXPECT_EQ(platform::KeyOfEscapeSequence(c.sequence), platform::ExtendedKey(c.scan));
  }
  EXPECT_FALSE(platform::KeyOfEscapeSequence(""));
  for (const char* open : {"[", "[1;", "[[", "O", "[15"}) {
    EXPECT_FALSE(platform::EndsEscapeSequence(open)) << open;
  }
}

TEST(DisplayBreak, OutsideAKeyReadEndsTheProgramThroughTheConsole) {
  Machine machine(std::make_unique<BreakingDisplay>());
  std::vector<int> exits;
  machine.GetConsole().SetExitHandler([&](int code) { exits.push_back(code); });
  machine.GetKeyboard().Push(Key{false, 'x'});
  machine.OperationEnded();
  EXPECT_EQ(exits, std::vector<int>{255});
  EXPECT_TRUE(machine.GetKeyboard().Empty());
}

TEST(DisplayBreak, WithoutAHandlerTheBreakWaitsBehindEarlierKeys) {
  BreakingDisplay display;
  Adapter adapter;
  Keyboard keyboard;
  display.Type(Key{false, 'a'});
  display.FrameDue(adapter);
  display.Type(Key{false, 'b'});
  display.Wait(adapter, keyboard, 1);
  EXPECT_EQ(keyboard.Take(), (Key{false, 'a'}));
  EXPECT_EQ(keyboard.Take(), breakKey);
  EXPECT_EQ(keyboard.Take(), (Key{false, 'b'}));
  EXPECT_TRUE(keyboard.Empty());
}

volatile std::sig_atomic_t testHandlerRan = 0;
extern "C" void TestHandler(int) {
  testHandlerRan = 1;
}

TEST(DisplayBreak, SigintDuringAKeyReadOnlySetsAFlag) {
  struct sigaction mine {};
  mine.sa_handler = TestHandler;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
  {
    KeyReadInterrupt interrupt;
    EXPECT_FALSE(interrupt.Caught());
    raise(SIGINT);
    EXPECT_TRUE(interrupt.Caught());
    EXPECT_EQ(testHandlerRan, 0);
  }
  // Afterwards SIGINT has its effect from before again.
  raise(SIGINT);
  EXPECT_EQ(testHandlerRan, 1);
  {
    KeyReadInterrupt interrupt;
    EXPECT_FALSE(interrupt.Caught());
  }
  sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace umo::platform
