// Whole bytes in runs, for the fills and the picture blocks. The pipeline:
//
//   RunTranslator   a run of screen bytes through ColorMap in place: one look-up a byte, or,
//                   for a map that translates each half of a byte on its own and a processor
//                   with AVX2, 32 bytes at a time through two 16-entry byte shuffles.
//   FillRun         a run of one value: memset, or for a long run on a processor with AVX2,
//                   32-byte stores.
//   GrabRows        the rows of a block from the screen: for each row the scan line's bytes
//                   from the row's first byte, shifted left by the bits before its first pixel
//                   when that is not the first of its byte, into the block.
//   StampRows       the rows of a block onto the screen: for each row up to two partial edge
//                   bytes merged under their masks, then the whole bytes moved (copied, or
//                   shifted right by the bits before the first pixel); then, unless the map is
//                   the identity, the whole bytes of every row translated through ColorMap. A
//                   block without edge bytes is a loop of moves alone, which keeps nothing
//                   else in registers (the whole-screen copy 1.5 times faster than with the
//                   tests and the translation in the same loop).
//
// Every row of a block has the same length, so the bytes are moved by a mover made once for
// that length (WithMover): a fixed number of groups of 16 or 32 bytes, the last one ending at
// the row's end, so that a row is a straight line of loads and stores. The row loops are
// written once and inlined into each set of movers (plainRows, groupedRows, avx2Rows);
// ChosenRows picks the set once.

#include "graphics/runs.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <umo/unit.hpp>
#include <utility>

#include "graphics/state.h"
#include "platform/host/vector_units.h"

