#include "graphics/fills.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "graphics/dots.h"
#include "graphics/heading.h"
#include "graphics/viewport.h"

// Two fills, both clipped to the viewport and both working on whole screen bytes where they
// can (FloodFill, the third fill, is in flood.cpp):
//   PaintViewport   the viewport's rows, edge bytes through masks, the bytes between them
//                   with one store or one ColorMap look-up each;
//   PatternBox      a rectangle through the 8 by 8 stencil, anchored to its lower-left corner.
// Whole bytes are written through MaskedWriter, the colour rule for every pixel under a mask.

namespace umo {

namespace {

// Every pixel of the viewport by the colour rule.
void PaintViewport(Unit& unit, std::uint8_t colour) {
  const GraphState& s = unit.state;
  ScreenImage& screen = unit.screen;
  const MaskedWriter write(s, colour);
  std::uint8_t leftMask = LeftEdgeMask(s, s.viewLeft);
  const std::uint8_t rightMask = RightEdgeMask(s, s.viewRight);
  const int middle = (s.viewRight >> s.columnShift) - (s.viewLeft >> s.columnShift) - 1;
  if (middle < 0) leftMask &= rightMask;  // both edges in one byte

  ScreenPosition row = LocatePixel(s, s.viewLeft, s.viewBottom);
  for (int y = s.viewBottom; y <= s.viewTop; ++y) {
    std::uint8_t* at = &screen[row.offset];
    write(*at, leftMask);
    if (middle >= 0) {
      std::uint8_t* const last = at + middle + 1;
      ++at;
      if (write.Mapped()) {
        for (; at != last; ++at) *at = write.Whole(*at);
      } else {
        std::fill(at, last, write.Solid());
        at = last;
      }
      write(*at, rightMask);
    }
    StepUp(row, Wrap16(y + 1));
  }
}

}  // namespace

void FillViewport(Unit& unit, std::int16_t colour) {
  const SpriteGuard guard(unit);
  PaintViewport(unit, LowByte(colour));
}

void ClearViewport(Unit& unit) {
  const SpriteGuard guard(unit);
  HomeTurtle(unit.state);
  PaintViewport(unit, 0);
}

void SetPattern(Unit& unit, const FillPattern& pattern) {
  unit.state.patternRef = &pattern;
}

void PatternBox(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour) {
  const GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Corners corners = CornersToInternal(s, x1, y1, x2, y2);
  const Extent box = CornersToExtent(corners);
  // The far edges are taken from the corners themselves, not from the 16-bit sizes, so that a
  // box wider or higher than 32,767 pixels is clipped like any other.
  const int right = std::max(corners.first.x, corners.second.x);
  const int top = std::max(corners.first.y, corners.second.y);
  const int fromX = std::max<int>(box.left, s.viewLeft);
  const int toX = std::min<int>(right, s.viewRight);
  const int fromY = std::max<int>(box.bottom, s.viewBottom);
  const int toY = std::min<int>(top, s.viewTop);
  if (fromX > toX || fromY > toY) return;

  // The stencil rows as screen-byte masks. An 8-pixel group of the screen starts at a column
  // that is a multiple of 8 and spans bitsPerPixel bytes; the stencil starts at the box's left
  // column, so each row is first rotated onto the screen's groups.
  const FillPattern& pattern = *s.patternRef;
  const int groupBytes = s.bitsPerPixel;
  std::array<std::array<std::uint8_t, 2>, 8> masks{};
  for (std::size_t r = 0; r < 8; ++r) {
    const std::uint8_t aligned = std::rotr(pattern[r], box.left & 7);
    for (int px = 0; px < 8; ++px) {
      if ((aligned & (0x80 >> px)) == 0) continue;
      masks[r][static_cast<std::size_t>(px >> s.columnShift)] |=
          Narrow<std::uint8_t>(s.colorMask << PixelShift(s, px));
    }
  }

  const int firstByte = fromX >> s.columnShift;
  const int lastByte = toX >> s.columnShift;
  const std::uint8_t leftMask = LeftEdgeMask(s, fromX);
  const std::uint8_t rightMask = RightEdgeMask(s, toX);
  const auto group = [&](int b) { return static_cast<std::size_t>(b & (groupBytes - 1)); };
  const MaskedWriter write(s, LowByte(colour));
  ScreenPosition row = LocatePixel(s, Wrap16(fromX), Wrap16(fromY));
  for (int y = fromY; y <= toY; ++y) {
    // The box's bottom row takes byte 7, the next byte 6, and so on upwards, counted from the
    // box's own bottom row even where that lies below the viewport.
    const auto& rowMasks = masks[static_cast<std::size_t>(7 - ((y - box.bottom) & 7))];
    std::uint8_t* at = &unit.screen[row.offset];
    if (firstByte == lastByte) {
      write(*at, Narrow<std::uint8_t>(rowMasks[group(firstByte)] & leftMask & rightMask));
    } else {
      write(*at, Narrow<std::uint8_t>(rowMasks[group(firstByte)] & leftMask));
      for (int b = firstByte + 1; b < lastByte; ++b) write(*++at, rowMasks[group(b)]);
      write(*++at, Narrow<std::uint8_t>(rowMasks[group(lastByte)] & rightMask));
    }
    StepUp(row, Wrap16(y + 1));
  }
}

}  // namespace umo
