// umo-pic's work: pictures shown in the asked mode and colours, what `info` tells of a file and
// its guess at the mode, and pictures made from images (area averaging, nearest colours,
// dithering, chosen settings).

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/displays/frame.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/program_run.h"
#include "tools/umo-pic/convert.h"
#include "tools/umo-pic/info.h"
#include "tools/umo-pic/view.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;
using pic::Dither;
using pic::ViewSettings;
using platform::PictureRead;
using platform::RgbaImage;
using platform::RgbImage;

// The real screen dumps kept beside the repository, or nothing (with the test skipped) where
// the checkout has none.
std::optional<PictureRead> RealDump(const std::string& name) {
  const fs::path path = fs::path(UMO_SHARED_PICTURES) / name;
  PictureRead picture;
  std::string error;
  if (!platform::ReadPictureFile(path.string(), picture, error, pic::infoAfterBytes)) {
    return std::nullopt;
  }
  return picture;
}

#define REAL_DUMP_OR_SKIP(variable, name)                                            \
  const auto variable = RealDump(name);                                              \
  if (!variable) {                                                                   \
    GTEST_SKIP() << "the real screen dumps are not at " UMO_SHARED_PICTURES          \
                    "; to run this test, put shared/ with its pictures/ beside the " \
                    "repository, or configure with -DUMO_SHARED_PICTURES=FOLDER";    \
  }

RgbaImage Opaque(const RgbImage& picture) {
  RgbaImage image{picture.width, picture.height, {}};
  for (const std::uint32_t rgb : picture.pixels) image.pixels.push_back(0xFF000000u | rgb);
  return image;
}

// A random screen with the bytes that no row shows cleared: they do not survive a picture.
platform::ScreenImage ShownRandomScreen(std::uint32_t seed) {
  platform::ScreenImage screen = RandomScreen(seed);
  for (const std::size_t bank : {0u, 8192u}) {
    std::fill(screen.begin() + static_cast<long>(bank + 8000),
              screen.begin() + static_cast<long>(bank + 8192), 0);
  }
  return screen;
}

std::string Describe(const ViewSettings& view) {
  auto text = [](const std::optional<std::uint8_t>& v) {
    return v ? std::to_string(*v) : std::string("-");
  };
  return "mode " + std::to_string(view.mode) + " backdrop " + text(view.backdrop) + " palette " +
         text(view.palette);
}

// --- Looking at a picture ---------------------------------------------------------------------

// Backdrop and palette are set as a program sets them, SetBackdrop before SelectPalette, so
// that SelectPalette decides the intensity (the colours per the adapter's tables).
TEST(PicView, ShownColoursFollowModeBackdropAndPalette) {
  struct Case {
    ViewSettings view;
    std::array<std::uint8_t, 4> colors;
  };
  const Case cases[] = {
      {ViewSettings::Title(), {1, 3, 5, 7}},
      {ViewSettings::Defaults(4), {1, 3, 5, 7}},
      {{4, 0, 0}, {0, 2, 4, 6}},
      {{4, 0, 2}, {0, 10, 12, 14}},
      {{4, 6, 3}, {6, 11, 13, 15}},
      {{4, 0x1F, 1}, {15, 3, 5, 7}},  // the backdrop's intensity bit cleared by SelectPalette
      {{4, 2, std::nullopt}, {2, 2, 4, 6}},  // mode entry's palette 0
      {ViewSettings::Defaults(5), {1, 11, 12, 15}},
      {{5, 0, 0}, {0, 3, 4, 7}},
      {ViewSettings::Defaults(6), {0, 15, 15, 15}},
      {{6, 4, std::nullopt}, {0, 4, 4, 4}},
      {{6, 9, 3}, {0, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.view));
    EXPECT_EQ(pic::ShownColors(c.view), c.colors);
  }
}