namespace umo {

namespace {

constexpr ColorMapTable identityMap = GraphState::IdentityColorMap();

// Where row i of a BlockRows run lies: in the block, and on the screen.
std::size_t Row(const BlockRows& r, int i) {
  return static_cast<std::size_t>(i) * r.stride;
}
std::size_t LineStart(const BlockRows& r, int i) {
  return rowOffsets[static_cast<std::size_t>(r.firstY + i)];
}
std::size_t LineAt(const BlockRows& r, int i) {
  return LineStart(r, i) + static_cast<std::size_t>(r.column);
}

// A partial edge byte of one stamped row, merged with the screen under its mask: the row's
// bit stream shifted right by bits, through map.
[[gnu::always_inline]] inline void StampEdgeByte(std::uint8_t* line, const std::uint8_t* row,
                                                 const StampEdge e, int bits,
                                                 const ColorMapTable& map, bool identity) {
  const unsigned before = e.before < 0 ? 0u : row[e.before];
  const unsigned here = e.at < 0 ? 0u : row[e.at];
  const std::uint8_t shifted = LowByte(((before << 8) | here) >> bits);
  const std::uint8_t v = identity ? shifted : map[shifted];
  std::uint8_t& out = line[e.column];
  out = static_cast<std::uint8_t>((v & e.mask) | (out & ~e.mask));
}

// Groups of bytes moved at once, as 8-byte lanes in the compiler's own vector notation: in a
// function compiled for AVX2 a group of 32 is one register, elsewhere two of 16. The row loops
// below are written once for a group size and always inlined into their callers, so that the
// AVX2 callers get them compiled for 32-byte registers.
using Group16 = std::uint64_t __attribute__((vector_size(16)));
using Group32 = std::uint64_t __attribute__((vector_size(32)));

// The longest run that is moved as a fixed number of groups; rows of a stamp are at most 128
// bytes, of a grab at most 80.
constexpr std::size_t longestGrouped = 128;

// A run of bytes to move: copied when bits is 0, otherwise built from a bit stream shifted
// left by bits (1 to 7): byte k is from[k]'s low 8 - bits bits followed by from[k + 1]'s high
// bits bits.
struct RunShape {
  std::size_t count = 0;
  int bits = 0;
};

// Copies count bytes a 16-byte group at a time, the last group ending at the run's end
// (overlapping the one before it); shorter runs by two overlapping moves of 8 or 4 bytes, or
// single bytes.
[[gnu::always_inline]] inline void CopyLoop(std::uint8_t* to, const std::uint8_t* from,
                                            std::size_t count) {
  if (count >= 16) {
    const std::size_t last = count - 16;
    for (std::size_t at = 0; at < last; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + last, from + last, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

constexpr std::uint64_t eachByte = 0x0101'0101'0101'0101;

// The bits of each byte that stay in it when shifted left by bits, and those that the byte
// before it takes, in every byte of a word.
constexpr std::uint64_t KeptBits(int bits) {
  return eachByte * ((0xFFu << bits) & 0xFFu);
}
constexpr std::uint64_t TakenBits(int bits) {
  return eachByte * (0xFFu >> (8 - bits));
}

// One group of a shifted run: every byte of the group at from + k shifted left by bits with
// the bits that cross into the next byte masked off (kept), joined with every byte of the
// group one byte further on shifted right by 8 - bits, masked the same way (taken). The lanes
// hold their bytes from the low end up; the masks are words, or groups with them in every lane.
template <typename Group, typename Mask>
[[gnu::always_inline]] inline void ShiftGroup(std::uint8_t* to, const std::uint8_t* from,
                                              std::size_t k, int bits, const Mask& kept,
                                              const Mask& taken) {
  Group here, next;
  std::memcpy(&here, from + k, sizeof here);
  std::memcpy(&next, from + k + 1, sizeof next);
  const Group shifted = ((here << bits) & kept) | ((next >> (8 - bits)) & taken);
  std::memcpy(to + k, &shifted, sizeof shifted);
}

// A stamp's partial left edge byte taken into its shifted run as the run's first byte: that
// byte is merged with the screen byte under mask, and with fromZero the first source byte (the
// one before the row, which the edge takes as 0) counts as 0. A group of a shifted run, with
// the merge when it is the first: the screen's group is read before any of the row is written.
template <typename Group>
struct FirstMerge {
  FirstMerge() = default;
  [[gnu::always_inline]] FirstMerge(std::uint8_t mask, bool fromZero) : merged(true) {
    SetByteZero(source, fromZero ? 0 : 0xFF);
    SetByteZero(taken, mask);
  }
  // Every bit set but those of byte 0, which are byte0's.
  [[gnu::always_inline]] static void SetByteZero(Group& all, std::uint8_t byte0) {
    all = Group{} + ~std::uint64_t{0};
    all[0] = (all[0] & ~std::uint64_t{0xFF}) | byte0;
  }
  bool merged = false;
  Group source{};  // what the first group's source keeps
  Group taken{};   // what the first group's result takes from the run
};

template <typename Group, typename Mask>
[[gnu::always_inline]] inline void ShiftFirstGroup(std::uint8_t* to, const std::uint8_t* from,
                                                   int bits, const Mask& kept, const Mask& taken,
                                                   const FirstMerge<Group>& first) {
  if (!first.merged) return ShiftGroup<Group>(to, from, 0, bits, kept, taken);
  Group here, next, was;
  std::memcpy(&here, from, sizeof here);
  std::memcpy(&next, from + 1, sizeof next);
  std::memcpy(&was, to, sizeof was);
  here &= first.source;
  const Group shifted = ((here << bits) & kept) | ((next >> (8 - bits)) & taken);
  const Group merged = was ^ ((was ^ shifted) & first.taken);
  std::memcpy(to, &merged, sizeof merged);
}

// Builds a shifted run 16 bytes at a time, the last group overlapping the one before it and
// writing the same values again; shorter runs take 8-byte words, or go a byte at a time. A
// first byte to merge (runs of 16 bytes or more) is merged in the first group.
[[gnu::always_inline]] inline void ShiftLoop(std::uint8_t* to, const std::uint8_t* from,
                                             std::size_t count, int bits,
                                             const FirstMerge<Group16>& first = {}) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t kept = KeptBits(bits), taken = TakenBits(bits);
    if (count >= 16) {
      const std::size_t last = count - 16;
      ShiftFirstGroup<Group16>(to, from, bits, kept, taken, first);
      for (std::size_t k = 16; k < last; k += 16)
        ShiftGroup<Group16>(to, from, k, bits, kept, taken);
      if (last != 0) ShiftGroup<Group16>(to, from, last, bits, kept, taken);
      return;
    }
    if (count >= 8) {
      const std::size_t last = count - 8;
      for (std::size_t k = 0; k < last; k += 8)
        ShiftGroup<std::uint64_t>(to, from, k, bits, kept, taken);
      ShiftGroup<std::uint64_t>(to, from, last, bits, kept, taken);
      return;
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    to[k] = static_cast<std::uint8_t>((from[k] << bits) | (from[k + 1] >> (8 - bits)));
  }
}

// Movers of one run length, chosen once for all the rows of a block: `groups` groups of Group,
// the last one ending at the run's end, for runs longer than groups - 1 groups and at most
// groups groups; with the number of moves fixed, a row is a straight line of loads and stores.
template <typename Group, int groups>
struct GroupedCopy {
  explicit GroupedCopy(RunShape run) : count(run.count) {}
  // All the groups are read before any is written.
  [[gnu::always_inline]] void operator()(std::uint8_t* to, const std::uint8_t* from) const {
    constexpr std::size_t width = sizeof(Group);
#ifdef UMO_WASM_VECTORS
    // The WebAssembly compiler keeps an array of groups on the stack and writes them back
    // last first (the aligned copies took 3.3 times the native time): there each group is
    // moved on its own, in order.
    if constexpr (width == 16) {
#pragma clang loop unroll(full)
      for (int g = 0; g < groups - 1; ++g) {
        const std::size_t at = static_cast<std::size_t>(g) * width;
        wasm_v128_store(to + at, wasm_v128_load(from + at));
      }
      wasm_v128_store(to + count - width, wasm_v128_load(from + count - width));
      return;
    }
#endif
    Group moved[groups];
#pragma GCC unroll 8
    for (int g = 0; g < groups - 1; ++g) {
      std::memcpy(&moved[g], from + static_cast<std::size_t>(g) * width, width);
    }
    std::memcpy(&moved[groups - 1], from + count - width, width);
#pragma GCC unroll 8
    for (int g = 0; g < groups - 1; ++g) {
      std::memcpy(to + static_cast<std::size_t>(g) * width, &moved[g], width);
    }
    std::memcpy(to + count - width, &moved[groups - 1], width);
  }
  std::size_t count;
};

template <typename Group, int groups>
struct GroupedShift {
  [[gnu::always_inline]] explicit GroupedShift(RunShape run)
      : count(run.count),
        bits(run.bits),
        kept(Group{} + KeptBits(run.bits)),
        taken(Group{} + TakenBits(run.bits)) {}
  // The groups in order, the first one merged when there is a first byte to merge; a run of
  // one group is that group alone.
  [[gnu::always_inline]] void operator()(std::uint8_t* to, const std::uint8_t* from) const {
    constexpr std::size_t width = sizeof(Group);
    ShiftFirstGroup<Group>(to, from, bits, kept, taken, first);
#pragma GCC unroll 8
    for (int g = 1; g < groups - 1; ++g) {
      ShiftGroup<Group>(to, from, static_cast<std::size_t>(g) * width, bits, kept, taken);
    }
    if constexpr (groups > 1) ShiftGroup<Group>(to, from, count - width, bits, kept, taken);
  }
  [[gnu::always_inline]] void Merge(std::uint8_t mask, bool fromZero) {
    first = {mask, fromZero};
  }
  std::size_t count;
  int bits;
  Group kept;   // KeptBits in every lane
  Group taken;  // TakenBits in every lane
  FirstMerge<Group> first;
};

// Runs shorter than a group, or longer than any grouped mover.
struct AnyCopy {
  explicit AnyCopy(RunShape run) : count(run.count) {}
  [[gnu::always_inline]] void operator()(std::uint8_t* to, const std::uint8_t* from) const {
    CopyLoop(to, from, count);
  }
  std::size_t count;
};

// fixedBits, when not 0, is the run's shift known at compile time (see WithMover).
template <int fixedBits = 0>
struct AnyShiftBy {
  explicit AnyShiftBy(RunShape shape) : run(shape) {}
  [[gnu::always_inline]] void operator()(std::uint8_t* to, const std::uint8_t* from) const {
    ShiftLoop(to, from, run.count, fixedBits != 0 ? fixedBits : run.bits, first);
  }
  [[gnu::always_inline]] void Merge(std::uint8_t mask, bool fromZero) { first = {mask, fromZero}; }
  RunShape run;
  FirstMerge<Group16> first;
};
using AnyShift = AnyShiftBy<>;

// The plain reading: a byte at a time.
struct PlainRun {
  explicit PlainRun(RunShape shape) : run(shape) {}
  void operator()(std::uint8_t* to, const std::uint8_t* from) const {
    const int bits = run.bits;
    for (std::size_t k = 0; k < run.count; ++k) {
      to[k] = bits == 0 ? from[k] : LowByte((from[k] << bits) | (from[k + 1] >> (8 - bits)));
    }
  }
  RunShape run;
};

// Translations of the whole bytes of a stamp: one look-up a byte, or RunTranslator.
struct LookUpEach {
  explicit LookUpEach(const ColorMapTable& table) : map(table) {}
  void operator()(std::uint8_t* bytes, std::size_t count) const {
    TranslateByLookUp(map, bytes, count);
  }
  const ColorMapTable& map;
};

// Calls f with std::integral_constant<int, value> for a value from low to high.
template <int low, int high, typename F>
[[gnu::always_inline]] inline void WithConstant(int value, const F& f) {
  if constexpr (low <= high) {
    if (value == low) {
      f(std::integral_constant<int, low>{});
    } else {
      WithConstant<low + 1, high>(value, f);
    }
  }
}

// Calls use with the mover made for the run's number of groups (1 to n, n groups filling
// longestGrouped), or with Any.
template <typename Group, template <typename, int> class Grouped, typename Any, typename Use,
          int... n>
[[gnu::always_inline]] inline void ChooseMover(RunShape run, const Use& use,
                                               std::integer_sequence<int, n...>) {
  constexpr std::size_t width = sizeof(Group);
  const std::size_t groups =
      run.count < width || run.count > longestGrouped ? 0 : (run.count + width - 1) / width;
  const bool grouped =
      ((groups == static_cast<std::size_t>(n + 1) ? (use(Grouped<Group, n + 1>(run)), true)
                                                  : false) ||
       ...);
  if (!grouped) use(Any(run));
}

// Calls use with the mover for the run: copies 16 bytes a group (wider stores, which cross
// cache lines more often, were slower here), shifted runs a Group at a time.
// fixedBits, when not anyBits, is the run's shift known at compile time (0 for a copy): only
// the movers for it are made.
constexpr int anyBits = -1;
template <typename Group, int fixedBits = anyBits, typename Use>
[[gnu::always_inline]] inline void WithMover(RunShape run, const Use& use) {
  if constexpr (fixedBits != anyBits) {
#ifdef UMO_WASM_VECTORS
    if constexpr (fixedBits == 0) {
      ChooseMover<Group16, GroupedCopy, AnyCopy>(run, use, std::integer_sequence<int, 4>{});
    } else {
      use(AnyShiftBy<fixedBits>(run));
    }
    return;
#endif
  }
  if (run.bits == 0) {
#ifdef UMO_WASM_VECTORS
    // In the WebAssembly build only the rows of a whole scan line (65 to 80 bytes) have a mover
    // of their own: the engine makes slow code of the row loops in a function as large as all
    // the movers make it (it reloaded the loop's values from the stack at every row; the
    // whole-screen stamp 0.88 -> 0.65 us with the movers of other lengths left out).
    ChooseMover<Group16, GroupedCopy, AnyCopy>(run, use, std::integer_sequence<int, 4>{});
#else
    ChooseMover<Group16, GroupedCopy, AnyCopy>(
        run, use, std::make_integer_sequence<int, longestGrouped / sizeof(Group16)>{});
#endif
  } else if constexpr (std::endian::native == std::endian::little) {
#ifdef UMO_WASM_VECTORS
    // The WebAssembly compiler (LLVM 14) shifts a vector lane by lane, through scalars, in a
    // loop whose shift count is not a constant (the shifted copies took 4.4 times the native
    // time): so there each count from 1 to 7 has a loop of 16-byte groups of its own, whose
    // shifts are constants (a mover for each number of groups as well would make the page
    // about 140 KB larger).
    WithConstant<1, 7>(run.bits, [&](auto fixed) { use(AnyShiftBy<decltype(fixed)::value>(run)); });
#else
    ChooseMover<Group, GroupedShift, AnyShift>(
        run, use, std::make_integer_sequence<int, longestGrouped / sizeof(Group)>{});
#endif
  } else {
    use(AnyShift(run));
  }
}

// One run, as CopyRun and ShiftedRun move it.
struct OneRun {
  std::uint8_t* to;
  const std::uint8_t* from;
  template <typename Move>
  [[gnu::always_inline]] void operator()(const Move& move) const {
    move(to, from);
  }
};

struct GrabbedRows {
  const ScreenImage& screen;
  const BlockRows rows;
  std::uint8_t* block;
  template <typename Move>
  [[gnu::always_inline]] void operator()(const Move& move) const {
    const BlockRows r = rows;  // in locals, as in StampedRowsOf
    const Move each = move;
    const std::uint8_t* const lines = screen.data();
    for (int i = 0; i < r.rows; ++i) each(block + Row(r, i), lines + LineAt(r, i));
  }
};

// A stamp's left edge byte taken into its run (see FoldLeftEdge): its mask, and whether the
// source byte before it lies outside the row.
struct FoldedEdge {
  bool folded = false;
  std::uint8_t mask = 0xFF;
  bool fromZero = false;
};

template <typename Translator>
struct StampedRowsOf {
  ScreenImage& screen;
  const StampedRows rows;
  const std::uint8_t* block;
  FoldedEdge folded{};
  // The rows' edge and whole bytes, then the translation of the whole bytes: a block without
  // edge bytes (byte-aligned, as wide as its bytes) is a loop of moves alone.
  template <typename Move>
  [[gnu::always_inline]] void operator()(const Move& move) const {
    // What the loops need, in locals: a byte written to the screen could otherwise be any of
    // the fields, which would then be read again for every row.
    const BlockRows w = rows.whole;
    Move each = move;
    if constexpr (requires { each.Merge(0, false); }) {
      if (folded.folded) each.Merge(folded.mask, folded.fromZero);
    }
    std::uint8_t* const lines = screen.data();
    const std::uint8_t* const source =
        block + rows.wholeSource - (rows.bits == 0 ? 0 : 1);  // shifted: one byte earlier
    const ColorMapTable& map = *rows.map;
    const bool translated = !rows.identity;
    const int edges = rows.edgeCount;
    if (edges == 0) {
      if (w.count != 0) {
        for (int i = 0; i < w.rows; ++i) each(lines + LineAt(w, i), source + Row(w, i));
      }
    } else {
      const StampEdge first = rows.edges[0], second = rows.edges[1];
      const int bits = rows.bits;
      for (int i = 0; i < w.rows; ++i) {
        std::uint8_t* const line = lines + LineStart(w, i);
        const std::uint8_t* const row = block + Row(w, i);
        StampEdgeByte(line, row, first, bits, map, !translated);
        if (edges == 2) StampEdgeByte(line, row, second, bits, map, !translated);
        if (w.count != 0) each(line + w.column, source + Row(w, i));
      }
    }
    if (translated && w.count != 0) {
      Translator translate(map);
      for (int i = 0; i < w.rows; ++i) translate(lines + LineAt(w, i), w.count);
    }
  }
};

template <typename Group>
[[gnu::always_inline]] inline void RunBy(std::uint8_t* to, const std::uint8_t* from,
                                         std::size_t count, int bits) {
  WithMover<Group>({count, bits}, OneRun{to, from});
}
template <typename Group, int fixedBits = anyBits>
[[gnu::always_inline]] inline void GrabRowsBy(const ScreenImage& screen, const BlockRows rows,
                                              std::uint8_t* block, int bits) {
  WithMover<Group, fixedBits>({rows.count, bits}, GrabbedRows{screen, rows, block});
}
// The stamp's whole bytes are the row's bit stream shifted right by bits: left by 8 - bits
// from the byte before.
constexpr RunShape StampedRun(const StampedRows& rows) {
  return {rows.whole.count, rows.bits == 0 ? 0 : 8 - rows.bits};
}
// A shifted stamp's first edge byte, when it is the byte just left of the whole bytes (the
// partial left byte of a block not on a pixel boundary of its bytes), computed as the first
// byte of the whole run and merged there in the run's first group, rather than read, shifted
// and written on its own for every row (which took as long as the rest of the row): the run
// grows by that byte, and reads one byte before the row for it. Only with the identity map,
// which the whole bytes share with the edge, and for runs that a group mover or the 16-byte
// loop moves (16 bytes or more); otherwise the rows stay as they are.
bool FoldLeftEdge(StampedRows& rows, FoldedEdge& folded) {
  const StampEdge e = rows.edges[0];
  const bool leftOfTheRun = e.column + 1 == rows.whole.column && e.at >= 0 &&
                            e.at + 1 == static_cast<int>(rows.wholeSource) &&
                            (e.before == e.at - 1 || e.before < 0);
  if (std::endian::native != std::endian::little || !rows.identity || rows.bits == 0 ||
      rows.edgeCount == 0 || !leftOfTheRun || rows.whole.count + 1 < sizeof(Group16)) {
    return false;
  }
  folded = {true, e.mask, e.before < 0};
  rows.whole.column -= 1;
  rows.whole.count += 1;
  rows.wholeSource -= 1;
  rows.edges[0] = rows.edges[1];
  rows.edgeCount -= 1;
  return true;
}

template <typename Group, int fixedBits = anyBits>
[[gnu::always_inline]] inline void StampRowsBy(ScreenImage& screen, StampedRows rows,
                                               const std::uint8_t* block) {
  FoldedEdge folded;
  FoldLeftEdge(rows, folded);
  WithMover<Group, fixedBits>(StampedRun(rows),
                              StampedRowsOf<RunTranslator>{screen, rows, block, folded});
}

void RunPlain(std::uint8_t* to, const std::uint8_t* from, std::size_t count, int bits) {
  PlainRun({count, bits})(to, from);
}
void GrabRowsPlain(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int bits) {
  GrabbedRows{screen, rows, block}(PlainRun({rows.count, bits}));
}
void StampRowsPlain(ScreenImage& screen, const StampedRows rows, const std::uint8_t* block) {
  StampedRowsOf<LookUpEach>{screen, rows, block}(PlainRun(StampedRun(rows)));
}

void Run16(std::uint8_t* to, const std::uint8_t* from, std::size_t count, int bits) {
  RunBy<Group16>(to, from, count, bits);
}
#ifdef UMO_WASM_VECTORS
// In the WebAssembly build the movers of each shift (and of the copies) are a function of
// their own, reached through a table, which the optimiser cannot inline into one function
// again: the engine kept the row loops' values in registers only in a function of moderate
// size, and reloaded them from the stack at every row in the one function of them all.
template <int bits>
void GrabRowsShifted16(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int) {
  GrabRowsBy<Group16, bits>(screen, rows, block, bits);
}
template <int bits>
void StampRowsShifted16(ScreenImage& screen, const StampedRows rows, const std::uint8_t* block) {
  StampRowsBy<Group16, bits == 0 ? 0 : 8 - bits>(screen, rows, block);
}
template <int... bits>
constexpr std::array<GrabRowsFunction, 8> GrabRowsByBits(std::integer_sequence<int, bits...>) {
  return {GrabRowsShifted16<bits>...};
}
template <int... bits>
constexpr std::array<StampRowsFunction, 8> StampRowsByBits(std::integer_sequence<int, bits...>) {
  return {StampRowsShifted16<bits>...};
}
const std::array<GrabRowsFunction, 8> grabRows16 =
    GrabRowsByBits(std::make_integer_sequence<int, 8>{});
const std::array<StampRowsFunction, 8> stampRows16 =
    StampRowsByBits(std::make_integer_sequence<int, 8>{});
void GrabRows16(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int bits) {
  grabRows16[static_cast<std::size_t>(bits & 7)](screen, rows, block, bits);
}
void StampRows16(ScreenImage& screen, const StampedRows rows, const std::uint8_t* block) {
  stampRows16[static_cast<std::size_t>(rows.bits & 7)](screen, rows, block);
}
#else
void GrabRows16(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int bits) {
  GrabRowsBy<Group16>(screen, rows, block, bits);
}
void StampRows16(ScreenImage& screen, const StampedRows rows, const std::uint8_t* block) {
  StampRowsBy<Group16>(screen, rows, block);
}
#endif

#ifdef UMO_X86_VECTORS
// Every byte b of whole 32-byte groups becomes high[b >> 4] | low[b & 0x0F]: two 16-entry
// shuffles, one for each half of the byte. Returns how many bytes it translated.
__attribute__((target("avx2"))) std::size_t TranslateHalvesAvx2(std::uint8_t* bytes,
                                                                std::size_t count,
                                                                const std::uint8_t* low,
                                                                const std::uint8_t* high) {
  const __m256i lowTable =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)));
  const __m256i highTable =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high)));
  const __m256i halfMask = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i* const at = reinterpret_cast<__m256i*>(bytes + i);
    const __m256i v = _mm256_loadu_si256(at);
    const __m256i lowHalves = _mm256_and_si256(v, halfMask);
    const __m256i highHalves = _mm256_and_si256(_mm256_srli_epi16(v, 4), halfMask);
    _mm256_storeu_si256(at, _mm256_or_si256(_mm256_shuffle_epi8(lowTable, lowHalves),
                                            _mm256_shuffle_epi8(highTable, highHalves)));
  }
  return i;
}

