#include "platform/files/png_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <queue>

#include "platform/files/png.h"

namespace umo::platform {

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Checksums ------------------------------------------------------------------------------

// CRC-32 as PNG's chunks carry it (the polynomial 0xEDB88320, reflected), a byte at a time.
constexpr std::array<std::uint32_t, 256> crcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0) {
  crc = ~crc;
  for (const std::uint8_t byte : data) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Adler-32, which ends a zlib stream: sums modulo 65,521, taken in runs short enough that the
// 32-bit sums cannot overflow before they are reduced.
std::uint32_t Adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t base = 65521;
  constexpr std::size_t run = 5552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t at = 0; at < data.size(); at += run) {
    const std::size_t end = std::min(data.size(), at + run);
    for (std::size_t i = at; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= base;
    b %= base;
  }
  return (b << 16) | a;
}

// --- Bits -----------------------------------------------------------------------------------

// Deflate's bits, the first in the lowest bit of each byte.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value) << held_;
    held_ += count;
    while (held_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
  }
  // The last bits, padded with zeros to the byte's end.
  void Finish() {
    if (held_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    held_ = 0;
  }

 private:
  Bytes& out_;
  std::uint64_t bits_ = 0;
  int held_ = 0;
};

// --- Huffman codes --------------------------------------------------------------------------

// Code lengths for symbols of these frequencies, none longer than `limit` bits. Symbols of
// frequency 0 get no code, but at least two symbols always get one, so that every code is
// complete (an inflater may refuse one that is not). A code that comes out too long is made
// again from frequencies halved, which flattens the tree until it fits.
std::vector<int> CodeLengths(std::vector<std::uint32_t> frequencies, int limit) {
  const std::size_t symbols = frequencies.size();
  auto used = static_cast<std::size_t>(std::count_if(frequencies.begin(), frequencies.end(),
                                                     [](std::uint32_t f) { return f != 0; }));
  for (std::size_t s = 0; s < symbols && used < 2; ++s) {
    if (frequencies[s] == 0) {
      frequencies[s] = 1;
      ++used;
    }
  }
  std::vector<int> lengths(symbols, 0);
  for (;;) {
    // The tree: leaves first, then the nodes that join the two least frequent of what is left.
    struct Node {
      std::uint64_t weight;
      int parent;
    };
    std::vector<Node> nodes;
    using Entry = std::pair<std::uint64_t, int>;  // weight, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::vector<int> leafOf(symbols, -1);
    for (std::size_t s = 0; s < symbols; ++s) {
      if (frequencies[s] == 0) continue;
      leafOf[s] = static_cast<int>(nodes.size());
      open.emplace(frequencies[s], leafOf[s]);
      nodes.push_back({frequencies[s], -1});
    }
    while (open.size() > 1) {
      const Entry a = open.top();
      open.pop();
      const Entry b = open.top();
      open.pop();
      const int joined = static_cast<int>(nodes.size());
      nodes.push_back({a.first + b.first, -1});
      nodes[static_cast<std::size_t>(a.second)].parent = joined;
      nodes[static_cast<std::size_t>(b.second)].parent = joined;
      open.emplace(a.first + b.first, joined);
    }
    int longest = 0;
    for (std::size_t s = 0; s < symbols; ++s) {
      int depth = 0;
      for (int n = leafOf[s]; n >= 0 && nodes[static_cast<std::size_t>(n)].parent >= 0;
           n = nodes[static_cast<std::size_t>(n)].parent) {
        ++depth;
      }
      lengths[s] = depth;
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    for (std::uint32_t& f : frequencies) {
      if (f != 0) f = (f >> 1) | 1;
    }
  }
}

// The canonical codes of the lengths (RFC 1951, 3.2.2), each bit-reversed, since deflate sends
// a code from its highest bit while the writer fills bytes from their lowest.
std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
  constexpr int maxBits = 15;
  std::array<std::uint32_t, maxBits + 1> count{};
  for (const int length : lengths) ++count[static_cast<std::size_t>(length)];
  count[0] = 0;
  std::array<std::uint32_t, maxBits + 1> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= maxBits; ++bits) {
    code = (code + count[static_cast<std::size_t>(bits) - 1]) << 1;
    next[static_cast<std::size_t>(bits)] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const std::uint32_t value = next[static_cast<std::size_t>(length)]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((value >> i) & 1) << (length - 1 - i);
    codes[s] = reversed;
  }
  return codes;
}

