#include "platform/outputs/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/files/output_name.h"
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

void FrameTally::Count(const RecordedFrame& frame) {
  ++frames_;
  widths_.insert(frame.screenWidth);
  const std::uint64_t uses = ++uses_[frame.colors];
  if (uses > commonUses_) {
    common_ = frame.colors;
    commonUses_ = uses;
  }
}

Recording::Recording(FrameSink& sink, std::uint32_t holdMilliseconds,
                     std::optional<std::uint64_t> limitMilliseconds)
    : sink_(sink),
      holdTicks_(std::uint64_t{holdMilliseconds} * ticksPerMillisecond),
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
  if (now_ > before) latestStood_ = true;
  return static_cast<std::uint16_t>((now_ - before) / ticksPerMillisecond);
}

void Recording::KeyRead(const Adapter& adapter) {
  if (ended_) return;
  Look(adapter);
  Advance(holdTicks_);
  latestStood_ = true;
  heldSinceChange_ = true;
}

void Recording::End(const Adapter& adapter) {
  if (ended_) return;
  Look(adapter);
  // The end holds the last picture too, unless a key read holds it already; the last frame is
  // the picture the program ended with, whatever stood before it.
  if (!heldSinceChange_) Advance(holdTicks_, false);
  latestStood_ = true;
  FinishGroup(Hundredths(now_) - Hundredths(start_));
  if (last_) sink_.Take(*std::move(last_));
  last_.reset();
  ended_ = true;
}

void Recording::Advance(std::uint64_t ticks, bool withinLimit) {
  const std::uint64_t before = now_;
  now_ += ticks;
  if (withinLimit && limitTicks_ && now_ > *limitTicks_) now_ = std::max(before, *limitTicks_);
}

// The picture on the screen now: nothing happens while it shows what the recording shows
// already. Otherwise the pictures since the last frame become the next frame once they have
// lasted the shortest delay; until then this one joins them.
void Recording::Look(const Adapter& adapter) {
  if (latest_ && ShowSame(adapter, *latest_)) return;
  // A picture drawn without a wait since the last one had no time at all: it is shown for a
  // window's frame.
  if (latest_ && now_ == lastChange_) Advance(frameTicks);
  lastChange_ = now_;
  heldSinceChange_ = false;
  if (latest_) {
    const std::uint64_t lasted = Hundredths(now_) - Hundredths(start_);
    if (lasted < shortestDelay) {
      if (latestStood_) {
        std::swap(stood_, latest_);
        haveStood_ = true;
      }
      if (!latest_) latest_ = std::make_unique<Adapter>();
      *latest_ = adapter;
      latestStood_ = false;
      return;
    }
    FinishGroup(lasted);
  }
  if (!latest_) latest_ = std::make_unique<Adapter>();
  *latest_ = adapter;
  latestStood_ = false;
  haveStood_ = false;
  start_ = now_;
}

// The pictures since the last frame as one frame: the last of them that stood through a wait,
// or the last of them if none did. Drawing done without a wait after a picture that stood
// (a sprite taken away to be drawn again), which reaches the shortest delay only as its time is
// counted in whole hundredths, is no frame of its own: its time goes to that picture's frame.
void Recording::FinishGroup(std::uint64_t hundredths) {
  const bool stood = latestStood_ || haveStood_;
  if (!stood && lastFrameStood_ && now_ - start_ < shortestDelay * hundredthTicks) {
    Lengthen(hundredths);
    return;
  }
  Finish(latestStood_ || !haveStood_ ? latest_ : stood_, hundredths);
  lastFrameStood_ = stood;
}

// Makes the picture a frame; the picture the frames add up to is then this one, and its copy is
// the one that the next picture is kept in.
void Recording::Finish(std::unique_ptr<Adapter>& kept, std::uint64_t hundredths) {
  const Adapter& picture = *kept;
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
    std::swap(shown_, kept);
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
  std::swap(shown_, kept);
  Push(std::move(frame), hundredths);
}

