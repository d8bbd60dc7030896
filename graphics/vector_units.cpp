#include "graphics/vector_units.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace umo {

VectorUnit ProcessorVectors() {
#ifdef UMO_X86_VECTORS
  static const VectorUnit has = __builtin_cpu_supports("avx2")    ? VectorUnit::avx2
                                : __builtin_cpu_supports("ssse3") ? VectorUnit::ssse3
                                                                  : VectorUnit::none;
  return has;
#else
  return VectorUnit::none;
#endif
}

// The unit has no link to the machine's settings (platform/settings.h), which every other
// variable goes through: this one is the unit's own, read where it is used.
VectorUnit ChosenVectors() {
  static const VectorUnit chosen = [] {
    const char* limit = std::getenv("UMO_VECTORS");
    VectorUnit allowed = VectorUnit::avx2;
    if (limit != nullptr && std::strcmp(limit, "none") == 0) allowed = VectorUnit::none;
    if (limit != nullptr && std::strcmp(limit, "ssse3") == 0) allowed = VectorUnit::ssse3;
    return std::min(ProcessorVectors(), allowed);
  }();
  return chosen;
}

}  // namespace umo
