/*
 * Turns a size given as text into a picture size, and a screen into a PNG of that size.
 * SizePicture prefers whole blocks: BlockScale gives the factors and the screen is passed on
 * unscaled, for WritePngFile to repeat its pixels. An exact size that blocks cannot make is
 * resampled by ResizeSharp instead, with both factors left at 1.
 */
#include "platform/files/picture_size.h"

#include <charconv>

#include "platform/files/png.h"
#include "platform/host/quoted.h"

namespace umo::platform {

namespace {

// WritePng refuses factors above 16, so BlockScale must not hand them out.
constexpr int maxBlock = 16;

std::optional<int> Side(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so the end check refuses "12a"; it
  // does take a minus sign, which the lower bound refuses.
  if (failure != std::errc{} || end != digits.data() + digits.size() || digits[0] == '+' ||
      value < 1 || value > pictureMaxSide) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<PictureSize> ParsePictureSize(std::string_view text, std::string& why,
                                            bool exactToo) {
  if (text == "screen") return PictureSize{};
  if (text == "4:3") return PictureSize{PictureSize::Kind::fourByThree, 0, 0};
  // The split is at the first x, so in "640x400x2" the height text is "400x2", which Side refuses.
  const std::size_t x = text.find('x');
  if (exactToo && x != std::string_view::npos) {
    const auto width = Side(text.substr(0, x));
    const auto height = Side(text.substr(x + 1));
    if (width && height) return PictureSize{PictureSize::Kind::exact, *width, *height};
  }
  why = exactToo ? "the size must be screen, 4:3 or WxH (each 1 to " +
                       std::to_string(pictureMaxSide) + "), not " + Quoted(text)
                 : "the size must be screen or 4:3, not " + Quoted(text);
  return std::nullopt;
}

bool ScreenshotScale(int screenWidth, int& scaleX, int& scaleY) {
  if (screenWidth == 320) {
    scaleX = 5;
    scaleY = 6;
    return true;
  }
  if (screenWidth == 640) {
    scaleX = 5;
    scaleY = 12;
    return true;
  }
  return false;
}

bool BlockScale(const PictureSize& size, int screenWidth, int screenHeight, int& scaleX,
                int& scaleY) {
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  switch (size.kind) {
    case PictureSize::Kind::screen:
      scaleX = scaleY = 1;
      return true;
    case PictureSize::Kind::fourByThree:
      return ScreenshotScale(screenWidth, scaleX, scaleY);
    case PictureSize::Kind::exact:
      if (size.width % screenWidth != 0 || size.height % screenHeight != 0) return false;
      // For a 320 by 200 screen, 1280 by 800 gives 4 by 4 blocks, but 3200 by 3400 needs 17 down
      // and is left to ResizeSharp.
      if (size.width / screenWidth > maxBlock || size.height / screenHeight > maxBlock) {
        return false;
      }
      scaleX = size.width / screenWidth;
      scaleY = size.height / screenHeight;
      return true;
  }
  return false;
}

RgbImage ResizeSharp(const RgbImage& image, int width, int height) {
  RgbImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    // The centre of file row y, (y + 1/2) / height of the way down, lies in this picture row.
    const int fromY = static_cast<int>((std::int64_t{2} * y + 1) * image.height / (2 * height));
    for (int x = 0; x < width; ++x) {
      // With 320 columns made 500, x = 2 takes 5 * 320 / 1000 = 1 and the last, x = 499, takes 999
      // * 320 / 1000 = 319, so the index stays inside the picture.
      const int fromX = static_cast<int>((std::int64_t{2} * x + 1) * image.width / (2 * width));
      out.pixels[at++] = image.At(fromX, fromY);
    }
  }
  return out;
}

SizedPicture SizePicture(const RgbImage& screen, const PictureSize& size) {
  SizedPicture sized;
  // BlockScale leaves the factors alone when it returns false, so the other branches keep
  // SizedPicture's 1 by 1.
  if (BlockScale(size, screen.width, screen.height, sized.scaleX, sized.scaleY)) {
    sized.image = screen;
  } else if (size.kind == PictureSize::Kind::exact) {
    sized.image = ResizeSharp(screen, size.width, size.height);
  } else {
    // A screen without a screenshot size (none of the adapter's): its own size.
    sized.image = screen;
  }
  return sized;
}

bool WriteSizedPngFile(const std::string& path, const RgbImage& screen, const PictureSize& size,
                       std::string& error) {
  const SizedPicture sized = SizePicture(screen, size);
  return WritePngFile(path, sized.image, sized.scaleX, sized.scaleY, error);
}

}  // namespace umo::platform
