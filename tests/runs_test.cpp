// Runs of whole bytes: translation through any ColorMap, row copies and shifted row copies,
// each against the byte-at-a-time rule, at every length and start that the word and vector
// paths split differently, with the bytes around every run left alone.

#include "graphics/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/dots.h"
#include "platform/host/vector_units.h"
#include "tests/fixture.h"

namespace umo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Maps of every kind a translator must tell apart: those it may take apart into two halves
// and those it must look up byte by byte, among them maps that differ from a map of halves in
// a single entry.
std::vector<std::pair<const char*, ColorMapTable>> Maps(std::mt19937& random) {
  std::vector<std::pair<const char*, ColorMapTable>> maps;
  maps.emplace_back("identity", GraphState::IdentityColorMap());
  GraphState four, two;
  BuildColorMap(four, {1, 2, 3, 0});
  maps.emplace_back("four colours 1, 2, 3, 0", four.ColorMap);
  BuildColorMap(four, {3, 3, 0, 2});
  maps.emplace_back("four colours 3, 3, 0, 2", four.ColorMap);
  two.bitsPerPixel = 1;
  two.pixelInByteMask = 7;
  two.colorMask = 1;
  BuildColorMap(two, {1, 0, 0, 0});
  maps.emplace_back("two colours, inverted", two.ColorMap);
  ColorMapTable halves{};
  std::array<std::uint8_t, 16> low{}, high{};
  for (auto& v : low) v = static_cast<std::uint8_t>(random() & 0x0F);
  for (auto& v : high) v = static_cast<std::uint8_t>(random() & 0xF0);
  for (std::size_t b = 0; b < 256; ++b)
    halves[b] = static_cast<std::uint8_t>(high[b >> 4] | low[b & 15]);
  maps.emplace_back("random halves", halves);
  for (const std::size_t entry : {std::size_t{0}, std::size_t{0x37}, std::size_t{0xFF}}) {
    ColorMapTable spoiled = four.ColorMap;
    spoiled[entry] ^= 0x10;
    maps.emplace_back("one entry off a map of halves", spoiled);
  }
  ColorMapTable any{};
  for (auto& v : any) v = static_cast<std::uint8_t>(random());
  maps.emplace_back("random", any);
  return maps;
}

TEST(FillRun, EveryWayWritesTheRunAndNothingElse) {
  std::mt19937 random(11);
  const Bytes around = RandomBytes(random, 16384 + 64);
  for (const FillWay& way : RunnableFills()) {
    // Lengths about each place where the ways split a run: none, under one store, one, four
    // stores a turn and the rest, the length from which the C library's string store begins,
    // a bank's rows and the whole screen with the bytes between the banks.
    for (const std::size_t count : std::initializer_list<std::size_t>{
             0, 1, 31, 32, 33, 127, 128, 129, 160, 2048, 2049, 8000, 16192}) {
      for (const std::size_t start : std::initializer_list<std::size_t>{0, 1, 7, 31}) {
        Bytes bytes = around;
        way.fill(bytes.data() + start, 0xA5, count);
        Bytes expected = around;
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(start), count, 0xA5);
        EXPECT_EQ(bytes, expected) << way.name << ", " << count << " bytes from " << start;
      }
    }
  }
}

TEST(RunTranslator, AgreesWithALookUpPerByteForEveryMap) {
  std::mt19937 random(7);
  for (const auto& [what, map] : Maps(random)) {
    SCOPED_TRACE(what);
    RunTranslator translate(map);
    for (std::size_t start = 0; start < 3; ++start) {
      for (std::size_t count = 0; count <= 200; ++count) {
        const Bytes before = RandomBytes(random, start + count + 3);
        Bytes after = before;
        translate(after.data() + start, count);
        for (std::size_t i = 0; i < before.size(); ++i) {
          const bool inside = i >= start && i < start + count;
          ASSERT_EQ(after[i], inside ? map[before[i]] : before[i])
              << "start " << start << " count " << count << " byte " << i;
        }
      }
    }
  }
}

TEST(RunTranslator, IdentityIsKnownOnlyForTheIdentity) {
  std::mt19937 random(8);
  for (const auto& [what, map] : Maps(random)) {
    EXPECT_EQ(IsIdentityMap(map), std::string(what) == "identity") << what;
  }
  ColorMapTable almost = GraphState::IdentityColorMap();
  almost[255] = 254;
  EXPECT_FALSE(IsIdentityMap(almost));
}

// Every way of moving rows that the processor can run, by name.
class Runs : public ::testing::TestWithParam<const RowMovers*> {};
INSTANTIATE_TEST_SUITE_P(Movers, Runs, ::testing::ValuesIn(RunnableRows()), MoversName);

