#include "graphics/pictures.h"

#include <algorithm>
#include <cstddef>

#include "graphics/dots.h"
#include "graphics/runs.h"

namespace umo {

namespace {

// A PictureBlock's header: pixelBits, width and height, little-endian 16-bit words.
constexpr std::size_t headerBytes = 6;
// The longest row that StampPicture takes. Rows of blocks made by GrabPicture are at most 80.
constexpr int longestRow = 128;

int BytesPerRow(int width, int bitsPerPixel) {
  return (width * bitsPerPixel + 7) >> 3;
}

void PutWord(std::span<std::uint8_t> block, std::size_t at, int value) {
  block[at] = LowByte(value);
  block[at + 1] = LowByte(value >> 8);
}

int GetWord(std::span<const std::uint8_t> block, std::size_t at) {
  return block[at] | (block[at + 1] << 8);
}

void Grab(const RowMovers& movers, const GraphState& s, const ScreenImage& screen,
          std::span<std::uint8_t> block, const Extent& e) {
  // A block that cannot be taken says so with pixelBits 0, which no mode stamps. A buffer too
  // short for the word gets as much of it as it holds.
  std::fill_n(block.begin(), std::min(block.size(), std::size_t{2}), std::uint8_t{0});

  const int right = Wrap16(e.left + e.width - 1);  // the larger x, also when width wrapped
  const int left = std::max<int>(e.left, s.viewLeft);
  const int w = std::min<int>(right, s.viewRight) - left + 1;
  // Wholly beside the viewport with a column between. A rectangle that ends just left of it
  // or starts just right of it (w = 0) still gets a header.
  if (w < 0) return;

  const int top = Wrap16(e.bottom + e.height - 1);
  const int bottom = std::max<int>(e.bottom, s.viewBottom);
  // Wholly above or below the viewport gives a height of 0 or less. Kept a 16-bit negative
  // number even for rectangles far off the screen, so that the block never claims rows.
  const int h = std::max(std::min<int>(top, s.viewTop) - bottom + 1, -32768);
  const int bytesPerRow = BytesPerRow(w, s.bitsPerPixel);
  const std::size_t rowBytes = static_cast<std::size_t>(bytesPerRow);
  const std::size_t rows = static_cast<std::size_t>(std::max(h, 0));
  // A buffer that cannot hold the whole clipped block gets nothing more than pixelBits 0.
  if (block.size() < headerBytes + rows * rowBytes) return;

  PutWord(block, 0, s.bitsPerPixel);
  PutWord(block, 2, w);
  PutWord(block, 4, h);
  if (rowBytes == 0) return;

  const int b = BitsBeforePixel(s, left);
  // The row's first pixel moves to the top bits of the block's first byte; the last byte's
  // low bits are the screen's pixels after the row.
  const BlockRows lines{bottom, h, left >> StateCaches::ColumnShift(s), rowBytes, rowBytes};
  movers.grab(screen, lines, block.data() + headerBytes, b);
}

void Stamp(const RowMovers& movers, const GraphState& s, ScreenImage& screen,
           std::span<const std::uint8_t> block, Point at) {
  if (block.size() < headerBytes) return;
  const int pixelBits = GetWord(block, 0);
  const int width = Wrap16(GetWord(block, 2));
  const int height = Wrap16(GetWord(block, 4));
  const int X = at.x;
  const int Y = at.y;
  if (width == 0) return;
  if (X > s.viewRight) return;
  if (X + width - 1 < s.viewLeft) return;
  if (LowByte(pixelBits) != s.bitsPerPixel) return;
  // Blocks that GrabPicture never makes: the unit reads nothing past what the header claims,
  // and the header claims nothing past the caller's buffer.
  if (width < 0) return;
  const int bytesPerRow = BytesPerRow(width, s.bitsPerPixel);
  if (bytesPerRow > longestRow) return;
  const std::size_t rowBytes = static_cast<std::size_t>(bytesPerRow);
  if (block.size() < headerBytes + static_cast<std::size_t>(std::max(height, 0)) * rowBytes) {
    return;
  }

  const int b = BitsBeforePixel(s, X);
  const int shift = StateCaches::ColumnShift(s);
  const int right = std::min(X + width - 1, int{s.viewRight});
  const int left = std::max(X, int{s.viewLeft});
  // Whole source bytes that lie left of the viewport: from the byte of column X to the byte
  // of the viewport's left column, counted on the screen.
  const int skip = X < s.viewLeft ? (s.viewLeft >> shift) - (X >> shift) : 0;
  const std::uint8_t leftMask = LeftEdgeMask(s, left);
  const std::uint8_t rightMask = RightEdgeMask(s, right);
  const int inner = (right >> shift) - (left >> shift) - 1;
  // Destination bytes of a row: the left edge byte, the inner ones, the right edge byte; with
  // both edges in one byte only that byte, under both masks.
  const int count = inner < 0 ? 1 : inner + 2;
  const int last = count - 1;
  const std::uint8_t firstMask = inner < 0 ? LowByte(leftMask & rightMask) : leftMask;
  const std::uint8_t lastMask = inner < 0 ? firstMask : rightMask;
  // The bytes from wholeFrom to wholeTo are written whole: the inner bytes, and an edge byte
  // whose mask takes every bit from the block. Their sources lie inside the row; only a
  // partial edge byte can reach past it, the left one before its first byte, the right one
  // after its last.
  const int wholeFrom = firstMask == 0xFF ? 0 : 1;
  const int wholeTo = lastMask == 0xFF ? last : last - 1;
  const std::size_t wholeBytes =
      wholeFrom <= wholeTo ? static_cast<std::size_t>(wholeTo - wholeFrom + 1) : 0;

  // Rows climb from Y; those below the viewport are passed over, the first one above it ends
  // the block.
  const int firstRow = std::max(0, s.viewBottom - Y);
  const int endRow = std::min(height, s.viewTop - Y + 1);
  if (firstRow >= endRow) return;

  // A partial edge byte t: destination-aligned from row bytes skip + t - 1 and skip + t (the
  // first one's bits fall out of the byte when b is 0). Bits from before the row's first byte
  // or after its last one lie outside the mask; they are taken as 0 and never read.
  const int leftByte = left >> StateCaches::ColumnShift(s);
  auto edge = [&](int t, std::uint8_t mask) {
    auto inRow = [&](int n) { return static_cast<unsigned>(n) < rowBytes ? n : -1; };
    return StampEdge{leftByte + t, mask, inRow(skip + t - 1), inRow(skip + t)};
  };
  StampedRows rows;
  rows.whole = {Y + firstRow, endRow - firstRow, leftByte + wholeFrom, wholeBytes, rowBytes};
  rows.wholeSource = static_cast<std::size_t>(skip + wholeFrom);
  rows.bits = b;
  if (wholeFrom != 0) rows.edges[static_cast<std::size_t>(rows.edgeCount++)] = edge(0, firstMask);
  if (wholeTo != last && last != 0) {
    rows.edges[static_cast<std::size_t>(rows.edgeCount++)] = edge(last, lastMask);
  }
  // With the identity map (the state after every mode entry) the whole bytes are the row's
  // bytes unchanged, copied as they are; any other map translates them once they are in place.
  rows.map = &s.ColorMap;
  rows.identity = IsIdentityMap(s.ColorMap);
  movers.stamp(screen, rows,
               block.data() + headerBytes + static_cast<std::size_t>(firstRow) * rowBytes);
}

}  // namespace

void GrabPictureWith(const RowMovers& movers, Unit& unit, std::span<std::uint8_t> block,
                     std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const SpriteGuard guard(unit);
  const GraphState& s = unit.state;
  Grab(movers, s, unit.screen, block, CornersToExtent(CornersToInternal(s, x1, y1, x2, y2)));
}

void StampPictureWith(const RowMovers& movers, Unit& unit, std::span<const std::uint8_t> block,
                      std::int16_t x, std::int16_t y) {
  const SpriteGuard guard(unit);
  const GraphState& s = unit.state;
  Stamp(movers, s, unit.screen, block, PointToInternal(s, x, y));
}

void GrabPicture(Unit& unit, std::span<std::uint8_t> block, std::int16_t x1, std::int16_t y1,
                 std::int16_t x2, std::int16_t y2) {
  GrabPictureWith(ChosenRows(), unit, block, x1, y1, x2, y2);
}

void StampPicture(Unit& unit, std::span<const std::uint8_t> block, std::int16_t x, std::int16_t y) {
  StampPictureWith(ChosenRows(), unit, block, x, y);
}

}  // namespace umo
