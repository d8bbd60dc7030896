#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "graphics/dots.h"
#include "graphics/fills.h"
#include "graphics/viewport.h"

// FloodFill paints the 4-connected region of non-stops around a seed (a stop is a pixel of the
// fill or the border colour), inside the viewport. It works on whole rows of bits:
//
//   - A row's 80 screen bytes are read once, as ten 64-bit words, and each field of the copy is
//     turned into "open" (every bit of the field 1: not a stop and inside the viewport) or
//     "closed" (all 0). The copy keeps the bytes in the order they lie in memory, as a field's
//     colour does not depend on it: read and written back eight bytes at a time, or several
//     words at once where the compiler has vectors. A search along the row turns a word into
//     screen order, its first byte in the high bits, so that the row's fields stand left to
//     right from bit 63 of word 0 to bit 0 of word 9 in both pixel sizes; bit positions in a
//     row count in that order.
//   - The region grows by runs of open fields: a run's ends are found with one count of leading
//     or trailing zeros per word, and a run taken into the region is closed in the copy, which
//     makes it a stop for every later scan.
//   - Each run taken leaves pending spans: the row beyond it in the direction it was reached
//     from, and those parts of the row it came from that lie beyond the run it came from (that
//     run itself is already taken).
//   - A span is followed onwards at once rather than through the stack, and a span inside one
//     word whose row holds exactly it as a run is taken in a few operations, so a corridor is
//     walked a row at a time.
//   - At the end every word of the rows read is written back: the fields that were open when
//     read and are closed now take the fill colour.
//
// Which fields end up painted does not depend on the order of the work, and nothing is
// painted before the region is complete, so the screen gets exactly the 4-connected region.

namespace umo {

namespace {

constexpr int rowWords = platform::screenRowBytes / 8;
constexpr int rowBits = rowWords * 64;
constexpr std::uint64_t allBits = ~std::uint64_t{0};
static_assert(platform::screenRowBytes % 8 == 0);

// The first n bits of a word counted from the high end, 0 <= n <= 64.
std::uint64_t FirstBits(int n) {
  return n == 0 ? 0 : allBits << (64 - n);
}
// The bits of a word from bit position i (counted from the high end) onwards.
std::uint64_t BitsFrom(int i) {
  return allBits >> (i & 63);
}

// A word of a copy in screen order, or a word in screen order as it lies in memory.
std::uint64_t Turned(std::uint64_t w) {
  return SwapBytesOnLittleEndian(w);
}

// A span of a row still to be scanned: bit positions [from, to) of the row, just taken into the
// region in the row below it (direction up) or above it (direction down). Packed into one
// word: the row in bits 0 to 7, the direction (1 up) in bit 8, from in bits 9 to 18 and to in
// bits 19 to 28.
using PendingSpan = std::uint32_t;
static_assert(platform::screenRows <= 256 && rowBits < 1024);

constexpr PendingSpan Pack(int row, bool up, int from, int to) {
  return static_cast<PendingSpan>(row | (up ? 1 << 8 : 0) | from << 9 | to << 19);
}

// The words of one row's copy: a closed word on either side of the row's words, so that a
// search for a closed bit always ends inside the copy. The copies of all rows lie one after
// the other, a row `rowStride` words after the one before.
constexpr int rowStride = rowWords + 2;

// The working storage of one thread's flood fills, kept from one call to the next.
struct FloodStore {
  // Row y's copy from word rowStride * y + 1 on: its fields open now, in memory order.
  std::array<std::uint64_t, platform::screenRows * rowStride> open;
  // The row's fields that were open when it was read.
  std::array<std::array<std::uint64_t, rowWords>, platform::screenRows> opened;
  std::vector<PendingSpan> spans;  // room for the pending spans
};

FloodStore& Store() {
  thread_local const std::unique_ptr<FloodStore> store = std::make_unique<FloodStore>();
  return *store;
}

// The first open bit of row at or after i and before end, or end if there is none.
int NextOpen(const std::uint64_t* row, int i, int end) {
  int k = i >> 6;
  std::uint64_t w = Turned(row[k]) & BitsFrom(i);
  while (w == 0) {
    ++k;
    if (k * 64 >= end) return end;
    w = Turned(row[k]);
  }
  return std::min(k * 64 + std::countl_zero(w), end);
}

// The end (the first closed bit) of the run of open bits that holds bit i.
int RunEnd(const std::uint64_t* row, int i) {
  int k = i >> 6;
  std::uint64_t w = ~Turned(row[k]) & BitsFrom(i);
  while (w == 0) w = ~Turned(row[++k]);
  return k * 64 + std::countl_zero(w);
}

// The start of the run of open bits that holds bit i.
int RunStart(const std::uint64_t* row, int i) {
  int k = i >> 6;
  std::uint64_t w = ~Turned(row[k]) & ~BitsFrom(i);
  while (w == 0) w = ~Turned(row[--k]);
  return k * 64 + 64 - std::countr_zero(w);
}

// Closes bits [from, to) of row, from < to.
void Close(std::uint64_t* row, int from, int to) {
  const int first = from >> 6;
  const int last = (to - 1) >> 6;
  const std::uint64_t head = BitsFrom(from);
  const std::uint64_t tail = FirstBits(((to - 1) & 63) + 1);
  if (first == last) {
    row[first] &= ~Turned(head & tail);
    return;
  }
  row[first] &= ~Turned(head);
  for (int k = first + 1; k < last; ++k) row[k] = 0;
  row[last] &= ~Turned(tail);
}

// One fill in one geometry: fields of 1 or 2 bits.
template <int bitsPerPixel>
class FloodFiller {
 public:
  FloodFiller(Unit& unit, std::uint8_t fill, std::uint8_t border)
      : s_(unit.state),
        screen_(unit.screen),
        store_(Store()),
        fillWord_(Replicate(SolidByte(s_, fill))),
        borderWord_(Replicate(SolidByte(s_, border))) {
    const int viewFrom = std::clamp(s_.viewLeft * bitsPerPixel, 0, rowBits);
    const int viewTo = std::clamp((s_.viewRight + 1) * bitsPerPixel, viewFrom, rowBits);
    for (int k = 0; k < rowWords; ++k) {
      const int from = std::clamp(viewFrom - 64 * k, 0, 64);
      const int to = std::clamp(viewTo - 64 * k, 0, 64);
      viewMask_[static_cast<std::size_t>(k)] = Turned(FirstBits(to) & ~FirstBits(from));
    }
    if (store_.spans.size() < 1024) store_.spans.resize(1024);
  }

