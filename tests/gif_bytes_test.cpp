// GIF files as umo writes them are the bytes giflib 5 writes for the same frames: the encoder
// that umo used before it wrote the format itself is kept here as the one to compare with, on
// recordings of the golden scripts and on frames made to reach the LZW coder's edges (codes
// growing a bit, the dictionary starting again at 4095 codes, 255-byte blocks, colour tables of
// 2, 4 and 16 colours, a frame's own colours).

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "platform/machine/adapter.h"
#include "platform/machine/run_events.h"
#include "platform/outputs/gif.h"
#include "platform/outputs/recording.h"
#include "tools/umo-script/script.h"

namespace umo::platform {
namespace {

// --- the encoder umo had, through giflib -----------------------------------------------------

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

bool GiflibEncode(const FrameTally& tally, const FrameSource& next, PictureSize size,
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

bool GiflibEncode(std::span<const RecordedFrame> frames, PictureSize size,
                  std::vector<std::uint8_t>& bytes, std::string& why) {
  FrameTally tally;
  for (const RecordedFrame& frame : frames) tally.Count(frame);
  std::size_t at = 0;
  bytes.clear();
  return GiflibEncode(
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

// --- the comparisons --------------------------------------------------------------------

void ExpectSameBytes(const std::vector<RecordedFrame>& frames, PictureSize size,
                     const std::string& what) {
  std::vector<std::uint8_t> ours;
  std::vector<std::uint8_t> giflibs;
  std::string why;
  ASSERT_TRUE(EncodeGif(frames, size, ours, why)) << what << ": " << why;
  ASSERT_TRUE(GiflibEncode(frames, size, giflibs, why)) << what << ": " << why;
  ASSERT_EQ(ours.size(), giflibs.size()) << what;
  const auto differ = std::mismatch(ours.begin(), ours.end(), giflibs.begin());
  EXPECT_TRUE(differ.first == ours.end())
      << what << ": the first byte that differs is at " << (differ.first - ours.begin());
}

// A recording's frames kept as the run makes them.
struct FrameKeeper final : RunObserver, FrameSink {
  std::vector<RecordedFrame> frames;
  Recording recording{*this};

  void Take(RecordedFrame&& frame) override { frames.push_back(std::move(frame)); }
  void OperationEnded(const Adapter& adapter) override { recording.OperationEnded(adapter); }
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds) override {
    return recording.Wait(adapter, milliseconds);
  }
  void KeyRead(const Adapter& adapter) override { recording.KeyRead(adapter); }
  bool RunEnded(const Adapter& adapter) override {
    recording.End(adapter);
    return true;
  }
};

TEST(GifBytesTest, GoldenScriptsRecordedAsGiflibWritesThem) {
  const std::filesystem::path scripts = std::filesystem::path(UMO_SOURCE_DIR) / "tests" / "scripts";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scripts)) {
    if (entry.path().extension() != ".script") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    const auto checked = script::Check(text.str());
    ASSERT_TRUE(std::holds_alternative<script::Script>(checked)) << entry.path();
    script::Session session;
    auto keeper = std::make_unique<FrameKeeper>();
    FrameKeeper* kept = keeper.get();
    session.GetMachine().GetEvents().Attach(std::move(keeper));
    std::ostringstream out;
    session.Run(std::get<script::Script>(checked), out);
    session.GetMachine().GetEvents().RunEnded(session.GetMachine().GetAdapter());
    ExpectSameBytes(kept->frames, PictureSize{}, entry.path().filename().string());
    // Blown up to 4:3 (1600 by 1200 a frame) once in a while: the same coder, longer rows.
    if (compared % 8 == 0) {
      ExpectSameBytes(kept->frames, PictureSize{PictureSize::Kind::fourByThree},
                      entry.path().filename().string() + " at 4:3");
    }
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

// Frames of random pixels in few or many colours: noise fills the dictionary again and again,
// runs of one colour make long strings.
TEST(GifBytesTest, EdgesOfTheCoderAsGiflibWritesThem) {
  std::mt19937 random(27);
  const std::vector<std::uint32_t> two = {0x000000, 0xFFFFFF};
  const std::vector<std::uint32_t> four = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
  std::vector<std::uint32_t> sixteen;
  for (std::uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x101010);
  for (int round = 0; round < 6; ++round) {
    std::vector<RecordedFrame> frames;
    for (int n = 0; n < 6; ++n) {
      RecordedFrame frame;
      const auto& colors = n % 3 == 0 ? four : n % 3 == 1 ? (round % 2 ? two : sixteen) : four;
      frame.colors = colors;
      frame.screenWidth = colors.size() == 2 ? 640 : 320;
      const int w = static_cast<int>(random() % static_cast<unsigned>(frame.screenWidth)) + 1;
      const int h = static_cast<int>(random() % 200) + 1;
      frame.rect = {static_cast<int>(random() % static_cast<unsigned>(frame.screenWidth - w + 1)),
                    static_cast<int>(random() % static_cast<unsigned>(200 - h + 1)), w, h};
      // Noise, runs, or a mix, by round.
      const unsigned run = round % 3 == 0 ? 1 : round % 3 == 1 ? 97 : 7;
      std::uint8_t value = 0;
      for (int i = 0; i < w * h; ++i) {
        if (i % static_cast<int>(run) == 0) {
          value = static_cast<std::uint8_t>(random() % colors.size());
        }
        frame.pixels.push_back(value);
      }
      frame.delay = static_cast<std::uint16_t>(random() % 300);
      frames.push_back(std::move(frame));
    }
    ExpectSameBytes(frames,
                    round % 3 == 2 ? PictureSize{PictureSize::Kind::fourByThree} : PictureSize{},
                    "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace umo::platform
