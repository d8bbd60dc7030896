// Lines, dots and the colour map on a headless machine. Items are pixels stepped (lines), dots
// written, or maps built.

#include <benchmark/benchmark.h>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace umo {
namespace {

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

// Corner to corner and back across the whole screen, direct colour: about 320 points a line.
void BM_DrawLineAcrossTheScreen(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  const std::int16_t right = b.unit.state.screenMaxX;
  std::int64_t points = 0;
  for (auto _ : state) {
    DrawLine(b.unit, {0, 0}, {right, 199});
    DrawLine(b.unit, {right, 0}, {0, 199});
    points += 2 * (right + 1);
  }
  benchmark::DoNotOptimize(b.unit.screen.data());
  state.SetItemsProcessed(points);
}
BENCHMARK(BM_DrawLineAcrossTheScreen)->ArgName("mode")->Arg(4)->Arg(6);

// A steep line in a mapped colour: every point goes through ColorMap.
void BM_DrawLineMapped(benchmark::State& state) {
  Bench b(4);
  SetColorMap(b.unit, 1, 2, 3, 0);
  b.unit.state.inkColor = 255;
  std::int64_t points = 0;
  for (auto _ : state) {
    DrawLine(b.unit, {10, 0}, {90, 199});
    points += 200;
  }
  benchmark::DoNotOptimize(b.unit.screen.data());
  state.SetItemsProcessed(points);
}
BENCHMARK(BM_DrawLineMapped);

// 60,001 points, all but the 320 on the screen stepped outside it without a screen access.
void BM_DrawLineLong(benchmark::State& state) {
  Bench b(4);
  std::int64_t points = 0;
  for (auto _ : state) {
    DrawSegment(b.unit, -30000, 5, 30000, 120, 1);
    points += 60001;
  }
  benchmark::DoNotOptimize(b.unit.screen.data());
  state.SetItemsProcessed(points);
}
BENCHMARK(BM_DrawLineLong);

// A wrapped turtle step that crosses the viewport many times.
void BM_DrawLineWrapped(benchmark::State& state) {
  Bench b(4);
  SetViewport(b.unit, 100, 50, 163, 113);
  b.unit.state.modeFlags = turtleStep | wrapEnabled;
  std::int64_t points = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawLine(b.unit, {130, 80}, {4130, 1080}));
    points += 4001;
  }
  state.SetItemsProcessed(points);
}
BENCHMARK(BM_DrawLineWrapped);

void BM_PutDot(benchmark::State& state) {
  Bench b(4);
  const auto colour = static_cast<std::int16_t>(state.range(0));
  if (colour > 3) SetColorMap(b.unit, 1, 2, 3, 0);
  std::int16_t x = 0, y = 0;
  for (auto _ : state) {
    PutDot(b.unit, x, y, colour);
    x = static_cast<std::int16_t>(x == 319 ? 0 : x + 1);
    y = static_cast<std::int16_t>(y == 199 ? 0 : y + 1);
  }
  benchmark::DoNotOptimize(b.unit.screen.data());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PutDot)->ArgName("colour")->Arg(2)->Arg(255);

void BM_SetColorMap(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  std::int16_t c = 0;
  for (auto _ : state) {
    SetColorMap(b.unit, c, 1, 2, 3);
    c = static_cast<std::int16_t>((c + 1) & 3);
    benchmark::DoNotOptimize(b.unit.state.ColorMap.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SetColorMap)->ArgName("mode")->Arg(4)->Arg(6);

}  // namespace
}  // namespace umo