TEST(PicView, RendersTheBytesInTheModesLayout) {
  const platform::ScreenImage screen = Patterned();
  for (const ViewSettings& view :
       {ViewSettings::Title(), ViewSettings{5, 3, 0}, ViewSettings::Defaults(6)}) {
    SCOPED_TRACE(Describe(view));
    const RgbImage picture = pic::RenderPicture(screen, view);
    const int bits = view.mode == 6 ? 1 : 2;
    ASSERT_EQ(picture.width, view.Width());
    ASSERT_EQ(picture.height, 200);
    const auto colors = pic::ShownColors(view);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        ASSERT_EQ(picture.At(x, y),
                  platform::colorRgb[colors[static_cast<std::size_t>(PixelAt(screen, bits, x, y))]])
            << x << "," << y;
      }
    }
  }
}

// A photograph-like image: hue and lightness changing smoothly in both directions.
RgbaImage Gradient(int width, int height) {
  RgbaImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto r = static_cast<std::uint32_t>(255 * x / (width - 1));
      const auto g = static_cast<std::uint32_t>(255 * y / (height - 1));
      const auto b = static_cast<std::uint32_t>(127.5 + 127 * std::sin(x / 45.0 + y / 35.0));
      image.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return image;
}

// --- What info tells --------------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line break";
  return lines;
}

TEST(PicInfo, RealDumpsHeaderAndWhatFollows) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // all but the mode line
    pic::ModeGuess::Mode mode;
  };
  using Mode = pic::ModeGuess::Mode;
  const Case cases[] = {
      {"FWF.PIC",
       {"FWF.PIC: 16,392 bytes",
        "  header: FD 00 B8 00 00 00 40: type FD, segment B800, offset 0000, length 4000 (16,384 "
        "bytes); the usual screen-dump header",
        "  picture: all 16,384 bytes", "  after the picture: 1 byte, the end-of-file mark 1A"},
       Mode::fourColor},
      {"TAILLE.PIC",
       {"TAILLE.PIC: 16,392 bytes",
        "  header: FD 00 B8 00 00 00 40: type FD, segment B800, offset 0000, length 4000 (16,384 "
        "bytes); the usual screen-dump header",
        "  picture: all 16,384 bytes", "  after the picture: 1 byte, the end-of-file mark 1A"},
       Mode::twoColor},
      {"USACOTXT.PIC",
       {"USACOTXT.PIC: 32,776 bytes",
        "  header: FD 00 B8 00 00 00 80: type FD, segment B800, offset 0000, length 8000 (32,768 "
        "bytes); not the usual screen-dump header: length 32,768 bytes, not 16,384",
        "  picture: all 16,384 bytes",
        "  after the picture: 16,385 bytes: the other 16,384 of the 32,768 saved bytes, then the "
        "end-of-file mark 1A"},
       Mode::none},
      {"LINE.PIC",
       {"LINE.PIC: 907 bytes",
        "  header: FD 09 55 00 00 84 03: type FD, segment 5509, offset 0000, length 0384 (900 "
        "bytes); not the usual screen-dump header: segment 5509, not B800; length 900 bytes, not "
        "16,384",
        "  picture: short, 900 of its 16,384 bytes; the rest shows as the backdrop",
        "  after the picture: nothing (the file is short)"},
       Mode::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REAL_DUMP_OR_SKIP(picture, c.name);
    const std::vector<std::string> lines = Lines(pic::DescribePicture(c.name, *picture));
    ASSERT_EQ(lines.size(), c.lines.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), c.lines);
    EXPECT_EQ(pic::GuessMode(*picture).mode, c.mode);
    EXPECT_EQ(lines.back().rfind("  mode: ", 0), 0u);
    EXPECT_NE(lines.back().find(" (a guess): "), std::string::npos) << lines.back();
  }
}

// A picture file of the usual header, the screen, and the bytes given after it.
PictureRead ReadMade(const TempDir& dir, const std::vector<std::uint8_t>& header,
                     std::size_t screenBytes, const std::vector<std::uint8_t>& after) {
  std::vector<std::uint8_t> file = header;
  file.resize(header.size() + screenBytes, 0x11);
  file.insert(file.end(), after.begin(), after.end());
  WriteBytes(dir / "made.pic", file);
  PictureRead picture;
  std::string error;
  EXPECT_TRUE(
      platform::ReadPictureFile((dir / "made.pic").string(), picture, error, pic::infoAfterBytes))
      << error;
  return picture;
}