// A frame that shows nothing new adds its time to the frame before it.
void Recording::Lengthen(std::uint64_t hundredths) {
  RecordedFrame& last = *last_;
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
  if (last_) sink_.Take(*std::move(last_));
  last_ = std::move(frame);
  if (hundredths > longestDelay) Lengthen(hundredths - longestDelay);
}

// The frames of a recording in a scratch file, each as it is finished, and read back in order
// for the GIF. A frame is its fields, its colours and its pixels, as this program keeps them:
// the file lives only as long as the recording.
class Recorder::Spool final : public FrameSink {
 public:
  explicit Spool(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 16);
  }
  ~Spool() override { std::fclose(file_); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void Take(RecordedFrame&& frame) override {
    if (!error_.empty()) return;
    const Fields fields{frame.screenWidth,
                        frame.rect.x,
                        frame.rect.y,
                        frame.rect.width,
                        frame.rect.height,
                        frame.delay,
                        static_cast<int>(frame.colors.size())};
    if (!Put(&fields, sizeof fields) ||
        !Put(frame.colors.data(), frame.colors.size() * sizeof(std::uint32_t)) ||
        !Put(frame.pixels.data(), frame.pixels.size())) {
      error_ = std::strerror(errno);
      return;
    }
    tally_.Count(frame);
  }

  // What has gone into the file, and the first failure to write it.
  std::uint64_t Bytes() const { return bytes_; }
  const std::string& Error() const { return error_; }
  const FrameTally& Tally() const { return tally_; }

  // From the first frame again.
  bool Rewind(std::string& why) {
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
      why = std::strerror(errno);
      return false;
    }
    return true;
  }
  // The next frame; false after the last, or with `why` set if it cannot be read.
  bool Next(RecordedFrame& frame, std::string& why) {
    Fields fields{};
    const std::size_t got = std::fread(&fields, 1, sizeof fields, file_);
    if (got == 0 && std::feof(file_)) return false;
    const bool sound = got == sizeof fields && fields.colors > 0 && fields.colors <= 16 &&
                       fields.width > 0 && fields.height > 0 &&
                       fields.x + fields.width <= fields.screenWidth &&
                       fields.y + fields.height <= screenRows;
    if (!sound) return Unreadable(why);
    frame.screenWidth = fields.screenWidth;
    frame.rect = {fields.x, fields.y, fields.width, fields.height};
    frame.delay = static_cast<std::uint16_t>(fields.delay);
    frame.colors.resize(static_cast<std::size_t>(fields.colors));
    frame.pixels.resize(static_cast<std::size_t>(fields.width) *
                        static_cast<std::size_t>(fields.height));
    const std::size_t colorBytes = frame.colors.size() * sizeof(std::uint32_t);
    if (std::fread(frame.colors.data(), 1, colorBytes, file_) != colorBytes ||
        std::fread(frame.pixels.data(), 1, frame.pixels.size(), file_) != frame.pixels.size()) {
      return Unreadable(why);
    }
    return true;
  }

 private:
  struct Fields {
    int screenWidth, x, y, width, height, delay, colors;
  };

  bool Put(const void* data, std::size_t size) {
    bytes_ += size;
    return std::fwrite(data, 1, size, file_) == size;
  }
  bool Unreadable(std::string& why) {
    why = std::ferror(file_) ? std::strerror(errno) : "the recording's frames were cut short";
    return false;
  }

  std::FILE* file_;
  std::uint64_t bytes_ = 0;
  std::string error_;
  FrameTally tally_;
};

bool MemoryRecording::Encode(const Adapter& adapter, std::vector<std::uint8_t>& bytes,
                             std::string& why) {
  recording_.End(adapter);
  return EncodeGif(frames_, size_, bytes, why);
}

