// The jobs of ./bench in the page's WebAssembly build: the page's program (umo_web.cpp) with
// these calls beside it, linked with the page's own options, so that what is measured is the
// code the page runs. benchmarks/side_by_side/wasm_jobs.mjs drives it under node:
//
//   umo_bench_prepare(job)   1 when job is one of ./bench's jobs: its unit made and set up
//   umo_bench_steps(n)       n repetitions of the prepared job
//   umo_bench_hash()         FNV-1a of the prepared unit's screen, to check against native

#include <emscripten.h>

#include <cstdint>

#include "benchmarks/side_by_side/umo_work.h"

namespace {

umo::bench::RepeatedJob prepared;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int umo_bench_prepare(const char* job) {
  prepared = umo::bench::PrepareJob(job);
  return prepared.steps ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void umo_bench_steps(int n) {
  if (prepared.steps) prepared.steps(n);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t umo_bench_hash() {
  return prepared.bench ? umo::bench::ScreenHash(prepared.bench->unit.screen) : 0;
}

}  // extern "C"
