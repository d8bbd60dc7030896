// Area fills over the whole screen: viewport fills direct and mapped, a pattern box, and flood
// fills of an empty screen and of a comb that cuts every row into the most runs it can hold.

#include <benchmark/benchmark.h>

#include <utility>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace {

using namespace umo;

struct Bench {
  platform::Machine machine;
  Unit unit{machine};

  explicit Bench(int mode) {
    if (mode == 6)
      EnterMode6(unit);
    else
      EnterMode4(unit);
  }
};

void BM_FillViewportDirect(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  std::int16_t colour = 0;
  for (auto _ : state) {
    FillViewport(b.unit, colour);
    colour = static_cast<std::int16_t>((colour + 1) & 1);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_FillViewportDirect)->Arg(4)->Arg(6);

void BM_FillViewportMapped(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  BuildColorMap(b.unit.state, {1, 0, 3, 2});
  for (auto _ : state) {
    FillViewport(b.unit, 255);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_FillViewportMapped)->Arg(4)->Arg(6);

void BM_PatternBoxWholeScreen(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  static constexpr FillPattern checkerboard = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  SetPattern(b.unit, checkerboard);
  for (auto _ : state) {
    PatternBox(b.unit, -3, -5, 700, 250, 1);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_PatternBoxWholeScreen)->Arg(4)->Arg(6);

void BM_FloodFillEmptyScreen(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    b.unit.screen.fill(0);
    FloodFill(b.unit, 100, 100, 1, 1);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_FloodFillEmptyScreen)->Arg(4)->Arg(6);

// One-pixel teeth of colour 1 hanging from the top row to the bottom one.
void BM_FloodFillComb(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  const GraphState& s = b.unit.state;
  b.unit.screen.fill(0);
  for (int x = 1; x <= s.screenMaxX; x += 2) {
    for (int y = 0; y <= 198; ++y) {
      const ScreenPosition p =
          LocatePixel(s, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      b.unit.screen[p.offset] = static_cast<std::uint8_t>(b.unit.screen[p.offset] | (1 << p.shift));
    }
  }
  const platform::ScreenImage comb = b.unit.screen;
  for (auto _ : state) {
    b.unit.screen = comb;
    FloodFill(b.unit, 0, 199, 3, 1);  // colour 3 is 1 in mode 6
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_FloodFillComb)->Arg(4)->Arg(6);

// The inside of a 6 by 6 outline in the whole-screen viewport, filled with 2 and back with 0:
// what a call costs beyond its few pixels. Mode 4 only: mode 6 has no third colour to fill
// with and back.
void BM_FloodFillSmallBox(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (std::int16_t i = 0; i < 6; ++i) {
    for (const auto& [x, y] :
         {std::pair{100 + i, 100}, {100 + i, 105}, {100, 100 + i}, {105, 100 + i}})
      PutDot(b.unit, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1);
  }
  std::int16_t fill = 2;
  for (auto _ : state) {
    FloodFill(b.unit, 102, 102, fill, 1);
    fill = static_cast<std::int16_t>(2 - fill);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_FloodFillSmallBox)->Arg(4);

}  // namespace
