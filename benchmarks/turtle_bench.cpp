// Turtle steps with the pen down and wrap-around on, the sprite hidden and shown (no step
// delay): what a shown sprite adds to every step is one erase and one draw of up to 42 points.

#include <benchmark/benchmark.h>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace {

void TurtleSteps(benchmark::State& state, bool shown) {
  umo::platform::Machine machine;
  umo::Unit unit(machine);
  umo::EnterMode4(unit);
  umo::EnableWrap(unit);
  umo::SetCompassHeading(unit, 37);
  if (shown) umo::RevealTurtle(unit);
  const auto distance = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    umo::TurtleForward(unit, distance);
    benchmark::DoNotOptimize(unit.screen.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void TurtleStepsHidden(benchmark::State& state) {
  TurtleSteps(state, false);
}
void TurtleStepsShown(benchmark::State& state) {
  TurtleSteps(state, true);
}

// Turning only redraws the sprite, in a new shape and orientation every few degrees.
void TurtleTurnsShown(benchmark::State& state) {
  umo::platform::Machine machine;
  umo::Unit unit(machine);
  umo::EnterMode4(unit);
  umo::RevealTurtle(unit);
  for (auto _ : state) {
    umo::TurnRightBy(unit, 7);
    benchmark::DoNotOptimize(unit.screen.data());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(TurtleStepsHidden)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(TurtleStepsShown)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(TurtleTurnsShown);
