#pragma once
// What a picture file holds, told to a person: its length, the header's fields and whether they
// are a screen dump's usual ones, what follows the picture, whether the file is short, and the
// mode its bytes look as if they were saved in.

#include <cstdint>
#include <string>

#include "platform/files/picture_file.h"

namespace umo::pic {

// The bytes after the picture that `info` looks at: enough to reach the end of the largest
// memory save a header can describe (65,535 bytes after the header) and the mark after it.
inline constexpr std::size_t infoAfterBytes =
    platform::pictureHeaderBytes + 65535 + 1 - platform::pictureFileBytes;

// The fewest bytes a screen of another adapter's mode with more colours or more pixels than
// these takes (320 by 200 in sixteen colours, 640 by 200 in four): a longer save is not this
// adapter's screen.
inline constexpr std::size_t otherModeBytes = 32000;

struct ModeGuess {
  enum class Mode { none, any, fourColor, twoColor };
  Mode mode = Mode::none;
  std::string reason;
};

// Which mode the picture looks as if it was saved in. Only a guess: the file does not say.
//
// Read as four colours, a drawing of the 640-pixel mode leaves fringes where its shapes begin or
// end half-way through a pair of its pixels: a run of lit pixels that starts on the second pixel
// of a pair reads as value 1 before 3, one that ends on the first pixel of a pair as 3 before 2.
// A four-colour drawing has as many of these as of their mirror images (3 before 1, 2 before
// 3), since each area it paints has a left and a right edge alike. Where there are no such
// fringes (a dither of the 640-pixel mode has as many of each), the bits are read as that
// mode's pixels: its pictures look alike from even and odd pixels on, and change across a row
// hardly more often than down a column.
ModeGuess GuessMode(const platform::PictureRead& picture);

// The lines `umo-pic info` prints for one file, each ending in a line break; `name` is how the
// file was named on the command line, shown escaped where it holds bytes that are not printable.
std::string DescribePicture(const std::string& name, const platform::PictureRead& picture);

// 16391 as "16,391".
std::string Grouped(std::uint64_t value);

}  // namespace umo::pic