  void Run(int x, int y) {
    lowestRead_ = y;
    highestRead_ = y;
    Read(y);
    std::uint64_t* row = store_.open.data() + RowIndex(y);
    const int seed = x * bitsPerPixel;
    if ((Turned(row[seed >> 6]) & BitsFrom(seed) & ~(BitsFrom(seed) >> 1)) == 0) return;
    const int first = RunStart(row, seed);
    const int end = RunEnd(row, seed);
    Close(row, first, end);

    // The pending spans, last in first out, in the store's room, which grows when it is full.
    PendingSpan* base = store_.spans.data();
    PendingSpan* top = base;
    PendingSpan* full = base + store_.spans.size();
    const int bottomRow = s_.viewBottom;
    const int topRow = s_.viewTop;
    const auto push = [&](int r, bool up, int from, int to) {
      if (r < bottomRow || r > topRow) return;
      if (top == full) {
        const std::size_t used = static_cast<std::size_t>(top - base);
        store_.spans.resize(2 * store_.spans.size());
        base = store_.spans.data();
        top = base + used;
        full = base + store_.spans.size();
      }
      *top++ = Pack(r, up, from, to);
    };
    push(y - 1, false, first, end);
    push(y + 1, true, first, end);

    // The span in hand. The first run a span yields is followed onwards at once, without the
    // stack: a narrow corridor is walked row after row in registers.
    int r = 0;
    bool up = false;
    int from = 0;
    int to = 0;
    bool inHand = false;
    for (;;) {
      if (!inHand) {
        if (top == base) break;
        const PendingSpan span = *--top;
        r = static_cast<int>(span & 0xFF);
        up = (span >> 8 & 1) != 0;
        from = static_cast<int>(span >> 9 & 0x3FF);
        to = static_cast<int>(span >> 19 & 0x3FF);
      }
      inHand = false;
      const int step = up ? 1 : -1;
      // A span inside one word whose row holds exactly it as a run (open bits from its first
      // to its last, closed bits on either side) takes just that run and leaves just the
      // same span in the next row: a corridor is walked a row at a time in a few operations.
      if ((from >> 6) == ((to - 1) >> 6)) {
        r = Walk(r, step, from >> 6, BitsFrom(from) & FirstBits(((to - 1) & 63) + 1));
        if (r < bottomRow || r > topRow) continue;  // walked out of the viewport
      }
      const int next = r + step;  // onwards
      const int back = r - step;  // the row the span came from
      const bool nextInView = next >= bottomRow && next <= topRow;
      row = Row(r);
      // Every run of open bits that meets the span is taken into the region; only the first
      // can reach left of the span.
      int at = NextOpen(row, from, to);
      if (at >= to) continue;
      int runFirst = at == from ? RunStart(row, at) : at;
      int nextFrom = 0;
      int nextTo = 0;
      for (;;) {
        const int runEnd = RunEnd(row, at);
        Close(row, runFirst, runEnd);
        if (nextInView) {
          if (inHand) {
            push(next, up, runFirst, runEnd);
          } else {
            inHand = true;
            nextFrom = runFirst;
            nextTo = runEnd;
          }
        }
        // The row it came from, beside the span it came from.
        if (runFirst < from) push(back, !up, runFirst, from);
        if (runEnd >= to) {
          if (runEnd > to) push(back, !up, to, runEnd);
          break;
        }
        at = NextOpen(row, runEnd, to);
        if (at >= to) break;
        runFirst = at;
      }
      r = next;
      from = nextFrom;
      to = nextTo;
    }
    WriteBack();
  }

