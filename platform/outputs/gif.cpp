// The one place that knows giflib.
#include "platform/outputs/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <map>
#include <memory>

namespace umo::platform {

namespace {

struct ColorMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapFree>;

ColorMap MakeColorMap(const std::vector<std::uint32_t>& colors) {
  std::vector<GifColorType> entries;
  for (const std::uint32_t rgb : colors) {
    entries.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                       static_cast<GifByteType>(rgb)});
  }
  return ColorMap(GifMakeMapObject(static_cast<int>(entries.size()), entries.data()));
}

// Where giflib's bytes go, and why they could not go there.
struct Output {
  const ByteSink& sink;
  std::string why;
};

int Put(GifFileType* gif, const GifByteType* data, int length) {
  auto* output = static_cast<Output*>(gif->UserData);
  if (!output->why.empty()) return 0;
  const std::span bytes(data, static_cast<std::size_t>(length));
  if (!output->sink(bytes, output->why)) {
    if (output->why.empty()) output->why = "write error";
    return 0;
  }
  return length;
}

// Writes through giflib, keeping the first error.
class Encoder {
 public:
  explicit Encoder(Output& output) : output_(output) {
    int error = 0;
    gif_ = EGifOpen(&output_, Put, &error);
    if (!gif_) error_ = error;
  }
  ~Encoder() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  GifFileType* Gif() const { return gif_; }
  bool Check(int result) {
    if (result == GIF_ERROR && error_ == 0) error_ = gif_ ? gif_->Error : E_GIF_ERR_NOT_WRITEABLE;
    return error_ == 0;
  }
  bool Ok() const { return gif_ != nullptr && error_ == 0; }
  // Writes the end of the file and lets go of giflib.
  bool Close() {
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (result == GIF_ERROR && error_ == 0) error_ = error;
    return error_ == 0;
  }
  // The output's own reason where it failed, else giflib's.
  std::string Why() const {
    if (!output_.why.empty()) return output_.why;
    const char* text = GifErrorString(error_);
    return text ? text : "GIF encoding failed";
  }

 private:
  Output& output_;
  GifFileType* gif_ = nullptr;
  int error_ = 0;
};

}  // namespace

bool GifAvailable() {
  return true;
}

bool EncodeGif(const FrameTally& tally, const FrameSource& next, PictureSize size,
               const ByteSink& out, std::string& why) {
  if (tally.Frames() == 0) {
    why = "nothing was recorded";
    return false;
  }
  // The picture holds the widest frame at the size asked for; every frame is blown up to fill it.
  int width = 0;
  int height = 0;
  for (const int screenWidth : tally.ScreenWidths()) {
    int across = 1;
    int down = 1;
    if (!BlockScale(size, screenWidth, Adapter::height, across, down)) {
      why = "a recording is made only of whole blocks of the screen's pixels";
      return false;
    }
    width = std::max(width, screenWidth * across);
    height = std::max(height, Adapter::height * down);
  }
  // The colours most frames are drawn in are the file's own; the frames in other colours carry
  // theirs.
  const std::vector<std::uint32_t>& common = tally.CommonColors();

  Output output{out, {}};
  Encoder encoder(output);
  if (!encoder.Ok()) {
    why = encoder.Why();
    return false;
  }
  GifFileType* gif = encoder.Gif();
  EGifSetGifVersion(gif, true);
  const ColorMap fileColors = MakeColorMap(common);
  encoder.Check(EGifPutScreenDesc(gif, width, height, 8, 0, fileColors.get()));

  // Played again and again: the application extension that viewers look for, count 0.
  static constexpr char loopName[] = "NETSCAPE2.0";
  GifByteType loopForever[] = {1, 0, 0};
  encoder.Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
  encoder.Check(EGifPutExtensionBlock(gif, 11, loopName));
  encoder.Check(EGifPutExtensionBlock(gif, 3, loopForever));
  encoder.Check(EGifPutExtensionTrailer(gif));

  std::vector<GifPixelType> line;
  RecordedFrame frame;
  std::uint64_t frames = 0;
  while (encoder.Ok()) {
    std::string unread;
    if (!next(frame, unread)) {
      if (!unread.empty()) {
        why = unread;
        return false;
      }
      break;
    }
    ++frames;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = frame.delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    encoder.Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));

    const int across = width / frame.screenWidth;
    const int down = height / Adapter::height;
    const ColorMap frameColors = frame.colors == common ? nullptr : MakeColorMap(frame.colors);
    // giflib keeps a copy of the last frame's own colours and drops it without freeing it when a
    // frame has none: it is given back here first.
    if (!frameColors && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    encoder.Check(EGifPutImageDesc(gif, frame.rect.x * across, frame.rect.y * down,
                                   frame.rect.width * across, frame.rect.height * down, false,
                                   frameColors.get()));
    line.resize(static_cast<std::size_t>(frame.rect.width * across));
    for (int y = 0; y < frame.rect.height && encoder.Ok(); ++y) {
      const std::uint8_t* row =
          frame.pixels.data() + static_cast<std::size_t>(y * frame.rect.width);
      for (int x = 0; x < frame.rect.width; ++x) {
        std::fill_n(line.begin() + x * across, across, row[x]);
      }
      for (int i = 0; i < down && encoder.Ok(); ++i) {
        encoder.Check(EGifPutLine(gif, line.data(), static_cast<int>(line.size())));
      }
    }
  }
  if (!encoder.Ok() || !encoder.Close()) {
    why = encoder.Why();
    return false;
  }
  if (frames != tally.Frames()) {
    why = "the frames are not those that were counted";
    return false;
  }
  return true;
}

bool EncodeGif(std::span<const RecordedFrame> frames, PictureSize size,
               std::vector<std::uint8_t>& bytes, std::string& why) {
  FrameTally tally;
  for (const RecordedFrame& frame : frames) tally.Count(frame);
  std::size_t at = 0;
  bytes.clear();
  return EncodeGif(
      tally,
      [&](RecordedFrame& frame, std::string&) {
        if (at == frames.size()) return false;
        frame = frames[at++];
        return true;
      },
      size,
      [&](std::span<const std::uint8_t> more, std::string&) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return true;
      },
      why);
}

}  // namespace umo::platform
