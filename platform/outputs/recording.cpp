#include "platform/outputs/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"
#include "platform/outputs/gif.h"

namespace umo::platform {

namespace {

constexpr std::uint64_t longestDelay = std::numeric_limits<std::uint16_t>::max();

std::uint64_t Hundredths(std::uint64_t ticks) {
  return ticks / Recording::hundredthTicks;
}

// The smallest rectangle holding every pixel in which two pictures of one size differ; empty
// where they are the same.
Rect ChangedRect(const RgbImage& before, const RgbImage& after) {
  int left = after.width;
  int right = -1;
  int top = after.height;
  int bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    const auto* a =
        before.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(after.width);
    const auto* b =
        after.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(after.width);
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
  return {left, top, right - left + 1, bottom - top + 1};
}

// Where a pixel of a graphics mode sits in its row's bytes, packed from the high bits.
struct PixelLayout {
  explicit PixelLayout(const Adapter& adapter)
      : bits(adapter.Mode() == 6 ? 1 : 2), perByte(8 / bits), mask((1 << bits) - 1) {}
  int Value(const std::uint8_t* row, int x) const {
    return (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask;
  }
  int bits;
  int perByte;
  int mask;
};

// The smallest rectangle holding every pixel that shows differently in two screens of one
// graphics mode and one colour register (`colors`); empty where they show alike. Only the bytes
// that differ are looked at pixel by pixel.
Rect ChangedPixels(const Adapter& before, const Adapter& after,
                   const std::vector<std::uint32_t>& colors) {
  const PixelLayout layout(after);
  const int width = after.Width();
  int left = width;
  int right = -1;
  int top = screenRows;
  int bottom = -1;
  for (int y = 0; y < screenRows; ++y) {
    const std::uint8_t* a = before.Memory().data() + RowStart(y);
    const std::uint8_t* b = after.Memory().data() + RowStart(y);
    if (std::memcmp(a, b, screenRowBytes) == 0) continue;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = screenRowBytes - 1;
    while (a[last] == b[last]) --last;
    auto differs = [&](int x) {
      return colors[static_cast<std::size_t>(layout.Value(a, x))] !=
             colors[static_cast<std::size_t>(layout.Value(b, x))];
    };
    int x0 = first * layout.perByte;
    int x1 = (last + 1) * layout.perByte - 1;
    while (x0 <= x1 && !differs(x0)) ++x0;
    if (x0 > x1) continue;
    while (!differs(x1)) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

std::vector<std::uint32_t> ShownColors(const Adapter& adapter) {
  if (!adapter.InGraphicsMode()) return {colorRgb.begin(), colorRgb.end()};
  std::vector<std::uint32_t> colors(adapter.Mode() == 6 ? 2 : 4);
  for (std::size_t v = 0; v < colors.size(); ++v) {
    colors[v] = colorRgb[adapter.ShownColor(static_cast<std::uint8_t>(v))];
  }
  return colors;
}

bool ShowSame(const Adapter& a, const Adapter& b) {
  const bool sameRegister = a.ColorSelect() == b.ColorSelect();
  if (a.Mode() == b.Mode() && sameRegister &&
      std::memcmp(a.Memory().data(), b.Memory().data(), screenBytes) == 0) {
    return true;
  }
  if (a.Mode() != b.Mode() || !a.InGraphicsMode()) {
    const RgbImage first = a.Render();
    const RgbImage second = b.Render();
    return first.width == second.width && first.pixels == second.pixels;
  }
  if (sameRegister) return ChangedPixels(a, b, ShownColors(a)).width == 0;
  // Other colours: every pixel is looked at.
  const std::vector<std::uint32_t> colorsA = ShownColors(a);
  const std::vector<std::uint32_t> colorsB = ShownColors(b);
  const PixelLayout layout(a);
  for (int y = 0; y < screenRows; ++y) {
    const std::uint8_t* rowA = a.Memory().data() + RowStart(y);
    const std::uint8_t* rowB = b.Memory().data() + RowStart(y);
    for (int x = 0; x < a.Width(); ++x) {
      if (colorsA[static_cast<std::size_t>(layout.Value(rowA, x))] !=
          colorsB[static_cast<std::size_t>(layout.Value(rowB, x))]) {
        return false;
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

std::uint16_t Recording::Wait(const Adapter& adapter, std::uint16_t milliseconds) {
  if (ended_) return milliseconds;
  Look(adapter);
  const std::uint64_t before = now_;
  Advance(std::uint64_t{milliseconds} * ticksPerMillisecond);
  return static_cast<std::uint16_t>((now_ - before) / ticksPerMillisecond);
}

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
  Finish(Hundredths(now_) - Hundredths(start_));
  ended_ = true;
}

void Recording::Advance(std::uint64_t ticks, bool withinLimit) {
  const std::uint64_t before = now_;
  now_ += ticks;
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
    if (lasted < shortestDelay) {
      *current_ = adapter;
      return;
    }
    Finish(lasted);
  }
  if (!current_) current_ = std::make_unique<Adapter>();
  *current_ = adapter;
  start_ = now_;
}

// Makes the picture on the screen a frame; the picture the frames add up to is then this one,
// and its copy is the one that the next picture is kept in.
void Recording::Finish(std::uint64_t hundredths) {
  const Adapter& picture = *current_;
  const std::vector<std::uint32_t> colors = ShownColors(picture);
  const bool whole = !shown_ || picture.Mode() != shown_->Mode();
  // In a graphics mode whose colours stay, the screen bytes tell what changed; otherwise the
  // pictures as shown are compared.
  const bool byBytes =
      !whole && picture.InGraphicsMode() && picture.ColorSelect() == shown_->ColorSelect();
  std::optional<RgbImage> image;
  Rect rect{0, 0, picture.Width(), screenRows};
  if (byBytes) {
    rect = ChangedPixels(*shown_, picture, colors);
  } else {
    image = picture.Render();
    if (!whole) rect = ChangedRect(shown_->Render(), *image);
  }
  if (rect.width == 0) {
    std::swap(shown_, current_);
    Lengthen(hundredths);
    return;
  }
  RecordedFrame frame;
  frame.screenWidth = picture.Width();
  frame.rect = rect;
  frame.colors = colors;
  frame.pixels.reserve(static_cast<std::size_t>(rect.width) *
                       static_cast<std::size_t>(rect.height));
  // Each pixel as the first of the mode's colours that shows like it: two pixel values, or two
  // colour numbers, may show alike.
  auto first = [&](std::uint32_t rgb) {
    return static_cast<std::uint8_t>(std::find(colors.begin(), colors.end(), rgb) - colors.begin());
  };
  if (image) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x)
        frame.pixels.push_back(first(image->At(x, y)));
    }
  } else {
    std::vector<std::uint8_t> index(colors.size());
    for (std::size_t v = 0; v < colors.size(); ++v) index[v] = first(colors[v]);
    const PixelLayout layout(picture);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const std::uint8_t* row = picture.Memory().data() + RowStart(y);
      for (int x = rect.x; x < rect.x + rect.width; ++x) {
        frame.pixels.push_back(index[static_cast<std::size_t>(layout.Value(row, x))]);
      }
    }
  }
  std::swap(shown_, current_);
  Push(std::move(frame), hundredths);
}

// A frame that shows nothing new adds its time to the frame before it.
void Recording::Lengthen(std::uint64_t hundredths) {
  RecordedFrame& last = frames_.back();
  const std::uint64_t room = longestDelay - last.delay;
  const std::uint64_t added = std::min(room, hundredths);
  last.delay = static_cast<std::uint16_t>(last.delay + added);
  if (hundredths == added) return;
  // What does not fit into one delay goes on in a frame that redraws one pixel as it is.
  RecordedFrame more;
  more.screenWidth = last.screenWidth;
  more.rect = {last.rect.x, last.rect.y, 1, 1};
  more.colors = last.colors;
  more.pixels = {last.pixels.front()};
  Push(std::move(more), hundredths - added);
}

void Recording::Push(RecordedFrame frame, std::uint64_t hundredths) {
  frame.delay = static_cast<std::uint16_t>(std::min(hundredths, longestDelay));
  frames_.push_back(std::move(frame));
  if (hundredths > longestDelay) Lengthen(hundredths - longestDelay);
}

bool Recorder::Finish(const Adapter& adapter, std::string& error) {
  if (!finished_) {
    finished_ = true;
    recording_.End(adapter);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!EncodeGif(recording_.Frames(), options_.size, bytes, why)) {
      error_ = "cannot write " + QuotedPath(options_.path) + ": " + why;
    } else {
      written_ = WriteFileWhole(options_.path, bytes, error_);
    }
  }
  error = error_;
  return written_;
}

std::optional<std::uint64_t> ParseSeconds(std::string_view text) {
  constexpr std::uint64_t day = 24 * 60 * 60;
  std::uint64_t seconds = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    seconds = seconds * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (seconds > day) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  std::uint64_t milliseconds = seconds * 1000;
  if (i < text.size() && text[i] == '.') {
    if (i + 1 == text.size()) return std::nullopt;
    std::uint64_t place = 100;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, place /= 10) {
      if (place == 0) return std::nullopt;
      milliseconds += place * static_cast<std::uint64_t>(text[i] - '0');
    }
  }
  if (i != text.size() || milliseconds > day * 1000) return std::nullopt;
  return milliseconds;
}

void TakeRecordingTimes(const Settings& settings, RecordingOptions& options,
                        std::vector<std::string>& notes) {
  if (settings.recordHold) {
    if (const auto hold = ParseSeconds(*settings.recordHold)) {
      options.holdMilliseconds = static_cast<std::uint32_t>(*hold);
    } else {
      notes.push_back("UMO_RECORD_HOLD: " + Quoted(*settings.recordHold) +
                      " is not a number of seconds (holding for 2)");
    }
  }
  if (settings.recordMax) {
    const auto limit = ParseSeconds(*settings.recordMax);
    if (limit && *limit > 0) {
      options.limitMilliseconds = *limit;
    } else {
      notes.push_back("UMO_RECORD_MAX: " + Quoted(*settings.recordMax) +
                      " is not a number of seconds above 0 (recording without a limit)");
    }
  }
}

bool CanCreateFile(const std::string& path, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  error = "cannot write " + QuotedPath(path) + ": " + std::strerror(errno);
  return false;
}

}  // namespace umo::platform