TEST(PicInfo, WhatFollowsThePicture) {
  TempDir dir;
  const std::vector<std::uint8_t> usual = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
  const std::vector<std::uint8_t> longer = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x80};
  struct Case {
    std::vector<std::uint8_t> header;
    std::size_t saved;
    std::vector<std::uint8_t> after;
    std::string told;
  };
  const Case cases[] = {
      {usual, 16384, {}, "nothing"},
      {usual, 16384, {0x1A}, "1 byte, the end-of-file mark 1A"},
      {usual, 16384, {0x1A, 1, 2, 3}, "4 bytes: the end-of-file mark 1A, then 3 bytes more"},
      {usual, 16384, {0x1B}, "1 byte that belongs to no picture"},
      {usual, 16384, {7, 0x1A}, "2 bytes that belong to no picture"},
      {longer, 16384 + 16384, {}, "16,384 bytes: the other 16,384 of the 32,768 saved bytes"},
      {longer,
       16384 + 100,
       {},
       "100 bytes: 100 of the other 16,384 saved bytes (the file ends before the save does)"},
      {longer,
       16384 + 16384,
       {0x1A, 0x1A},
       "16,386 bytes: the other 16,384 of the 32,768 saved bytes, then the end-of-file mark 1A, "
       "then 1 byte more"},
      {usual, 100, {}, "nothing (the file is short)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const PictureRead picture = ReadMade(dir, c.header, c.saved, c.after);
    const std::vector<std::string> lines = Lines(pic::DescribePicture("made.pic", picture));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "  after the picture: " + c.told);
  }
}

TEST(PicInfo, ShortHeaderAndEmptyFile) {
  TempDir dir;
  const PictureRead three = ReadMade(dir, {0xFD, 0x00, 0xB8}, 0, {});
  EXPECT_EQ(Lines(pic::DescribePicture("x", three)),
            (std::vector<std::string>{
                "x: 3 bytes", "  header: only 3 of its 7 bytes (FD 00 B8)",
                "  picture: short, 0 of its 16,384 bytes; the rest shows as the backdrop",
                "  after the picture: nothing (the file is short)",
                "  mode: any (a guess): the file holds no picture bytes, so every mode shows only "
                "the backdrop"}));
  const PictureRead empty = ReadMade(dir, {}, 0, {});
  EXPECT_EQ(Lines(pic::DescribePicture("x", empty))[1], "  header: only 0 of its 7 bytes");
}