__attribute__((target("avx2"))) void RunAvx2(std::uint8_t* to, const std::uint8_t* from,
                                             std::size_t count, int bits) {
  RunBy<Group32>(to, from, count, bits);
}
__attribute__((target("avx2"))) void GrabRowsAvx2(const ScreenImage& screen, const BlockRows rows,
                                                  std::uint8_t* block, int bits) {
  GrabRowsBy<Group32>(screen, rows, block, bits);
}
__attribute__((target("avx2"))) void StampRowsAvx2(ScreenImage& screen, const StampedRows rows,
                                                   const std::uint8_t* block) {
  StampRowsBy<Group32>(screen, rows, block);
}

const RowMovers avx2Rows{"32-byte groups (AVX2)", GrabRowsAvx2, StampRowsAvx2, RunAvx2};

// count bytes of one value, four 32-byte stores a turn and then one at a time, the last ending
// at the run's end (overlapping the one before it); a run shorter than 32 bytes is memset's.
__attribute__((target("avx2"))) void FillRunAvx2(std::uint8_t* bytes, std::uint8_t value,
                                                 std::size_t count) {
  if (count < 32) {
    std::memset(bytes, value, count);
    return;
  }
  const __m256i all = _mm256_set1_epi8(static_cast<char>(value));
  std::size_t at = 0;
  for (; at + 128 <= count; at += 128) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at), all);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 32), all);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 64), all);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 96), all);
  }
  for (; at + 32 <= count; at += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at), all);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + count - 32), all);
}
#endif

