#pragma once
// How a colour becomes a pixel. A colour is the low byte of its argument. A direct colour (up
// to colorMask) is written as it is; a mapped colour (above colorMask) turns each pixel into
// ColorMap's target of its present value. ColorMap is indexed by a whole screen byte and
// translates every pixel field of it, so whole-byte writers need one look-up per byte.

#include <array>
#include <bit>
#include <cstdint>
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
  r = Narrow<std::uint8_t>((r & s.pixelClearMask) | (v & s.colorMask));
  screen[at.offset] = std::rotl(r, at.shift);
}

// --- Whole bytes ---------------------------------------------------------------------------
// The writers that work on whole screen bytes take the colour rule for every pixel under a mask
// at once: a direct colour is the same in every pixel field of the byte, and every ColorMap
// entry translates each pixel field on its own.

// The byte with the bits under mask taken from source and the others kept.
inline std::uint8_t MergeUnderMask(std::uint8_t byte, std::uint8_t source, std::uint8_t mask) {
  return Narrow<std::uint8_t>((source & mask) | (byte & ~mask));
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
