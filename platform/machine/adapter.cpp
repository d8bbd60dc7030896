#include "platform/machine/adapter.h"

#include <cstring>

#include "platform/host/vector_units.h"
#include "platform/machine/font.h"

namespace umo::platform {

void Adapter::SetMode(std::uint8_t mode) {
  mode_ = mode;
  ScreenImage& memory = *memory_;
  if (InGraphicsMode()) {
    memory.fill(0);
  } else {
    for (std::size_t i = 0; i < memory.size(); i += 2) {
      memory[i] = ' ';
      memory[i + 1] = 0x07;
    }
  }
  colorSelect_ = mode == 6 ? 0x3F : 0x30;
}

int ShownWidth(std::uint8_t mode) {
  return mode == 4 || mode == 5 || mode == 0 || mode == 1 ? 320 : 640;
}

std::uint8_t ShownColor(std::uint8_t mode, std::uint8_t colorSelect, std::uint8_t pixelValue) {
  const auto color = static_cast<std::uint8_t>(colorSelect & 0x0F);
  if (mode == 6) return pixelValue ? color : 0;
  if (pixelValue == 0) return color;
  const std::uint8_t bright = (colorSelect & 0x10) ? 8 : 0;
  static constexpr std::array<std::uint8_t, 4> palette0 = {0, 2, 4, 6};
  static constexpr std::array<std::uint8_t, 4> palette1 = {0, 3, 5, 7};
  static constexpr std::array<std::uint8_t, 4> burstOff = {0, 3, 4, 7};
  const auto& table = mode == 5 ? burstOff : (colorSelect & 0x20) ? palette1 : palette0;
  return static_cast<std::uint8_t>(table[pixelValue & 3] + bright);
}

int Adapter::Width() const {
  return ShownWidth(mode_);
}

std::uint8_t Adapter::ShownColor(std::uint8_t pixelValue) const {
  return platform::ShownColor(mode_, colorSelect_, pixelValue);
}

namespace {

// What each of the 256 values of a screen byte shows: its pixels from the high bits down, four
// in the 320 by 200 modes and eight in the 640 by 200 mode.
template <int pixelsPerByte>
using ByteTable = std::array<std::array<std::uint32_t, pixelsPerByte>, 256>;

// Built from the colours of the pixel values: the pixels of each half byte first, then each
// byte from its two halves.
template <int pixelsPerByte>
void FillByteTable(const std::array<std::uint32_t, 4>& rgb, ByteTable<pixelsPerByte>& table) {
  constexpr int bitsPerPixel = 8 / pixelsPerByte;
  constexpr int perHalf = pixelsPerByte / 2;
  constexpr unsigned pixelMask = (1U << bitsPerPixel) - 1;
  std::array<std::array<std::uint32_t, perHalf>, 16> halves{};
  for (unsigned half = 0; half < 16; ++half) {
    for (int i = 0; i < perHalf; ++i) {
      halves[half][static_cast<std::size_t>(i)] =
          rgb[(half >> ((perHalf - 1 - i) * bitsPerPixel)) & pixelMask];
    }
  }
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    std::memcpy(table[byte].data(), halves[byte >> 4].data(), sizeof halves[0]);
    std::memcpy(table[byte].data() + perHalf, halves[byte & 15].data(), sizeof halves[0]);
  }
}

// Every shown row, each screen byte turned into its pixels by one look-up and one copy.
template <int pixelsPerByte>
void RenderGraphics(const ScreenImage& memory, const std::array<std::uint32_t, 4>& rgb,
                    std::uint32_t* out) {
  ByteTable<pixelsPerByte> table;
  FillByteTable<pixelsPerByte>(rgb, table);
  for (int row = 0; row < screenRows; ++row) {
    const std::uint8_t* line = memory.data() + RowStart(row);
    for (int i = 0; i < screenRowBytes; ++i) {
      std::memcpy(out, table[line[i]].data(), sizeof table[0]);
      out += pixelsPerByte;
    }
  }
}

#ifdef UMO_X86_VECTORS
// The same with 32-byte stores where the processor has them. In mode 6 each store is one screen
// byte's eight pixels from the table. In mode 4 no table is read: each store is two screen
// bytes' eight pixels, each byte's value spread into the four 32-bit lanes of its pixels,
// shifted right by each pixel's place in the byte and masked to its value, which then picks
// the pixel's colour from the four with a lane permute. The look-ups, two 16-byte loads and an
// insert for every store, had made the loop three times as long as the stores alone
// (6.9 -> 4.5 us for the frame, memset of it 2.8 us).
template <int pixelsPerByte>
__attribute__((target("avx2"))) void RenderGraphicsAvx2(const ScreenImage& memory,
                                                        const std::array<std::uint32_t, 4>& rgb,
                                                        std::uint32_t* out) {
  if constexpr (pixelsPerByte == 4) {
    const __m256i colours =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb.data())));
    const __m256i places = _mm256_setr_epi32(6, 4, 2, 0, 6, 4, 2, 0);
    const __m256i value = _mm256_set1_epi32(3);
    // Store k of each eight screen bytes (loaded into both halves of a register) takes bytes 2k
    // and 2k + 1: byte 2k into each lane of the low half, byte 2k + 1 into the high half.
    __m256i spread[4];
    for (std::size_t k = 0; k < 4; ++k) {
      std::array<std::int8_t, 32> picks{};
      for (std::size_t j = 0; j < picks.size(); ++j) {
        picks[j] = j % 4 != 0 ? std::int8_t{-128}  // cleared
                              : static_cast<std::int8_t>(2 * k + (j >= 16 ? 1 : 0));
      }
      spread[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks.data()));
    }
    for (int row = 0; row < screenRows; ++row) {
      const std::uint8_t* line = memory.data() + RowStart(row);
      for (int i = 0; i < screenRowBytes; i += 8) {
        const __m256i bytes =
            _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + i)));
        for (const __m256i& picks : spread) {
          const __m256i values =
              _mm256_and_si256(_mm256_srlv_epi32(_mm256_shuffle_epi8(bytes, picks), places), value);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                              _mm256_permutevar8x32_epi32(colours, values));
          out += 8;
        }
      }
    }
  } else {
    ByteTable<pixelsPerByte> table;
    FillByteTable<pixelsPerByte>(rgb, table);
    for (int row = 0; row < screenRows; ++row) {
      const std::uint8_t* line = memory.data() + RowStart(row);
      for (int i = 0; i < screenRowBytes; ++i) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table[line[i]].data())));
        out += 8;
      }
    }
  }
}
#endif