// From this length on the C library's memset takes its string store, which the 32-byte stores
// beat on the processors measured (docs/performance.md); below it, its own vector loop is as
// fast.
constexpr std::size_t longFill = 2048;

// Shorter runs than this take one look-up a byte: the vector path has nothing to do there.
constexpr std::size_t vectorRun = 32;

}  // namespace

// Eight bytes at a time, all of them: every stamp asks, and the C library's memcmp is a loop of
// single bytes in the WebAssembly build (a tenth of a whole-screen copy there).
bool IsIdentityMap(const ColorMapTable& map) {
  std::uint64_t differ = 0;
  for (std::size_t at = 0; at < map.size(); at += 8) {
    std::uint64_t mine = 0, identity = 0;
    std::memcpy(&mine, map.data() + at, 8);
    std::memcpy(&identity, identityMap.data() + at, 8);
    differ |= mine ^ identity;
  }
  return differ == 0;
}

#ifdef UMO_WASM_VECTORS
// The same 16 bytes at a time, with WebAssembly's byte shuffle.
std::size_t TranslateHalvesWasm(std::uint8_t* bytes, std::size_t count, const std::uint8_t* low,
                                const std::uint8_t* high) {
  const v128_t lowTable = wasm_v128_load(low);
  const v128_t highTable = wasm_v128_load(high);
  const v128_t halfMask = wasm_i8x16_splat(0x0F);
  std::size_t i = 0;
#pragma clang loop unroll_count(4)
  for (; i + 16 <= count; i += 16) {
    const v128_t v = wasm_v128_load(bytes + i);
    const v128_t lowHalves = wasm_v128_and(v, halfMask);
    // A shift of 16-bit lanes and a mask: the engines have no byte shift of their own.
    const v128_t highHalves = wasm_v128_and(wasm_u16x8_shr(v, 4), halfMask);
    wasm_v128_store(bytes + i, wasm_v128_or(wasm_i8x16_swizzle(lowTable, lowHalves),
                                            wasm_i8x16_swizzle(highTable, highHalves)));
  }
  return i;
}
#endif

