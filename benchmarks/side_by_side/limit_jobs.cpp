// The machine's own limits for the jobs: the C library's memset and memcpy of the same bytes,
// and the start of the smallest program and of an empty one that links SDL2.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "benchmarks/side_by_side/jobs.h"
#include "benchmarks/side_by_side/spawn.h"

namespace umo::bench {

namespace {

// As large as the adapter's memory, of which the 16,000 shown bytes are written. Every buffer
// starts on a cache line: this machine's memcpy (rep movsb) runs 15 times slower when the
// destination lies 16 bytes past the source modulo 4 KiB, and the limit is the fast case.
struct alignas(64) Memory : std::array<std::uint8_t, 16384> {};

void Memset(benchmark::State& state) {
  Memory memory{};
  int value = 0x55;
  for (auto _ : state) {
    std::memset(memory.data(), value, 16000);
    value ^= 0xFF;
    benchmark::DoNotOptimize(memory.data());
    benchmark::ClobberMemory();
  }
}

void Start(benchmark::State& state, const char* program) {
  for (auto _ : state) {
    if (!RunProgram(program, UMO_ASSETS_DIR)) {
      state.SkipWithError("the program did not end with exit code 0");
      break;
    }
  }
  state.counters["peak_KiB"] = static_cast<double>(PeakMemory(program, UMO_ASSETS_DIR));
}

void MemcpyOutAndBack(benchmark::State& state) {
  Memory memory{};
  Memory copy{};
  for (auto _ : state) {
    std::memcpy(copy.data(), memory.data(), 16000);
    benchmark::ClobberMemory();
    std::memcpy(memory.data(), copy.data(), 16000);
    benchmark::DoNotOptimize(memory.data());
    benchmark::ClobberMemory();
  }
}

struct alignas(64) Line64 {
  std::uint8_t bytes[64];
};

// A frame kept from one run to the next, as a display could keep it: filled, and copied from
// another one.
void MemsetFrame(benchmark::State& state, std::size_t bytes) {
  std::vector<Line64> to(bytes / 64);
  int value = 0x5A;
  for (auto _ : state) {
    std::memset(to.data(), value, bytes);
    value ^= 0xFF;
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void MemcpyFrame(benchmark::State& state, std::size_t bytes) {
  std::vector<Line64> from(bytes / 64, Line64{{0x5A}});
  std::vector<Line64> to(bytes / 64);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

void RegisterLimitJobs() {
  Add("fill-direct", "memset", Role::limit, "memset of 16,000 bytes", Memset);
  Add("copy-aligned", "memcpy", Role::limit, "memcpy of 16,000 bytes out and back",
      MemcpyOutAndBack);
  Add("frame-4", "memcpy", Role::limit, "memcpy of the 256,000-byte frame",
      [](benchmark::State& state) { MemcpyFrame(state, 256000); });
  Add("frame-6", "memcpy", Role::limit, "memcpy of the 512,000-byte frame",
      [](benchmark::State& state) { MemcpyFrame(state, 512000); });
  Add("frame-4", "memset", Role::limit, "memset of the 256,000-byte frame",
      [](benchmark::State& state) { MemsetFrame(state, 256000); });
  Add("frame-6", "memset", Role::limit, "memset of the 512,000-byte frame",
      [](benchmark::State& state) { MemsetFrame(state, 512000); });
  Add("title", "true", Role::limit, "/bin/true started and waited for in the same way",
      [](benchmark::State& state) { Start(state, "/bin/true"); });
  Add("title", "empty-sdl", Role::limit,
      "an empty program linked with SDL2 (umo_empty_sdl), started in the same way",
      [](benchmark::State& state) { Start(state, UMO_EMPTY_SDL_PROGRAM); });
}

}  // namespace umo::bench
