// Reading picture files as the title program reads them, reading PNGs of every colour type, and
// the sizes of pictures made of the screen.

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::pictureFileBytes;
using platform::PictureRead;

// --- Picture files ---------------------------------------------------------------------------

// A file whose every byte differs from its neighbours, so that a shifted or partial copy shows.
Bytes Numbered(std::size_t size) {
  Bytes file(size);
  // Neighbours differ by 7, or by 8 where i / 251 steps up. That second term also breaks the
  // 256-byte repeat of i * 7: byte 0 is 0 but byte 256 is 1.
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return file;
}

// Every length that matters: none, part of the header, the header alone, part of the picture,
// the whole picture, and more.
TEST(PictureFile, ReadsTheFirst16391BytesAndNotesAShortFile) {
  TempDir dir;
  // 16391 is the 7-byte header plus 16384 screen bytes; the sizes on both sides of it show whether
  // the limit is off by one.
  for (const std::size_t size : {0u, 3u, 7u, 100u, 16391u, 16392u, 20000u}) {
    SCOPED_TRACE(size);
    const Bytes file = Numbered(size);
    WriteBytes(dir / "p.pic", file);
    PictureRead picture;
    std::string error;
    // A short file is still a successful read; the caller learns of it from IsShort and the byte
    // counts.
    ASSERT_TRUE(platform::ReadPictureFile((dir / "p.pic").string(), picture, error, 10)) << error;
    EXPECT_EQ(picture.fileBytes, size);
    EXPECT_EQ(picture.bytesRead, std::min<std::size_t>(size, pictureFileBytes));
    EXPECT_EQ(picture.IsShort(), size < pictureFileBytes);
    // Only bytes beyond the header count as picture: size 3 gives 0, size 100 gives 93 and size
    // 20000 gives 16384.
    EXPECT_EQ(picture.PictureBytes(), size < 7 ? 0 : std::min<std::size_t>(size, 16391) - 7);

    // Both start as zeros, so the part that a short file does not supply must read back as zero
    // and not as leftover memory.
    Bytes header(7, 0), screen(16384, 0);
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 16391); ++i) {
      (i < 7 ? header[i] : screen[i - 7]) = file[i];
    }
    const auto got = picture.header.Bytes();
    EXPECT_EQ(Bytes(got.begin(), got.end()), header);
    EXPECT_EQ(Bytes(picture.screen.begin(), picture.screen.end()), screen);
    // The bytes after the picture, at most the 10 asked for; none from a short file.
    const Bytes after =
        size > 16391
            ? Bytes(file.begin() + 16391,
                    file.begin() + 16391 + std::min<long>(static_cast<long>(size) - 16391, 10))
            : Bytes{};
    // Size 16392 leaves one byte here, while size 20000 leaves 3609, of which 10 are kept.
    EXPECT_EQ(picture.after, after);
  }
}

TEST(PictureFile, HeaderFieldsAreLittleEndianWords) {
  TempDir dir;
  // One type byte, then three words with the low byte first: 09 55 is segment 0x5509, 34 12 is
  // offset 0x1234 and 84 03 is length 0x0384. No picture bytes follow, which the read accepts.
  Bytes file = {0xFD, 0x09, 0x55, 0x34, 0x12, 0x84, 0x03};
  WriteBytes(dir / "p.pic", file);
  PictureRead picture;
  std::string error;
  ASSERT_TRUE(platform::ReadPictureFile((dir / "p.pic").string(), picture, error));
  EXPECT_EQ(picture.header.type, 0xFD);
  EXPECT_EQ(picture.header.segment, 0x5509);
  EXPECT_EQ(picture.header.offset, 0x1234);
  EXPECT_EQ(picture.header.length, 0x0384);
  EXPECT_FALSE(picture.header.IsUsual());
}

// Only a regular file is read; anything else is refused at once with the file's name, and a
// FIFO without a writer does not hold the reader.
TEST(PictureFile, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The reason for the missing file is the system's own error text, so a change to how that error
  // is reported would show here too.
  const std::pair<std::string, std::string> cases[] = {
      {"missing", "No such file or directory"},
      {"folder", "it is a folder"},
      {"fifo", "not a regular file"},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    PictureRead picture;
    std::string error;
    const std::string path = (dir / name).string();
    EXPECT_FALSE(platform::ReadPictureFile(path, picture, error));
    // The whole message is compared, so the path must appear in quotes just as it was passed in.
    EXPECT_EQ(error, "cannot read '" + path + "': " + why);
  }
}

