#include "graphics/runs.h"

#include <bit>
#include <cstring>
#include <umo/unit.hpp>

#include "graphics/vector_units.h"

namespace umo {

namespace {

constexpr ColorMapTable identityMap = GraphState::IdentityColorMap();

// Where row i of a BlockRows run lies: in the block, and on the screen (the scan line of
// internal row y is screen row 199 - y).
std::size_t Row(const BlockRows& r, int i) {
  return static_cast<std::size_t>(i) * r.stride;
}
std::size_t LineStart(const BlockRows& r, int i) {
  const auto row = static_cast<std::size_t>(platform::screenRows - 1 - (r.firstY + i));
  return (row & 1) * platform::bankBytes + (row >> 1) * platform::screenRowBytes;
}
std::size_t LineAt(const BlockRows& r, int i) {
  return LineStart(r, i) + static_cast<std::size_t>(r.column);
}

// The partial edge bytes of one stamped row, each merged with the screen under its mask.
inline void StampEdges(std::uint8_t* line, const std::uint8_t* row, const StampedRows& r) {
  for (int k = 0; k < r.edgeCount; ++k) {
    const StampEdge& e = r.edges[static_cast<std::size_t>(k)];
    const unsigned before = e.before < 0 ? 0u : row[e.before];
    const unsigned here = e.at < 0 ? 0u : row[e.at];
    const std::uint8_t v = (*r.map)[(((before << 8) | here) >> r.bits) & 0xFFu];
    std::uint8_t& out = line[e.column];
    out = static_cast<std::uint8_t>((v & e.mask) | (out & ~e.mask));
  }
}

// Builds runs of bytes from a bit stream shifted left by bits (1 to 7): byte k of a run is
// from[k]'s low 8 - bits bits followed by from[k + 1]'s high bits bits. Every byte of a group
// (a 64-bit word, or a 16-byte vector where the processor has them) is shifted left by bits
// with the bits that cross into the next byte masked off, and joined with every byte of the
// group one byte further on shifted right by 8 - bits, masked the same way. A run that is no
// multiple of the group ends with a group that overlaps the one before it and writes the
// same values again; a run shorter than a group goes a byte at a time.
class Shifter {
 public:
  explicit Shifter(int bits)
      : bits_(bits),
        kept_(ones * ((0xFFu << bits) & 0xFFu)),
        taken_(ones * (0xFFu >> (8 - bits))) {}

  void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t count) const {
#ifdef UMO_X86_VECTORS
    if (count >= 16) {
      const __m128i left = _mm_cvtsi32_si128(bits_), right = _mm_cvtsi32_si128(8 - bits_);
      const __m128i kept = _mm_set1_epi64x(static_cast<long long>(kept_));
      const __m128i taken = _mm_set1_epi64x(static_cast<long long>(taken_));
      auto group = [&](std::size_t k) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k + 1));
        const __m128i shifted = _mm_or_si128(_mm_and_si128(_mm_sll_epi64(here, left), kept),
                                             _mm_and_si128(_mm_srl_epi64(next, right), taken));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), shifted);
      };
      const std::size_t last = count - 16;
      for (std::size_t k = 0; k < last; k += 16) group(k);
      group(last);
      return;
    }
#endif
    // The words hold their bytes from the low end up.
    if (std::endian::native == std::endian::little && count >= 8) {
      auto word = [&](std::size_t k) {
        std::uint64_t here = 0, next = 0;
        std::memcpy(&here, from + k, 8);
        std::memcpy(&next, from + k + 1, 8);
        const std::uint64_t shifted = ((here << bits_) & kept_) | ((next >> (8 - bits_)) & taken_);
        std::memcpy(to + k, &shifted, 8);
      };
      const std::size_t last = count - 8;
      for (std::size_t k = 0; k < last; k += 8) word(k);
      word(last);
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      to[k] = static_cast<std::uint8_t>((from[k] << bits_) | (from[k + 1] >> (8 - bits_)));
    }
  }

 private:
  static constexpr std::uint64_t ones = 0x0101'0101'0101'0101;
  int bits_;
  std::uint64_t kept_;   // the bits of each byte that stay in it when shifted left
  std::uint64_t taken_;  // the bits of each byte that the byte before it takes
};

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

#endif

// Shorter runs than this take one look-up a byte: the vector path has nothing to do there.
constexpr std::size_t vectorRun = 32;

}  // namespace

bool IsIdentityMap(const ColorMapTable& map) {
  return std::memcmp(map.data(), identityMap.data(), map.size()) == 0;
}

void RunTranslator::TakeApart() {
  halves_ = Halves::no;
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
  }
  for (std::size_t i = done; i < count; ++i) bytes[i] = map_[bytes[i]];
}

void ShiftedRun(std::uint8_t* to, const std::uint8_t* from, std::size_t count, int bits) {
  const Shifter shift(bits);
  shift(to, from, count);
}

// The rows are taken by value: every byte written might otherwise be one of their fields.
void GrabRows(const ScreenImage& screen, const BlockRows rows, std::uint8_t* block, int bits) {
  const Shifter shift(bits == 0 ? 1 : bits);
  for (int i = 0; i < rows.rows; ++i) {
    std::uint8_t* const to = block + Row(rows, i);
    const std::uint8_t* const from = &screen[LineAt(rows, i)];
    if (bits == 0) {
      CopyRun(to, from, rows.count);
    } else {
      shift(to, from, rows.count);
    }
  }
}

void StampRows(ScreenImage& screen, const StampedRows rows, const std::uint8_t* block) {
  const BlockRows& w = rows.whole;
  RunTranslator translate(*rows.map);
  // Shifted right by bits is the stream from one byte earlier shifted left by 8 - bits.
  const Shifter shift(rows.bits == 0 ? 1 : 8 - rows.bits);
  for (int i = 0; i < w.rows; ++i) {
    std::uint8_t* const line = &screen[LineStart(w, i)];
    const std::uint8_t* const row = block + Row(w, i);
    StampEdges(line, row, rows);
    if (w.count == 0) continue;
    std::uint8_t* const to = line + w.column;
    const std::uint8_t* const from = row + rows.wholeSource;
    if (rows.bits == 0) {
      CopyRun(to, from, w.count);
    } else {
      shift(to, from - 1, w.count);
    }
    if (!rows.identity) translate(to, w.count);
  }
}

}  // namespace umo
