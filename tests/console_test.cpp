// The console calls of a program: text in every mode through the BIOS character service, the
// cursor, the text colour, a key check and the keys without a character, and the screen saved
// as a PNG or a picture file, read as memory and as a shown frame. On units over the emulated
// machine, and on a machine of a program's own that leaves its console to the defaults.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/picture_file.h"
#include "platform/files/png.h"
#include "platform/machine/font.h"
#include "platform/outputs/snapshot.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;
using platform::GlyphOf;
using platform::Key;

// Puts a glyph into cell (column, row) of an expected screen as the BIOS draws it: each font
// bit a pixel of `colour`, the rest of the cell 0; with bit 7 of the colour combined with what
// is there by exclusive or.
void PutCell(ScreenImage& screen, int bitsPerPixel, int column, int row,
             const platform::Glyph& glyph, int colour) {
  const bool combine = (colour & 0x80) != 0;
  const int value = colour & ((1 << bitsPerPixel) - 1);
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 8; ++x) {
      const bool lit = (glyph[static_cast<std::size_t>(line)] >> (7 - x)) & 1;
      const int px = column * 8 + x;
      const int py = row * 8 + line;
      const int was = PixelAt(screen, bitsPerPixel, px, py);
      SetPixelAt(screen, bitsPerPixel, px, py,
                 combine ? (lit ? was ^ value : was) : (lit ? value : 0));
    }
  }
}

void PutText(ScreenImage& screen, int bitsPerPixel, int column, int row, std::string_view text,
             int colour) {
  for (const char c : text) {
    PutCell(screen, bitsPerPixel, column++, row, GlyphOf(static_cast<std::uint8_t>(c)), colour);
  }
}

// A busy picture: every byte of the shown rows different from its neighbours.
void BusyPicture(ScreenImage& screen) {
  for (int y = 0; y < 200; ++y) {
    for (int i = 0; i < 80; ++i)
      screen[RowStart(y) + static_cast<std::size_t>(i)] = LowByte(y * 7 + i);
  }
}

// "SCORE 10" at the top-left in the text colour, then more text where the cursor was moved:
// each cell holds its glyph and nothing of what was there, in every graphics mode, with a
// direct colour and one combined by exclusive or.
TEST_F(UnitTest, TextInTheGraphicsModes) {
  struct Case {
    int mode;
    int colour;
  };
  for (const Case c : {Case{4, 7}, Case{4, 2}, Case{5, 0x81}, Case{6, 7}, Case{6, 0x81}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " colour " << c.colour);
    EnterMode(unit, c.mode);
    const int bits = c.mode == 6 ? 1 : 2;
    BusyPicture(screen);
    ScreenImage expected = screen;
    SetTextColour(unit, Wrap16(c.colour));
    WriteText(unit, "SCORE 10");
    EXPECT_EQ(CursorColumn(unit), 8);
    EXPECT_EQ(CursorRow(unit), 0);
    MoveCursor(unit, 20, 12);
    WriteText(unit, "go!");
    EXPECT_EQ(CursorColumn(unit), 23);
    EXPECT_EQ(CursorRow(unit), 12);
    PutText(expected, bits, 0, 0, "SCORE 10", c.colour);
    PutText(expected, bits, 20, 12, "go!", c.colour);
    EXPECT_EQ(screen, expected);
    if (c.colour & 0x80) {
      // The same text again takes it away.
      MoveCursor(unit, 0, 0);
      WriteText(unit, "SCORE 10");
      MoveCursor(unit, 20, 12);
      WriteText(unit, "go!");
      BusyPicture(expected);
      EXPECT_EQ(screen, expected);
    }
  }
}