// --- PNG files -------------------------------------------------------------------------------

// Writes a PNG of any colour type and depth from rows of raw samples, as other programs do.
struct PngLayout {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<png_color> palette;
  // May be shorter than the palette; entries without a value here are opaque.
  std::vector<png_byte> paletteAlpha;       // tRNS for a palette
  // Pixels that equal this value exactly become transparent. For grey only the last member, gray,
  // matters; for RGB the red, green and blue members do.
  std::optional<png_color_16> transparent;  // tRNS for grey or RGB
  bool interlaced = false;
  // There must be one row for each line of height, and each must be long enough for width pixels,
  // because libpng reads them through bare pointers with no length.
  std::vector<Bytes> rows;  // packed as the file holds them
};

// Returns false when the file cannot be opened, when libpng reports an error or when closing
// fails. The optional chunks are set between the header and png_write_info, since that call writes
// them out.
bool WriteLayout(const fs::path& path, const PngLayout& layout) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first. A libpng error in the calls below jumps back here with another
  // value, and this branch then frees the structs and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  if (!layout.paletteAlpha.empty()) {
    png_set_tRNS(png, info, layout.paletteAlpha.data(),
                 static_cast<int>(layout.paletteAlpha.size()), nullptr);
  }
  if (layout.transparent) {
    // Copied because png_set_tRNS wants a pointer to a colour it may change, and the layout is
    // const.
    png_color_16 color = *layout.transparent;
    png_set_tRNS(png, info, nullptr, 0, &color);
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng takes pointers to rows that are not const, so it gets copies; they must live until
  // png_write_image has returned.
  std::vector<Bytes> copies = layout.rows;
  for (auto& row : copies) rows.push_back(row.data());
  // Writes the whole image in one call, and for an interlaced file goes through the passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a failed close means a file that is not
  // complete.
  return std::fclose(file) == 0;
}

// Packs four parts without clamping, so each must be 0 to 255: Argb(0x80, 0x55, 0xFF, 0xFF) is
// 0x8055FFFF. The parts are unsigned because 255 shifted left by 24 does not fit a signed int.
constexpr std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return a << 24 | r << 16 | g << 8 | b;
}

struct PngCase {
  const char* name;
  PngLayout layout;
  std::vector<std::uint32_t> expected;  // 0xAARRGGBB, rows from the top
};

