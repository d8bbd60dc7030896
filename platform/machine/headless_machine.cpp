// HeadlessMachine: the emulated machine with the headless display, behind the public header
// that shows none of the platform's own types.

#include <umo/machine.hpp>

#include "platform/machine/machine.h"

namespace umo {

HeadlessMachine::HeadlessMachine()
    : machine_(std::make_unique<platform::Machine>(platform::MakeHeadlessDisplay())) {}
// Defaulted here, where machine.h makes platform::Machine a complete type, as a unique_ptr needs
// in order to delete what it owns.
HeadlessMachine::~HeadlessMachine() = default;

// Asks the adapter, not the BIOS's copy of the mode in low memory, so a WriteLowMemory to that
// byte does not change the answer.
std::uint8_t HeadlessMachine::VideoMode() const {
  return machine_->GetAdapter().Mode();
}
std::uint8_t HeadlessMachine::ColorSelect() const {
  return machine_->GetAdapter().ColorSelect();
}
std::uint8_t HeadlessMachine::ShownColor(std::uint8_t pixelValue) const {
  return machine_->GetAdapter().ShownColor(pixelValue);
}

// The adapter's own bytes, not a copy; the reference must not outlive this object.
ScreenImage& HeadlessMachine::ScreenMemory() {
  return machine_->ScreenMemory();
}
// Covers the first 0x500 bytes alone: 0040:0010 is linear 0x410 and is read, while B800:0000 is
// 0xB8000 and gives 0, so the screen is reached through ScreenMemory instead.
std::uint8_t HeadlessMachine::ReadLowMemory(platform::RealAddress address) const {
  return machine_->ReadLowMemory(address);
}
void HeadlessMachine::WriteLowMemory(platform::RealAddress address, std::uint8_t value) {
  machine_->WriteLowMemory(address, value);
}
void HeadlessMachine::SetVideoMode(std::uint8_t mode) {
  machine_->SetVideoMode(mode);
}
void HeadlessMachine::SetColorPalette(std::uint8_t bh, std::uint8_t bl) {
  machine_->SetColorPalette(bh, bl);
}
void HeadlessMachine::SetDirectVideo(bool on) {
  machine_->SetDirectVideo(on);
}
void HeadlessMachine::WaitMilliseconds(std::uint16_t milliseconds) {
  machine_->WaitMilliseconds(milliseconds);
}
void HeadlessMachine::OperationEnded() {
  machine_->OperationEnded();
}
void HeadlessMachine::WriteText(std::string_view text) {
  machine_->WriteText(text);
}
void HeadlessMachine::SetTextColour(std::uint8_t colour) {
  machine_->SetTextColour(colour);
}
void HeadlessMachine::ClearText() {
  machine_->ClearText();
}
bool HeadlessMachine::KeyWaiting() {
  return machine_->KeyWaiting();
}
std::uint8_t HeadlessMachine::ReadKey() {
  return machine_->ReadKey();
}

}  // namespace umo
