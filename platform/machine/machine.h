#pragma once
// The whole emulated machine as a program sees it: adapter, low memory, video BIOS, keyboard,
// console and a display back end, behind the one interface the graphics unit calls.

#include <memory>

#include "platform/machine/adapter.h"
#include "platform/machine/console.h"
#include "platform/machine/display.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/run_events.h"
#include "platform/machine/services.h"
#include "platform/machine/video_bios.h"

namespace umo::platform {

class Machine final : public Services {
 public:
  explicit Machine(std::unique_ptr<Display> display = MakeHeadlessDisplay());
  // A machine whose screen memory lives where the caller put it, for as long as the machine.
  Machine(std::unique_ptr<Display> display, ScreenImage& placedScreen);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Adapter& GetAdapter() { return adapter_; }
  const Adapter& GetAdapter() const { return adapter_; }
  LowMemory& GetLowMemory() { return lowMemory_; }
  const LowMemory& GetLowMemory() const { return lowMemory_; }
  VideoBios& GetVideoBios() { return bios_; }
  const VideoBios& GetVideoBios() const { return bios_; }
  Keyboard& GetKeyboard() { return keyboard_; }
  const Keyboard& GetKeyboard() const { return keyboard_; }
  Console& GetConsole() { return console_; }
  const Console& GetConsole() const { return console_; }
  Display& GetDisplay() { return *display_; }
  const Display& GetDisplay() const { return *display_; }
  // What the run's outputs watch; they are attached here where a program starts.
  RunEvents& GetEvents() { return events_; }
  // A pause of the program for its person without a key read (an interactive session between
  // its lines): the run's observers see it.
  void Paused() { events_.Paused(adapter_); }
  // The end of the run, for a program that ends without the console's Exit: its observers
  // make their outputs, once. False if one of them could not (it has said why).
  bool EndRun() { return events_.RunEnded(adapter_); }
  // Hands the display over to a machine that follows this one; this machine is not used after.
  std::unique_ptr<Display> ReleaseDisplay() {
    display_->SetBreakHandler(nullptr);
    display_->SetCloseHandler(nullptr);
    return std::move(display_);
  }

  // Services
  ScreenImage& ScreenMemory() override { return adapter_.Memory(); }
  std::uint8_t ReadLowMemory(RealAddress address) const override {
    return lowMemory_.Read(address);
  }
  void WriteLowMemory(RealAddress address, std::uint8_t value) override {
    lowMemory_.Write(address, value);
  }
  void SetVideoMode(std::uint8_t mode) override { bios_.SetVideoMode(mode); }
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl) override { bios_.SetColorPalette(bh, bl); }
  void SetDirectVideo(bool on) override { console_.SetDirectVideo(on); }
  void WaitMilliseconds(std::uint16_t milliseconds) override {
    console_.WaitMilliseconds(milliseconds);
  }
  void OperationEnded() override { console_.OperationEnded(); }
  void WriteText(std::string_view text) override { console_.Write(text); }
  void SetTextColour(std::uint8_t colour) override { console_.SetTextAttribute(colour); }
  void ClearText() override { console_.ClearText(); }
  bool KeyWaiting() override { return console_.KeyWaiting(); }
  std::uint8_t ReadKey() override { return console_.ReadCharacter(); }
  std::uint8_t ColorSelect() const override { return adapter_.ColorSelect(); }

 private:
  void HandleBreaks();

  Adapter adapter_;
  LowMemory lowMemory_;
  VideoBios bios_{adapter_, lowMemory_};
  Keyboard keyboard_;
  std::unique_ptr<Display> display_;
  RunEvents events_;
  Console console_;
};

}  // namespace umo::platform
