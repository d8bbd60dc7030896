// umo's own PNG encoder (the page's, which has no libpng) held to libpng's files: its deflate
// streams inflate, with zlib, to what went in, and its files decode, with libpng, to the same
// pixels, size and chunks as those libpng writes.

#include "platform/files/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/picture_size.h"
#include "platform/files/png.h"

namespace umo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A raw deflate stream inflated by zlib; nothing, with the reason, if zlib refuses it.
bool Inflated(const Bytes& stream, Bytes& out, std::string& why) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) {
    why = "inflateInit2";
    return false;
  }
  out.clear();
  Bytes chunk(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
  }
  const bool ended = status == Z_STREAM_END && z.avail_in == 0;
  if (!ended) why = z.msg != nullptr ? z.msg : "the stream did not end where its data ends";
  inflateEnd(&z);
  return ended;
}

Bytes Random(std::size_t size, unsigned seed, int values = 256) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, values - 1);
  Bytes data(size);
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(byte(random));
  return data;
}

// Data of every kind the compressor meets: nothing, a byte, runs longer than any match,
// incompressible bytes, a small alphabet, repeats exactly at the window's far end and just
// beyond it, and enough of it for several blocks.
TEST(PngEncoder, DeflateStreamsInflateToWhatWentIn) {
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"nothing", {}});
  cases.push_back({"one byte", {0x5A}});
  cases.push_back({"two bytes", {0, 0}});
  cases.push_back({"a million zeros", Bytes(1000000, 0)});
  cases.push_back({"random bytes", Random(200000, 1)});
  cases.push_back({"four values", Random(300000, 2, 4)});
  for (const std::size_t period : {32768u, 32769u, 258u, 259u}) {
    const Bytes unit = Random(period, 3);
    Bytes repeated;
    for (int i = 0; i < 4; ++i) repeated.insert(repeated.end(), unit.begin(), unit.end());
    cases.push_back({"repeats every " + std::to_string(period), repeated});
  }
  Bytes counting;
  for (int i = 0; i < 70000; ++i) counting.push_back(static_cast<std::uint8_t>(i % 256 ^ i / 256));
  cases.push_back({"counting", counting});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const Bytes stream = platform::Deflate(data);
    Bytes back;
    std::string why;
    ASSERT_TRUE(Inflated(stream, back, why)) << why;
    EXPECT_EQ(back, data);
    if (name == "a million zeros") {
      EXPECT_LT(stream.size(), 2000u);
    }
  }
}

struct Chunk {
  std::string type;
  Bytes data;
  friend bool operator==(const Chunk&, const Chunk&) = default;
};

// A PNG's chunks, each IDAT's data joined into the first (libpng writes several); their CRCs
// checked.
std::vector<Chunk> Chunks(const Bytes& png) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  auto word = [&](std::size_t from) {
    return std::uint32_t{png[from]} << 24 | std::uint32_t{png[from + 1]} << 16 |
           std::uint32_t{png[from + 2]} << 8 | png[from + 3];
  };
  while (at + 12 <= png.size()) {
    const std::uint32_t length = word(at);
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    const Bytes data(png.begin() + static_cast<long>(at) + 8,
                     png.begin() + static_cast<long>(at + 8 + length));
    EXPECT_EQ(word(at + 8 + length), ::crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4)))
        << type;
    if (type == "IDAT" && !chunks.empty() && chunks.back().type == "IDAT") {
      chunks.back().data.insert(chunks.back().data.end(), data.begin(), data.end());
    } else {
      chunks.push_back({type, data});
    }
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