// Three pixels across and two down, in every colour type and depth; 16-bit samples round to
// the nearest 8-bit value (0x1234 -> 0x12, 0x12B0 -> 0x13) and no gamma is applied.
std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  const std::vector<png_color> palette = {
      {0, 0, 0}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xAA, 0x55, 0x00}};
  // Three alpha values serve four entries, so index 3 comes out opaque. Index 2 has alpha 0 but
  // must keep its colour, not turn black.
  cases.push_back(
      {"palette 8-bit, alpha for some entries",
       {3,
        2,
        PNG_COLOR_TYPE_PALETTE,
        8,
        palette,
        {0xFF, 0x80, 0x00},
        {},
        false,
        {{0, 1, 2}, {3, 2, 1}}},
       {Argb(255, 0, 0, 0), Argb(0x80, 0x55, 0xFF, 0xFF), Argb(0, 0xFF, 0x55, 0xFF),
        Argb(255, 0xAA, 0x55, 0), Argb(0, 0xFF, 0x55, 0xFF), Argb(0x80, 0x55, 0xFF, 0xFF)}});
  // The leftmost pixel is in the highest bits: 00 01 10 gives indices 0, 1 and 2. The last two
  // bits of each byte are padding and must not become a fourth pixel.
  cases.push_back(
      {"palette 2-bit",
       {3,
        2,
        PNG_COLOR_TYPE_PALETTE,
        2,
        palette,
        {},
        {},
        false,
        {{0b00'01'10'00}, {0b11'10'01'00}}},
       {Argb(255, 0, 0, 0), Argb(255, 0x55, 0xFF, 0xFF), Argb(255, 0xFF, 0x55, 0xFF),
        Argb(255, 0xAA, 0x55, 0), Argb(255, 0xFF, 0x55, 0xFF), Argb(255, 0x55, 0xFF, 0xFF)}});
  // A set bit is white, so the single bit widens to 0 or 255. The five low bits of each byte are
  // padding.
  cases.push_back(
      {"grey 1-bit",
       {3, 2, PNG_COLOR_TYPE_GRAY, 1, {}, {}, {}, false, {{0b101'00000}, {0b010'00000}}},
       {Argb(255, 255, 255, 255), Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), Argb(255, 0, 0, 0),
        Argb(255, 255, 255, 255), Argb(255, 0, 0, 0)}});
  // A 4-bit sample is repeated to fill 8 bits, which is a multiplication by 17: 5 becomes 0x55 and
  // 0xA becomes 0xAA. The low half of each second byte is padding.
  cases.push_back(
      {"grey 4-bit",
       {3, 2, PNG_COLOR_TYPE_GRAY, 4, {}, {}, {}, false, {{0x05, 0xF0}, {0xA3, 0x10}}},
       {Argb(255, 0, 0, 0), Argb(255, 0x55, 0x55, 0x55), Argb(255, 255, 255, 255),
        Argb(255, 0xAA, 0xAA, 0xAA), Argb(255, 0x33, 0x33, 0x33), Argb(255, 0x11, 0x11, 0x11)}});
  // Both pixels of value 0x40 get alpha 0 and keep their grey; the others, 0x00 included, are
  // opaque.
  cases.push_back(
      {"grey 8-bit with a transparent grey",
       {3,
        2,
        PNG_COLOR_TYPE_GRAY,
        8,
        {},
        {},
        png_color_16{0, 0, 0, 0, 0x40},
        false,
        {{0x00, 0x40, 0x80}, {0xC0, 0xFF, 0x40}}},
       {Argb(255, 0, 0, 0), Argb(0, 0x40, 0x40, 0x40), Argb(255, 0x80, 0x80, 0x80),
        Argb(255, 0xC0, 0xC0, 0xC0), Argb(255, 255, 255, 255), Argb(0, 0x40, 0x40, 0x40)}});
  // The nearest value is the sample divided by 257: 0x007F is 127 / 257, just under a half, and
  // gives 0, while 0x0081 is 129 / 257 and gives 1. Taking the high byte would give 0 for both.
  cases.push_back(
      {"grey 16-bit",
       {3,
        2,
        PNG_COLOR_TYPE_GRAY,
        16,
        {},
        {},
        {},
        false,
        {{0x12, 0x34, 0x12, 0xB0, 0xFF, 0xFF}, {0x00, 0x7F, 0x00, 0x81, 0x80, 0x00}}},
       {Argb(255, 0x12, 0x12, 0x12), Argb(255, 0x13, 0x13, 0x13), Argb(255, 255, 255, 255),
        Argb(255, 0, 0, 0), Argb(255, 1, 1, 1), Argb(255, 0x80, 0x80, 0x80)}});
  // Colours are not multiplied by alpha: grey 40 with alpha 1 stays 40, and grey 30 with alpha 0
  // stays 30.
  cases.push_back({"grey and alpha 8-bit",
                   {3,
                    2,
                    PNG_COLOR_TYPE_GRAY_ALPHA,
                    8,
                    {},
                    {},
                    {},
                    false,
                    {{10, 255, 20, 128, 30, 0}, {40, 1, 50, 2, 60, 3}}},
                   {Argb(255, 10, 10, 10), Argb(128, 20, 20, 20), Argb(0, 30, 30, 30),
                    Argb(1, 40, 40, 40), Argb(2, 50, 50, 50), Argb(3, 60, 60, 60)}});
  // Transparency needs a match in the three samples together and in their order: 1, 2, 3 is
  // transparent and 3, 2, 1 is opaque.
  cases.push_back({"RGB 8-bit with a transparent colour",
                   {3,
                    2,
                    PNG_COLOR_TYPE_RGB,
                    8,
                    {},
                    {},
                    png_color_16{0, 1, 2, 3, 0},
                    false,
                    {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xFF, 0, 0x80, 1, 2, 3, 3, 2, 1}}},
                   {Argb(0, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 7, 8, 9),
                    Argb(255, 0xFF, 0, 0x80), Argb(0, 1, 2, 3), Argb(255, 3, 2, 1)}});
  // Samples are two bytes, high byte first. The second pixel puts 0x007F and 0x0081 side by side,
  // so rounding must be right for each channel: they give 0 and 1.
  cases.push_back({"RGB 16-bit",
                   {3,
                    2,
                    PNG_COLOR_TYPE_RGB,
                    16,
                    {},
                    {},
                    {},
                    false,
                    {{0xFF, 0xFF, 0, 0, 0x12, 0x34, 0, 0x7F, 0, 0x81, 0xAB, 0xCD, 1, 2, 3, 4, 5, 6},
                     {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xAA, 0xAA,
                      0x80, 0x80}}},
                   {Argb(255, 255, 0, 0x12), Argb(255, 0, 1, 0xAB), Argb(255, 1, 3, 5),
                    Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), Argb(255, 0x55, 0xAA, 0x80)}});
  // The file holds alpha last and the result holds it in the top byte: 1, 2, 3, 4 becomes
  // 0x04010203.
  cases.push_back({"RGBA 8-bit",
                   {3,
                    2,
                    PNG_COLOR_TYPE_RGB_ALPHA,
                    8,
                    {},
                    {},
                    {},
                    false,
                    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                     {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}}},
                   {Argb(4, 1, 2, 3), Argb(8, 5, 6, 7), Argb(12, 9, 10, 11), Argb(16, 13, 14, 15),
                    Argb(20, 17, 18, 19), Argb(24, 21, 22, 23)}});
  // Alpha is rounded like the colours, so 0x8000 becomes 0x80. The last pixel of the first row is
  // zero throughout and must stay fully transparent.
  cases.push_back(
      {"RGBA 16-bit",
       {3,
        2,
        PNG_COLOR_TYPE_RGB_ALPHA,
        16,
        {},
        {},
        {},
        false,
        {{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x00, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {9, 0, 9,    0,    9,    0,    0xFF, 0xFF, 8,    0,    8,    0,
          8, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
       {Argb(0x80, 255, 0, 0), Argb(4, 1, 2, 3), Argb(0, 0, 0, 0), Argb(255, 9, 9, 9),
        Argb(255, 8, 8, 8), Argb(255, 255, 255, 255)}});
  // The rows are given in plain order, and the result must be in that order too. In the file Adam7
  // splits these six pixels over four passes: the first pixel, the third, the second, then the
  // lower row.
  cases.push_back({"RGB 8-bit interlaced",
                   {3,
                    2,
                    PNG_COLOR_TYPE_RGB,
                    8,
                    {},
                    {},
                    {},
                    true,
                    {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}},
                   {Argb(255, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 7, 8, 9),
                    Argb(255, 10, 11, 12), Argb(255, 13, 14, 15), Argb(255, 16, 17, 18)}});
  return cases;
}

TEST(PngRead, EveryColourTypeAndDepthBecomes8BitRgba) {
  TempDir dir;
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(c.name);
    // One name serves for each case in turn; a case's file replaces the one before it.
    const fs::path path = dir / "in.png";
    ASSERT_TRUE(WriteLayout(path, c.layout));
    platform::RgbaImage image;
    std::string error;
    ASSERT_TRUE(platform::ReadPngFile(path.string(), image, error)) << error;
    EXPECT_EQ(image.width, c.layout.width);
    EXPECT_EQ(image.height, c.layout.height);
    EXPECT_EQ(image.pixels, c.expected);
  }
}

// A PNG that WritePng made reads back as it was written, blocks and all.
TEST(PngRead, ReadsBackWhatWritePngWrote) {
  TempDir dir;
  platform::RgbImage picture{4, 3, {}};
  // Twelve different colours, from 0x0A0B0C to 0xF1F2F3, with no carry between channels. The three
  // channels of a pixel always differ, so swapped channels would show.
  for (std::uint32_t i = 0; i < 12; ++i) picture.pixels.push_back(i * 0x151515u + 0x0A0B0Cu);
  std::string error;
  // Each pixel becomes a block 2 wide and 3 high, so 4 by 3 pixels become 8 by 9.
  ASSERT_TRUE(platform::WritePngFile((dir / "w.png").string(), picture, 2, 3, error)) << error;
  platform::RgbaImage image;
  ASSERT_TRUE(platform::ReadPngFile((dir / "w.png").string(), image, error)) << error;
  ASSERT_EQ(image.width, 8);
  ASSERT_EQ(image.height, 9);
  for (int y = 0; y < 9; ++y) {
    // Dividing by the block size finds the source pixel: (7, 8) shows picture pixel (3, 2). The
    // written image has no alpha, so it must read back as opaque.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(image.At(x, y), 0xFF000000u | picture.At(x / 2, y / 3));
  }
}

// A PNG of the signature, the header chunk and an empty data chunk: enough for the header to be
// read, nothing more.
Bytes HeaderOnlyPng(std::uint32_t width, std::uint32_t height) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk: the data length, the four-letter type, the data and a checksum. The length
  // counts the data alone, while the checksum covers type and data.
  auto chunk = [&](const char* type, const Bytes& data) {
    auto word = [&](std::uint32_t v) {
      // PNG stores numbers with the high byte first.
      for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    word(static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    // The checksum has to be right, or the file would be refused as damaged before its size was
    // looked at.
    word(static_cast<std::uint32_t>(::crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  Bytes header;
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      header.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // Bit depth 8, colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing. With width and height this makes the 13 bytes of an image header.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {});
  chunk("IEND", {});
  return file;
}

TEST(PngRead, RefusesWhatIsNoUsablePng) {
  TempDir dir;
  PngLayout layout{64, 64, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, false, {}};
  for (int y = 0; y < 64; ++y) {
    Bytes row;
    // Varied values keep the compressed data long, so that the middle of the file lies inside the
    // image data, where it is cut and damaged below.
    for (int x = 0; x < 64 * 3; ++x) row.push_back(static_cast<std::uint8_t>(x * y + x / 3));
    layout.rows.push_back(row);
  }
  ASSERT_TRUE(WriteLayout(dir / "good.png", layout));
  const Bytes good = ReadBytes(dir / "good.png");
  Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  Bytes damaged = good;
  damaged[good.size() / 2] ^= 0x40;  // inside the data: its checksum no longer matches
  WriteBytes(dir / "cut.png", cut);
  WriteBytes(dir / "damaged.png", damaged);
  WriteBytes(dir / "text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir / "empty.png", {});
  // One row of 16385 pixels tests extreme width with a small area; the next file has much shorter
  // sides but 36 million pixels. Neither holds picture data, so the refusal has to come from the
  // header.
  WriteBytes(dir / "wide.png", HeaderOnlyPng(16385, 1));
  WriteBytes(dir / "big.png", HeaderOnlyPng(6000, 6000));
  fs::create_directory(dir / "folder.png");
  const std::pair<std::string, std::string> cases[] = {
      {"cut.png", "damaged PNG data"},
      {"damaged.png", "damaged PNG data"},
      {"text.png", "not a PNG file"},
      {"empty.png", "not a PNG file"},
      {"wide.png", "too large: 16385 by 1 pixels"},
      {"big.png", "too large: 6000 by 6000 pixels"},
      {"folder.png", "it is a folder"},
      {"missing.png", "No such file or directory"},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    platform::RgbaImage image;
    std::string error;
    const std::string path = (dir / name).string();
    EXPECT_FALSE(platform::ReadPngFile(path, image, error));
    // rfind with position 0 finds the text only at the very start, so more detail may follow the
    // reason.
    EXPECT_EQ(error.rfind("cannot read '" + path + "': " + why, 0), 0u) << error;
    // A failed read must leave no pixels behind, even when the damage comes after good rows.
    EXPECT_TRUE(image.pixels.empty());
  }
}

// --- Picture sizes ---------------------------------------------------------------------------

TEST(PictureSize, ParsesScreenFourByThreeAndExactSizes) {
  using Kind = platform::PictureSize::Kind;
  // Sides from 1 to 4096 are taken, as the cases at both ends show. The form is strict: a sign, a
  // capital letter, a trailing space, a missing side or a third number makes it no size.
  const std::pair<std::string, std::optional<platform::PictureSize>> cases[] = {
      {"screen", platform::PictureSize{}},
      {"4:3", platform::PictureSize{Kind::fourByThree, 0, 0}},
      {"640x480", platform::PictureSize{Kind::exact, 640, 480}},
      {"1x4096", platform::PictureSize{Kind::exact, 1, 4096}},
      {"0x10", std::nullopt},
      {"4097x10", std::nullopt},
      {"10x", std::nullopt},
      {"x10", std::nullopt},
      {"10X10", std::nullopt},
      {"+10x10", std::nullopt},
      {"10x-10", std::nullopt},
      {"10x10x10", std::nullopt},
      {"Screen", std::nullopt},
      {"4:3 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::string why;
    // The third argument allows exact sizes; the second call below leaves it at its default.
    EXPECT_EQ(platform::ParsePictureSize(text, why, true), expected);
    if (!expected) {
      EXPECT_NE(why.find("'" + text + "'"), std::string::npos) << why;
    }
    // Where exact sizes are not taken, only screen and 4:3 are sizes.
    const bool exact = expected && expected->kind == Kind::exact;
    // Emptied so that the message checked below can only come from the second call.
    why.clear();
    // A well-formed 640x480 is refused here, just like text that is no size.
    EXPECT_EQ(platform::ParsePictureSize(text, why), exact ? std::nullopt : expected);
    if (!expected || exact) {
      EXPECT_EQ(why, "the size must be screen or 4:3, not '" + text + "'");
    }
  }
}

TEST(PictureSize, WholeBlocksWhereTheSizeAllows) {
  using Kind = platform::PictureSize::Kind;
  struct Case {
    platform::PictureSize size;
    int screenWidth;
    bool whole;
    int scaleX, scaleY;
  };
  // A scale is the target size divided by the screen's, and both must be whole: 3200x2400 from
  // 320x200 gives 10 and 12. 5120 wide gives 16 and is taken, but 5440 gives 17 and is not.
  // 320x300 fails since 300 / 200 is 1.5. For 4:3, 640 columns need 12 down where 320 need 6.
  const Case cases[] = {
      {{}, 320, true, 1, 1},
      {{}, 640, true, 1, 1},
      {{Kind::fourByThree, 0, 0}, 320, true, 5, 6},
      {{Kind::fourByThree, 0, 0}, 640, true, 5, 12},
      {{Kind::exact, 640, 400}, 320, true, 2, 2},
      {{Kind::exact, 3200, 2400}, 320, true, 10, 12},
      {{Kind::exact, 5120, 3200}, 320, true, 16, 16},
      {{Kind::exact, 5440, 200}, 320, false, 0, 0},
      {{Kind::exact, 321, 200}, 320, false, 0, 0},
      {{Kind::exact, 320, 300}, 320, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " of " +
                 std::to_string(c.screenWidth));
    int scaleX = 0, scaleY = 0;
    ASSERT_EQ(platform::BlockScale(c.size, c.screenWidth, 200, scaleX, scaleY), c.whole);
    // The scales are compared only on success; the zeros in the other rows are placeholders.
    if (c.whole) {
      EXPECT_EQ(scaleX, c.scaleX);
      EXPECT_EQ(scaleY, c.scaleY);
    }
  }
}

// Each pixel of the result shows the picture's pixel under its centre: 3 across to 5 takes
// columns 0 0 1 2 2, 2 down to 3 takes rows 0 1 1.
TEST(PictureSize, SharpResizeTakesThePixelUnderEachCentre) {
  const platform::RgbImage picture{3, 2, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF}};
  const platform::RgbImage resized = platform::ResizeSharp(picture, 5, 3);
  EXPECT_EQ(resized.width, 5);
  EXPECT_EQ(resized.height, 3);
  // The middle row's centre, 1.5 * 2 / 3 = 1, lies exactly on the border between the two source
  // rows and belongs to the lower one.
  EXPECT_EQ(resized.pixels, (std::vector<std::uint32_t>{0xA, 0xA, 0xB, 0xC, 0xC,  //
                                                        0xD, 0xD, 0xE, 0xF, 0xF,  //
                                                        0xD, 0xD, 0xE, 0xF, 0xF}));
}

// The pixel aspect of a PNG file, if it records one.
std::optional<std::pair<png_uint_32, png_uint_32>> AspectOf(const fs::path& path, int& width,
                                                            int& height) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<std::pair<png_uint_32, png_uint_32>> aspect;
  // After an error control comes back here with a value other than 0, skips the block and goes on
  // to the shared cleanup, so the result has no aspect.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // The call returns 0 when the file has no such chunk. x and y are pixels per unit of length,
    // so the larger number belongs to the direction with narrower pixels; the unit itself is not
    // compared.
    if (png_get_pHYs(png, info, &x, &y, &unit)) aspect = std::make_pair(x, y);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return aspect;
}

// Only the screen's own size records the pixel aspect; every size keeps sharp pixels.
TEST(PictureSize, SizedPngFiles) {
  using Kind = platform::PictureSize::Kind;
  TempDir dir;
  for (const int screenWidth : {320, 640}) {
    platform::RgbImage screen{screenWidth, 200, {}};
    for (int i = 0; i < screenWidth * 200; ++i) {
      // Both widths are multiples of 16, so i % 16 alone would make the rows alike and hide a
      // vertical error. Adding the row number shifts each row by one colour: pixel (0, 1) has
      // colour 1.
      screen.pixels.push_back(
          platform::colorRgb[static_cast<std::size_t>((i + i / screenWidth) % 16)]);
    }
    struct Case {
      platform::PictureSize size;
      int width, height;
      bool aspect;
    };
    // These cover the screen's own size, whole blocks for 4:3, plain doubling, and a reduction to
    // 100x75 where no whole block fits.
    const Case cases[] = {
        {{}, screenWidth, 200, true},
        {{Kind::fourByThree, 0, 0},
         screenWidth == 320 ? 1600 : 3200,
         screenWidth == 320 ? 1200 : 2400,
         false},
        {{Kind::exact, 2 * screenWidth, 400}, 2 * screenWidth, 400, false},
        {{Kind::exact, 100, 75}, 100, 75, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(screenWidth) + " to " + std::to_string(c.width) + "x" +
                   std::to_string(c.height));
      const fs::path path = dir / "s.png";
      std::string error;
      ASSERT_TRUE(platform::WriteSizedPngFile(path.string(), screen, c.size, error)) << error;
      int width = 0, height = 0;
      const auto aspect = AspectOf(path, width, height);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(aspect.has_value(), c.aspect);
      if (aspect) {
        // This aspect makes the screen 4:3: 320 / 6 to 200 / 5 is 53.3 to 40, and 640 / 12 gives
        // the same 53.3.
        EXPECT_EQ(*aspect,
                  std::make_pair(png_uint_32(screenWidth == 320 ? 6 : 12), png_uint_32(5)));
      }
      platform::RgbaImage image;
      ASSERT_TRUE(platform::ReadPngFile(path.string(), image, error)) << error;
      // Compares a sample of the pixels. Steps of 7 and 3 share no factor with the block sizes
      // used here except 6 and 12, so the points fall at varying places within the blocks.
      for (int y = 0; y < c.height; y += 7) {
        for (int x = 0; x < c.width; x += 3) {
          // The source column under the centre of column x is (x + 1/2) * screenWidth / width,
          // doubled to stay in whole numbers. For 320 columns shown in 100, x = 3 gives 7 * 320 /
          // 200 = 11.
          const int fromX =
              static_cast<int>((2 * x + 1) * std::int64_t{screenWidth} / (2 * c.width));
          const int fromY = static_cast<int>((2 * y + 1) * std::int64_t{200} / (2 * c.height));
          ASSERT_EQ(image.At(x, y), 0xFF000000u | screen.At(fromX, fromY)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace umo::testing