// --- LZ77 -----------------------------------------------------------------------------------

constexpr int windowSize = 32768;
constexpr int minMatch = 3;
constexpr int maxMatch = 258;
constexpr int hashBits = 15;
constexpr int chainLimit = 64;  // earlier places tried for each match

// What the matcher found: a literal byte (distance 0) or a match of length 3 to 258 at a
// distance of 1 to 32,768.
struct Symbol {
  std::uint16_t value;  // the byte, or the match's length
  std::uint16_t distance;
};

// The length codes 257 to 285: the shortest length of each, and its extra bits.
constexpr std::array<std::uint16_t, 29> lengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The distance codes 0 to 29, the same way.
constexpr std::array<std::uint16_t, 30> distanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                        4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                        9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code of a length or distance: the last in its table of bases not above it.
template <std::size_t N>
int CodeOf(const std::array<std::uint16_t, N>& bases, int value) {
  int code = 0;
  while (code + 1 < static_cast<int>(N) && bases[static_cast<std::size_t>(code) + 1] <= value) {
    ++code;
  }
  return code;
}

int LengthCode(int length) {
  return CodeOf(lengthBase, length);
}

int DistanceCode(int distance) {
  return CodeOf(distanceBase, distance);
}

// Greedy LZ77: at each place the longest match among the last places whose three bytes hash
// alike, or the byte itself.
class Matcher {
 public:
  explicit Matcher(std::span<const std::uint8_t> data)
      : data_(data), head_(std::size_t{1} << hashBits, -1), previous_(windowSize, -1) {}

  bool Done() const { return at_ >= data_.size(); }

  Symbol Next() {
    const std::size_t at = at_;
    int bestLength = 0;
    int bestDistance = 0;
    if (data_.size() - at >= static_cast<std::size_t>(minMatch)) {
      const int most = static_cast<int>(std::min<std::size_t>(maxMatch, data_.size() - at));
      int candidate = head_[Hash(at)];
      for (int tries = 0; candidate >= 0 && tries < chainLimit; ++tries) {
        const auto from = static_cast<std::size_t>(candidate);
        if (at - from > static_cast<std::size_t>(windowSize)) break;
        int length = 0;
        while (length < most && data_[from + static_cast<std::size_t>(length)] ==
                                    data_[at + static_cast<std::size_t>(length)]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = static_cast<int>(at - from);
          if (length == most) break;
        }
        candidate = previous_[from % windowSize];
      }
    }
    if (bestLength >= minMatch) {
      for (int i = 0; i < bestLength; ++i) Insert(at + static_cast<std::size_t>(i));
      at_ += static_cast<std::size_t>(bestLength);
      return {static_cast<std::uint16_t>(bestLength), static_cast<std::uint16_t>(bestDistance)};
    }
    Insert(at);
    ++at_;
    return {data_[at], 0};
  }

 private:
  std::size_t Hash(std::size_t at) const {
    const std::uint32_t three = static_cast<std::uint32_t>(data_[at]) << 16 |
                                static_cast<std::uint32_t>(data_[at + 1]) << 8 | data_[at + 2];
    return (three * 2654435761u) >> (32 - hashBits);
  }
  void Insert(std::size_t at) {
    if (data_.size() - at < static_cast<std::size_t>(minMatch)) return;
    const std::size_t hash = Hash(at);
    previous_[at % windowSize] = head_[hash];
    head_[hash] = static_cast<int>(at);
  }

  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  std::vector<int> head_;      // the last place of each hash
  std::vector<int> previous_;  // the place before it with the same hash, by place in the window
};

// --- Blocks ---------------------------------------------------------------------------------

constexpr int endOfBlock = 256;
constexpr std::size_t blockSymbols = 1 << 16;