std::unique_ptr<Recorder> Recorder::Make(RecordingOptions options, std::string& error) {
  if (auto mismatch = NameMismatch(options.path, OutputFormat::gif)) {
    error = *mismatch;
    return nullptr;
  }
  if (!CanWriteWhole(options.path, error)) return nullptr;
  std::FILE* file = OpenScratchFile(options.path, error);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<Recorder>(new Recorder(std::move(options), std::make_unique<Spool>(file)));
}

Recorder::Recorder(RecordingOptions options, std::unique_ptr<Spool> spool)
    : options_(std::move(options)),
      spool_(std::move(spool)),
      recording_(*spool_, options_.holdMilliseconds, options_.limitMilliseconds) {}

Recorder::~Recorder() = default;

void Recorder::OperationEnded(const Adapter& adapter) {
  if (finished_) return;
  recording_.OperationEnded(adapter);
  CutIfFull(adapter);
}

std::uint16_t Recorder::Wait(const Adapter& adapter, std::uint16_t milliseconds) {
  if (finished_) return milliseconds;
  const std::uint16_t within = recording_.Wait(adapter, milliseconds);
  CutIfFull(adapter);
  return within;
}

void Recorder::KeyRead(const Adapter& adapter) {
  if (finished_) return;
  recording_.KeyRead(adapter);
  CutIfFull(adapter);
}

std::optional<int> Recorder::EndAsked() const {
  if (finished_ || !recording_.LimitReached()) return std::nullopt;
  return 0;
}

bool Recorder::RunEnded(const Adapter& adapter) {
  if (finished_) return written_;
  const bool atLimit = recording_.LimitReached();
  std::string error;
  if (!Finish(adapter, error)) {
    std::fprintf(stderr, "%s: recording not written: %s\n", options_.program.c_str(),
                 error.c_str());
  } else if (atLimit) {
    std::fprintf(stderr, "%s: recording %s ended at its time limit; program stopped\n",
                 options_.program.c_str(), QuotedPath(options_.path).c_str());
  }
  return written_;
}

void Recorder::CutIfFull(const Adapter& adapter) {
  const bool full = spool_->Bytes() >= options_.mostFrameBytes;
  if (!full && recording_.Ticks() < options_.longestMilliseconds * Recording::ticksPerMillisecond) {
    return;
  }
  std::string error;
  const bool written = Finish(adapter, error);
  constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
  const std::uint64_t bytes = options_.mostFrameBytes;
  std::string most;
  if (!full) {
    most = std::to_string(options_.longestMilliseconds / 1000) +
           " s, the longest a recording may last";
  } else {
    most = (bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                  : std::to_string(bytes) + " bytes") +
           " of frames, the most a recording may hold";
  }
  std::fprintf(stderr, "%s: recording %s cut at %s; the run goes on%s\n", options_.program.c_str(),
               QuotedPath(options_.path).c_str(), most.c_str(), written ? " unrecorded" : "");
  if (!written) {
    std::fprintf(stderr, "%s: recording not written: %s\n", options_.program.c_str(),
                 error.c_str());
  }
}

bool Recorder::Finish(const Adapter& adapter, std::string& error) {
  if (!finished_) {
    finished_ = true;
    recording_.End(adapter);
    if (!spool_->Error().empty()) {
      error_ = "cannot write " + QuotedPath(options_.path) +
               ": cannot keep its frames: " + spool_->Error();
    } else {
      Spool& spool = *spool_;
      written_ = WriteFileWhole(
          options_.path,
          [&](std::FILE* file, std::string& why) {
            return spool.Rewind(why) &&
                   EncodeGif(
                       spool.Tally(),
                       [&](RecordedFrame& frame, std::string& unread) {
                         return spool.Next(frame, unread);
                       },
                       options_.size,
                       [file](std::span<const std::uint8_t> bytes, std::string& failed) {
                         if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
                           return true;
                         }
                         failed = std::strerror(errno);
                         return false;
                       },
                       why);
          },
          error_);
    }
    // The scratch file goes at once; the recording is done with it.
    spool_.reset();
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

}  // namespace umo::platform
