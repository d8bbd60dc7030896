#pragma once
// An emulated machine of a program's own, with no display: the colour graphics adapter and its
// 16 KiB of screen memory, the BIOS data area and low memory, the video BIOS and the console
// layer. A unit made over it (<umo/unit.hpp>) draws into its screen memory and nowhere else;
// a step delay really waits. Nothing of it is shared with the program's own machine or with
// other HeadlessMachines.

#include <cstdint>
#include <memory>
#include <umo/services.hpp>

namespace umo {

namespace platform {
class Machine;
}  // namespace platform

class HeadlessMachine final : public platform::Services {
 public:
  HeadlessMachine();
  ~HeadlessMachine() override;
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  // The adapter as a monitor shows it: the video mode in force (3, colour text, until a mode
  // is entered), the colour-select register, and the colour number (0 to 15) that a pixel
  // value shows in.
  std::uint8_t VideoMode() const;
  std::uint8_t ColorSelect() const override;
  std::uint8_t ShownColor(std::uint8_t pixelValue) const;

  ScreenImage& ScreenMemory() override;
  std::uint8_t ReadLowMemory(platform::RealAddress address) const override;
  void WriteLowMemory(platform::RealAddress address, std::uint8_t value) override;
  void SetVideoMode(std::uint8_t mode) override;
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl) override;
  void SetDirectVideo(bool on) override;
  void WaitMilliseconds(std::uint16_t milliseconds) override;
  void OperationEnded() override;
  // Its console: text on its screen, and a keyboard that nobody presses: a key read gives a
  // space at once, and a key check that found no key finds a space at the next check.
  void WriteText(std::string_view text) override;
  void SetTextColour(std::uint8_t colour) override;
  void ClearText() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;

 private:
  std::unique_ptr<platform::Machine> machine_;
};

}  // namespace umo
