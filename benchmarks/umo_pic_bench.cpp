// Pictures made from images: an F12 screenshot back to its screen, and a photograph-sized
// gradient in each dither, with given and with chosen settings.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/displays/frame.h"
#include "tools/umo-pic/convert.h"
#include "tools/umo-pic/view.h"

namespace {

using umo::pic::Dither;

umo::platform::RgbaImage Screenshot() {
  umo::platform::ScreenImage screen{};
  // The low byte of i * 0x9D alone would repeat every 256 bytes; adding i >> 7 shifts the values
  // by one more every 128 bytes.
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>(i * 0x9D + (i >> 7));
  const auto shown = umo::pic::RenderPicture(screen, umo::pic::ViewSettings::Title());
  umo::platform::RgbaImage image{1600, 1200, {}};
  image.pixels.reserve(1600 * 1200);
  for (int y = 0; y < 1200; ++y) {
    // Each screen pixel becomes a block 5 wide and 6 high, so (1599, 1199) reads (319, 199); the
    // OR sets the top byte, alpha, to opaque.
    for (int x = 0; x < 1600; ++x) image.pixels.push_back(0xFF000000u | shown.At(x / 5, y / 6));
  }
  return image;
}

umo::platform::RgbaImage Gradient() {
  umo::platform::RgbaImage image{800, 600, {}};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      // Multiplying before the integer division keeps the ramp: x = 799 gives exactly 255.
      const auto r = static_cast<std::uint32_t>(255 * x / 799);
      const auto g = static_cast<std::uint32_t>(255 * y / 599);
      // The sum stays within 0.5 to 254.5, so the cast never sees a negative and blue cannot spill
      // into green's bits.
      const auto b = static_cast<std::uint32_t>(127.5 + 127 * std::sin(x / 90.0 + y / 70.0));
      image.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return image;
}

void BM_MakeFromScreenshot(benchmark::State& state) {
  // Built before the loop, so only the conversion is timed.
  const auto image = Screenshot();
  umo::pic::MakeOptions options;
  for (auto _ : state)
    benchmark::DoNotOptimize(umo::pic::MakePicture(image, options).screen.data());
}
BENCHMARK(BM_MakeFromScreenshot)->Unit(benchmark::kMillisecond);

void BM_MakeFromGradient(benchmark::State& state) {
  const auto image = Gradient();
  umo::pic::MakeOptions options;
  options.dither = static_cast<Dither>(state.range(0));
  // One argument switches both settings together.
  options.autoBackdrop = options.autoPalette = state.range(1) != 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(umo::pic::MakePicture(image, options).screen.data());
}
// Three dithers times two settings make six runs.
BENCHMARK(BM_MakeFromGradient)
    ->ArgNames({"dither", "auto"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