// Screens drawn by the unit itself in each mode, and the title picture, are guessed right.
TEST(PicInfo, GuessesTheModeADrawingWasMadeIn) {
  using Mode = pic::ModeGuess::Mode;
  auto guess = [](const platform::ScreenImage& screen) {
    PictureRead picture;
    picture.bytesRead = platform::pictureFileBytes;
    picture.fileBytes = platform::pictureFileBytes;
    picture.screen = screen;
    return pic::GuessMode(picture);
  };

  TestMachine six;
  EnterMode6(six.unit);
  DrawCircle(six.unit, 320, 100, 90, 1);
  DrawCircle(six.unit, 100, 60, 33, 1);
  DrawSegment(six.unit, 5, 3, 631, 190, 1);
  DrawSegment(six.unit, 17, 180, 400, 11, 1);
  static constexpr FillPattern hatch = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  SetPattern(six.unit, hatch);
  PatternBox(six.unit, 450, 20, 600, 120, 1);
  const pic::ModeGuess two = guess(six.screen);
  EXPECT_EQ(two.mode, Mode::twoColor) << two.reason;

  TestMachine four;
  EnterMode4(four.unit);
  DrawCircle(four.unit, 160, 100, 90, 1);
  DrawCircle(four.unit, 60, 60, 33, 2);
  DrawSegment(four.unit, 5, 3, 311, 190, 3);
  DrawSegment(four.unit, 17, 180, 200, 11, 2);
  SetPattern(four.unit, solidPattern);
  PatternBox(four.unit, 230, 20, 300, 120, 3);
  PatternBox(four.unit, 240, 30, 290, 110, 1);
  PatternBox(four.unit, 250, 40, 280, 100, 2);
  const pic::ModeGuess fourColors = guess(four.screen);
  EXPECT_EQ(fourColors.mode, Mode::fourColor) << fourColors.reason;

  PictureRead title;
  std::string error;
  ASSERT_TRUE(
      platform::ReadPictureFile(std::string(UMO_SOURCE_DIR) + "/assets/umo.pic", title, error))
      << error;
  EXPECT_EQ(pic::GuessMode(title).mode, Mode::fourColor) << pic::GuessMode(title).reason;

  // The same four-colour drawing saved with 128 bytes more than the screen (the header says
  // 16,512): the screen and some bytes after it, not another adapter's mode.
  {
    TempDir dir;
    std::vector<std::uint8_t> file = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x80, 0x40};
    file.insert(file.end(), four.screen.begin(), four.screen.end());
    file.resize(file.size() + 128, 0x5A);
    WriteBytes(dir / "longer.pic", file);
    PictureRead longer;
    ASSERT_TRUE(platform::ReadPictureFile((dir / "longer.pic").string(), longer, error,
                                          pic::infoAfterBytes))
        << error;
    EXPECT_EQ(pic::GuessMode(longer).mode, Mode::fourColor) << pic::GuessMode(longer).reason;
  }

  // Dithers made by umo-pic itself: a two-colour one has as many fringes as mirror images, and
  // is told by its bits; four-colour ones of every kind of palette are not taken for it.
  struct Made {
    ViewSettings view;
    Dither dither;
    Mode mode;
  };
  const Made dithers[] = {
      {ViewSettings::Defaults(6), Dither::diffusion, Mode::twoColor},
      {{6, 10, std::nullopt}, Dither::diffusion, Mode::twoColor},
      {ViewSettings::Title(), Dither::diffusion, Mode::fourColor},
      {ViewSettings::Title(), Dither::ordered, Mode::fourColor},
      {{4, 0, 3}, Dither::diffusion, Mode::fourColor},
      {{4, 0, 0}, Dither::diffusion, Mode::fourColor},
      {ViewSettings::Defaults(5), Dither::diffusion, Mode::fourColor},
  };
  const RgbaImage gradient = Gradient(400, 300);
  for (const Made& m : dithers) {
    SCOPED_TRACE(Describe(m.view) + " dither " + std::to_string(static_cast<int>(m.dither)));
    pic::MakeOptions options;
    options.view = m.view;
    options.dither = m.dither;
    const pic::ModeGuess made = guess(pic::MakePicture(gradient, options).screen);
    EXPECT_EQ(made.mode, m.mode) << made.reason;
  }

  EXPECT_EQ(guess(platform::ScreenImage{}).mode, Mode::any);
  // Whole pairs of lit pixels only: both modes show the same shapes.
  platform::ScreenImage blocks{};
  for (std::size_t i = 0; i < blocks.size(); i += 3) blocks[i] = 0xF0;
  EXPECT_EQ(guess(blocks).mode, Mode::any);
}

// --- Making a picture --------------------------------------------------------------------------

// Area averaging weighs each image pixel by how much of the result pixel it covers, in linear
// light and by its cover: 3 pixels across into 2 gives 2/3 and 1/3 of the middle one to each.
TEST(PicMake, AreaAveragingWeighsCoverInLinearLight) {
  const RgbaImage image{3,
                        2,
                        {0xFF000000, 0xFFFFFFFF, 0x00FF0000,  // black, white, transparent red
                         0xFF000000, 0xFFFFFFFF, 0xFF0000FF}};
  const std::vector<pic::Light> light = pic::AreaAverage(image, 2, 1);
  ASSERT_EQ(light.size(), 2u);
  // Left: two thirds of black and one third of white, over both rows.
  EXPECT_NEAR(light[0].r, 1.0 / 3, 1e-6);
  EXPECT_NEAR(light[0].b, 1.0 / 3, 1e-6);
  EXPECT_NEAR(light[0].alpha, 1.0, 1e-6);
  // Right: a third of white, and of the two thirds below it half transparent red (nothing)
  // and half blue.
  EXPECT_NEAR(light[1].r, 1.0 / 3, 1e-6);
  EXPECT_NEAR(light[1].g, 1.0 / 3, 1e-6);
  EXPECT_NEAR(light[1].b, 1.0 / 3 + 1.0 / 3, 1e-6);
  EXPECT_NEAR(light[1].alpha, 1.0 / 3 + 2.0 / 3 * 0.5, 1e-6);

  // A checkerboard of black and white averages to half the light, not to the middle value.
  const RgbaImage board{2, 2, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}};
  const pic::Light grey = pic::AreaAverage(board, 1, 1)[0];
  EXPECT_NEAR(grey.g, 0.5, 1e-6);
  // Made larger, each image pixel covers whole result pixels.
  const std::vector<pic::Light> larger = pic::AreaAverage(board, 4, 4);
  EXPECT_FLOAT_EQ(larger[0].r, 0);
  EXPECT_FLOAT_EQ(larger[2].r, 1);
  EXPECT_FLOAT_EQ(larger[9].r, 1);
  EXPECT_FLOAT_EQ(larger[10].r, 0);
}