// The last column goes on to the next row; 26 lines from the top scroll the whole picture up by
// one row of cells, the new bottom row 0.
TEST_F(Mode4Test, LinesPastTheLastRowScroll) {
  BusyPicture(screen);
  ScreenImage picture = screen;
  std::string text;
  for (int line = 1; line <= 26; ++line) {
    if (line > 1) text += "\r\n";
    // 'L', not "L": GCC 12 at -O3 takes a string literal before a temporary string for an
    // overlapping copy (a false -Wrestrict).
    text += 'L' + std::to_string(line);
  }
  WriteText(unit, text);
  EXPECT_EQ(CursorColumn(unit), 3);
  EXPECT_EQ(CursorRow(unit), 24);
  ScreenImage expected{};
  for (int y = 0; y < 192; ++y) {
    std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(RowStart(y + 8)), 80,
                expected.begin() + static_cast<std::ptrdiff_t>(RowStart(y)));
  }
  // The unshown bytes at each bank's end stay as they were.
  std::copy(picture.begin() + 8000, picture.begin() + 8192, expected.begin() + 8000);
  std::copy(picture.begin() + 16192, picture.end(), expected.begin() + 16192);
  for (int line = 2; line <= 26; ++line) {
    PutText(expected, 2, 0, line - 2, 'L' + std::to_string(line), 7);
  }
  EXPECT_EQ(screen, expected);

  MoveCursor(unit, 39, 24);
  WriteText(unit, "!");
  EXPECT_EQ(CursorColumn(unit), 0);
  EXPECT_EQ(CursorRow(unit), 24);
}

// A cursor off the screen is taken as the nearest cell, in the mode's own width.
TEST_F(UnitTest, CursorIsKeptOnTheScreen) {
  struct Case {
    int mode;
    std::int16_t column, row;
    int wantColumn, wantRow;
  };
  const Case cases[] = {
      {4, -5, 100, 0, 24}, {4, 99, 3, 39, 3},    {6, 99, 3, 79, 3},
      {6, 79, -1, 79, 0},  {3, 200, 24, 79, 24}, {4, -32768, 32767, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << c.column << "," << c.row);
    if (c.mode == 3) {
      machine.GetConsole().TextMode();
    } else {
      EnterMode(unit, c.mode);
    }
    MoveCursor(unit, c.column, c.row);
    EXPECT_EQ(CursorColumn(unit), c.wantColumn);
    EXPECT_EQ(CursorRow(unit), c.wantRow);
  }
}

// Bytes the font has no glyph for show the replacement glyph; byte 0 an empty cell; the
// control characters move the cursor and draw nothing.
TEST_F(Mode4Test, BytesWithoutAGlyph) {
  WriteText(unit, std::string("\x01\xC3\xA9\t", 4) + std::string(1, '\0') + "\a\bA\b\b\r\n");
  ScreenImage expected{};
  for (int column = 0; column < 4; ++column) {
    PutCell(expected, 2, column, 0, platform::ReplacementGlyph(), 7);
  }
  PutText(expected, 2, 4, 0, "A", 7);  // the 0 left an empty cell, the backspace came back to it
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(CursorColumn(unit), 0);
  EXPECT_EQ(CursorRow(unit), 1);
}

// The bell character sounds the display's bell, once for each, and draws nothing.
TEST(ConsoleBell, SoundsTheDisplaysBell) {
  struct BellDisplay final : platform::Display {
    int bells = 0;
    std::string_view Name() const override { return "bells"; }
    void FrameDue(const platform::Adapter&) override {}
    void WaitForKey(const platform::Adapter&, platform::Keyboard& keyboard) override {
      keyboard.Push(platform::spaceKey);
    }
    void Wait(const platform::Adapter&, platform::Keyboard&, std::uint16_t) override {}
    void Bell() override { ++bells; }
  };
  auto owned = std::make_unique<BellDisplay>();
  BellDisplay& display = *owned;
  platform::Machine machine(std::move(owned));
  Unit unit(machine);
  EnterMode6(unit);
  WriteText(unit, "\a\a");
  EXPECT_EQ(display.bells, 2);
  EXPECT_EQ(unit.screen, ScreenImage{});
  EXPECT_EQ(CursorColumn(unit), 0);
}

// ClearText empties the screen and puts the cursor home: pixel value 0 in the graphics modes
// (the unshown bytes kept), blanks in the text colour in text mode 3, where text is stored
// with its attribute.
TEST_F(UnitTest, ClearTextAndTextMode) {
  EnterMode4(unit);
  screen.fill(0x5A);
  MoveCursor(unit, 5, 5);
  ClearText(unit);
  EXPECT_EQ(CursorColumn(unit), 0);
  EXPECT_EQ(CursorRow(unit), 0);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const bool shown = i % 8192 < 8000;
    ASSERT_EQ(screen[i], shown ? 0 : 0x5A) << i;
  }

  machine.GetConsole().TextMode();
  SetTextColour(unit, 0x1E);
  ClearText(unit);
  WriteText(unit, "Hi");
  EXPECT_EQ(screen[0], 'H');
  EXPECT_EQ(screen[1], 0x1E);
  EXPECT_EQ(screen[2], 'i');
  EXPECT_EQ(screen[3], 0x1E);
  EXPECT_EQ(screen[4], ' ');
  EXPECT_EQ(screen[5], 0x1E);
  EXPECT_EQ(screen[80 * 25 * 2 - 1], 0x1E);
}

