// SaveScreen and SavePicture on any unit: the screen written as a PNG or a picture file through
// the emulated machine's whole-file writer, so that a file is written whole or not at all and
// a failure throws instead of passing unseen. A link at the name is refused rather than
// replaced: it is most likely the person's own. So is a name that says another format (a PNG
// into shot.gif, a picture file over shot.png), which would be opened as what it is not.

#include <stdexcept>
#include <string>
#include <umo/unit.hpp>

#include "platform/files/output_name.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "platform/files/whole_file.h"

namespace umo {

namespace {

void RefuseOtherFormatsName(const std::string& file, platform::OutputFormat format) {
  if (auto mismatch = platform::NameMismatch(file, format)) {
    throw FileError(file, *mismatch);
  }
}

}  // namespace

void SaveScreen(const Unit& unit, std::string_view path, std::string_view size) {
  std::string why;
  const auto parsed = platform::ParsePictureSize(size, why, true);
  if (!parsed) throw std::invalid_argument("SaveScreen: " + why);
  platform::RgbImage image;
  image.pixels.resize(shownFramePixels);
  image.width = ShownFrame(unit, image.pixels);
  image.height = platform::Adapter::height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * platform::Adapter::height);
  const std::string file(path);
  RefuseOtherFormatsName(file, platform::OutputFormat::png);
  std::string error;
  if (!platform::NoLinkAt(file, error) ||
      !platform::WriteSizedPngFile(file, image, *parsed, error)) {
    throw FileError(file, error);
  }
}

void SavePicture(const Unit& unit, std::string_view path) {
  const std::string file(path);
  RefuseOtherFormatsName(file, platform::OutputFormat::picture);
  std::string error;
  if (!platform::NoLinkAt(file, error) || !platform::WritePictureFile(file, unit.screen, error)) {
    throw FileError(file, error);
  }
}

}  // namespace umo
