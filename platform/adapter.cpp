/*
 * Turns the bytes of screen memory into an RGB picture, read as the current mode lays them out.
 * SetMode clears the memory and resets the colour register; Render changes neither, and sends
 * graphics pixels through ShownColor or leaves text cells to RenderText. The memory is reached
 * through a pointer, so each Render works from its present bytes.
 */
#include "platform/adapter.h"

#include "platform/font.h"

namespace umo::platform {

void Adapter::SetMode(std::uint8_t mode) {
  mode_ = mode;
  ScreenImage& memory = *memory_;
  if (InGraphicsMode()) {
    memory.fill(0);
  } else {
    // A text cell is a character byte and then its attribute. 0x07 gives colour 7 on 0; a zero
    // attribute would draw text in the colour of its background.
    for (std::size_t i = 0; i < memory.size(); i += 2) {
      memory[i] = ' ';
      memory[i + 1] = 0x07;
    }
  }
  // As ShownColor reads them, 0x3F makes lit mode 6 pixels colour 15, while 0x30 means background
  // 0, bright, palette1: pixel value 1 in mode 4 becomes 3 + 8 = 11.
  colorSelect_ = mode == 6 ? 0x3F : 0x30;
}

int Adapter::Width() const {
  return mode_ == 4 || mode_ == 5 || mode_ == 0 || mode_ == 1 ? 320 : 640;
}

std::uint8_t Adapter::ShownColor(std::uint8_t pixelValue) const {
  const auto color = static_cast<std::uint8_t>(colorSelect_ & 0x0F);
  if (mode_ == 6) return pixelValue ? color : 0;
  // The background takes all four low bits as they are, so the bright bit is not added to it.
  if (pixelValue == 0) return color;
  const std::uint8_t bright = (colorSelect_ & 0x10) ? 8 : 0;
  static constexpr std::array<std::uint8_t, 4> palette0 = {0, 2, 4, 6};
  static constexpr std::array<std::uint8_t, 4> palette1 = {0, 3, 5, 7};
  static constexpr std::array<std::uint8_t, 4> burstOff = {0, 3, 4, 7};
  // Mode 5 ignores the palette bit but keeps the bright one.
  const auto& table = mode_ == 5 ? burstOff : (colorSelect_ & 0x20) ? palette1 : palette0;
  return static_cast<std::uint8_t>(table[pixelValue & 3] + bright);
}

RgbImage Adapter::Render() const {
  RgbImage image;
  image.width = Width();
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(image.width) * height, colorRgb[0]);
  if (!InGraphicsMode()) {
    RenderText(image);
    return image;
  }

  const ScreenImage& memory = *memory_;
  const int bitsPerPixel = mode_ == 6 ? 1 : 2;
  const int pixelsPerByte = 8 / bitsPerPixel;
  const auto pixelMask = static_cast<std::uint8_t>((1 << bitsPerPixel) - 1);
  std::array<std::uint32_t, 4> rgb{};
  // Colours are worked out once per picture, so the pixel loop only indexes.
  for (std::uint8_t v = 0; v <= pixelMask; ++v) rgb[v] = colorRgb[ShownColor(v)];

  for (int row = 0; row < height; ++row) {
    const std::size_t line = RowStart(row);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t byte = memory[line + static_cast<std::size_t>(x / pixelsPerByte)];
      // The leftmost pixel sits in the highest bits: at two bits per pixel, x = 5 is in byte 1
      // with shift (4 - 1 - 1) * 2 = 4.
      const int shift = (pixelsPerByte - 1 - x % pixelsPerByte) * bitsPerPixel;
      image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
                   static_cast<std::size_t>(x)] = rgb[(byte >> shift) & pixelMask];
    }
  }
  return image;
}

void Adapter::RenderText(RgbImage& image) const {
  const int columns = image.width / 8;
  const ScreenImage& memory = *memory_;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * columns + column) * 2;
      const Glyph& glyph = GlyphOf(memory[cell]);
      const std::uint8_t attribute = memory[cell + 1];
      const std::uint32_t foreground = colorRgb[attribute & 0x0F];
      // Bit 7 is dropped, so 0x9E draws like 0x1E: colour 14 on 1.
      const std::uint32_t background = colorRgb[(attribute >> 4) & 0x07];
      for (int line = 0; line < 8; ++line) {
        const std::size_t start =
            static_cast<std::size_t>(row * 8 + line) * static_cast<std::size_t>(image.width) +
            static_cast<std::size_t>(column * 8);
        const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
        for (int x = 0; x < 8; ++x) {
          image.pixels[start + static_cast<std::size_t>(x)] =
              ((bits >> (7 - x)) & 1) ? foreground : background;
        }
      }
    }
  }
}

}  // namespace umo::platform