// A key check sees a key without taking it; a key without a character is read as 0 and then
// its scan code, which the check counts as waiting too.
TEST_F(Mode4Test, KeyWaitingAndKeysWithoutACharacter) {
  platform::Keyboard& keyboard = machine.GetKeyboard();
  EXPECT_FALSE(KeyWaiting(unit));
  keyboard.Push(platform::ExtendedKey(platform::scan::up));
  keyboard.Push(Key{false, 'q'});
  EXPECT_TRUE(KeyWaiting(unit));
  EXPECT_TRUE(KeyWaiting(unit));
  EXPECT_EQ(ReadKey(unit), 0);
  EXPECT_TRUE(KeyWaiting(unit));
  EXPECT_EQ(ReadKey(unit), 0x48);
  EXPECT_TRUE(KeyWaiting(unit));
  EXPECT_EQ(ReadKey(unit), 'q');
  EXPECT_FALSE(KeyWaiting(unit));
  // Headless with no key left, a key read answers at once as if space was pressed.
  EXPECT_EQ(ReadKey(unit), ' ');
}

// Headless, nobody presses a key: a key check that finds none finds a space at the next check,
// so that a program's loops on KeyWaiting end in a batch run as its key reads do: waiting for a
// key, and emptying the buffer before a question.
TEST_F(Mode4Test, KeyWaitingLoopsEndWithoutADisplay) {
  int checks = 1;
  while (!KeyWaiting(unit) && checks < 100) ++checks;
  EXPECT_EQ(checks, 2);
  EXPECT_TRUE(KeyWaiting(unit));  // the space waits until it is read
  int reads = 0;
  while (KeyWaiting(unit) && reads < 100) {
    EXPECT_EQ(ReadKey(unit), ' ');
    ++reads;
  }
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(KeyWaiting(unit));  // the check after one in vain
  EXPECT_EQ(ReadKey(unit), ' ');
  // A key that comes meanwhile is found at once, and a check in vain after it starts again.
  machine.GetKeyboard().Push(Key{false, 'q'});
  EXPECT_TRUE(KeyWaiting(unit));
  EXPECT_EQ(ReadKey(unit), 'q');
  EXPECT_FALSE(KeyWaiting(unit));
  EXPECT_TRUE(KeyWaiting(unit));
}

