#include "graphics/fills.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/dots.h"
#include "graphics/heading.h"
#include "graphics/runs.h"
#include "graphics/viewport.h"

// Three fills, all clipped to the viewport and all working on whole screen bytes where they
// can:
//   PaintViewport   the viewport's rows, edge bytes through masks, the bytes between them
//                   with one store or one ColorMap look-up each;
//   PatternBox      a rectangle through the 8 by 8 stencil, anchored to its lower-left corner;
//   FloodFill       the 4-connected region around a seed, by horizontal runs, with a stack of
//                   pending runs on the heap.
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
  const int firstByte = fromX >> s.columnShift;
  const int lastByte = toX >> s.columnShift;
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
      std::memset(&screen[at], write.Solid(), count);
    }
  };

  if (wholeBytes == screenRowBytes) {
    // No edge bytes: screen rows 199 - toY to 199 - fromY, each bank's share of them in one run.
    const int topRow = 199 - toY, bottomRow = 199 - fromY;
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
    if (leftPart) write(screen[start + Narrow<std::size_t>(firstByte)], leftMask);
    if (wholeBytes != 0) paintRun(start + Narrow<std::size_t>(wholeFrom), wholeBytes);
    if (rightPart) write(screen[start + Narrow<std::size_t>(lastByte)], rightMask);
    StepUp(row, Wrap16(y + 1));
  }
}

// Every pixel of the viewport by the colour rule.
void PaintViewport(Unit& unit, std::uint8_t colour) {
  const GraphState& s = unit.state;
  PaintRectangle(unit, s.viewLeft, s.viewBottom, s.viewRight, s.viewTop, colour);
}

// --- FloodFill ----------------------------------------------------------------------------

// A run of one row, already painted, whose neighbour rows are still to be scanned.
struct PendingRun {
  std::int16_t row = 0;
  std::int16_t first = 0;
  std::int16_t last = 0;
  ScreenPosition at;  // the run's first pixel
};

// One screen byte held while a scan works in it: read when the scan enters it, painted in the
// copy, written back once when the scan moves to another byte or ends.
class ByteCursor {
 public:
  explicit ByteCursor(ScreenImage& screen) : screen_(screen) {}
  ~ByteCursor() { Flush(); }
  ByteCursor(const ByteCursor&) = delete;
  ByteCursor& operator=(const ByteCursor&) = delete;

  std::uint8_t& At(std::uint16_t offset) {
    if (!held_ || offset != offset_) {
      Flush();
      offset_ = offset;
      value_ = screen_[offset];
      held_ = true;
    }
    return value_;
  }
  void Changed() { dirty_ = true; }
  void Flush() {
    if (dirty_) screen_[offset_] = value_;
    dirty_ = false;
  }

 private:
  ScreenImage& screen_;
  std::uint16_t offset_ = 0;
  std::uint8_t value_ = 0;
  bool held_ = false;
  bool dirty_ = false;
};

class FloodFiller {
 public:
  FloodFiller(Unit& unit, std::uint8_t fill, std::uint8_t border)
      : s_(unit.state),
        screen_(unit.screen),
        fill_(fill),
        border_(border),
        fillByte_(SolidByte(s_, fill)),
        borderByte_(SolidByte(s_, border)),
        lowBits_(SolidByte(s_, 1)),
        foldShift_(Narrow<std::uint8_t>(s_.bitsPerPixel - 1)),
        leftShift_(Narrow<std::uint8_t>(8 - s_.bitsPerPixel)) {}

  void Run(std::int16_t x, std::int16_t y) {
    ScanRow(y, x, x, LocatePixel(s_, x, y));
    while (!stack_.empty()) {
      const PendingRun run = stack_.back();
      stack_.pop_back();
      if (run.row > s_.viewBottom) {
        ScreenPosition below = run.at;
        StepDown(below, Wrap16(run.row - 1));
        ScanRow(Wrap16(run.row - 1), run.first, run.last, below);
      }
      if (run.row < s_.viewTop) {
        ScreenPosition above = run.at;
        StepUp(above, Wrap16(run.row + 1));
        ScanRow(Wrap16(run.row + 1), run.first, run.last, above);
      }
    }
  }

 private:
  bool IsStop(std::uint8_t byte, std::uint8_t shift) const {
    const std::uint8_t v = PixelValue(s_, byte, shift);
    return v == fill_ || v == border_;
  }

  // The low bit of every pixel field of byte that holds 0.
  std::uint8_t ZeroFields(std::uint8_t byte) const {
    return Narrow<std::uint8_t>(~(byte | (byte >> foldShift_)) & lowBits_);
  }
  // The low bit of every pixel field of byte that is a stop: lowBits_ for a byte of stops
  // only, 0 for a byte without any.
  std::uint8_t StopFields(std::uint8_t byte) const {
    return Narrow<std::uint8_t>(ZeroFields(byte ^ fillByte_) | ZeroFields(byte ^ borderByte_));
  }

