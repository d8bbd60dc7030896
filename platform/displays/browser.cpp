#include "platform/displays/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

// clang-format off
EM_JS(void, umo_page_show, (const std::uint8_t* rgba, int width, int height), {
  Module.umoPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, umo_page_take_key, (), { return Module.umoPage.takeKey(); });
EM_JS(int, umo_page_stop_requested, (), { return Module.umoPage.stopRequested() ? 1 : 0; });
EM_JS(void, umo_page_key_read, (int waiting), { Module.umoPage.keyRead(waiting !== 0); });
// clang-format on

namespace umo::platform {

namespace {

// What takeKey() answers for a break request (Ctrl+Break on the page), and for no key; a key
// without a character comes as pageWithoutCharacter plus its scan code and the modifiers held,
// Alt with a letter or digit as pageAltWith plus the character.
constexpr int pageBreakKey = 256;
constexpr int pageNoKey = -1;
constexpr int pageWithoutCharacter = 0x200;
constexpr int pageShift = 0x400;
constexpr int pageCtrl = 0x800;
constexpr int pageAlt = 0x1000;
constexpr int pageAltWith = 0x2000;

// The key of what takeKey() answered.
Key PageKey(int code) {
  if ((code & pageAltWith) != 0) {
    return AltKey(static_cast<std::uint8_t>(code & 0xFF)).value_or(ExtendedKey(0));
  }
  if ((code & pageWithoutCharacter) != 0) {
    const Modifiers held{(code & pageShift) != 0, (code & pageCtrl) != 0, (code & pageAlt) != 0};
    return ExtendedKey(ModifiedScan(static_cast<std::uint8_t>(code & 0xFF), held));
  }
  return Key{false, static_cast<std::uint8_t>(code)};
}

// A frame lasts this long: the browser paints about 60 times a second.
constexpr auto frameInterval = std::chrono::milliseconds(16);

}  // namespace

void ToRgba(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& rgba) {
  const auto rowBytes =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(scaleX) * 4;
  rgba.resize(rowBytes * static_cast<std::size_t>(image.height) * static_cast<std::size_t>(scaleY));
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < image.height; ++y) {
    // One output row from the image's row, then its copies below it.
    std::uint8_t* row = out;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.At(x, y);
      for (int repeat = 0; repeat < scaleX; ++repeat) {
        *out++ = static_cast<std::uint8_t>(rgb >> 16);
        *out++ = static_cast<std::uint8_t>(rgb >> 8);
        *out++ = static_cast<std::uint8_t>(rgb);
        *out++ = 0xFF;
      }
    }
    for (int repeat = 1; repeat < scaleY; ++repeat) {
      std::memcpy(out, row, rowBytes);
      out += rowBytes;
    }
  }
}

std::uint16_t BrowserDisplay::PacedDelay(Pace pace, std::uint16_t milliseconds) {
  switch (pace) {
    case Pace::asWritten:
      return milliseconds;
    case Pace::fast:
      return static_cast<std::uint16_t>(milliseconds / 10);
    case Pace::instant:
      break;
  }
  return 0;
}

bool BrowserDisplay::Halted() {
  if (!halted_ && umo_page_stop_requested() != 0) halted_ = true;
  return halted_;
}

void BrowserDisplay::FrameDue(const Adapter& adapter) {
  TakeInput();
  if (Halted()) return;
  if (pace_ == Pace::asWritten) {
    // Each operation's picture stays for a frame of its own, so the drawing is seen to grow.
    if (Show(adapter)) Sleep(frameInterval);
    return;
  }
  if (Clock::now() - lastYield_ >= frameInterval) {
    Show(adapter);
    Sleep(Clock::duration::zero());
  }
}

void BrowserDisplay::WaitForKey(const Adapter& adapter, Keyboard& keyboard) {
  inKeyRead_ = true;
  umo_page_key_read(1);
  Show(adapter);
  Deliver(keyboard);
  while (keyboard.Empty()) {
    if (Halted()) {
      keyboard.Push(spaceKey);
      break;
    }
    Sleep(frameInterval);
    TakeInput();
    Deliver(keyboard);
  }
  inKeyRead_ = false;
  umo_page_key_read(0);
}

void BrowserDisplay::Wait(const Adapter& adapter, Keyboard& keyboard, std::uint16_t milliseconds) {
  const std::uint16_t paced = PacedDelay(pace_, milliseconds);
  if (paced == 0) {
    FrameDue(adapter);
    Deliver(keyboard);
    return;
  }
  TakeInput();
  // The sprite just drawn is seen for the whole wait.
  Show(adapter);
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(paced);
  while (!Halted()) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    Sleep(std::min<Clock::duration>(end - now, frameInterval));
    TakeInput();
  }
  Deliver(keyboard);
}

void BrowserDisplay::TakeKeys(const Adapter&, Keyboard& keyboard) {
  TakeInput();
  Deliver(keyboard);
}

void BrowserDisplay::TakeInput() {
  for (int key = umo_page_take_key(); key != pageNoKey; key = umo_page_take_key()) {
    if (key == pageBreakKey) {
      if (inKeyRead_) {
        Queue(breakKey);
      } else {
        BreakOutsideKeyRead();
      }
      continue;
    }
    Queue(PageKey(key));
  }
}

bool BrowserDisplay::Show(const Adapter& adapter) {
  if (!shown_.Differs(adapter)) return false;
  adapter.Render(frame_);
  ToRgba(frame_, 1, 1, rgba_);
  umo_page_show(rgba_.data(), frame_.width, frame_.height);
  shown_.Remember(adapter);
  ++frames_;
  return true;
}

void BrowserDisplay::Sleep(Clock::duration duration) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
  sleep_(static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(0, milliseconds.count())));
  lastYield_ = Clock::now();
}

}  // namespace umo::platform