 private:
  static constexpr int fold = bitsPerPixel - 1;  // folds a field's bits onto its low bit
  static constexpr std::uint64_t lowBits = bitsPerPixel == 1 ? allBits : allBits / 3;

  static std::uint64_t Replicate(std::uint8_t byte) { return byte * (allBits / 0xFF); }

  // 1 in every bit of each pixel field of w that is not a stop, 0 in the others, in the order
  // of w's bytes: no field crosses a byte.
  static std::uint64_t OpenFields(std::uint64_t w, std::uint64_t fillWord,
                                  std::uint64_t borderWord) {
    const std::uint64_t f = w ^ fillWord;
    const std::uint64_t b = w ^ borderWord;
    // The low bit of each field that differs from both the fill and the border colour.
    const std::uint64_t open = (f | (f >> fold)) & (b | (b >> fold)) & lowBits;
    return open << fold | open;
  }

  std::uint8_t* RowBytes(int y) const { return &screen_[rowOffsets[static_cast<std::size_t>(y)]]; }

  // The index of row y's first word in the copies.
  static std::size_t RowIndex(int y) { return static_cast<std::size_t>(rowStride * y + 1); }

  // Row y's copy (its first word), read from the screen on first use. The rows read form one
  // range, from the seed's outwards: every span lies next to a row where a run was taken.
  std::uint64_t* Row(int y) {
    if (y < lowestRead_ || y > highestRead_) ReadTo(y);
    return store_.open.data() + RowIndex(y);
  }
  // Reads the rows from the range read so far to y.
  [[gnu::noinline]] void ReadTo(int y) {
    while (y > highestRead_) Read(++highestRead_);
    while (y < lowestRead_) Read(--lowestRead_);
  }
  void Read(int y) {
    std::uint64_t* const copy = store_.open.data() + RowIndex(y);
    copy[-1] = 0;
    copy[rowWords] = 0;
    ReadWords(RowBytes(y), copy, store_.opened[static_cast<std::size_t>(y)].data(),
              viewMask_.data(), fillWord_, borderWord_);
  }
  // A row's open fields into its copy and beside it. Kept apart, with nothing of it stored
  // through another's way (restrict), so that the compiler can take several words at once.
  [[gnu::noinline]] static void ReadWords(const std::uint8_t* __restrict bytes,
                                          std::uint64_t* __restrict copy,
                                          std::uint64_t* __restrict opened,
                                          const std::uint64_t* __restrict view,
                                          std::uint64_t fillWord, std::uint64_t borderWord) {
    for (int k = 0; k < rowWords; ++k) {
      std::uint64_t w = 0;
      std::memcpy(&w, bytes + 8 * k, sizeof w);
      const std::uint64_t open = OpenFields(w, fillWord, borderWord) & view[k];
      copy[k] = open;
      opened[k] = open;
    }
  }

