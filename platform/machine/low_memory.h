#pragma once
// The first 1,280 bytes of real-mode memory: the interrupt vector table (0000:0000 to 0000:03FF)
// and the BIOS data area (0040:0000 to 0040:00FF). Addresses outside read as 0 and ignore writes.

#include <array>
#include <cstdint>

#include "platform/machine/services.h"

namespace umo::platform {

// The byte that tells the title program to skip its picture (7 skips it; UMO_SKIP_MARKER sets
// it): in the interrupt vector table, the upper byte of the offset word of interrupt 70h.
inline constexpr RealAddress skipMarkerAddress{0x0000, 0x01C1};

class LowMemory {
 public:
  static constexpr std::uint32_t size = 0x500;

  LowMemory();

  std::uint8_t Read(RealAddress address) const;
  void Write(RealAddress address, std::uint8_t value);

 private:
  static std::uint32_t Linear(RealAddress address) {
    return std::uint32_t{address.segment} * 16 + address.offset;
  }
  std::array<std::uint8_t, size> bytes_{};
};

}  // namespace umo::platform
