#include <chrono>
#include <thread>

#include "platform/machine/display.h"

namespace umo::platform {

namespace {

class HeadlessDisplay final : public Display {
 public:
  HeadlessDisplay() : Display(false) {}
  std::string_view Name() const override { return "headless"; }
  void FrameDue(const Adapter&) override {}
  void WaitForKey(const Adapter&, Keyboard& keyboard) override {
    if (keyboard.Empty()) keyboard.Push(spaceKey);
  }
  void Wait(const Adapter&, Keyboard&, std::uint16_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay() {
  return std::make_unique<HeadlessDisplay>();
}

}  // namespace umo::platform
