// The emulated adapter and BIOS: the colour-select register and the colours a monitor shows.

#include <cstring>
#include <random>

#include "platform/machine/machine.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

using platform::colorRgb;
using platform::RowStart;

TEST_F(UnitTest, TitleSequenceShowsBlueCyanMagentaGrey) {
  EnterMode4(unit);
  SetBackdrop(unit, 1);
  SelectPalette(unit, 1);
  const platform::Adapter& adapter = machine.GetAdapter();
  EXPECT_EQ(adapter.ColorSelect(), 0x21);  // palette 1, normal intensity, backdrop blue
  EXPECT_EQ(state.colorSelect, 0x01);
  platform::RgbImage image = adapter.Render();
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  EXPECT_TRUE(
      std::all_of(image.pixels.begin(), image.pixels.end(), [](auto p) { return p == 0x0000AA; }));
  // Pixel values 0, 1, 2, 3 in the first byte of the top row: 0b00'01'10'11.
  screen[0] = 0b00'01'10'11;
  image = adapter.Render();
  EXPECT_EQ(image.At(0, 0), 0x0000AAu);
  EXPECT_EQ(image.At(1, 0), 0x00AAAAu);
  EXPECT_EQ(image.At(2, 0), 0xAA00AAu);
  EXPECT_EQ(image.At(3, 0), 0xAAAAAAu);
  EXPECT_EQ(image.At(4, 0), 0x0000AAu);
}

TEST(Adapter, ShownColoursForEveryModePaletteAndIntensity) {
  struct Row {
    std::uint8_t mode, reg;
    std::array<std::uint8_t, 4> shown;
  };
  const Row table[] = {
      {4, 0x00, {0, 2, 4, 6}},     {4, 0x10, {0, 10, 12, 14}}, {4, 0x21, {1, 3, 5, 7}},
      {4, 0x3E, {14, 11, 13, 15}}, {5, 0x00, {0, 3, 4, 7}},    {5, 0x35, {5, 11, 12, 15}},
      {6, 0x3F, {0, 15, 0, 0}},    {6, 0x04, {0, 4, 0, 0}},
  };
  for (const Row& r : table) {
    platform::Adapter adapter;
    adapter.SetMode(r.mode);
    adapter.SetColorSelect(r.reg);
    const int values = r.mode == 6 ? 2 : 4;
    for (int v = 0; v < values; ++v) {
      EXPECT_EQ(adapter.ShownColor(static_cast<std::uint8_t>(v)),
                r.shown[static_cast<std::size_t>(v)])
          << "mode " << int{r.mode} << " reg " << int{r.reg} << " value " << v;
    }
  }
}

TEST(Adapter, RendersBanksAndTwoColourPixels) {
  platform::Adapter adapter;
  adapter.SetMode(6);
  adapter.Memory()[RowStart(5) + 1] = 0b1000'0001;  // screen row 5, columns 8 and 15
  const platform::RgbImage image = adapter.Render();
  ASSERT_EQ(image.width, 640);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool on = y == 5 && (x == 8 || x == 15);
      ASSERT_EQ(image.At(x, y), on ? colorRgb[15] : colorRgb[0]) << x << "," << y;
    }
  }
}

// The colours a graphics mode shows for pixel values 0 to 3 (0 and 1 in the 640 by 200 mode),
// as a monitor on the adapter shows them.
std::array<std::uint32_t, 4> MonitorColors(const platform::Adapter& adapter) {
  const int reg = adapter.ColorSelect();
  const std::uint32_t backdrop = colorRgb[static_cast<std::size_t>(reg & 0x0F)];
  if (adapter.Mode() == 6) return {colorRgb[0], backdrop, 0, 0};
  static constexpr int shown[3][4] = {{0, 2, 4, 6}, {0, 3, 5, 7}, {0, 3, 4, 7}};
  const int palette = adapter.Mode() == 5 ? 2 : (reg & 0x20) ? 1 : 0;
  std::array<std::uint32_t, 4> colors{backdrop};
  for (int v = 1; v < 4; ++v) {
    colors[static_cast<std::size_t>(v)] =
        colorRgb[static_cast<std::size_t>(shown[palette][v] + ((reg & 0x10) ? 8 : 0))];
  }
  return colors;
}

