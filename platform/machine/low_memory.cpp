#include "platform/machine/low_memory.h"

namespace umo::platform {

LowMemory::LowMemory() {
  // Equipment list: one diskette drive, initial video mode 80-column colour (bits 5-4 = 10).
  Write(equipmentListAddress, 0x21);
  // The machine starts in 80 by 25 colour text.
  Write(videoModeAddress, 3);
}

std::uint8_t LowMemory::Read(RealAddress address) const {
  const std::uint32_t linear = Linear(address);
  return linear < size ? bytes_[linear] : 0;
}

void LowMemory::Write(RealAddress address, std::uint8_t value) {
  const std::uint32_t linear = Linear(address);
  if (linear < size) bytes_[linear] = value;
}

}  // namespace umo::platform
