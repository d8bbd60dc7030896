#pragma once
// The processor's vector instructions beyond what every build may assume, for the fast paths of
// the unit and of the displays (header only: the unit's library links nothing of the machine). On
// x86-64 with GCC or Clang UMO_X86_VECTORS is defined and the intrinsics are included; code that
// uses them is compiled for them alone (__attribute__((target(...)))) and called only where the
// choice below allows it. A build with UMO_NO_VECTORS (the build option UMO_VECTORS=OFF) leaves all
// of that out, as a build for any other processor does: every fast path then takes its portable
// form.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(UMO_NO_VECTORS)
#define UMO_X86_VECTORS 1
#include <immintrin.h>
#endif

// WebAssembly's 128-bit vectors, where the build has them (emscripten with -msimd128, as the
// page is built): every engine that runs the page has them, so they need no choice at run time.
#if defined(__wasm_simd128__) && !defined(UMO_NO_VECTORS)
#define UMO_WASM_VECTORS 1
#include <wasm_simd128.h>
#endif

namespace umo {

// The vector units a fast path may ask for, each one including those before it: none beyond
// what every processor of the build has (on x86-64, SSE2), the 16-byte byte shuffle (SSSE3),
// the 32-byte vectors and their shuffle (AVX2).
enum class VectorUnit : std::uint8_t { none, ssse3, avx2 };

// What the processor running the program has, asked once.
inline VectorUnit ProcessorVectors() {
#ifdef UMO_X86_VECTORS
  static const VectorUnit has = __builtin_cpu_supports("avx2")    ? VectorUnit::avx2
                                : __builtin_cpu_supports("ssse3") ? VectorUnit::ssse3
                                                                  : VectorUnit::none;
  return has;
#else
  return VectorUnit::none;
#endif
}

// What the fast paths use: what the processor has, up to the limit that UMO_VECTORS sets
// ("none" or "ssse3"; any other value, or none, sets no limit), read once. The fast paths
// choose by it; the tests run every way that the processor can. (The unit has no link to the
// machine's settings, platform/host/settings.h, which every other variable goes through: this
// one is read where it is used.)
inline VectorUnit ChosenVectors() {
  static const VectorUnit chosen = [] {
    const char* limit = std::getenv("UMO_VECTORS");
    VectorUnit allowed = VectorUnit::avx2;
    if (limit != nullptr && std::strcmp(limit, "none") == 0) allowed = VectorUnit::none;
    if (limit != nullptr && std::strcmp(limit, "ssse3") == 0) allowed = VectorUnit::ssse3;
    return std::min(ProcessorVectors(), allowed);
  }();
  return chosen;
}

inline bool HasSsse3() {
  return ChosenVectors() >= VectorUnit::ssse3;
}
inline bool HasAvx2() {
  return ChosenVectors() >= VectorUnit::avx2;
}

}  // namespace umo
