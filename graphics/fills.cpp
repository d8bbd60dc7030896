#include "graphics/fills.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "graphics/dots.h"
#include "graphics/heading.h"
#include "graphics/runs.h"
#include "graphics/viewport.h"

// Two fills, both clipped to the viewport and both working on whole screen bytes where they
// can (FloodFill, the third fill, is in flood.cpp):
//   PaintViewport   the viewport's rows, edge bytes through masks, the bytes between them
//                   with one store or one ColorMap look-up each;
//   PatternBox      a rectangle through the 8 by 8 stencil, anchored to its lower-left corner.
// Whole bytes are written through MaskedWriter, the colour rule for every pixel under a mask.

namespace umo {

namespace {

// The colour rule on every pixel of a rectangle that lies inside the viewport: columns fromX to
// toX of the rows fromY to toY (internal). A partial byte at either end of a row goes through
// its edge mask; the whole bytes between take the solid byte or one ColorMap translation
// each, a row at a time, or a bank at a time where the rows are as wide as the screen: the
// rows of one bank follow each other in memory, so the rectangle is then two runs of bytes.
void PaintRectangle(Unit& unit, int fromX, int fromY, int toX, int toY, std::uint8_t colour) {
  using platform::RowStart, platform::screenRowBytes;
  const GraphState& s = unit.state;
  ScreenImage& screen = unit.screen;
  const MaskedWriter write(s, colour);
  const int firstByte = fromX >> StateCaches::ColumnShift(s);
  const int lastByte = toX >> StateCaches::ColumnShift(s);
  std::uint8_t leftMask = LeftEdgeMask(s, fromX);
  std::uint8_t rightMask = RightEdgeMask(s, toX);
  if (firstByte == lastByte) leftMask = rightMask = LowByte(leftMask & rightMask);
  // Edge bytes under a mask of every bit are whole bytes like the ones between them.
  const bool leftPart = leftMask != 0xFF;
  const bool rightPart = rightMask != 0xFF && lastByte != firstByte;
  const int wholeFrom = firstByte + (leftPart ? 1 : 0);
  const int wholeTo = lastByte - (rightMask != 0xFF ? 1 : 0);
  const std::size_t wholeBytes =
      wholeFrom <= wholeTo ? Narrow<std::size_t>(wholeTo - wholeFrom + 1) : 0;

  RunTranslator translate(s.ColorMap);
  auto paintRun = [&](std::size_t at, std::size_t count) {
    if (write.Mapped()) {
      translate(&screen[at], count);
    } else {
      FillRun(&screen[at], write.Solid(), count);
    }
  };

  if (wholeBytes == screenRowBytes) {
    // No edge bytes: screen rows 199 - toY to 199 - fromY, each bank's share of them in one run.
    const int topRow = 199 - toY, bottomRow = 199 - fromY;
    if (topRow == 0 && bottomRow == platform::screenRows - 1 && !write.Mapped()) {
      // The whole screen in one direct colour: the two banks and the bytes between them,
      // which belong to no row, in one store of 16,192 bytes, those bytes put back after.
      constexpr std::size_t between = platform::bankBytes - platform::shownBankBytes;
      std::array<std::uint8_t, between> kept;
      std::uint8_t* const gap = screen.data() + platform::shownBankBytes;
      std::memcpy(kept.data(), gap, between);
      FillRun(screen.data(), write.Solid(), platform::bankBytes + platform::shownBankBytes);
      std::memcpy(gap, kept.data(), between);
      return;
    }
    for (int bank = 0; bank < 2; ++bank) {
      const int first = topRow + ((topRow ^ bank) & 1);
      if (first > bottomRow) continue;
      const int rows = (bottomRow - first) / 2 + 1;
      paintRun(RowStart(first), Narrow<std::size_t>(rows * screenRowBytes));
    }
    return;
  }

  ScreenPosition row = LocatePixel(s, 0, Wrap16(fromY));
  for (int y = fromY; y <= toY; ++y) {
    const std::size_t start = row.offset;
    std::uint8_t* const bytes = &screen[start];
    if (leftPart) bytes[firstByte] = write(bytes[firstByte], leftMask);
    if (wholeBytes != 0) paintRun(start + Narrow<std::size_t>(wholeFrom), wholeBytes);
    if (rightPart) bytes[lastByte] = write(bytes[lastByte], rightMask);
    StepUp(row, Wrap16(y + 1));
  }
}

// Every pixel of the viewport by the colour rule.
void PaintViewport(Unit& unit, std::uint8_t colour) {
  const GraphState& s = unit.state;
  PaintRectangle(unit, s.viewLeft, s.viewBottom, s.viewRight, s.viewTop, colour);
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

  // The box's bottom row takes byte 7, the next byte 6, and so on upwards, counted from the
  // box's own bottom row even where that lies below the viewport.
  const FillPattern& pattern = *s.patternRef;
  auto patternRow = [&](int y) { return static_cast<std::size_t>(7 - ((y - box.bottom) & 7)); };
  // Where every pattern byte that the rows use draws all eight pixels, the box is painted as
  // a solid rectangle, in whole bytes and runs.
  bool solid = true;
  for (int y = fromY; y <= std::min(toY, fromY + 7); ++y) solid &= pattern[patternRow(y)] == 0xFF;
  if (solid) {
    PaintRectangle(unit, fromX, fromY, toX, toY, LowByte(colour));
    return;
  }

  // The stencil rows as screen-byte masks. An 8-pixel group of the screen starts at a column
  // that is a multiple of 8 and spans bitsPerPixel bytes; the stencil starts at the box's left
  // column, so each row is first rotated onto the screen's groups.
  const int groupBytes = s.bitsPerPixel;
  std::array<std::array<std::uint8_t, 2>, 8> masks{};
  for (std::size_t r = 0; r < 8; ++r) {
    const std::uint8_t aligned = std::rotr(pattern[r], box.left & 7);
    for (int px = 0; px < 8; ++px) {
      if ((aligned & (0x80 >> px)) == 0) continue;
      masks[r][static_cast<std::size_t>(px >> StateCaches::ColumnShift(s))] |=
          Narrow<std::uint8_t>(s.colorMask << PixelShift(s, px));
    }
  }

  const int firstByte = fromX >> StateCaches::ColumnShift(s);
  const int lastByte = toX >> StateCaches::ColumnShift(s);
  const std::uint8_t leftMask = LeftEdgeMask(s, fromX);
  const std::uint8_t rightMask = RightEdgeMask(s, toX);
  const auto group = [&](int b) { return static_cast<std::size_t>(b & (groupBytes - 1)); };
  const MaskedWriter write(s, LowByte(colour));
  ScreenPosition row = LocatePixel(s, Wrap16(fromX), Wrap16(fromY));
  for (int y = fromY; y <= toY; ++y) {
    const auto& rowMasks = masks[patternRow(y)];
    std::uint8_t* at = &unit.screen[row.offset];
    const auto paint = [&](std::uint8_t& byte, std::uint8_t mask) { byte = write(byte, mask); };
    if (firstByte == lastByte) {
      paint(*at, Narrow<std::uint8_t>(rowMasks[group(firstByte)] & leftMask & rightMask));
    } else {
      paint(*at, Narrow<std::uint8_t>(rowMasks[group(firstByte)] & leftMask));
      for (int b = firstByte + 1; b < lastByte; ++b) paint(*++at, rowMasks[group(b)]);
      paint(*++at, Narrow<std::uint8_t>(rowMasks[group(lastByte)] & rightMask));
    }
    StepUp(row, Wrap16(y + 1));
  }
}

}  // namespace umo
