// Circles and arcs on a headless machine: a circle of radius 90 and the same circle walked as
// a whole-turn arc, both in the middle of the four-colour screen.

#include <benchmark/benchmark.h>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace {

struct Bench {
  umo::platform::Machine machine;
  umo::Unit unit{machine};
  Bench() { umo::EnterMode4(unit); }
};

void BM_DrawCircleRadius90(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    umo::DrawCircle(b.unit, 160, 100, 90, 3);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_DrawCircleRadius90);

void BM_DrawArcFullCircleRadius90(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    umo::DrawArc(b.unit, 70, 100, 360, 90, 3);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_DrawArcFullCircleRadius90);

}  // namespace
