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

// The colour rule for one pixel at a known screen position, with inkColor: rotate the pixel's
// bits to the low end, replace them, rotate back. The other pixels of the byte never change.
inline void ApplyColorRule(const GraphState& s, ScreenImage& screen, ScreenPosition at) {
  std::uint8_t r = std::rotr(screen[at.offset], at.shift);
  const std::uint8_t v = s.inkColor > s.colorMask ? s.ColorMap[r] : s.inkColor;
  r = static_cast<std::uint8_t>((r & s.pixelClearMask) | (v & s.colorMask));
  screen[at.offset] = std::rotl(r, at.shift);
}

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
