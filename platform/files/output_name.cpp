/*
 * Compares the extension of an output path with the format to be written, and words the problem
 * when they disagree. One table is searched both ways: NameMismatch looks up the extension to
 * learn what the name claims, and Of looks up the format to find its description and the extension
 * to suggest. An extension that is not in the table raises no objection.
 */
#include "platform/files/output_name.h"

#include <array>
#include <cctype>
#include <filesystem>

#include "platform/host/quoted.h"

namespace umo::platform {

namespace {

struct Named {
  std::string_view extension;  // lower case, without its dot
  std::string_view what;       // "a PNG picture"
  // Empty for a kind that is recognised but not written. An empty optional equals no OutputFormat,
  // so such a row conflicts with whichever format is asked for.
  std::optional<OutputFormat> format;
};

// The formats that umo writes, and others that a name may well be meant for.
constexpr std::array<Named, 22> named = {{
    {"png", "a PNG picture", OutputFormat::png},
    {"gif", "a GIF", OutputFormat::gif},
    {"pic", "a picture file", OutputFormat::picture},
    {"screen", "the screen's 16,384 bytes", OutputFormat::screen},
    {"script", "a script", OutputFormat::script},
    {"jpg", "a JPEG picture", std::nullopt},
    {"jpeg", "a JPEG picture", std::nullopt},
    {"bmp", "a BMP picture", std::nullopt},
    {"webp", "a WebP picture", std::nullopt},
    {"tif", "a TIFF picture", std::nullopt},
    {"tiff", "a TIFF picture", std::nullopt},
    {"avif", "an AVIF picture", std::nullopt},
    {"heic", "a HEIC picture", std::nullopt},
    {"ico", "an icon", std::nullopt},
    {"svg", "an SVG drawing", std::nullopt},
    {"ppm", "a Netpbm picture", std::nullopt},
    {"pgm", "a Netpbm picture", std::nullopt},
    {"pbm", "a Netpbm picture", std::nullopt},
    {"pnm", "a Netpbm picture", std::nullopt},
    {"mp4", "an MP4 video", std::nullopt},
    {"webm", "a WebM video", std::nullopt},
    {"apng", "an animated PNG", std::nullopt},
}};

const Named& Of(OutputFormat format) {
  for (const Named& n : named) {
    if (n.format == format) return n;
  }
  // Each enumerator has a row above, so a new OutputFormat needs one too, or it would be described
  // as the first row.
  return named[0];
}

}  // namespace

std::optional<std::string> NameMismatch(std::string_view path, OutputFormat format) {
  // Only the last extension counts: "a.png.JPG" gives ".JPG", which becomes "jpg" below. A name
  // that is just ".png" has no extension.
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.size() < 2) return std::nullopt;  // none, or a lone dot
  extension.erase(0, 1);
  // tolower is defined only for unsigned char values and EOF, so a negative char must be converted
  // first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : named) {
    if (n.extension != extension) continue;
    if (n.format == format) return std::nullopt;
    const Named& written = Of(format);
    return QuotedPath(path) + " is named as " + std::string(n.what) + ", but what is written is " +
           std::string(written.what) + ": name it ." + std::string(written.extension);
  }
  return std::nullopt;
}

}  // namespace umo::platform
