#pragma once
// How a colour becomes a pixel. A colour is the low byte of its argument. A direct colour (up
// to colorMask) is written as it is; a mapped colour (above colorMask) turns each pixel into
// ColorMap's target of its present value. ColorMap is indexed by a whole screen byte and
// translates every pixel field of it, so whole-byte writers need one look-up per byte.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/state.h"

namespace umo {

// A mapped colour lies above colorMask; the others are direct colours.
inline bool IsMappedColor(const GraphState& s, std::uint8_t colour) {
  return colour > s.colorMask;
}

// A colour's low byte cut to the mode's colours: always a direct colour.
inline std::uint8_t DirectColor(const GraphState& s, std::int16_t colour) {
  return Narrow<std::uint8_t>(LowByte(colour) & s.colorMask);
}

// The value of the pixel whose lowest bit is bit `shift` of a screen byte.
inline std::uint8_t PixelValue(const GraphState& s, std::uint8_t byte, std::uint8_t shift) {
  return Narrow<std::uint8_t>((byte >> shift) & s.colorMask);
}

// The colour rule for one pixel at a known screen position, with inkColor: rotate the pixel's
// bits to the low end, replace them, rotate back. The other pixels of the byte never change.
inline void ApplyColorRule(const GraphState& s, ScreenImage& screen, ScreenPosition at) {
  std::uint8_t r = std::rotr(screen[at.offset], at.shift);
  const std::uint8_t v = IsMappedColor(s, s.inkColor) ? s.ColorMap[r] : s.inkColor;
  r = Narrow<std::uint8_t>((r & StateCaches::PixelClearMask(s)) | (v & s.colorMask));
  screen[at.offset] = std::rotl(r, at.shift);
}

// --- Whole bytes ---------------------------------------------------------------------------
// The writers that work on whole screen bytes take the colour rule for every pixel under a mask
// at once: a direct colour is the same in every pixel field of the byte, and every ColorMap
// entry translates each pixel field on its own.

// The byte with the bits under mask taken from source and the others kept.
inline std::uint8_t MergeUnderMask(std::uint8_t byte, std::uint8_t source, std::uint8_t mask) {
  return LowByte(byte ^ ((byte ^ source) & mask));  // the bits that differ, under the mask
}

// The pixel fields of column x's byte from x's position to the end of the byte.
inline std::uint8_t LeftEdgeMask(const GraphState& s, int x) {
  return Narrow<std::uint8_t>(0xFF >> BitsBeforePixel(s, x));
}

// The pixel fields of column x's byte from its start up to and including x's position.
inline std::uint8_t RightEdgeMask(const GraphState& s, int x) {
  return LowByte(0xFF << PixelShift(s, x));
}

// A direct colour in every pixel field of a byte: 0x00, 0x55, 0xAA, 0xFF (four colours) or
// 0x00, 0xFF (two colours).
inline std::uint8_t SolidByte(const GraphState& s, std::uint8_t colour) {
  return Narrow<std::uint8_t>((colour & s.colorMask) * (0xFF / s.colorMask));
}

// The pixel fields of the pixel whose lowest bit is bit `shift` of its byte.
inline std::uint8_t PixelMask(const GraphState& s, std::uint8_t shift) {
  return LowByte(s.colorMask << shift);
}

// The colour rule with inkColor for the pixel fields of a byte under a mask, for the writers
// that plot many single pixels: whether the ink is mapped is fixed when the rule is made, so
// that a loop made for each kind tests it once and not at every pixel (see WithInkRule). For
// each pixel under the mask the result is ApplyColorRule's.
template <bool mapped>
class InkRule {
 public:
  static constexpr bool isMapped = mapped;
  explicit InkRule(const GraphState& s)
      : map_(s.ColorMap.data()), solid_(SolidByte(s, s.inkColor)) {}
  std::uint8_t operator()(std::uint8_t byte, std::uint8_t mask) const {
    return MergeUnderMask(byte, Whole(byte), mask);
  }
  // The byte with the ink in every pixel field.
  std::uint8_t Whole(std::uint8_t byte) const { return mapped ? map_[byte] : solid_; }
  // A direct ink in every pixel field of a byte.
  std::uint8_t Solid() const { return solid_; }

 private:
  const std::uint8_t* map_;
  std::uint8_t solid_;
};

// --- Eight bytes at a time ----------------------------------------------------------------

// Eight consecutive screen bytes as one word in screen order: the first byte in the highest
// bits, so that the pixels run from the highest bit down as they do within a byte.
inline std::uint64_t LoadScreenWord(const std::uint8_t* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}
inline void StoreScreenWord(std::uint8_t* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(at, &word, sizeof word);
}

// MergeUnderMask for eight bytes.
inline std::uint64_t MergeUnderMask(std::uint64_t word, std::uint64_t source, std::uint64_t mask) {
  return word ^ ((word ^ source) & mask);
}

// Calls plot with the InkRule for inkColor, mapped or direct.
template <typename Plot>
void WithInkRule(const GraphState& s, Plot&& plot) {
  if (IsMappedColor(s, s.inkColor)) {
    plot(InkRule<true>(s));
  } else {
    plot(InkRule<false>(s));
  }
}

// The colour rule for the pixel fields of one screen byte selected by a mask.
class MaskedWriter {
 public:
  MaskedWriter(const GraphState& s, std::uint8_t colour)
      : map_(s.ColorMap), mapped_(IsMappedColor(s, colour)), solid_(SolidByte(s, colour)) {}

  void operator()(std::uint8_t& byte, std::uint8_t mask) const {
    byte = MergeUnderMask(byte, Whole(byte), mask);
  }
  std::uint8_t Whole(std::uint8_t byte) const { return mapped_ ? map_[byte] : solid_; }
  bool Mapped() const { return mapped_; }
  std::uint8_t Solid() const { return solid_; }

 private:
  const std::array<std::uint8_t, 256>& map_;
  bool mapped_;
  std::uint8_t solid_;
};

// ColorMap for the mode in force: entry b is b with every pixel field f replaced by
// targets[f]. The targets must already lie in 0..colorMask.
void BuildColorMap(GraphState& s, const std::array<std::uint8_t, 4>& targets);

// Writes inkColor at an internal point by the colour rule if it passes the viewport test.
void WritePixel(Unit& unit, std::int16_t x, std::int16_t y);
// Test seam: while set, WritePixel appends every point it is asked to write, in order, on any
// unit. A test sets it for its own length and clears it before its vector goes.
extern std::vector<Point>* pixelWriteLog;
// WritePixel at the pixel that holds the turtle.
void WritePixelAtTurtle(Unit& unit);

// Lends an operation's own colour to inkColor for as long as it lives, so that the shared
// writers draw in it; inkColor and modeFlags are put back as they were when it ends, and the
// turtle's ink is unchanged when the operation returns.
class LentInk {
 public:
  LentInk(GraphState& s, std::int16_t colour)
      : state_(s), savedInk_(s.inkColor), savedFlags_(s.modeFlags) {
    s.inkColor = LowByte(colour);
  }
  ~LentInk() {
    state_.inkColor = savedInk_;
    state_.modeFlags = savedFlags_;
  }
  LentInk(const LentInk&) = delete;
  LentInk& operator=(const LentInk&) = delete;

 private:
  GraphState& state_;
  std::uint8_t savedInk_;
  std::uint8_t savedFlags_;
};

}  // namespace umo