  void Push(std::int16_t row, std::int16_t first, std::int16_t last, ScreenPosition at) {
    stack_.push_back({row, first, last, at});
  }

  // The run of non-stops that the right sweep is in: it opens at its first pixel and closes
  // before the stop or edge at x, and is pushed then.
  struct SweptRun {
    bool open = false;
    std::int16_t first = 0;
    ScreenPosition firstAt;

    void Open(int x, ScreenPosition at) {
      if (open) return;
      open = true;
      first = Wrap16(x);
      firstAt = at;
    }
  };
  void CloseRun(SweptRun& run, std::int16_t row, int x) {
    if (run.open) Push(row, run.first, Wrap16(x - 1), run.firstAt);
    run.open = false;
  }

  // Left search from start to the first stop (or viewLeft - 1), then the right sweep: runs of
  // non-stops are painted as they are found and pushed when their right end is found. New runs
  // start only at columns up to limit; an open run goes on past it.
  void ScanRow(std::int16_t row, std::int16_t start, std::int16_t limit, ScreenPosition at) {
    ByteCursor cursor(screen_);
    int x = start;
    ScreenPosition p = at;
    for (;;) {
      const std::uint8_t byte = cursor.At(p.offset);
      // A byte entered at its rightmost pixel without any stop is passed in one step.
      if (p.shift == 0 && x - s_.pixelInByteMask >= s_.viewLeft && StopFields(byte) == 0) {
        x -= s_.pixelInByteMask + 1;
        p.offset = WrapU16(p.offset - 1);
      } else {
        if (IsStop(byte, p.shift)) break;
        --x;
        StepLeft(s_, p);
      }
      if (x < s_.viewLeft) break;  // the pixel there is not examined
    }

    SweptRun run;
    for (;;) {
      if (!run.open && x >= limit) break;
      ++x;
      StepRight(s_, p);
      if (x > s_.viewRight) {  // not examined; limit <= viewRight, so the scan ends
        CloseRun(run, row, x);
        break;
      }
      std::uint8_t& byte = cursor.At(p.offset);
      if (p.shift == leftShift_ && x + s_.pixelInByteMask <= s_.viewRight) {
        // Entered at its leftmost pixel: a byte of non-stops is painted whole and a byte of
        // stops passed whole, and so are the whole bytes of the same kind after it. A byte
        // looked at ahead stays held, so the next step does not read it again.
        const int bytePixels = s_.pixelInByteMask + 1;
        const std::uint8_t stops = StopFields(byte);
        if (stops == 0) {
          run.Open(x, p);
          std::uint8_t* held = &byte;
          for (;;) {
            *held = fillByte_;
            cursor.Changed();
            x += s_.pixelInByteMask;
            p.shift = 0;
            if (x + bytePixels > s_.viewRight) break;
            held = &cursor.At(WrapU16(p.offset + 1));
            if (StopFields(*held) != 0) break;
            ++x;
            p.offset = WrapU16(p.offset + 1);
          }
          continue;
        }
        if (stops == lowBits_) {
          CloseRun(run, row, x);
          for (;;) {
            x += s_.pixelInByteMask;
            p.shift = 0;
            if (x >= limit || x + bytePixels > s_.viewRight) break;
            if (StopFields(cursor.At(WrapU16(p.offset + 1))) != lowBits_) break;
            ++x;
            p.offset = WrapU16(p.offset + 1);
          }
          continue;
        }
      }
      if (IsStop(byte, p.shift)) {
        CloseRun(run, row, x);
        continue;
      }
      byte = MergeUnderMask(byte, Narrow<std::uint8_t>(fill_ << p.shift),
                            Narrow<std::uint8_t>(s_.colorMask << p.shift));
      cursor.Changed();
      run.Open(x, p);
    }
  }

  const GraphState& s_;
  ScreenImage& screen_;
  std::uint8_t fill_;
  std::uint8_t border_;
  std::uint8_t fillByte_;
  std::uint8_t borderByte_;
  std::uint8_t lowBits_;    // the low bit of every pixel field
  std::uint8_t foldShift_;  // folds a field's bits onto its low bit
  std::uint8_t leftShift_;  // the shift of a byte's leftmost pixel
  // Every entry is a run of freshly painted pixels and no pixel is painted twice, so the stack
  // never holds more entries than the viewport has pixels.
  std::vector<PendingRun> stack_;
};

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
    const auto& rowMasks = masks[patternRow(y)];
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

void FloodFill(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t fillColour,
               std::int16_t borderColour) {
  const GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point seed = PointToInternal(s, x, y);
  if (!InViewport(s, seed.x, seed.y)) return;
  FloodFiller filler(unit, DirectColor(s, fillColour), DirectColor(s, borderColour));
  filler.Run(seed.x, seed.y);
}

}  // namespace umo