// One block with Huffman codes of its own (BTYPE 2).
void WriteBlock(BitWriter& bits, const std::vector<Symbol>& symbols, bool last) {
  std::vector<std::uint32_t> literalCounts(286, 0);
  std::vector<std::uint32_t> distanceCounts(30, 0);
  for (const Symbol& s : symbols) {
    if (s.distance == 0) {
      ++literalCounts[s.value];
    } else {
      ++literalCounts[static_cast<std::size_t>(257 + LengthCode(s.value))];
      ++distanceCounts[static_cast<std::size_t>(DistanceCode(s.distance))];
    }
  }
  literalCounts[endOfBlock] = 1;
  const std::vector<int> literalLengths = CodeLengths(literalCounts, 15);
  const std::vector<int> distanceLengths = CodeLengths(distanceCounts, 15);

  // Both tables of lengths in a row, as the block's header sends them, without the unused ones
  // at their ends.
  std::size_t literals = literalLengths.size();
  while (literals > 257 && literalLengths[literals - 1] == 0) --literals;
  std::size_t distances = distanceLengths.size();
  while (distances > 1 && distanceLengths[distances - 1] == 0) --distances;
  std::vector<int> all(literalLengths.begin(),
                       literalLengths.begin() + static_cast<std::ptrdiff_t>(literals));
  all.insert(all.end(), distanceLengths.begin(),
             distanceLengths.begin() + static_cast<std::ptrdiff_t>(distances));

  // The lengths in the code-length alphabet: 0 to 15 themselves, 16 the last length again 3 to
  // 6 times, 17 and 18 runs of 3 to 10 and 11 to 138 zeros.
  struct Run {
    int symbol;
    int extra;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < all.size();) {
    const int length = all[i];
    std::size_t same = 1;
    while (i + same < all.size() && all[i + same] == length) ++same;
    std::size_t left = same;
    if (length == 0) {
      while (left >= 11) {
        const std::size_t n = std::min<std::size_t>(left, 138);
        runs.push_back({18, static_cast<int>(n - 11)});
        left -= n;
      }
      if (left >= 3) {
        runs.push_back({17, static_cast<int>(left - 3)});
        left = 0;
      }
    } else {
      runs.push_back({length, 0});
      --left;
      while (left >= 3) {
        const std::size_t n = std::min<std::size_t>(left, 6);
        runs.push_back({16, static_cast<int>(n - 3)});
        left -= n;
      }
    }
    for (; left > 0; --left) runs.push_back({length, 0});
    i += same;
  }
  std::vector<std::uint32_t> runCounts(19, 0);
  for (const Run& r : runs) ++runCounts[static_cast<std::size_t>(r.symbol)];
  const std::vector<int> runLengths = CodeLengths(runCounts, 7);
  const std::vector<std::uint32_t> runCodes = Codes(runLengths);
  constexpr std::array<int, 19> order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::size_t sent = order.size();
  while (sent > 4 && runLengths[static_cast<std::size_t>(order[sent - 1])] == 0) --sent;

  bits.Put(last ? 1 : 0, 1);
  bits.Put(2, 2);
  bits.Put(static_cast<std::uint32_t>(literals - 257), 5);
  bits.Put(static_cast<std::uint32_t>(distances - 1), 5);
  bits.Put(static_cast<std::uint32_t>(sent - 4), 4);
  for (std::size_t i = 0; i < sent; ++i) {
    bits.Put(static_cast<std::uint32_t>(runLengths[static_cast<std::size_t>(order[i])]), 3);
  }
  constexpr std::array<int, 3> runExtraBits = {2, 3, 7};
  for (const Run& r : runs) {
    const auto symbol = static_cast<std::size_t>(r.symbol);
    bits.Put(runCodes[symbol], runLengths[symbol]);
    if (r.symbol >= 16) {
      bits.Put(static_cast<std::uint32_t>(r.extra), runExtraBits[symbol - 16]);
    }
  }

  const std::vector<std::uint32_t> literalCodes = Codes(literalLengths);
  const std::vector<std::uint32_t> distanceCodes = Codes(distanceLengths);
  for (const Symbol& s : symbols) {
    if (s.distance == 0) {
      bits.Put(literalCodes[s.value], literalLengths[s.value]);
      continue;
    }
    const int lengthCode = LengthCode(s.value);
    const auto literal = static_cast<std::size_t>(257 + lengthCode);
    bits.Put(literalCodes[literal], literalLengths[literal]);
    const auto lc = static_cast<std::size_t>(lengthCode);
    bits.Put(static_cast<std::uint32_t>(s.value - lengthBase[lc]), lengthExtra[lc]);
    const auto dc = static_cast<std::size_t>(DistanceCode(s.distance));
    bits.Put(distanceCodes[dc], distanceLengths[dc]);
    bits.Put(static_cast<std::uint32_t>(s.distance - distanceBase[dc]), distanceExtra[dc]);
  }
  bits.Put(literalCodes[endOfBlock], literalLengths[endOfBlock]);
}