platform::RgbaImage Decoded(Bytes png) {
  platform::RgbaImage image;
  std::string why;
  std::FILE* file = fmemopen(png.data(), png.size(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return image;
  EXPECT_TRUE(platform::ReadPng(file, image, why)) << why;
  std::fclose(file);
  return image;
}

// A picture as the screen's: the mode's four colours in stripes and a disc, and a patch of
// pixels in colours of their own.
platform::RgbImage Screen(int width, unsigned seed) {
  const std::uint32_t colours[] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
  std::mt19937 random(seed);
  platform::RgbImage image{width, 200, {}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2;
      const int dy = y - 100;
      std::uint32_t c = colours[(x / 9 + y / 13) % 2];
      if (dx * dx + dy * dy < 60 * 60) c = colours[2 + (dx * dx + dy * dy) % 2];
      if (x < 20 && y < 20) c = random() & 0xFFFFFF;
      image.pixels.push_back(c);
    }
  }
  return image;
}

// Each size a picture of the screen is made at, in both screen widths, and small and odd ones:
// libpng's file and umo's have the same chunks but the data (the pHYs of the screen's own
// sizes among them) and decode to the same pixels.
TEST(PngEncoder, FilesDecodeAsLibpngsDo) {
  using Kind = platform::PictureSize::Kind;
  struct Case {
    std::string name;
    platform::RgbImage screen;
    platform::PictureSize size;
    int scaleX = 0;  // blocks of a size of their own, rather than from `size`
    int scaleY = 0;
  };
  platform::RgbImage tiny{1, 1, {0x123456}};
  platform::RgbImage noise{37, 23, {}};
  for (const std::uint8_t b : Random(37 * 23 * 3, 4)) noise.pixels.push_back(b * 0x010203u);
  const Case cases[] = {
      {"320 at the screen's size", Screen(320, 5), {}},
      {"320 at 4:3", Screen(320, 6), {Kind::fourByThree, 0, 0}},
      {"640 at the screen's size", Screen(640, 7), {}},
      // The blocks of the 640-pixel screen at 4:3 (3200 by 2400), on a part of it.
      {"640's blocks at 4:3", noise, {}, 5, 12},
      {"320 at 333x217", Screen(320, 9), {Kind::exact, 333, 217}},
      {"640 at 1280x400", Screen(640, 10), {Kind::exact, 1280, 400}},
      {"noise", noise, {Kind::exact, 111, 46}},
      {"one pixel", tiny, {Kind::exact, 16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::SizedPicture picture =
        c.scaleX != 0 ? platform::SizedPicture{c.screen, c.scaleX, c.scaleY}
                      : platform::SizePicture(c.screen, c.size);
    Bytes ours;
    Bytes libpngs;
    std::string why;
    ASSERT_TRUE(platform::EncodePng(picture.image, picture.scaleX, picture.scaleY, ours, why))
        << why;
    ASSERT_TRUE(
        platform::WritePngBytes(picture.image, picture.scaleX, picture.scaleY, libpngs, why))
        << why;
    ASSERT_EQ(Bytes(ours.begin(), ours.begin() + 8), Bytes(libpngs.begin(), libpngs.begin() + 8));
    std::vector<Chunk> mine = Chunks(ours);
    std::vector<Chunk> theirs = Chunks(libpngs);
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].type, theirs[i].type);
      if (mine[i].type != "IDAT") {
        EXPECT_EQ(mine[i], theirs[i]) << mine[i].type;
      }
    }
    const platform::RgbaImage decoded = Decoded(ours);
    const platform::RgbaImage expected = Decoded(libpngs);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_TRUE(decoded.pixels == expected.pixels);
    // Compressed as well as a picture of the screen should be: within a few times libpng's.
    EXPECT_LT(ours.size(), libpngs.size() * 3 + 200);
  }
}

TEST(PngEncoder, RefusesTheSizesLibpngsWriterRefuses) {
  const platform::RgbImage picture{2, 2, {1, 2, 3, 4}};
  const std::pair<int, int> scales[] = {{0, 1}, {1, 0}, {17, 1}, {1, 17}, {-1, -1}};
  for (const auto& [x, y] : scales) {
    Bytes bytes;
    std::string why;
    EXPECT_FALSE(platform::EncodePng(picture, x, y, bytes, why));
    EXPECT_EQ(why, "bad picture size");
  }
  Bytes bytes;
  std::string why;
  EXPECT_FALSE(platform::EncodePng(platform::RgbImage{}, 1, 1, bytes, why));
}

}  // namespace
}  // namespace umo::testing
