/*
 * Turns looks at an adapter into timed, cropped frames and writes them as a GIF. Time here is a
 * count of ticks in now_, moved on by waits and holds and not by a clock. Each event first calls
 * Look, which closes the picture before it if the screen has changed, and then moves the time on.
 * Finish crops a closed picture to what changed since shown_, the last picture put into frames_,
 * and hands it to Push or Lengthen. current_ is the picture still on show and not yet a frame, so
 * End must run before the frames are encoded.
 */
#include "platform/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/gif.h"
#include "platform/whole_file.h"

namespace umo::platform {

namespace {

// A frame's delay is 16 bits of hundredths of a second, so 65,535, or about 655 seconds, is the
// most that one frame can last.
constexpr std::uint64_t longestDelay = std::numeric_limits<std::uint16_t>::max();

// Rounds down. Durations are taken as the difference of two rounded moments, not as a rounded
// difference, so that remainders do not add up over many frames: from 1.5 to 3.2 hundredths counts
// as 3 - 1 = 2.
std::uint64_t Hundredths(std::uint64_t ticks) {
  return ticks / Recording::hundredthTicks;
}

// The smallest rectangle holding every pixel in which two pictures of one size differ; empty
// where they are the same.
PixelRect ChangedRect(const RgbImage& before, const RgbImage& after) {
  int left = after.width;
  int right = -1;
  int top = after.height;
  int bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    const auto* a =
        before.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(after.width);
    const auto* b =
        after.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(after.width);
    // Passing over equal rows also guarantees that the two scans below meet a differing pixel,
    // which is why they need no bounds check.
    if (std::equal(a, a + after.width, b)) continue;
    top = std::min(top, y);
    bottom = y;
    int x = 0;
    while (a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = after.width - 1;
    while (a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (bottom < 0) return {};
  // Both edges are inclusive, hence the + 1: changes from column 3 to column 7 give a width of 5.
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

// In a graphics mode the index into the result is the pixel value itself, with two values in mode
// 6 and four in the others. ShowSame and Finish both rely on that order.
std::vector<std::uint32_t> ShownColors(const Adapter& adapter) {
  if (!adapter.InGraphicsMode()) return {colorRgb.begin(), colorRgb.end()};
  std::vector<std::uint32_t> colors(adapter.Mode() == 6 ? 2 : 4);
  for (std::size_t v = 0; v < colors.size(); ++v) {
    colors[v] = colorRgb[adapter.ShownColor(static_cast<std::uint8_t>(v))];
  }
  return colors;
}

// Compares what a viewer would see, not the state: different memory or registers still count as
// the same if each pixel comes out in the same colour. The cheap tests come first, and rendering
// is kept for text and for a change of mode.
bool ShowSame(const Adapter& a, const Adapter& b) {
  const bool sameRegister = a.ColorSelect() == b.ColorSelect();
  if (a.Mode() == b.Mode() && sameRegister && a.Memory() == b.Memory()) return true;
  if (a.Mode() != b.Mode() || !a.InGraphicsMode()) {
    const RgbImage first = a.Render();
    const RgbImage second = b.Render();
    return first.width == second.width && first.pixels == second.pixels;
  }
  // One graphics mode: only the bytes that differ, or all of them when the colours differ, are
  // looked at pixel by pixel.
  const std::vector<std::uint32_t> colorsA = ShownColors(a);
  const std::vector<std::uint32_t> colorsB = ShownColors(b);
  const int bits = a.Mode() == 6 ? 1 : 2;
  const int mask = (1 << bits) - 1;
  for (int row = 0; row < screenRows; ++row) {
    // Only bytes that belong to a screen row are compared, so a change in the unused end of a bank
    // makes no new picture.
    const std::size_t start = RowStart(row);
    for (std::size_t i = start; i < start + screenRowBytes; ++i) {
      const std::uint8_t byteA = a.Memory()[i];
      const std::uint8_t byteB = b.Memory()[i];
      // Equal bytes can be passed over only under the same register; under another one the same
      // pixel value may show a different colour.
      if (byteA == byteB && sameRegister) continue;
      // With 2 bits a pixel, bytes 1Bh and 1Ah differ only at shift 0, as values 3 and 2, and that
      // counts only if those two values show different colours.
      for (int shift = 0; shift < 8; shift += bits) {
        if (colorsA[static_cast<std::size_t>((byteA >> shift) & mask)] !=
            colorsB[static_cast<std::size_t>((byteB >> shift) & mask)]) {
          return false;
        }
      }
    }
  }
  return true;
}

Recording::Recording(std::uint32_t holdMilliseconds, std::optional<std::uint64_t> limitMilliseconds)
    : holdTicks_(std::uint64_t{holdMilliseconds} * ticksPerMillisecond),
      limitTicks_(limitMilliseconds
                      ? std::optional<std::uint64_t>(*limitMilliseconds * ticksPerMillisecond)
                      : std::nullopt) {}

void Recording::OperationEnded(const Adapter& adapter) {
  if (!ended_) Look(adapter);
}

// Returns the whole milliseconds by which the recording moved on, which is less than asked where
// the limit cuts in: with a limit of 10,000 ms and 9,500 gone, a wait of 2,000 returns 500. Once
// the recording has ended, the wait is returned as it came.
std::uint16_t Recording::Wait(const Adapter& adapter, std::uint16_t milliseconds) {
  if (ended_) return milliseconds;
  Look(adapter);
  const std::uint64_t before = now_;
  Advance(std::uint64_t{milliseconds} * ticksPerMillisecond);
  return static_cast<std::uint16_t>((now_ - before) / ticksPerMillisecond);
}

// The picture that waits for a key is held for the set time, and the flag tells End not to hold
// the same picture again.
void Recording::KeyRead(const Adapter& adapter) {
  if (ended_) return;
  Look(adapter);
  Advance(holdTicks_);
  heldSinceChange_ = true;
}

void Recording::End(const Adapter& adapter) {
  if (ended_) return;
  Look(adapter);
  // The end holds the last picture too, unless a key read holds it already.
  if (!heldSinceChange_) Advance(holdTicks_, false);
  // Look has filled current_ by now, even if End is the first call of all.
  Finish(*current_, Hundredths(now_) - Hundredths(start_));
  ended_ = true;
}

void Recording::Advance(std::uint64_t ticks, bool withinLimit) {
  const std::uint64_t before = now_;
  now_ += ticks;
  // The limit cuts a step short but never turns the time back: from 900 with a limit of 1,000, a
  // step of 300 ends at 1,000.
  if (withinLimit && limitTicks_ && now_ > *limitTicks_) now_ = std::max(before, *limitTicks_);
}

// The picture on the screen now: nothing happens while it shows what the recording shows
// already; otherwise it ends the picture before it, which becomes a frame once it has lasted the
// shortest delay, and gives its place to this one if it has not.
void Recording::Look(const Adapter& adapter) {
  if (current_ && ShowSame(adapter, *current_)) return;
  // A picture drawn without a wait since the last one had no time at all: it is shown for a
  // window's frame.
  if (current_ && now_ == lastChange_) Advance(frameTicks);
  lastChange_ = now_;
  heldSinceChange_ = false;
  if (current_) {
    const std::uint64_t lasted = Hundredths(now_) - Hundredths(start_);
    // Only the picture is replaced. start_ stays, so the time of the dropped picture counts
    // towards the one that takes its place, and none is lost.
    if (lasted < shortestDelay) {
      *current_ = adapter;
      return;
    }
    Finish(*current_, lasted);
  }
  current_ = adapter;
  start_ = now_;
}

void Recording::Finish(const Adapter& picture, std::uint64_t hundredths) {
  RgbImage image = picture.Render();
  // A crop makes sense only against a picture of the same mode and width; otherwise, and for the
  // first frame, the whole picture is stored.
  const bool whole = frames_.empty() || picture.Mode() != shownMode_ || image.width != shown_.width;
  const PixelRect rect =
      whole ? PixelRect{0, 0, image.width, image.height} : ChangedRect(shown_, image);
  // A picture can equal the last frame when a short-lived one between them was dropped. The first
  // frame is whole, so frames_ has an entry to lengthen here.
  if (rect.width == 0) {
    Lengthen(hundredths);
    return;
  }
  RecordedFrame frame;
  frame.screenWidth = image.width;
  frame.rect = rect;
  frame.colors = ShownColors(picture);
  frame.pixels.reserve(static_cast<std::size_t>(rect.width) *
                       static_cast<std::size_t>(rect.height));
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::uint32_t rgb = image.At(x, y);
      // The first of the mode's colours that is this one: two pixel values may show alike.
      const auto found = std::find(frame.colors.begin(), frame.colors.end(), rgb);
      frame.pixels.push_back(static_cast<std::uint8_t>(found - frame.colors.begin()));
    }
  }
  // The whole picture is kept, not the crop, because the next comparison needs each of its pixels.
  shown_ = std::move(image);
  shownMode_ = picture.Mode();
  Push(std::move(frame), hundredths);
}

// A frame that shows nothing new adds its time to the frame before it.
void Recording::Lengthen(std::uint64_t hundredths) {
  // Needs at least one frame in the list.
  RecordedFrame& last = frames_.back();
  const std::uint64_t room = longestDelay - last.delay;
  const std::uint64_t added = std::min(room, hundredths);
  last.delay = static_cast<std::uint16_t>(last.delay + added);
  if (hundredths == added) return;
  // What does not fit into one delay goes on in a frame that redraws one pixel as it is.
  RecordedFrame more;
  // Adding 70,000 to a frame with a delay of 65,000 fills it with 535; the other 69,465 become
  // one-pixel frames of 65,535 and 3,930.
  more.screenWidth = last.screenWidth;
  more.rect = {last.rect.x, last.rect.y, 1, 1};
  more.colors = last.colors;
  // The first stored pixel is the top left one of the rectangle, so it matches the position given
  // above.
  more.pixels = {last.pixels.front()};
  Push(std::move(more), hundredths - added);
}

// Push and Lengthen call each other until the time is used up; each new frame takes up to 65,535
// of it.
void Recording::Push(RecordedFrame frame, std::uint64_t hundredths) {
  frame.delay = static_cast<std::uint16_t>(std::min(hundredths, longestDelay));
  frames_.push_back(std::move(frame));
  if (hundredths > longestDelay) Lengthen(hundredths - longestDelay);
}

// Only the first call ends the recording and writes the file; later calls give back the stored
// result and message.
bool Recorder::Finish(const Adapter& adapter, std::string& error) {
  if (!finished_) {
    finished_ = true;
    recording_.End(adapter);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!EncodeGif(recording_.Frames(), options_.size, bytes, why)) {
      error_ = "cannot write '" + options_.path + "': " + why;
    } else {
      written_ = WriteFileWhole(options_.path, bytes, error_);
    }
  }
  error = error_;
  return written_;
}

// Reads digits with up to three decimals and returns milliseconds, at most one day: "2.5" gives
// 2,500 and "1.25" gives 1,250. Empty text, ".5", "5.", a sign, a space or a fourth decimal gives
// nothing.
std::optional<std::uint64_t> ParseSeconds(std::string_view text) {
  constexpr std::uint64_t day = 24 * 60 * 60;
  std::uint64_t seconds = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    seconds = seconds * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Tested after each digit, so a long run of digits cannot overflow.
    if (seconds > day) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  std::uint64_t milliseconds = seconds * 1000;
  if (i < text.size() && text[i] == '.') {
    if (i + 1 == text.size()) return std::nullopt;
    std::uint64_t place = 100;
    // place goes 100, 10, 1 and then 0, and at 0 a further digit is refused.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, place /= 10) {
      if (place == 0) return std::nullopt;
      milliseconds += place * static_cast<std::uint64_t>(text[i] - '0');
    }
  }
  if (i != text.size() || milliseconds > day * 1000) return std::nullopt;
  return milliseconds;
}

// A value that cannot be read leaves the option as it was and adds a note. A hold of 0 is
// accepted, a limit of 0 is not.
void TakeRecordingTimes(const Settings& settings, RecordingOptions& options,
                        std::vector<std::string>& notes) {
  if (settings.recordHold) {
    if (const auto hold = ParseSeconds(*settings.recordHold)) {
      // Fits in 32 bits, since ParseSeconds returns at most 86,400,000.
      options.holdMilliseconds = static_cast<std::uint32_t>(*hold);
    } else {
      notes.push_back("UMO_RECORD_HOLD: '" + *settings.recordHold +
                      "' is not a number of seconds (holding for 2)");
    }
  }
  if (settings.recordMax) {
    const auto limit = ParseSeconds(*settings.recordMax);
    if (limit && *limit > 0) {
      options.limitMilliseconds = *limit;
    } else {
      notes.push_back("UMO_RECORD_MAX: '" + *settings.recordMax +
                      "' is not a number of seconds above 0 (recording without a limit)");
    }
  }
}

// Tests the folder only, for the right to write and to search, and creates nothing.
bool CanCreateFile(const std::string& path, std::string& error) {
  const std::size_t slash = path.rfind('/');
  // "a.gif" is tested in ".", "/a.gif" in "/" and "out/a.gif" in "out".
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  error = "cannot write '" + path + "': " + std::strerror(errno);
  return false;
}

}  // namespace umo::platform
