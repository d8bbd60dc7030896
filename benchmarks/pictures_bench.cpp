// Picture blocks on a headless machine: the whole four-colour screen grabbed and stamped
// (the byte-aligned path), and a 101 by 57 rectangle whose left edge falls inside a byte (the
// shifted path).

#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace {

struct Bench {
  umo::platform::Machine machine;
  umo::Unit unit{machine};
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(16006);
  Bench() {
    umo::EnterMode4(unit);
    std::uint8_t v = 0x1B;
    for (auto& byte : unit.screen) byte = v = static_cast<std::uint8_t>(v * 33 + 7);
  }
};

void BM_GrabWholeScreen(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    umo::GrabPicture(b.unit, b.block, 0, 0, 319, 199);
    benchmark::DoNotOptimize(b.block.data());
  }
  state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_GrabWholeScreen);

void BM_StampWholeScreen(benchmark::State& state) {
  Bench b;
  umo::GrabPicture(b.unit, b.block, 0, 0, 319, 199);
  for (auto _ : state) {
    umo::StampPicture(b.unit, b.block, 0, 199);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
  state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_StampWholeScreen);

void BM_GrabUnaligned101x57(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    umo::GrabPicture(b.unit, b.block, 37, 20, 137, 76);
    benchmark::DoNotOptimize(b.block.data());
  }
}
BENCHMARK(BM_GrabUnaligned101x57);

void BM_StampUnaligned101x57(benchmark::State& state) {
  Bench b;
  umo::GrabPicture(b.unit, b.block, 37, 20, 137, 76);
  for (auto _ : state) {
    // Moved by one pixel, so that the block's bits are shifted on the way back.
    umo::StampPicture(b.unit, b.block, 38, 76);
    benchmark::DoNotOptimize(b.unit.screen.data());
  }
}
BENCHMARK(BM_StampUnaligned101x57);

}  // namespace