bool DistinctColors(const ViewSettings& view) {
  const auto colors = pic::ShownColors(view);
  std::set<std::uint8_t> distinct(colors.begin(), colors.begin() + view.Colors());
  return static_cast<int>(distinct.size()) == view.Colors();
}

// A picture of the screen made back into a picture file gives back its bytes, in every mode and
// colour choice; where two pixel values show the same colour, it shows the same.
TEST(PicMake, PictureOfTheScreenGivesBackItsBytes) {
  const platform::ScreenImage screen = ShownRandomScreen(77);
  for (const std::uint8_t mode : {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{6}}) {
    for (int backdrop = 0; backdrop < 16; ++backdrop) {
      for (int palette = 0; palette < (mode == 4 ? 4 : mode == 5 ? 2 : 1); ++palette) {
        const ViewSettings view{mode, static_cast<std::uint8_t>(backdrop),
                                static_cast<std::uint8_t>(palette)};
        SCOPED_TRACE(Describe(view));
        const RgbImage shown = pic::RenderPicture(screen, view);
        pic::MakeOptions options;
        options.view = view;
        const pic::MadePicture made = pic::MakePicture(Opaque(shown), options);
        EXPECT_EQ(made.view, view);
        if (DistinctColors(view)) {
          ASSERT_TRUE(made.screen == screen);
        } else {
          ASSERT_TRUE(pic::RenderPicture(made.screen, view).pixels == shown.pixels);
        }
      }
    }
  }
}

TEST(PicMake, DitheringLeavesExactColoursAsTheyAre) {
  const platform::ScreenImage screen = ShownRandomScreen(78);
  for (const ViewSettings& view :
       {ViewSettings::Title(), ViewSettings{4, 8, 3}, ViewSettings::Defaults(6)}) {
    for (const Dither dither : {Dither::ordered, Dither::diffusion}) {
      SCOPED_TRACE(Describe(view) + (dither == Dither::ordered ? " ordered" : " diffusion"));
      pic::MakeOptions options;
      options.view = view;
      options.dither = dither;
      EXPECT_TRUE(pic::MakePicture(Opaque(pic::RenderPicture(screen, view)), options).screen ==
                  screen);
    }
  }
}

// A screenshot (every screen pixel a whole block, 1600 by 1200 or 3200 by 2400) read back from
// its PNG gives the screen it was taken of.
TEST(PicMake, ScreenshotGivesTheScreenItWasTakenOf) {
  TempDir dir;
  for (const ViewSettings& view : {ViewSettings::Title(), ViewSettings::Defaults(6)}) {
    SCOPED_TRACE(Describe(view));
    const platform::ScreenImage screen = ShownRandomScreen(view.mode);
    int scaleX = 0, scaleY = 0;
    ASSERT_TRUE(platform::ScreenshotScale(view.Width(), scaleX, scaleY));
    std::string error;
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(
        platform::WritePngFile(path, pic::RenderPicture(screen, view), scaleX, scaleY, error))
        << error;
    RgbaImage image;
    ASSERT_TRUE(platform::ReadPngFile(path, image, error)) << error;
    EXPECT_EQ(image.width, view.mode == 6 ? 3200 : 1600);
    pic::MakeOptions options;
    options.view = view;
    EXPECT_TRUE(pic::MakePicture(image, options).screen == screen);
  }
}