  // The walk along a corridor: from row r in steps of step, as long as word k of the row holds
  // exactly the bits of span as a run (all open, closed bits on either side, in the next words
  // too), that run is taken. Returns the first row not taken, which may lie outside the
  // viewport. Kept apart so that its few values stay in registers; a span away from the
  // word's ends, as most are, needs no look at the words beside.
  [[gnu::noinline]] int Walk(int r, int step, int k, std::uint64_t spanInScreenOrder) {
    const std::uint64_t beside =
        ((spanInScreenOrder << 1) | (spanInScreenOrder >> 1)) & ~spanInScreenOrder;
    const std::uint64_t span = Turned(spanInScreenOrder);
    const std::uint64_t looked = Turned(spanInScreenOrder | beside);  // must read as span
    // The last field of word k - 1 where the run could go on to it, the first of word k + 1.
    const std::uint64_t leftEdge = (spanInScreenOrder >> 63) != 0 ? Turned(1) : 0;
    const std::uint64_t rightEdge = (spanInScreenOrder & 1) != 0 ? Turned(allBits << 63) : 0;
    const int end = step > 0 ? s_.viewTop + 1 : s_.viewBottom - 1;
    std::uint64_t* const words = store_.open.data();
    const auto stride = static_cast<std::size_t>(step * std::ptrdiff_t{rowStride});
    std::size_t at = RowIndex(r) + static_cast<std::size_t>(k);
    const auto walk = [&](auto edges) {
      for (;;) {
        // As far as the rows read so far, then one row more.
        const int read =
            step > 0 ? std::min(end, highestRead_ + 1) : std::max(end, lowestRead_ - 1);
        for (; r != read; r += step, at += stride) {
          const std::uint64_t w = words[at];
          std::uint64_t differs = (w & looked) ^ span;
          if constexpr (decltype(edges)::value) {
            differs |= (leftEdge & words[at - 1]) | (rightEdge & words[at + 1]);
          }
          if (differs != 0) return r;
          words[at] = w & ~span;
        }
        if (r == end) return r;
        ReadTo(r);
      }
    };
    return (leftEdge | rightEdge) == 0 ? walk(std::false_type{}) : walk(std::true_type{});
  }

  // Paints, in every row read, the fields that were open when read and are closed now.
  void WriteBack() {
    for (int y = lowestRead_; y <= highestRead_; ++y) {
      WriteWords(RowBytes(y), store_.open.data() + RowIndex(y),
                 store_.opened[static_cast<std::size_t>(y)].data(), fillWord_);
    }
  }
  [[gnu::noinline]] static void WriteWords(std::uint8_t* __restrict bytes,
                                           const std::uint64_t* __restrict open,
                                           const std::uint64_t* __restrict opened,
                                           std::uint64_t fillWord) {
    for (int k = 0; k < rowWords; ++k) {
      std::uint64_t w = 0;
      std::memcpy(&w, bytes + 8 * k, sizeof w);
      w = MergeUnderMask(w, fillWord, opened[k] & ~open[k]);
      std::memcpy(bytes + 8 * k, &w, sizeof w);
    }
  }

  const GraphState& s_;
  ScreenImage& screen_;
  FloodStore& store_;
  std::uint64_t fillWord_;                          // the fill colour in every field
  std::uint64_t borderWord_;                        // the border colour in every field
  std::array<std::uint64_t, rowWords> viewMask_{};  // the viewport's columns in each word
  int lowestRead_ = 0;                              // the rows read so far
  int highestRead_ = -1;
};

}  // namespace

void FloodFill(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t fillColour,
               std::int16_t borderColour) {
  const GraphState& s = unit.state;
  const SpriteGuard guard(unit);
  const Point seed = PointToInternal(s, x, y);
  if (!InViewport(s, seed.x, seed.y)) return;
  const std::uint8_t fill = DirectColor(s, fillColour);
  const std::uint8_t border = DirectColor(s, borderColour);
  if (s.bitsPerPixel == 2) {
    FloodFiller<2>(unit, fill, border).Run(seed.x, seed.y);
  } else {
    FloodFiller<1>(unit, fill, border).Run(seed.x, seed.y);
  }
}

}  // namespace umo
