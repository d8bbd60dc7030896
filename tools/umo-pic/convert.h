#pragma once
// Making a picture file from a drawing made elsewhere: the image brought to the screen's size by
// area averaging, then each pixel given the nearest of the colours the mode shows, with or
// without dithering. Colours are compared as the eye sees them (OKLab) and mixed as light mixes
// (linear light), so that a dithered area shows about the colour it stands for.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files/png.h"
#include "platform/machine/screen.h"
#include "tools/umo-pic/view.h"

namespace umo::pic {

enum class Dither {
  none,       // each pixel the nearest colour
  ordered,    // an 8 by 8 threshold pattern between the two colours that mix to the pixel's best
  diffusion,  // each pixel's error spread to its unmade neighbours (7/16, 3/16, 5/16, 1/16)
};

struct MakeOptions {
  // The mode and the backdrop and palette to make the picture for. With autoBackdrop or
  // autoPalette those are chosen instead, and `view` says only the mode.
  ViewSettings view = ViewSettings::Title();
  bool autoBackdrop = false;
  bool autoPalette = false;
  Dither dither = Dither::none;
};

struct MadePicture {
  platform::ScreenImage screen{};
  ViewSettings view;  // what it was made for, chosen values included
};

// Fully transparent parts of the image are pixel value 0 (the backdrop in the four-colour
// modes, black in the two-colour mode); partly transparent ones are laid over its colour. Exact
// colours of the mode at the screen's size, or at a whole multiple of it, give back the screen
// bytes that show them.
MadePicture MakePicture(const platform::RgbaImage& image, const MakeOptions& options);

// One pixel's light: linear red, green and blue from 0 to 1, premultiplied by `alpha`.
struct Light {
  float r = 0;
  float g = 0;
  float b = 0;
  float alpha = 0;
};

// The image brought to width by height by area averaging: each result pixel the average of the
// part of the image it covers, in linear light, parts of pixels weighed by how much is covered.
std::vector<Light> AreaAverage(const platform::RgbaImage& image, int width, int height);

// The pixel values (0 to colours - 1, rows from the top) that show `light` best under
// `settings`, composed over the colour of pixel value 0 where it is transparent.
std::vector<std::uint8_t> ChooseValues(const std::vector<Light>& light, int width, int height,
                                       const ViewSettings& settings, Dither dither);

// Pixel values packed into screen memory in the mode's layout.
platform::ScreenImage PackScreen(const std::vector<std::uint8_t>& values, int width, int height,
                                 int bitsPerPixel);

}  // namespace umo::pic