TEST(Keyboard, NamesOfTheKeysWithoutACharacter) {
  struct Case {
    const char* name;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {"up", 0x48},        {"down", 0x50},      {"left", 0x4B},      {"right", 0x4D},
      {"home", 0x47},      {"end", 0x4F},       {"pgup", 0x49},      {"pgdn", 0x51},
      {"ins", 0x52},       {"del", 0x53},       {"f1", 0x3B},        {"f10", 0x44},
      {"f11", 0x85},       {"f12", 0x86},       {"shift-f1", 0x54},  {"ctrl-f10", 0x67},
      {"alt-f2", 0x69},    {"alt-f12", 0x8C},   {"ctrl-left", 0x73}, {"ctrl-right", 0x74},
      {"ctrl-home", 0x77}, {"ctrl-pgup", 0x84}, {"shift-up", 0x48},  {"shift-tab", 0x0F},
      {"alt-x", 0x2D},     {"alt-Q", 0x10},     {"alt-1", 0x78},     {"alt-0", 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad;
    const auto keys = platform::ParseKeyNames(c.name, bad);
    ASSERT_TRUE(keys) << bad;
    EXPECT_EQ(*keys, std::vector<Key>{platform::ExtendedKey(c.scan)});
  }
  // NAME*N: the key N times.
  std::string bad;
  const auto repeated = platform::ParseKeyNames("right*3 a*1 esc", bad);
  ASSERT_TRUE(repeated) << bad;
  const Key right = platform::ExtendedKey(platform::scan::right);
  EXPECT_EQ(*repeated, (std::vector<Key>{right, right, right, Key{false, 'a'}, Key{false, 0x1B}}));
  EXPECT_EQ(platform::ParseKeyNames("up*9999", bad)->size(), 9999u);
  for (const char* wrong : {"f0", "f13", "f1x", "alt-", "alt-!", "ctrl-x", "shift-shift-tab", "up-",
                            "UP", "a*0", "a*", "a*10000", "*3", "a*x", "a*01", "a**2"}) {
    EXPECT_FALSE(platform::ParseKeyNames(wrong, bad)) << wrong;
    EXPECT_EQ(bad, wrong);
  }
}

// The shown frame is the display's picture (the snapshot's PNG) in every kind of mode; a frame
// too small for it is refused and left alone.
TEST_F(UnitTest, ShownFrameIsTheDisplaysPicture) {
  TempDir dir;
  for (int mode : {3, 4, 6}) {
    SCOPED_TRACE(mode);
    if (mode == 3) {
      machine.GetConsole().TextMode();
      SetTextColour(unit, 0x4E);
      WriteText(unit, "text mode");
    } else {
      EnterMode(unit, mode);
      SetBackdrop(unit, 9);
      SelectPalette(unit, 1);
      DrawCircle(unit, 100, 100, 60, 3);
      WriteText(unit, "SCORE 10");
    }
    std::vector<std::uint32_t> frame(shownFramePixels, 0xDEADBEEF);
    const int width = ShownFrame(unit, frame);
    EXPECT_EQ(width, mode == 4 ? 320 : 640);
    std::string error;
    ASSERT_TRUE(platform::Snapshot((dir / "s").string()).Write(machine.GetAdapter(), "", error))
        << error;
    platform::RgbaImage png;
    ASSERT_TRUE(platform::ReadPngFile((dir / "s.png").string(), png, error)) << error;
    ASSERT_EQ(png.width, width);
    for (std::size_t i = 0; i < png.pixels.size(); ++i) {
      ASSERT_EQ(frame[i], png.pixels[i] & 0xFFFFFF) << i;
    }
    if (width == 320) {
      EXPECT_EQ(frame[png.pixels.size()], 0xDEADBEEF);
    }

    std::vector<std::uint32_t> small(static_cast<std::size_t>(width) * 200 - 1, 7);
    EXPECT_THROW(ShownFrame(unit, small), std::length_error);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](auto p) { return p == 7; }));
  }
  EXPECT_EQ(ScreenMemory(unit).data(), screen.data());
}

