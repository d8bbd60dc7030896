#pragma once
// What a unit needs of the machine it draws on: screen memory, the BIOS data area and low
// memory, the two video BIOS functions it calls, and the two console services it needs. A
// program that shows the screen its own way implements this interface and makes a unit over
// it (<umo/unit.hpp>); HeadlessMachine (<umo/machine.hpp>) is the emulated machine that
// implements it.

#include <cstdint>
#include <umo/screen.hpp>

namespace umo::platform {

// A real-mode address, segment:offset.
struct RealAddress {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The two bytes of the BIOS data area that the unit reads and writes: the equipment list (mode
// entry selects the colour adapter in it) and the current video mode, which the video BIOS's
// set-mode function stores and mode entry reads back.
inline constexpr RealAddress equipmentListAddress{0x0040, 0x0010};
inline constexpr RealAddress videoModeAddress{0x0040, 0x0049};

class Services {
 public:
  virtual ~Services() = default;

  // Screen memory, read and written in place. The unit keeps this reference for its life.
  virtual ScreenImage& ScreenMemory() = 0;

  virtual std::uint8_t ReadLowMemory(RealAddress address) const = 0;
  virtual void WriteLowMemory(RealAddress address, std::uint8_t value) = 0;

  // Video BIOS, interrupt 10h: function 00h (set video mode, AL = mode; screen memory then
  // reads 0 and the mode byte at 0040:0049 holds the mode) and function 0Bh (BH = 0: set
  // colour, BH = 1: select palette; BL = the value).
  virtual void SetVideoMode(std::uint8_t mode) = 0;
  virtual void SetColorPalette(std::uint8_t bh, std::uint8_t bl) = 0;

  // Console layer: the direct-video switch, and a wait of at least one millisecond.
  virtual void SetDirectVideo(bool on) = 0;
  virtual void WaitMilliseconds(std::uint16_t milliseconds) = 0;

  // Told at the end of every public operation called on the program's unit, so that a display
  // can show the screen when a frame is due. Never called per pixel.
  virtual void OperationEnded() = 0;
};

}  // namespace umo::platform