// The text modes cell by cell: each character's glyph in its attribute's colours.
void RenderText(const ScreenImage& memory, int width, std::uint32_t* out) {
  const int columns = width / 8;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * columns + column) * 2;
      const Glyph& glyph = GlyphOf(memory[cell]);
      const std::uint8_t attribute = memory[cell + 1];
      const std::uint32_t foreground = colorRgb[attribute & 0x0F];
      const std::uint32_t background = colorRgb[(attribute >> 4) & 0x07];
      for (int line = 0; line < 8; ++line) {
        std::uint32_t* pixel =
            out + static_cast<std::size_t>(row * 8 + line) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(column * 8);
        const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
        for (int x = 0; x < 8; ++x) pixel[x] = ((bits >> (7 - x)) & 1) ? foreground : background;
      }
    }
  }
}

}  // namespace

void RenderScreen(const ScreenImage& memory, std::uint8_t mode, std::uint8_t colorSelect,
                  std::uint32_t* out) {
  if (mode < 4 || mode > 6) {
    RenderText(memory, ShownWidth(mode), out);
    return;
  }
  std::array<std::uint32_t, 4> rgb{};
  for (std::uint8_t v = 0; v < rgb.size(); ++v) rgb[v] = colorRgb[ShownColor(mode, colorSelect, v)];
#ifdef UMO_X86_VECTORS
  if (HasAvx2()) {
    if (mode == 6) {
      RenderGraphicsAvx2<8>(memory, rgb, out);
    } else {
      RenderGraphicsAvx2<4>(memory, rgb, out);
    }
    return;
  }
#endif
  if (mode == 6) {
    RenderGraphics<8>(memory, rgb, out);
  } else {
    RenderGraphics<4>(memory, rgb, out);
  }
}

RgbImage Adapter::Render() const {
  RgbImage image;
  Render(image);
  return image;
}

void Adapter::Render(RgbImage& frame) const {
  frame.width = Width();
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * height);
  RenderScreen(*memory_, mode_, colorSelect_, frame.pixels.data());
}

}  // namespace umo::platform