void RunTranslator::TakeApart() {
  halves_ = Halves::no;
#ifdef UMO_WASM_VECTORS
  for (std::size_t h = 0; h < 16; ++h) high_[h] = static_cast<std::uint8_t>(map_[h << 4] & 0xF0);
  for (std::size_t l = 0; l < 16; ++l) low_[l] = static_cast<std::uint8_t>(map_[l] & 0x0F);
  // Row h of the map (entries 16h to 16h + 15) must be high_[h] joined with each of low_.
  const v128_t low = wasm_v128_load(low_.data());
  v128_t differ = wasm_i8x16_splat(0);
  for (std::size_t h = 0; h < 16; ++h) {
    const v128_t row = wasm_v128_load(&map_[h << 4]);
    differ = wasm_v128_or(
        differ, wasm_v128_xor(
                    row, wasm_v128_or(wasm_i8x16_splat(static_cast<std::int8_t>(high_[h])), low)));
  }
  if (!wasm_v128_any_true(differ)) halves_ = Halves::yes;
#endif
#ifdef UMO_X86_VECTORS
  if (!HasAvx2()) return;
  for (std::size_t h = 0; h < 16; ++h) high_[h] = static_cast<std::uint8_t>(map_[h << 4] & 0xF0);
  for (std::size_t l = 0; l < 16; ++l) low_[l] = static_cast<std::uint8_t>(map_[l] & 0x0F);
  // Row h of the map (entries 16h to 16h + 15) must be high_[h] joined with each of low_.
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_.data()));
  __m128i differ = _mm_setzero_si128();
  for (std::size_t h = 0; h < 16; ++h) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&map_[h << 4]));
    const __m128i joined = _mm_or_si128(_mm_set1_epi8(static_cast<char>(high_[h])), low);
    differ = _mm_or_si128(differ, _mm_xor_si128(row, joined));
  }
  const __m128i zero = _mm_setzero_si128();
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, zero)) == 0xFFFF) halves_ = Halves::yes;
#endif
}