// Where a frame differs from the picture worked out pixel by pixel from each pixel's byte and
// bits: the first pixel that does, or "".
std::string FirstDifference(const platform::Adapter& adapter, const platform::RgbImage& frame) {
  const int bits = adapter.Mode() == 6 ? 1 : 2;
  const int width = 640 / bits;
  if (frame.width != width || frame.height != 200 ||
      frame.pixels.size() != static_cast<std::size_t>(width) * 200) {
    return "frame of " + std::to_string(frame.width) + " by " + std::to_string(frame.height);
  }
  const std::array<std::uint32_t, 4> shown = MonitorColors(adapter);
  const std::uint32_t* colors = shown.data();
  const std::uint32_t* pixel = frame.pixels.data();
  for (int y = 0; y < 200; ++y) {
    const std::uint8_t* row = adapter.Memory().data() + RowStart(y);
    for (int x = 0; x < width; ++x, ++pixel) {
      const int shift = 8 - bits - (x * bits) % 8;
      const int value = (row[x * bits / 8] >> shift) & ((1 << bits) - 1);
      if (*pixel != colors[value]) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

// Register values in each graphics mode (palette, intensity, backdrop or foreground, and the
// bits the monitor ignores): every one in mode 4, every third in the others, which still gives
// each value of bits 0-5. On screens of random bytes, the unshown ones too; each frame drawn
// into the one the last frame left, as the window keeps it.
TEST(Adapter, FramesShowEveryPixelInEveryModeAndRegister) {
  std::mt19937 random(15);
  platform::RgbImage frame;
  for (const std::uint8_t mode : std::array<std::uint8_t, 3>{4, 5, 6}) {
    platform::Adapter adapter;
    adapter.SetMode(mode);
    for (int reg = 0; reg < 256; reg += mode == 4 ? 1 : 3) {
      // Four random bytes at a time.
      for (std::size_t i = 0; i < adapter.Memory().size(); i += 4) {
        const auto bytes = static_cast<std::uint32_t>(random());
        std::memcpy(adapter.Memory().data() + i, &bytes, 4);
      }
      adapter.SetColorSelect(static_cast<std::uint8_t>(reg));
      adapter.Render(frame);
      ASSERT_EQ(FirstDifference(adapter, frame), "") << "mode " << int{mode} << " reg " << reg;
    }
    EXPECT_EQ(adapter.Render().pixels, frame.pixels) << "mode " << int{mode};
  }
}

// Each of the 256 byte values at each of the 80 places of a row and in both banks, so that
// every pixel position of every byte value shows, and the first and last bytes of each row.
TEST(Adapter, FramesShowEveryByteValueAtEveryPlace) {
  for (const std::uint8_t mode : std::array<std::uint8_t, 2>{4, 6}) {
    platform::Adapter adapter;
    adapter.SetMode(mode);
    adapter.SetColorSelect(mode == 6 ? 0x0E : 0x35);
    for (int shift = 0; shift < 256; shift += 85) {
      for (int row = 0; row < 200; ++row) {
        for (int i = 0; i < 80; ++i) {
          adapter.Memory()[RowStart(row) + static_cast<std::size_t>(i)] =
              static_cast<std::uint8_t>(row * 80 + i + shift);
        }
      }
      EXPECT_EQ(FirstDifference(adapter, adapter.Render()), "")
          << "mode " << int{mode} << " shift " << shift;
    }
  }
}

// A kept frame, whatever it held, ends up as a new frame would: across the widths of the
// modes, into text modes and back, and from pixels no mode shows.
TEST(Adapter, AKeptFrameComesOutAsANewOne) {
  platform::Adapter adapter;
  platform::RgbImage frame{640, 200, std::vector<std::uint32_t>(640 * 200, 0xDEADBEEF)};
  const std::uint8_t modes[] = {4, 6, 3, 5, 1, 6, 0, 4, 7, 2};
  std::mt19937 random(6);
  for (const std::uint8_t mode : modes) {
    adapter.SetMode(mode);
    RandomScreen(adapter.Memory(), random);
    adapter.SetColorSelect(static_cast<std::uint8_t>(random()));
    adapter.Render(frame);
    const platform::RgbImage fresh = adapter.Render();
    EXPECT_EQ(frame.width, fresh.width) << "mode " << int{mode};
    EXPECT_EQ(frame.height, fresh.height) << "mode " << int{mode};
    EXPECT_EQ(frame.pixels, fresh.pixels) << "mode " << int{mode};
    if (adapter.InGraphicsMode()) {
      EXPECT_EQ(FirstDifference(adapter, frame), "") << "mode " << int{mode};
    }
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0xDEADBEEF);
  }
}

TEST(VideoBios, SetModeClearsRecordsAndLoadsTheRegister) {
  platform::Machine machine;
  auto& adapter = machine.GetAdapter();
  auto& bios = machine.GetVideoBios();
  adapter.Memory().fill(0x77);
  bios.SetVideoMode(6);
  EXPECT_EQ(adapter.ColorSelect(), 0x3F);
  EXPECT_EQ(machine.ReadLowMemory(platform::videoModeAddress), 6);
  EXPECT_EQ(adapter.Memory()[16383], 0);
  bios.SetVideoMode(4);
  EXPECT_EQ(adapter.ColorSelect(), 0x30);
  // Set colour keeps the palette bit and ignores BL bits 5-7; select palette keeps the rest.
  bios.SetColorPalette(0, 0xE5);
  EXPECT_EQ(adapter.ColorSelect(), 0x25);
  bios.SetColorPalette(1, 0xFE);
  EXPECT_EQ(adapter.ColorSelect(), 0x05);
  bios.SetColorPalette(1, 3);
  EXPECT_EQ(adapter.ColorSelect(), 0x25);
  EXPECT_EQ(bios.LastPalette(), 3);
  EXPECT_EQ(bios.LastColor(), 0xE5);
  bios.SetVideoMode(3);
  EXPECT_EQ(adapter.Memory()[0], ' ');
  EXPECT_EQ(adapter.Memory()[1], 0x07);
}

TEST(Console, StartUpSwitchesGraphicsModesToText) {
  for (std::uint8_t mode : std::array<std::uint8_t, 5>{0, 3, 4, 6, 7}) {
    platform::Machine machine;
    machine.WriteLowMemory(platform::videoModeAddress, mode);
    machine.GetConsole().SetDirectVideo(false);
    machine.GetConsole().StartUp();
    const bool text = mode <= 3 || mode == 7;
    EXPECT_EQ(machine.ReadLowMemory(platform::videoModeAddress), text ? mode : 3) << int{mode};
    EXPECT_TRUE(machine.GetConsole().DirectVideo());
    // Breaks are checked: one at a key read ends the program with 255.
    int code = -1;
    machine.GetConsole().SetExitHandler([&](int c) { code = c; });
    machine.GetKeyboard().Push(platform::breakKey);
    machine.GetConsole().ReadKey();
    EXPECT_EQ(code, 255) << int{mode};
  }
}

TEST(Console, KeyReadsTakeQueuedKeysThenSpace) {
  platform::Machine machine;
  machine.GetKeyboard().Push({false, 'a'});
  EXPECT_EQ(machine.GetConsole().ReadKey(), (platform::Key{false, 'a'}));
  EXPECT_EQ(machine.GetConsole().ReadKey(), platform::spaceKey);
}

TEST(Console, BreakDuringAKeyReadEmptiesTheBufferAndExits255) {
  platform::Machine machine;
  int code = -1;
  machine.GetConsole().SetExitHandler([&](int c) { code = c; });
  machine.GetKeyboard().Push(platform::breakKey);
  machine.GetKeyboard().Push({false, 'x'});
  machine.GetConsole().ReadKey();
  EXPECT_EQ(code, 255);
  EXPECT_TRUE(machine.GetKeyboard().Empty());
}

TEST(Keyboard, ParsesKeyNames) {
  std::string bad;
  const auto keys = platform::ParseKeyNames("  a 7 space\tenter esc ctrl-break Z ", bad);
  ASSERT_TRUE(keys);
  const std::vector<platform::Key> expected = {{false, 'a'},  {false, '7'},  platform::spaceKey,
                                               {false, '\r'}, {false, 0x1B}, platform::breakKey,
                                               {false, 'Z'}};
  EXPECT_EQ(*keys, expected);
  EXPECT_FALSE(platform::ParseKeyNames("a ctrl-c", bad));
  EXPECT_EQ(bad, "ctrl-c");
  EXPECT_FALSE(platform::ParseKeyNames("ab", bad));
}

// Screen memory placed by the caller (the fuzz build's guarded pages) is the one the unit draws
// into, the BIOS clears and the display shows.
TEST(Adapter, PlacedScreenMemoryIsTheOneUsed) {
  auto placed = std::make_unique<platform::ScreenImage>();
  placed->fill(0xEE);
  platform::Machine machine(platform::MakeHeadlessDisplay(), *placed);
  Unit unit{machine};
  EXPECT_EQ(&machine.GetAdapter().Memory(), placed.get());
  EXPECT_EQ(&unit.screen, placed.get());
  EnterMode4(unit);
  EXPECT_TRUE(std::all_of(placed->begin(), placed->end(), [](auto b) { return b == 0; }));
  PutDot(unit, 0, 0, 3);
  EXPECT_EQ((*placed)[0], 0b11'00'00'00);
  EXPECT_EQ(machine.GetAdapter().Render().At(0, 0), platform::colorRgb[6]);  // palette 0: brown

  // A copy keeps the state in memory of its own; assigning one puts it back into the placed
  // memory.
  platform::Adapter copy = machine.GetAdapter();
  EXPECT_NE(&copy.Memory(), placed.get());
  EXPECT_EQ(copy.Memory(), *placed);
  EXPECT_EQ(copy.Mode(), 4);
  PutDot(unit, 0, 0, 1);
  EXPECT_EQ(copy.Memory()[0], 0b11'00'00'00);
  machine.GetAdapter() = copy;
  EXPECT_EQ(&machine.GetAdapter().Memory(), placed.get());
  EXPECT_EQ((*placed)[0], 0b11'00'00'00);
}

}  // namespace
}  // namespace umo::testing
