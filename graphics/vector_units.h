#pragma once
// The processor's vector instructions beyond what every build may assume. On x86-64 with GCC
// or Clang UMO_X86_VECTORS is defined, the intrinsics are included, and the functions below
// tell, asked once, whether the processor running the unit has them; code that uses them is
// compiled for them alone (__attribute__((target(...)))) and called only when they are there.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UMO_X86_VECTORS 1
#include <immintrin.h>

namespace umo {

// The 16-byte byte shuffle (pshufb).
inline bool HasSsse3() {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}

// The 32-byte vectors and their byte shuffle.
inline bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

}  // namespace umo

#endif
