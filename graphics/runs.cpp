#include "graphics/runs.h"

#include <bit>
#include <cstring>
#include <umo/unit.hpp>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UMO_RUNS_X86 1
#include <immintrin.h>
#endif

namespace umo {

namespace {

constexpr ColorMapTable identityMap = GraphState::IdentityColorMap();

// Where row i of a BlockRows run lies: in the block, and on the screen (the scan line of
// internal row y is screen row 199 - y).
std::size_t Row(const BlockRows& r, int i) {
  return static_cast<std::size_t>(i) * r.stride;
}
std::size_t LineAt(const BlockRows& r, int i) {
  const auto row = static_cast<std::size_t>(platform::screenRows - 1 - (r.firstY + i));
  return (row & 1) * platform::bankBytes + (row >> 1) * platform::screenRowBytes +
         static_cast<std::size_t>(r.column);
}

// Eight bytes at a time: every byte of one word shifted left by bits, with the bits that
// cross into the next byte masked off, joined with every byte of the word one byte further on
// shifted right by 8 - bits, masked the same way. A run that is no multiple of eight bytes
// ends with a word that overlaps the one before it and writes the same values again.
inline void ShiftedRunWords(std::uint8_t* to, const std::uint8_t* from, std::size_t count,
                            int bits) {
  const int back = 8 - bits;
  // The words hold their bytes from the low end up.
  if (std::endian::native == std::endian::little && count >= 8) {
    const std::uint64_t ones = 0x0101'0101'0101'0101;
    const std::uint64_t kept = ones * ((0xFFu << bits) & 0xFFu);
    const std::uint64_t taken = ones * (0xFFu >> back);
    auto word = [&](std::size_t k) {
      std::uint64_t here = 0, next = 0;
      std::memcpy(&here, from + k, 8);
      std::memcpy(&next, from + k + 1, 8);
      const std::uint64_t shifted = ((here << bits) & kept) | ((next >> back) & taken);
      std::memcpy(to + k, &shifted, 8);
    };
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) word(k);
    if (k < count) word(count - 8);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    to[k] = static_cast<std::uint8_t>((from[k] << bits) | (from[k + 1] >> back));
  }
}

#ifdef UMO_RUNS_X86
// Asked once: the 32-byte vectors and their byte shuffle.
bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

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

// Shifted runs in 32-byte groups, the last group of each run ending at the run's end; a run
// shorter than 32 bytes takes the portable words. (Plain copies keep to 16-byte moves: rows
// lie 80 bytes apart, so 32-byte moves would split cache lines at every other row.)
struct ShiftAvx2 {
  __m128i left, right;
  __m256i kept, taken;
};

__attribute__((target("avx2"), always_inline)) inline void ShiftedRunAvx2(
    std::uint8_t* to, const std::uint8_t* from, std::size_t count, int bits, const ShiftAvx2& k2) {
  if (count < 32) {
    ShiftedRunWords(to, from, count, bits);
    return;
  }
  const std::size_t last = count - 32;
  for (std::size_t k = 0;; k += 32) {
    if (k > last) k = last;
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k + 1));
    const __m256i shifted =
        _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi64(here, k2.left), k2.kept),
                        _mm256_and_si256(_mm256_srl_epi64(next, k2.right), k2.taken));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), shifted);
    if (k == last) break;
  }
}

__attribute__((target("avx2"), always_inline)) inline ShiftAvx2 ShiftFor(int bits) {
  return {_mm_cvtsi32_si128(bits), _mm_cvtsi32_si128(8 - bits),
          _mm256_set1_epi8(static_cast<char>((0xFF << bits) & 0xFF)),
          _mm256_set1_epi8(static_cast<char>(0xFF >> (8 - bits)))};
}

__attribute__((target("avx2"))) void ShiftedRunAlone(std::uint8_t* to, const std::uint8_t* from,
                                                     std::size_t count, int bits) {
  ShiftedRunAvx2(to, from, count, bits, ShiftFor(bits));
}

__attribute__((target("avx2"))) void GrabRowsAvx2(const ScreenImage& screen, const BlockRows r,
                                                  std::uint8_t* block, int bits) {
  if (bits == 0) {
    for (int i = 0; i < r.rows; ++i) {
      CopyRun(block + Row(r, i), &screen[LineAt(r, i)], r.count);
    }
    return;
  }
  const ShiftAvx2 shift = ShiftFor(bits);
  for (int i = 0; i < r.rows; ++i) {
    ShiftedRunAvx2(block + Row(r, i), &screen[LineAt(r, i)], r.count, bits, shift);
  }
}

__attribute__((target("avx2"))) void StampRowsAvx2(ScreenImage& screen, const BlockRows r,
                                                   const std::uint8_t* block, int bits) {
  if (bits == 0) {
    for (int i = 0; i < r.rows; ++i) {
      CopyRun(&screen[LineAt(r, i)], block + Row(r, i), r.count);
    }
    return;
  }
  const ShiftAvx2 shift = ShiftFor(8 - bits);
  for (int i = 0; i < r.rows; ++i) {
    ShiftedRunAvx2(&screen[LineAt(r, i)], block + Row(r, i) - 1, r.count, 8 - bits, shift);
  }
}
#endif

// Shorter runs than this take one look-up a byte: the vector path has nothing to do there.
constexpr std::size_t vectorRun = 32;

}  // namespace

bool IsIdentityMap(const ColorMapTable& map) {
  return std::memcmp(map.data(), identityMap.data(), map.size()) == 0;
}

void RunTranslator::TakeApart() {
  halves_ = Halves::no;
#ifdef UMO_RUNS_X86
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
#ifdef UMO_RUNS_X86
    if (halves_ == Halves::yes) done = TranslateHalvesAvx2(bytes, count, low_.data(), high_.data());
#endif
  }
  for (std::size_t i = done; i < count; ++i) bytes[i] = map_[bytes[i]];
}

void ShiftedRun(std::uint8_t* to, const std::uint8_t* from, std::size_t count, int bits) {
#ifdef UMO_RUNS_X86
  if (count >= 32 && HasAvx2()) {
    ShiftedRunAlone(to, from, count, bits);
    return;
  }
#endif
  ShiftedRunWords(to, from, count, bits);
}

// The rows are taken by value: every byte written might otherwise be one of their fields.
void GrabRows(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int bits) {
#ifdef UMO_RUNS_X86
  if (bits != 0 && HasAvx2()) {
    GrabRowsAvx2(screen, rows, block, bits);
    return;
  }
#endif
  for (int i = 0; i < rows.rows; ++i) {
    std::uint8_t* const to = block + Row(rows, i);
    const std::uint8_t* const from = &screen[LineAt(rows, i)];
    if (bits == 0) {
      CopyRun(to, from, rows.count);
    } else {
      ShiftedRunWords(to, from, rows.count, bits);
    }
  }
}

void StampRows(ScreenImage& screen, const BlockRows rows, const std::uint8_t* block, int bits) {
#ifdef UMO_RUNS_X86
  if (bits != 0 && HasAvx2()) {
    StampRowsAvx2(screen, rows, block, bits);
    return;
  }
#endif
  for (int i = 0; i < rows.rows; ++i) {
    std::uint8_t* const to = &screen[LineAt(rows, i)];
    const std::uint8_t* const from = block + Row(rows, i);
    if (bits == 0) {
      CopyRun(to, from, rows.count);
    } else {
      ShiftedRunWords(to, from - 1, rows.count, 8 - bits);
    }
  }
}

}  // namespace umo