// The widest groups that the processor has and UMO_VECTORS allows.
TEST(RowMovers, TheChoiceIsTheWidestAllowed) {
  EXPECT_STREQ(ChosenRows().name, HasAvx2() ? "32-byte groups (AVX2)" : "16-byte groups");
}

// A source of exactly the bytes a run may read, so that the address sanitizer stops a read one
// byte past it, inside a destination with guard bytes on both sides.
TEST_P(Runs, CopiesAndShiftedCopiesOfEveryLength) {
  const RowMovers& movers = *GetParam();
  std::mt19937 random(9);
  for (std::size_t count = 0; count <= 160; ++count) {
    for (int bits = 0; bits <= 7; ++bits) {
      SCOPED_TRACE(::testing::Message() << "count " << count << " bits " << bits);
      // A shifted run reads one byte more than it writes.
      const std::size_t reads = bits == 0 ? count : count + 1;
      const Bytes source = RandomBytes(random, reads);
      std::unique_ptr<std::uint8_t[]> from(new std::uint8_t[reads == 0 ? 1 : reads]);
      if (reads != 0) std::memcpy(from.get(), source.data(), reads);
      const Bytes before = RandomBytes(random, count + 2);
      Bytes to = before;
      movers.run(to.data() + 1, from.get(), count, bits);
      ASSERT_EQ(to.front(), before.front());
      ASSERT_EQ(to.back(), before.back());
      for (std::size_t k = 0; k < count; ++k) {
        const int expected =
            bits == 0 ? source[k] : ((source[k] << 8 | source[k + 1]) >> (8 - bits)) & 0xFF;
        ASSERT_EQ(to[k + 1], expected) << "byte " << k;
      }
    }
  }
}

// Random rows of grabs and stamps, every length, shift, edge and map, give the plain movers'
// block and screen.
TEST_P(Runs, GrabsAndStampsAsThePlainMovers) {
  const RowMovers& movers = *GetParam();
  std::mt19937 random(10);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<std::pair<const char*, ColorMapTable>> maps = Maps(random);
  for (int round = 0; round < 3000; ++round) {
    ScreenImage screen;
    for (auto& byte : screen) byte = static_cast<std::uint8_t>(random());
    const int rows = pick(1, 200);
    const int firstY = pick(0, 200 - rows);
    const int count = pick(0, 80);
    const int column = pick(0, 80 - count);
    const int bits = pick(0, 7);
    const int stride = count + 1 + pick(0, 3);
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": rows " << firstY << "+" << rows << ", column " << column
                 << ", count " << count << ", bits " << bits << ", stride " << stride);
    const BlockRows lines{firstY, rows, column, static_cast<std::size_t>(count),
                          static_cast<std::size_t>(stride)};
    const Bytes untouched = RandomBytes(random, static_cast<std::size_t>(stride * rows));
    Bytes expectedBlock = untouched, block = untouched;
    plainRows.grab(screen, lines, expectedBlock.data(), bits);
    movers.grab(screen, lines, block.data(), bits);
    ASSERT_EQ(block, expectedBlock);

    StampedRows stamp;
    stamp.whole = lines;
    stamp.wholeSource = static_cast<std::size_t>(pick(1, stride - count));
    stamp.bits = bits;
    stamp.edgeCount = pick(0, 2);
    for (StampEdge& e : stamp.edges) {
      e = {pick(0, 79), static_cast<std::uint8_t>(pick(0, 255)), pick(-1, stride - 1),
           pick(-1, stride - 1)};
    }
    // Now and then a first edge as a stamp's partial left byte: just left of the whole bytes,
    // from the bit stream just before theirs (its first byte outside the row when the whole
    // bytes start at the row's second byte).
    if (pick(0, 2) == 0 && column > 0) {
      const int at = static_cast<int>(stamp.wholeSource) - 1;
      stamp.edgeCount = pick(1, 2);
      stamp.edges[0] = {column - 1, static_cast<std::uint8_t>(pick(0, 255)),
                        at == 0 || pick(0, 3) == 0 ? -1 : at - 1, at};
    }
    const auto& [what, map] = maps[static_cast<std::size_t>(pick(0, int(maps.size()) - 1))];
    stamp.map = &map;
    stamp.identity = IsIdentityMap(map);
    // The byte before the block is readable, as a picture block's header is.
    Bytes readable(1 + block.size());
    std::copy(block.begin(), block.end(), readable.begin() + 1);
    ScreenImage expected = screen;
    plainRows.stamp(expected, stamp, block.data());
    movers.stamp(screen, stamp, readable.data() + 1);
    ASSERT_EQ(screen, expected) << what << ", edges " << stamp.edgeCount;
  }
}

}  // namespace
}  // namespace umo::testing