TEST(PicMake, GradientInEveryDitherGivesOnlyTheModesColours) {
  const RgbaImage gradient = Gradient(400, 300);
  for (const ViewSettings& view :
       {ViewSettings::Title(), ViewSettings{4, 0, 2}, ViewSettings::Defaults(6)}) {
    const auto colors = pic::ShownColors(view);
    std::set<std::uint32_t> allowed;
    for (int v = 0; v < view.Colors(); ++v)
      allowed.insert(platform::colorRgb[colors[static_cast<std::size_t>(v)]]);
    for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
      SCOPED_TRACE(Describe(view) + " dither " + std::to_string(static_cast<int>(dither)));
      pic::MakeOptions options;
      options.view = view;
      options.dither = dither;
      const pic::MadePicture made = pic::MakePicture(gradient, options);
      const RgbImage shown = pic::RenderPicture(made.screen, view);
      std::set<std::uint32_t> used(shown.pixels.begin(), shown.pixels.end());
      EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), used.begin(), used.end()));
      // Smooth colour takes more than a couple of the colours.
      EXPECT_GE(used.size(), std::min<std::size_t>(allowed.size(), 3));
      // In the two-colour mode the bank of odd rows is made too, and the unshown bytes are 0.
      EXPECT_TRUE(std::all_of(made.screen.begin() + 8000, made.screen.begin() + 8192,
                              [](std::uint8_t b) { return b == 0; }));
      EXPECT_TRUE(std::all_of(made.screen.begin() + 16192, made.screen.end(),
                              [](std::uint8_t b) { return b == 0; }));
    }
  }
}

// A grey ramp in the two-colour mode: dithered, each band of columns lights as much of its area
// as the ramp has light there; without dithering each pixel is the nearer colour alone.
TEST(PicMake, DitheredAreasShowTheirLight) {
  RgbaImage ramp{640, 200, {}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto v = static_cast<std::uint32_t>(x * 255 / 639);
      ramp.pixels.push_back(0xFF000000u | v << 16 | v << 8 | v);
    }
  }
  auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
    SCOPED_TRACE(static_cast<int>(dither));
    pic::MakeOptions options;
    options.view = ViewSettings::Defaults(6);
    options.dither = dither;
    const platform::ScreenImage screen = pic::MakePicture(ramp, options).screen;
    for (int band = 0; band < 10; ++band) {
      int lit = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = band * 64; x < band * 64 + 64; ++x) lit += PixelAt(screen, 1, x, y);
      }
      double light = 0;
      for (int x = band * 64; x < band * 64 + 64; ++x) light += linear((x * 255 / 639) / 255.0);
      light /= 64;
      const double shown = lit / (64.0 * 200);
      if (dither == Dither::none) {
        // Column by column one colour: the band lights whole columns only.
        EXPECT_EQ(lit % 200, 0) << band;
      } else {
        EXPECT_NEAR(shown, light, 0.01) << band;
      }
    }
  }
}

// Fully transparent parts show pixel value 0, whatever colour they hide.
TEST(PicMake, TransparentPartsShowPixelValueZero) {
  RgbaImage image{320, 200, std::vector<std::uint32_t>(320 * 200, 0x00FFFFFF)};
  for (int x = 100; x < 200; ++x) image.pixels[static_cast<std::size_t>(50 * 320 + x)] = 0xFFAAAAAA;
  for (const ViewSettings& view : {ViewSettings::Title(), ViewSettings::Defaults(6)}) {
    for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
      SCOPED_TRACE(Describe(view) + " dither " + std::to_string(static_cast<int>(dither)));
      pic::MakeOptions options;
      options.view = view;
      options.dither = dither;
      const platform::ScreenImage screen = pic::MakePicture(image, options).screen;
      const int bits = view.mode == 6 ? 1 : 2;
      int lit = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < view.Width(); ++x) {
          if (y != 50 || x < 100 * view.Width() / 320 || x >= 200 * view.Width() / 320) {
            lit += PixelAt(screen, bits, x, y);
          }
        }
      }
      EXPECT_EQ(lit, 0);
      // The opaque light grey shows.
      int shown = 0;
      for (int x = 100 * view.Width() / 320; x < 200 * view.Width() / 320; ++x) {
        shown += PixelAt(screen, bits, x, 50) != 0;
      }
      EXPECT_GT(shown, 0);
    }
  }
}

