#include "tools/umo-pic/info.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/host/quoted.h"
#include "platform/machine/screen.h"

namespace umo::pic {

namespace {

using platform::pictureFileBytes;
using platform::PictureHeader;
using platform::pictureHeaderBytes;
using platform::PictureRead;
using platform::screenBytes;

constexpr std::uint8_t endOfFileMark = 0x1A;

// `digits` is a minimum width, so short values get leading zeros: 7 with two digits gives 07. The
// buffer holds seven digits and the terminator; callers here ask for 2 or 4.
std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Bytes(std::uint64_t count) {
  return Grouped(count) + (count == 1 ? " byte" : " bytes");
}

// What a drawing's edges look like when its bytes are read as four colours, row by row across
// the 200 shown rows.
struct EdgeCount {
  // Together these come to 320 times the number of rows, as each pixel is counted once.
  std::array<std::uint64_t, 4> values{};  // pixels of each value
  std::uint64_t edges = 0;                // neighbours across a row that differ
  // "Lone" means that the pixel on the far side has another value or lies outside the row.
  std::uint64_t fringes = 0;              // a lone 1 before a 3, a 3 before a lone 2
  std::uint64_t mirrors = 0;              // a 3 before a lone 1, a lone 2 before a 3
};

// Each row is unpacked in full before its edges are judged, because the test for a lone pixel
// looks one place beyond the pair. For the run 0 1 3 3 2 0 this counts four edges and two fringes
// (1 before 3, 3 before 2) and no mirror image.
EdgeCount CountEdges(const platform::ScreenImage& screen) {
  EdgeCount count;
  std::array<std::uint8_t, 320> row{};
  for (int y = 0; y < platform::screenRows; ++y) {
    const std::size_t start = platform::RowStart(y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      // Four pixels share a byte, the leftmost in the top two bits. Pixel 5 is in the row's second
      // byte, shifted down by 4.
      row[x] = static_cast<std::uint8_t>((screen[start + x / 4] >> (6 - 2 * (x % 4))) & 3);
      ++count.values[row[x]];
    }
    for (std::size_t x = 0; x + 1 < row.size(); ++x) {
      const std::uint8_t a = row[x];
      const std::uint8_t b = row[x + 1];
      if (a == b) continue;
      ++count.edges;
      // A row's end counts as a different neighbour; testing it first also keeps the index inside
      // the row.
      const bool aloneBefore = x == 0 || row[x - 1] != a;
      const bool aloneAfter = x + 2 >= row.size() || row[x + 2] != b;
      if ((a == 1 && b == 3 && aloneBefore) || (a == 3 && b == 2 && aloneAfter)) ++count.fringes;
      if ((a == 3 && b == 1 && aloneAfter) || (a == 2 && b == 3 && aloneBefore)) ++count.mirrors;
    }
  }
  return count;
}

// How the bits of the shown rows look read as the 640-pixel mode. That mode's shapes and
// dithers begin and end at any pixel alike, so the six-bit stretches that start at even pixels
// and those that start at odd ones come in the same shares; a four-colour picture's bits come
// in pairs, the two halves of one colour number, and its stretches differ with where they
// start. Its pixels being less than half as wide as tall, a picture of the 640-pixel mode
// changes across a row hardly more often than down a column (a dither about as often), where
// the two halves of four-colour numbers change at random.
struct BitCount {
  std::array<std::array<std::uint64_t, 64>, 2> windows{};  // by start (even, odd) and bits
  std::array<std::uint64_t, 2> lit{};                      // the stretches with a bit set
  std::uint64_t across = 0;                                // neighbours in a row that differ
  std::uint64_t down = 0;                                  // neighbours in a column that differ
};

constexpr std::size_t windowBits = 6;

BitCount CountBits(const platform::ScreenImage& screen) {
  BitCount count;
  std::array<std::uint8_t, 640> row{};
  std::array<std::uint8_t, 640> above{};
  for (int y = 0; y < platform::screenRows; ++y) {
    const std::size_t start = platform::RowStart(y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      row[x] = static_cast<std::uint8_t>((screen[start + x / 8] >> (7 - x % 8)) & 1);
      if (y > 0) count.down += row[x] != above[x];
      if (x > 0) count.across += row[x] != row[x - 1];
    }
    // As many stretches from even as from odd starts.
    for (std::size_t x = 0; x + windowBits + 1 <= row.size(); ++x) {
      unsigned window = 0;
      for (std::size_t i = 0; i < windowBits; ++i) window = window << 1 | row[x + i];
      if (window == 0) continue;
      ++count.windows[x % 2][window];
      ++count.lit[x % 2];
    }
    above = row;
  }
  return count;
}

// How far apart the shares of the stretches from even and from odd starts are, in percent of
// all (half the sum of the differences of each kind's share).
std::uint64_t PhaseDifference(const BitCount& count) {
  const std::uint64_t even = count.lit[0];
  const std::uint64_t odd = count.lit[1];
  std::uint64_t apart = 0;
  for (std::size_t w = 0; w < 64; ++w) {
    const std::uint64_t a = count.windows[0][w] * odd;
    const std::uint64_t b = count.windows[1][w] * even;
    apart += a > b ? a - b : b - a;
  }
  return apart * 100 / (2 * even * odd);
}

std::string Address(const PictureHeader& h) {
  return Hex(h.segment, 4) + ":" + Hex(h.offset, 4);
}

// What does not match a screen dump's usual header, field by field.
std::string Unusual(const PictureHeader& h) {
  // A default header supplies the usual values, while the texts below spell them out, so both must
  // change together.
  const PictureHeader usual;
  std::vector<std::string> parts;
  if (h.type != usual.type) parts.push_back("type " + Hex(h.type, 2) + ", not FD");
  if (h.segment != usual.segment) parts.push_back("segment " + Hex(h.segment, 4) + ", not B800");
  if (h.offset != usual.offset) parts.push_back("offset " + Hex(h.offset, 4) + ", not 0000");
  if (h.length != usual.length) {
    parts.push_back("length " + Bytes(h.length) + ", not " + Grouped(screenBytes));
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// The short case has to leave first: the subtraction below is unsigned and would wrap for a file
// smaller than a whole picture.
std::string DescribeAfter(const PictureRead& picture) {
  if (picture.IsShort()) return "nothing (the file is short)";
  const std::uint64_t after = picture.fileBytes - pictureFileBytes;
  if (after == 0) return "nothing";
  // Bytes that the header says belong to the saved memory, then whatever comes after the save.
  const std::uint64_t saveEnd = pictureHeaderBytes + std::uint64_t{picture.header.length};
  // A usual length of 16,384 ends the save just where the picture ends, so nothing more is saved.
  // With length 32,768 and 100 bytes after the picture, saved is 100 of the other 16,384. The
  // comparison keeps the subtraction from wrapping when the header gives a smaller length.
  const std::uint64_t saved =
      saveEnd > pictureFileBytes ? std::min<std::uint64_t>(saveEnd - pictureFileBytes, after) : 0;
  std::vector<std::string> parts;
  if (saved > 0) {
    parts.push_back(saved == saveEnd - pictureFileBytes
                        ? "the other " + Grouped(saved) + " of the " +
                              Grouped(picture.header.length) + " saved bytes"
                        : Grouped(saved) + " of the other " + Grouped(saveEnd - pictureFileBytes) +
                              " saved bytes (the file " + "ends before the save does)");
  }
  const std::uint64_t rest = after - saved;
  if (rest > 0) {
    // `rest` comes from the file's length, but `after` holds only the bytes that were read, so the
    // index is checked first. For the largest length, 65,535, the mark is at index 49,151, the
    // last one infoAfterBytes covers.
    const bool mark = saved < picture.after.size() && picture.after[saved] == endOfFileMark;
    if (!mark && saved == 0) {
      return Bytes(rest) + (rest == 1 ? " that belongs" : " that belong") + " to no picture";
    }
    if (mark) {
      parts.push_back("the end-of-file mark 1A");
      // The mark is itself part of `rest`, hence one less.
      if (rest > 1) parts.push_back(Bytes(rest - 1) + " more");
    } else {
      parts.push_back(Bytes(rest) + " that belong to no picture");
    }
  }
  // A single byte reads "1 byte, the end-of-file mark 1A"; more are introduced by a colon and
  // listed in file order.
  std::string text = Bytes(after) + (after == 1 ? ", " : ": ");
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", then ") + parts[i];
  return text;
}

std::string ModeName(ModeGuess::Mode mode) {
  switch (mode) {
    case ModeGuess::Mode::fourColor:
      return "4 or 5, 320 by 200 in four colours";
    case ModeGuess::Mode::twoColor:
      return "6, 640 by 200 in two colours";
    case ModeGuess::Mode::any:
      return "any";
    case ModeGuess::Mode::none:
      break;
  }
  return "none of the adapter's";
}

}  // namespace

// A comma goes in where the digits still to come are a multiple of three: in 16391 before the 3,
// with three left. The test on i keeps 391 from starting with one.
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

ModeGuess GuessMode(const PictureRead& picture) {
  using Mode = ModeGuess::Mode;
  const PictureHeader& h = picture.header;
  if (picture.PictureBytes() == 0) {
    return {Mode::any, "the file holds no picture bytes, so every mode shows only the backdrop"};
  }
  if (h.segment != 0xB800) {
    return {Mode::none, "the header says " + Bytes(h.length) + " were saved from " + Address(h) +
                            ", not from the screen at B800:0000"};
  }
  // A save a little longer than the screen holds the screen and some bytes after it; one of
  // another adapter's modes needs room for more colours or more pixels.
  if (h.length >= otherModeBytes) {
    return {Mode::none, "the header says " + Bytes(h.length) + " were saved from " + Address(h) +
                            ", more than the adapter's " + Grouped(screenBytes) +
                            "-byte screen holds: another adapter's mode"};
  }

  const EdgeCount count = CountEdges(picture.screen);
  const std::uint64_t lit = count.values[1] + count.values[2] + count.values[3];
  if (lit == 0) return {Mode::any, "nothing is drawn, so every mode shows only the backdrop"};
  const std::string tally = std::to_string(count.fringes) + " against " +
                            std::to_string(count.mirrors) + " mirror images";
  if (count.fringes >= 8 && count.fringes >= 3 * count.mirrors) {
    return {Mode::twoColor,
            "read as four colours, its shapes have the fringes that one-pixel details of the "
            "640-pixel mode leave (a lone 1 before 3, 3 before a lone 2: " +
                tally + ")"};
  }
  if (count.values[1] == 0 && count.values[2] == 0) {
    return {Mode::any,
            "only pixel values 0 and 3 occur, so both modes show the same shapes: the "
            "four-colour modes in colour 3, the two-colour mode in its foreground"};
  }
  if (count.values[3] == 0 && (count.values[1] == 0 || count.values[2] == 0)) {
    const char* value = count.values[1] != 0 ? "1" : "2";
    return {Mode::fourColor, std::string("only pixel values 0 and ") + value +
                                 " occur: in the 640-pixel mode every second pixel across "
                                 "would always be dark"};
  }
  const BitCount bits = CountBits(picture.screen);
  constexpr std::uint64_t fewestStretches = 256;
  constexpr std::uint64_t mostPhaseDifference = 5;  // percent
  if (bits.lit[0] >= fewestStretches && bits.lit[1] >= fewestStretches) {
    const std::uint64_t apart = PhaseDifference(bits);
    // At most half as often again across as down. Across a row: 639 neighbours in each of
    // 200 rows; down a column: 640 in each of 199.
    const bool hardlyBusierAcross = 2 * bits.across * 640 * 199 <= 3 * bits.down * 639 * 200;
    if (apart <= mostPhaseDifference && hardlyBusierAcross) {
      return {Mode::twoColor,
              "read as the 640-pixel mode, its bits look the same from even and from odd pixels "
              "on (" +
                  std::to_string(apart) +
                  "% apart) and change across hardly more often than down, as that mode's "
                  "dithers and drawings do; four colours come in pairs of bits"};
    }
  }
  if (count.edges < 16) {
    return {Mode::fourColor,
            "too little is drawn to tell; four colours are what the title program shows"};
  }
  return {Mode::fourColor,
          "read as four colours, its shapes' left and right edges match, as four-colour "
          "drawings' do, without the fringes of the 640-pixel mode (" +
              tally + ")"};
}

std::string DescribePicture(const std::string& name, const PictureRead& picture) {
  std::string text = platform::ShownName(name) + ": " + Bytes(picture.fileBytes) + "\n";

  const auto bytes = picture.header.Bytes();
  const std::size_t headerRead = std::min(picture.bytesRead, pictureHeaderBytes);
  std::string hex;
  for (std::size_t i = 0; i < headerRead; ++i) {
    if (i > 0) hex += ' ';
    hex += Hex(bytes[i], 2);
  }
  if (headerRead < pictureHeaderBytes) {
    text += "  header: only " + std::to_string(headerRead) + " of its 7 bytes";
    if (!hex.empty()) text += " (" + hex + ")";
    text += "\n";
  } else {
    const PictureHeader& h = picture.header;
    text += "  header: " + hex + ": type " + Hex(h.type, 2) + ", segment " + Hex(h.segment, 4) +
            ", offset " + Hex(h.offset, 4) + ", length " + Hex(h.length, 4) + " (" +
            Bytes(h.length) + "); " +
            (h.IsUsual() ? std::string("the usual screen-dump header")
                         : "not the usual screen-dump header: " + Unusual(h)) +
            "\n";
  }

  text += "  picture: ";
  if (picture.IsShort()) {
    text += "short, " + Grouped(picture.PictureBytes()) + " of its " + Grouped(screenBytes) +
            " bytes; the rest shows as the backdrop\n";
  } else {
    text += "all " + Grouped(screenBytes) + " bytes\n";
  }
  text += "  after the picture: " + DescribeAfter(picture) + "\n";

  const ModeGuess guess = GuessMode(picture);
  text += "  mode: " + ModeName(guess.mode) + " (a guess): " + guess.reason + "\n";
  return text;
}

}  // namespace umo::pic