void RunTranslator::operator()(std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  if (count >= vectorRun) {
    if (halves_ == Halves::unknown) TakeApart();
#ifdef UMO_X86_VECTORS
    if (halves_ == Halves::yes) done = TranslateHalvesAvx2(bytes, count, low_.data(), high_.data());
#endif
#ifdef UMO_WASM_VECTORS
    if (halves_ == Halves::yes) done = TranslateHalvesWasm(bytes, count, low_.data(), high_.data());
#endif
  }
  TranslateByLookUp(map_, bytes + done, count - done);
}

void FillRunPlain(std::uint8_t* bytes, std::uint8_t value, std::size_t count) {
  std::memset(bytes, value, count);
}

void FillRun(std::uint8_t* bytes, std::uint8_t value, std::size_t count) {
#ifdef UMO_X86_VECTORS
  if (count > longFill && HasAvx2()) {
    FillRunAvx2(bytes, value, count);
    return;
  }
#endif
#ifdef UMO_WASM_VECTORS
  if (count >= 16) {
    const v128_t all = wasm_i8x16_splat(static_cast<std::int8_t>(value));
    const std::size_t last = count - 16;
    for (std::size_t at = 0; at < last; at += 16) wasm_v128_store(bytes + at, all);
    wasm_v128_store(bytes + last, all);
    return;
  }
#endif
  std::memset(bytes, value, count);
}

void TranslateByLookUp(const ColorMapTable& map, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = map[bytes[i]];
}

const RowMovers plainRows{"plain", GrabRowsPlain, StampRowsPlain, RunPlain};
const RowMovers groupedRows{"16-byte groups", GrabRows16, StampRows16, Run16};

const RowMovers& ChosenRows() {
#ifdef UMO_X86_VECTORS
  static const RowMovers& chosen = HasAvx2() ? avx2Rows : groupedRows;
  return chosen;
#else
  return groupedRows;
#endif
}

std::vector<FillWay> RunnableFills() {
  std::vector<FillWay> all{{"memset", FillRunPlain}, {"chosen", FillRun}};
#ifdef UMO_X86_VECTORS
  if (ProcessorVectors() >= VectorUnit::avx2) all.push_back({"32-byte stores (AVX2)", FillRunAvx2});
#endif
  return all;
}

std::vector<const RowMovers*> RunnableRows() {
  std::vector<const RowMovers*> all{&plainRows, &groupedRows};
#ifdef UMO_X86_VECTORS
  if (ProcessorVectors() >= VectorUnit::avx2) all.push_back(&avx2Rows);
#endif
  return all;
}

}  // namespace umo
