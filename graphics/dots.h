#pragma once
// How a colour becomes a pixel. A colour is the low byte of its argument. A direct colour (up
// to colorMask) is written as it is; a mapped colour (above colorMask) turns each pixel into
// ColorMap's target of its present value. ColorMap is indexed by a whole screen byte and
// translates every pixel field of it, so whole-byte writers need one look-up per byte.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/state.h"
#include "platform/host/vector_units.h"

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

// The colour rule for the pixel fields of a byte under a mask, with one colour: direct or
// mapped as told when the rule is made (Mapping::either), or fixed at compile time, so that a
// loop made for each kind (see WithInkRule) tests it once and not at every pixel. For each
// pixel under the mask the result is ApplyColorRule's.
enum class Mapping : std::uint8_t { direct, mapped, either };
template <Mapping mapping>
class ColourRule {
 public:
  static constexpr bool isMapped = mapping == Mapping::mapped;
  ColourRule(const GraphState& s, std::uint8_t colour)
      : map_(s.ColorMap.data()), mapped_(IsMappedColor(s, colour)), solid_(SolidByte(s, colour)) {}
  std::uint8_t operator()(std::uint8_t byte, std::uint8_t mask) const {
    return MergeUnderMask(byte, Whole(byte), mask);
  }
  // The byte with the colour in every pixel field.
  std::uint8_t Whole(std::uint8_t byte) const { return Mapped() ? map_[byte] : solid_; }
  // The same for each byte of a word.
  std::uint64_t WholeWord(std::uint64_t word) const {
    if (!Mapped()) return solid_ * std::uint64_t{0x0101010101010101};
    std::uint64_t whole = 0;
    for (int i = 0; i < 64; i += 8)
      whole |= std::uint64_t{map_[static_cast<std::uint8_t>(word >> i)]} << i;
    return whole;
  }
  bool Mapped() const { return mapping == Mapping::either ? mapped_ : isMapped; }
  // A direct colour in every pixel field of a byte.
  std::uint8_t Solid() const { return solid_; }

 private:
  const std::uint8_t* map_;
  bool mapped_;
  std::uint8_t solid_;
};

// The rule for inkColor in the loops made for one kind of ink, and for any colour in the
// writers of whole bytes.
template <bool mapped>
using InkRule = ColourRule<mapped ? Mapping::mapped : Mapping::direct>;
using MaskedWriter = ColourRule<Mapping::either>;

// --- Eight bytes at a time ----------------------------------------------------------------

// A word's bytes in the other order on a little-endian processor, so that the first byte in
// memory is the word's highest.
inline std::uint64_t SwapBytesOnLittleEndian(std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
#if defined(UMO_WASM_VECTORS)
    // WebAssembly has no byte swap: the compiler's is a dozen shifts and masks, a byte
    // shuffle is one instruction.
    const v128_t swapped =
        wasm_i8x16_swizzle(wasm_i64x2_splat(static_cast<std::int64_t>(w)),
                           wasm_i8x16_const(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
    w = static_cast<std::uint64_t>(wasm_i64x2_extract_lane(swapped, 0));
#elif defined(__GNUC__) || defined(__clang__)
    w = __builtin_bswap64(w);
#else
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i, w >>= 8) swapped = (swapped << 8) | (w & 0xFF);
    w = swapped;
#endif
  }
  return w;
}

// Eight consecutive screen bytes as one word in screen order: the first byte in the highest
// bits, so that the pixels run from the highest bit down as they do within a byte.
inline std::uint64_t LoadScreenWord(const std::uint8_t* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return SwapBytesOnLittleEndian(word);
}
inline void StoreScreenWord(std::uint8_t* at, std::uint64_t word) {
  word = SwapBytesOnLittleEndian(word);
  std::memcpy(at, &word, sizeof word);
}

// MergeUnderMask for eight bytes.
inline std::uint64_t MergeUnderMask(std::uint64_t word, std::uint64_t source, std::uint64_t mask) {
  return word ^ ((word ^ source) & mask);
}

// --- A run of columns in one word -----------------------------------------------------------
// A short run of columns in one row (a line's run along x, a circle's run at its top or bottom)
// is written as one word: the eight bytes from the run's first byte, under a mask of the run's
// pixel fields in the order the bytes lie in memory. The bytes beyond the run are written back
// as they were; past a row's end they are the next scan line's in the bank, or after a bank's
// last line bytes that are never shown, so the word never leaves the screen.

template <typename Layout>
struct ColumnRuns {
  static constexpr int bitsPerPixel = 8 / Layout::perByte;
  // The longest run that fits in the word wherever in its byte it begins: 29 or 57 columns.
  static constexpr int longest = (64 - (8 - bitsPerPixel)) / bitsPerPixel;
  // masks[first][count]: the fields of count columns from column `first` of a byte; the rows
  // of the table are a power of two long, so that an index is a shift and an addition.
  using Masks =
      std::array<std::array<std::uint64_t, std::bit_ceil(unsigned{longest + 1})>, Layout::perByte>;
  static constexpr Masks masks = [] {
    Masks all{};
    for (int first = 0; first < Layout::perByte; ++first) {
      for (int count = 1; count <= longest; ++count) {
        // In screen order the first byte is the highest; each byte then goes to its place.
        const std::uint64_t fields =
            (~std::uint64_t{0} << (64 - count * bitsPerPixel)) >> (first * bitsPerPixel);
        std::uint64_t inMemory = 0;
        for (int i = 0; i < 8; ++i) {
          const int place = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
          inMemory |= ((fields >> (56 - 8 * i)) & 0xFF) << place;
        }
        all[static_cast<std::size_t>(first)][static_cast<std::size_t>(count)] = inMemory;
      }
    }
    return all;
  }();
};

// The colour rule for `count` columns (1 to ColumnRuns<Layout>::longest) from column x of the
// row whose first byte is `row`. A mapped ink looks up the bytes that the run touches, one by
// one, where a direct one writes the word.
template <typename Layout, typename Ink>
void WriteColumnRun(std::uint8_t* row, std::ptrdiff_t x, std::ptrdiff_t count, const Ink& ink) {
  std::uint8_t* const at = row + (x >> Layout::columnShift);
  const std::ptrdiff_t first = x & (Layout::perByte - 1);
  const std::uint64_t mask =
      ColumnRuns<Layout>::masks[static_cast<std::size_t>(first)][static_cast<std::size_t>(count)];
  if constexpr (Ink::isMapped) {
    std::uint8_t masks[sizeof mask];
    std::memcpy(masks, &mask, sizeof mask);
    for (std::ptrdiff_t i = 0; i <= (first + count - 1) / Layout::perByte; ++i)
      at[i] = ink(at[i], masks[i]);
  } else {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    word = MergeUnderMask(word, ink.WholeWord(word), mask);
    std::memcpy(at, &word, sizeof word);
  }
}

// Calls plot with the InkRule for inkColor, mapped or direct.
template <typename Plot>
void WithInkRule(const GraphState& s, Plot&& plot) {
  if (IsMappedColor(s, s.inkColor)) {
    plot(InkRule<true>(s, s.inkColor));
  } else {
    plot(InkRule<false>(s, s.inkColor));
  }
}

// ColorMap for the mode in force: entry b is b with every pixel field f replaced by
// targets[f]. The targets must already lie in 0..colorMask.
void BuildColorMap(GraphState& s, const std::array<std::uint8_t, 4>& targets);

// Writes inkColor at an internal point by the colour rule if it passes the viewport test.
void WritePixel(Unit& unit, std::int16_t x, std::int16_t y);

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
