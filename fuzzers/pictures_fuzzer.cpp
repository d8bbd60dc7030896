// GrabPicture and StampPicture with any corners, viewports and block bytes, the caller's
// memory being exactly the size given (so that the sanitizer sees a byte read or written past
// it). Checked after every call: the screen outside the viewport and the 192 unshown bytes of
// each bank are as they were, GraphState is unchanged, GrabPicture wrote only the block's
// header and the rows it claims (or just pixelBits 0) and nothing on the screen, and a
// rectangle grabbed inside the viewport and stamped back leaves the screen as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzzers/fuzz_support.h"

namespace umo::fuzz {
namespace {

// The caller's memory for a block, exactly `size` bytes.
struct Buffer {
  explicit Buffer(std::size_t n) : bytes(new std::uint8_t[n]), size(n) {}
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size;
  std::span<std::uint8_t> Span() { return {bytes.get(), size}; }
};

// The bits of screen byte `at` of a row that hold columns outside left..right.
UMO_FUZZ_CHECK std::uint8_t OutsideBits(const GraphState& s, int at, int left, int right) {
  const int perByte = 8 / s.bitsPerPixel;
  std::uint8_t bits = 0;
  for (int p = 0; p < perByte; ++p) {
    const int column = at * perByte + p;
    if (column < left || column > right) {
      bits |= static_cast<std::uint8_t>(((1 << s.bitsPerPixel) - 1)
                                        << ((perByte - 1 - p) * s.bitsPerPixel));
    }
  }
  return bits;
}

UMO_FUZZ_CHECK void CheckOutsideViewportUnchanged(const GraphState& s, const ScreenImage& before,
                                                  const ScreenImage& after) {
  for (int row = 0; row < platform::screenRows; ++row) {
    const int y = 199 - row;  // internal rows count up from the bottom
    const bool rowInside = y >= s.viewBottom && y <= s.viewTop;
    const std::size_t start = platform::RowStart(row);
    for (int at = 0; at < platform::screenRowBytes; ++at) {
      const std::uint8_t outside =
          rowInside ? OutsideBits(s, at, s.viewLeft, s.viewRight) : std::uint8_t{0xFF};
      const std::size_t i = start + static_cast<std::size_t>(at);
      if (((before[i] ^ after[i]) & outside) != 0) Fail("a pixel outside the viewport changed");
    }
  }
}

std::int16_t Corner(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::int16_t>(-20, 660)
                            : data.ConsumeIntegral<std::int16_t>();
}

}  // namespace
}  // namespace umo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace umo;
  using namespace umo::fuzz;
  FuzzedDataProvider data(bytes, size);
  FuzzMachine m;
  Unit& unit = m.unit;
  GraphState& s = unit.state;
  ScreenImage& screen = m.machine.GetAdapter().Memory();

  const int mode = data.ConsumeIntegralInRange(4, 6);
  if (mode == 4) EnterMode4(unit);
  if (mode == 5) EnterMode5(unit);
  if (mode == 6) EnterMode6(unit);
  // A screen of pixels that differ from their neighbours, from a seed of the input's.
  std::uint32_t seed = data.ConsumeIntegral<std::uint32_t>() | 1;
  for (auto& b : screen) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  MarkUnshownBytes(screen, 0x5A);
  if (data.ConsumeBool()) {
    const auto x1 = Corner(data), y1 = Corner(data), x2 = Corner(data);
    SetViewport(unit, x1, y1, x2, Corner(data));
  }
  const bool mapped = data.ConsumeBool();
  if (mapped) {
    const auto c0 = data.ConsumeIntegral<std::uint8_t>(), c1 = data.ConsumeIntegral<std::uint8_t>();
    const auto c2 = data.ConsumeIntegral<std::uint8_t>();
    SetColorMap(unit, c0, c1, c2, data.ConsumeIntegral<std::uint8_t>());
  }

  for (int step = 0; step < 16 && data.remaining_bytes() > 0; ++step) {
    const GraphState state = s;
    const ScreenImage before = screen;
    if (data.ConsumeBool()) {
      // Grab into a buffer of any size, from a block's worth down to nothing.
      Buffer block(data.ConsumeIntegralInRange<std::size_t>(0, 16100));
      std::fill_n(block.bytes.get(), block.size, std::uint8_t{0xC3});
      const auto x1 = Corner(data), y1 = Corner(data), x2 = Corner(data), y2 = Corner(data);
      GrabPicture(unit, block.Span(), x1, y1, x2, y2);
      Check(screen == before, "GrabPicture changed the screen");
      Check(s == state, "GrabPicture changed GraphState");
      std::size_t written = std::min<std::size_t>(block.size, 2);
      if (block.size >= 6 && (block.bytes[0] | block.bytes[1]) != 0) {
        auto word = [&](std::size_t at) { return block.bytes[at] | (block.bytes[at + 1] << 8); };
        const int width = static_cast<std::int16_t>(word(2));
        const int height = static_cast<std::int16_t>(word(4));
        Check(word(0) == s.bitsPerPixel, "GrabPicture wrote a pixelBits not of the mode");
        Check(width >= 0 && width <= s.viewRight - s.viewLeft + 1, "GrabPicture's width is off");
        Check(height <= s.viewTop - s.viewBottom + 1, "GrabPicture's height is off");
        written = 6 + static_cast<std::size_t>(std::max(height, 0)) *
                          static_cast<std::size_t>((width * s.bitsPerPixel + 7) / 8);
        Check(written <= block.size, "GrabPicture claims more rows than the buffer holds");
      } else {
        for (std::size_t i = 0; i < written; ++i) {
          Check(block.bytes[i] == 0, "a refused GrabPicture did not write pixelBits 0");
        }
      }
      for (std::size_t i = written; i < block.size; ++i) {
        Check(block.bytes[i] == 0xC3, "GrabPicture wrote past the block it claims");
      }
      // Inside the viewport, and with the identity map, stamping back changes nothing.
      const int w = s.viewRight - s.viewLeft, h = s.viewTop - s.viewBottom;
      const bool inside =
          x1 >= 0 && x2 >= 0 && y1 >= 0 && y2 >= 0 && x1 <= w && x2 <= w && y1 <= h && y2 <= h;
      if (inside && !mapped) {
        StampPicture(unit, block.Span(), std::min(x1, x2), std::max(y1, y2));
        Check(screen == before, "a block grabbed and stamped back changed the screen");
      }
    } else {
      // Stamp a block of any bytes, its header mostly near what GrabPicture makes.
      std::vector<std::uint8_t> made;
      if (data.ConsumeBool()) {
        const int pixelBits = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 2)
                                                 : data.ConsumeIntegral<std::uint16_t>();
        const int width = data.ConsumeBool() ? data.ConsumeIntegralInRange(-2, 660)
                                             : data.ConsumeIntegral<std::int16_t>();
        const int height = data.ConsumeBool() ? data.ConsumeIntegralInRange(-2, 210)
                                              : data.ConsumeIntegral<std::int16_t>();
        for (const int word : {pixelBits, width, height}) {
          made.push_back(static_cast<std::uint8_t>(word));
          made.push_back(static_cast<std::uint8_t>(word >> 8));
        }
      }
      const std::vector<std::uint8_t> rows =
          data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange<std::size_t>(0, 20000));
      made.insert(made.end(), rows.begin(), rows.end());
      Buffer block(made.size());
      std::copy(made.begin(), made.end(), block.bytes.get());
      const auto x = Corner(data), y = Corner(data);
      StampPicture(unit, std::span<const std::uint8_t>(block.bytes.get(), block.size), x, y);
      Check(s == state, "StampPicture changed GraphState");
    }
    CheckOutsideViewportUnchanged(s, before, screen);
    Check(UnshownBytesAre(screen, 0x5A), "a byte after a bank's last row was written");
  }
  return 0;
}