// SavePicture writes what the title program reads; SaveScreen the picture as shown at the size
// asked. Neither writes through a link, into a folder or a device, nor under a name that says
// another format, and a failure throws with the path, leaving an old file as it was.
TEST_F(Mode4Test, SavesTheScreen) {
  TempDir dir;
  BusyPicture(screen);
  WriteText(unit, "SCORE 10");
  const std::string picture = (dir / "a.pic").string();
  SavePicture(unit, picture);
  platform::PictureRead read;
  std::string error;
  ASSERT_TRUE(platform::ReadPictureFile(picture, read, error)) << error;
  EXPECT_TRUE(read.header.IsUsual());
  EXPECT_EQ(read.fileBytes, platform::pictureFileBytes);
  EXPECT_EQ(read.screen, screen);

  std::vector<std::uint32_t> frame(shownFramePixels);
  ShownFrame(unit, frame);
  struct Case {
    const char* size;
    int width, height;
  };
  for (const Case& c : {Case{"screen", 320, 200}, Case{"4:3", 1600, 1200},
                        Case{"640x400", 640, 400}, Case{"100x30", 100, 30}}) {
    SCOPED_TRACE(c.size);
    const std::string path = (dir / "a.png").string();
    SaveScreen(unit, path, c.size);
    platform::RgbaImage png;
    ASSERT_TRUE(platform::ReadPngFile(path, png, error)) << error;
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    // Every file pixel is the screen pixel under its centre.
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int sx = (2 * x + 1) * 320 / (2 * c.width);
        const int sy = (2 * y + 1) * 200 / (2 * c.height);
        ASSERT_EQ(png.At(x, y) & 0xFFFFFF, frame[static_cast<std::size_t>(sy * 320 + sx)])
            << x << "," << y;
      }
    }
  }

  for (const char* size : {"huge", "0x5", "5000x10", "4:3 "}) {
    EXPECT_THROW(SaveScreen(unit, (dir / "b.png").string(), size), std::invalid_argument) << size;
  }
  EXPECT_FALSE(fs::exists(dir / "b.png"));

  WriteBytes(dir / "precious", {1, 2, 3});
  fs::create_symlink(dir / "precious", dir / "link");
  fs::create_directory(dir / "folder");
  WriteBytes(dir / "kept.png", {4, 5, 6});
  struct Refusal {
    std::string path;
    std::string says;
    bool screen = true;   // by SaveScreen
    bool picture = true;  // by SavePicture
  };
  for (const Refusal& r :
       {Refusal{(dir / "link").string(), "cannot write '"},
        Refusal{(dir / "link").string(), "it is a link"},
        Refusal{(dir / "folder").string(), "it is a folder"},
        Refusal{"/dev/null", "not a regular file"},
        Refusal{(dir / "a").string() + std::string(1, '\0') + "b", "the name holds a NUL byte"},
        Refusal{(dir / "none/x").string(), "No such file or directory"},
        Refusal{(dir / "shot.gif").string(), "is named as a GIF, but what is written is a PNG",
                true, false},
        Refusal{(dir / "kept.png").string(),
                "is named as a PNG picture, but what is written is a "
                "picture file: name it .pic",
                false, true}}) {
    SCOPED_TRACE(r.path);
    for (const bool screenCall : {true, false}) {
      if (!(screenCall ? r.screen : r.picture)) continue;
      try {
        screenCall ? SaveScreen(unit, r.path) : SavePicture(unit, r.path);
        ADD_FAILURE() << "no error";
      } catch (const FileError& e) {
        EXPECT_EQ(e.path(), r.path);
        EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(ReadBytes(dir / "precious"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "kept.png"), (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_FALSE(fs::exists(dir / "shot.gif"));
}

// A machine of a program's own that implements only what the unit needs, with a low memory
// that keeps what is written: its console defaults draw text as the emulated machine's
// console does, keep the cursor where the BIOS keeps it, have no keys, and show the colours
// of the BIOS's copy of the colour-select register.
class OwnMachine final : public platform::Services {
 public:
  ScreenImage& ScreenMemory() override { return memory; }
  std::uint8_t ReadLowMemory(platform::RealAddress a) const override {
    return low[Linear(a) % low.size()];
  }
  void WriteLowMemory(platform::RealAddress a, std::uint8_t value) override {
    low[Linear(a) % low.size()] = value;
  }
  void SetVideoMode(std::uint8_t mode) override {
    WriteLowMemory(platform::videoModeAddress, mode);
    memory.fill(0);
  }
  void SetColorPalette(std::uint8_t, std::uint8_t) override {}
  void SetDirectVideo(bool) override {}
  void WaitMilliseconds(std::uint16_t) override {}
  void OperationEnded() override {}

  ScreenImage memory{};
  std::array<std::uint8_t, 0x500> low{};

 private:
  static std::size_t Linear(platform::RealAddress a) {
    return std::size_t{a.segment} * 16 + a.offset;
  }
};

TEST(OwnMachine, ConsoleDefaults) {
  OwnMachine own;
  Unit ownUnit(own);
  TestMachine emulated;
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    EnterMode(ownUnit, mode);
    EnterMode(emulated.unit, mode);
    for (Unit* u : {&ownUnit, &emulated.unit}) {
      MoveCursor(*u, 0, 0);  // this machine's mode set leaves the cursor where it was
      WriteText(*u, "Line one\r\nSCORE 10");
      SetTextColour(*u, 0x82);
      MoveCursor(*u, 38, 24);
      WriteText(*u, "xyz\n");
      SetTextColour(*u, 7);
    }
    EXPECT_EQ(own.memory, emulated.screen);
    EXPECT_EQ(CursorColumn(ownUnit), CursorColumn(emulated.unit));
    EXPECT_EQ(CursorRow(ownUnit), 24);
  }
  ClearText(ownUnit);
  EXPECT_EQ(own.memory, ScreenImage{});
  EXPECT_FALSE(KeyWaiting(ownUnit));
  EXPECT_EQ(ReadKey(ownUnit), ' ');

  EnterMode4(ownUnit);
  PutDot(ownUnit, 0, 0, 1);
  own.WriteLowMemory(platform::colorSelectAddress, 0x21);  // blue, palette 1
  std::vector<std::uint32_t> frame(shownFramePixels);
  EXPECT_EQ(ShownFrame(ownUnit, frame), 320);
  EXPECT_EQ(frame[0], platform::colorRgb[3]);
  EXPECT_EQ(frame[1], platform::colorRgb[1]);
}

}  // namespace
}  // namespace umo::testing