// --- PNG ------------------------------------------------------------------------------------

void PutWord(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutWord(out, Crc32(std::span(out).subspan(typed)));
}

// The rows as PNG filters them: each a filter byte, then the row's bytes less what the filter
// predicts. Of None (0), Sub (1, the byte a pixel to the left) and Up (2, the byte above),
// each row takes the one whose bytes, taken as signed, add up to the least.
Bytes FilteredRows(const RgbImage& image, int scaleX, int scaleY) {
  const std::size_t stride =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(scaleX) * 3;
  const std::size_t height =
      static_cast<std::size_t>(image.height) * static_cast<std::size_t>(scaleY);
  Bytes out;
  out.reserve((stride + 1) * height);
  Bytes row(stride);
  Bytes above(stride, 0);
  std::array<Bytes, 3> tried;
  for (Bytes& t : tried) t.resize(stride);
  for (std::size_t y = 0; y < height; ++y) {
    std::size_t at = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.At(x, static_cast<int>(y / static_cast<std::size_t>(scaleY)));
      for (int i = 0; i < scaleX; ++i) {
        row[at++] = static_cast<std::uint8_t>(rgb >> 16);
        row[at++] = static_cast<std::uint8_t>(rgb >> 8);
        row[at++] = static_cast<std::uint8_t>(rgb);
      }
    }
    std::array<std::uint64_t, 3> cost{};
    for (std::size_t i = 0; i < stride; ++i) {
      const std::uint8_t left = i >= 3 ? row[i - 3] : 0;
      tried[0][i] = row[i];
      tried[1][i] = static_cast<std::uint8_t>(row[i] - left);
      tried[2][i] = static_cast<std::uint8_t>(row[i] - above[i]);
      for (std::size_t f = 0; f < 3; ++f) {
        cost[f] += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(tried[f][i])));
      }
    }
    const auto best =
        static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    out.push_back(static_cast<std::uint8_t>(best));
    out.insert(out.end(), tried[best].begin(), tried[best].end());
    std::swap(row, above);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> data) {
  Bytes out;
  BitWriter bits(out);
  Matcher matcher(data);
  std::vector<Symbol> symbols;
  symbols.reserve(blockSymbols);
  do {
    symbols.clear();
    while (!matcher.Done() && symbols.size() < blockSymbols) symbols.push_back(matcher.Next());
    WriteBlock(bits, symbols, matcher.Done());
  } while (!matcher.Done());
  bits.Finish();
  return out;
}

bool EncodePng(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& bytes,
               std::string& why) {
  if (!PngScaleFits(image, scaleX, scaleY, why)) return false;
  const Bytes rows = FilteredRows(image, scaleX, scaleY);
  // zlib's stream: its header (deflate, a 32 KiB window, the check bits that make the pair a
  // multiple of 31), the deflate data, the Adler-32 of the rows.
  Bytes stream = {0x78, 0x9C};
  const Bytes deflated = Deflate(rows);
  stream.insert(stream.end(), deflated.begin(), deflated.end());
  PutWord(stream, Adler32(rows));

  bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutWord(header, static_cast<std::uint32_t>(image.width * scaleX));
  PutWord(header, static_cast<std::uint32_t>(image.height * scaleY));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, not interlaced
  PutChunk(bytes, "IHDR", header);
  if (const auto aspect = PngPixelAspect(image, scaleX, scaleY)) {
    Bytes physical;
    PutWord(physical, aspect->across);
    PutWord(physical, aspect->down);
    physical.push_back(0);  // the unit is unknown: only the aspect is told
    PutChunk(bytes, "pHYs", physical);
  }
  PutChunk(bytes, "IDAT", stream);
  PutChunk(bytes, "IEND", {});
  return true;
}

}  // namespace umo::platform
