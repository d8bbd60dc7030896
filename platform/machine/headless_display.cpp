#include <chrono>
#include <thread>

#include "platform/machine/display.h"

namespace umo::platform {

namespace {

// Nobody presses a key here: once the keys given at the start (UMO_KEYS) are read, a key read
// finds a space at once, and a key check that finds no key finds a space at the next check. So
// a program that waits for a key by reading one, by checking for one in a loop
// (`while (!KeyWaiting()) ...`) or empties the buffer first (`while (KeyWaiting()) ReadKey();`)
// goes on in a batch run instead of waiting for ever.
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
  void TakeKeys(const Adapter& adapter, Keyboard& keyboard) override {
    Display::TakeKeys(adapter, keyboard);
    if (!keyboard.Empty()) {
      checkedInVain_ = false;
      return;
    }
    if (checkedInVain_) keyboard.Push(spaceKey);
    checkedInVain_ = !checkedInVain_;
  }

 private:
  // The last key check found no key: the next one finds a space.
  bool checkedInVain_ = false;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay() {
  return std::make_unique<HeadlessDisplay>();
}

}  // namespace umo::platform