// A drawing in one colour on a transparent image, with `auto`: the transparency is the
// backdrop, so the backdrop is never made the drawing's colour, which would leave nothing of
// the drawing on the screen, even where that colour is the title program's backdrop.
TEST(PicMake, AutoKeepsADrawingOnTransparencyApartFromIt) {
  for (const std::uint32_t colour : {0x0000AAu, 0x555555u, 0x000000u, 0x123456u, 0xAA0000u}) {
    RgbaImage image{320, 200, std::vector<std::uint32_t>(320 * 200, 0)};
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if ((x - 160) * (x - 160) + (y - 100) * (y - 100) < 50 * 50) {
          image.pixels[static_cast<std::size_t>(y * 320 + x)] = 0xFF000000u | colour;
        }
      }
    }
    for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
      SCOPED_TRACE(std::to_string(colour) + " dither " + std::to_string(static_cast<int>(dither)));
      pic::MakeOptions options;
      options.autoBackdrop = options.autoPalette = true;
      options.dither = dither;
      const pic::MadePicture made = pic::MakePicture(image, options);
      const RgbImage shown = pic::RenderPicture(made.screen, made.view);
      const std::uint32_t backdrop = shown.At(0, 0);
      int circle = 0;
      int inside = 0;
      int outside = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const bool in = (x - 160) * (x - 160) + (y - 100) * (y - 100) < 50 * 50;
          circle += in;
          (in ? inside : outside) += shown.At(x, y) != backdrop;
        }
      }
      EXPECT_EQ(outside, 0) << Describe(made.view);
      // Dithered, the circle may be a mix with the backdrop's colour; it never vanishes in it.
      EXPECT_GE(3 * inside, circle) << inside << " of " << circle << ", " << Describe(made.view);
    }
  }
}

// With `auto`, the backdrop and palette whose colours an image is painted in are found; where
// several fit as well, the title program's settings are kept.
TEST(PicMake, AutoFindsTheSettingsAnImageIsPaintedIn) {
  const platform::ScreenImage screen = ShownRandomScreen(79);
  struct Case {
    ViewSettings paintedIn;
    ViewSettings chosen;
  };
  const Case cases[] = {
      {{4, 4, 3}, {4, 4, 3}},
      {{4, 0, 0}, {4, 0, 0}},
      {{4, 14, 3}, {4, 14, 3}},
      {ViewSettings::Title(), ViewSettings::Title()},
      {{6, 10, std::nullopt}, {6, 10, 0}},
      {ViewSettings::Defaults(6), {6, 15, 0}},
  };
  for (const Case& c : cases) {
    for (const Dither dither : {Dither::none, Dither::ordered}) {
      SCOPED_TRACE(Describe(c.paintedIn) + " dither " + std::to_string(static_cast<int>(dither)));
      pic::MakeOptions options;
      options.view = ViewSettings::Defaults(c.paintedIn.mode);
      options.autoBackdrop = options.autoPalette = true;
      options.dither = dither;
      const pic::MadePicture made =
          pic::MakePicture(Opaque(pic::RenderPicture(screen, c.paintedIn)), options);
      EXPECT_EQ(made.view, c.chosen) << Describe(made.view);
      EXPECT_TRUE(made.screen == screen);
    }
  }

  // All black: only backdrop 0 shows it, and any palette does as well as the title's.
  pic::MakeOptions options;
  options.autoBackdrop = options.autoPalette = true;
  const RgbaImage black{320, 200, std::vector<std::uint32_t>(320 * 200, 0xFF000000)};
  EXPECT_EQ(pic::MakePicture(black, options).view, (ViewSettings{4, 0, 1}));
  // A given palette is kept while the backdrop is chosen.
  options.view.palette = 2;
  options.autoPalette = false;
  EXPECT_EQ(pic::MakePicture(black, options).view, (ViewSettings{4, 0, 2}));
}

}  // namespace
}  // namespace umo::testing
