// The one place that knows the GIF format: the file's parts and the LZW compression of its
// pictures, written here without a library so that every build (the page's too) writes the
// same bytes. They are the bytes giflib 5 writes for the same calls, which the tests check.
#include "platform/outputs/gif.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace umo::platform {

namespace {

// The bits a colour table of this many colours takes: the least that holds them, at least 1.
int TableBits(std::size_t colors) {
  int bits = 1;
  while ((std::size_t{1} << bits) < colors) ++bits;
  return bits;
}

// The file's bytes, gathered and handed to the sink a piece at a time; the first failure is
// kept and everything after it dropped.
class GifWriter {
 public:
  explicit GifWriter(const ByteSink& sink) : sink_(sink) {}

  void Byte(std::uint8_t b) {
    buffer_.push_back(b);
    if (buffer_.size() >= pieceBytes) Flush();
  }
  void Word(int value) {
    Byte(static_cast<std::uint8_t>(value & 0xFF));
    Byte(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  void Text(std::string_view text) {
    for (const char c : text) Byte(static_cast<std::uint8_t>(c));
  }
  // The table's colours, then black up to its whole power of two.
  void ColorTable(const std::vector<std::uint32_t>& colors) {
    const std::size_t size = std::size_t{1} << TableBits(colors.size());
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t rgb = i < colors.size() ? colors[i] : 0;
      Byte(static_cast<std::uint8_t>(rgb >> 16));
      Byte(static_cast<std::uint8_t>(rgb >> 8));
      Byte(static_cast<std::uint8_t>(rgb));
    }
  }
  // Hands over what is gathered; false once the sink has refused.
  bool Flush() {
    if (why_.empty() && !buffer_.empty() && !sink_(buffer_, why_) && why_.empty()) {
      why_ = "write error";
    }
    buffer_.clear();
    return why_.empty();
  }
  bool Ok() const { return why_.empty(); }
  const std::string& Why() const { return why_; }

 private:
  static constexpr std::size_t pieceBytes = 1 << 16;
  const ByteSink& sink_;
  std::vector<std::uint8_t> buffer_;
  std::string why_;
};

// A picture's pixels as LZW codes in 255-byte blocks. The dictionary starts again (a clear
// code) when its next code would be 4095, and a code grows by a bit once the next code no
// longer fits: as giflib does it, so that its bytes are the same.
class Compressor {
 public:
  Compressor(GifWriter& out, int pixelBits)
      : out_(out),
        pixelBits_(std::max(2, pixelBits)),
        clear_(1 << pixelBits_),
        end_(clear_ + 1),
        next_(end_ + 1),
        bits_(pixelBits_ + 1),
        limit_(1 << bits_),
        mask_(static_cast<std::uint8_t>((1 << pixelBits_) - 1)) {
    out_.Byte(static_cast<std::uint8_t>(pixelBits_));
    Clear();
    Put(clear_);
  }

  void Pixels(const std::uint8_t* pixels, std::size_t count) {
    std::size_t i = 0;
    if (current_ < 0 && count > 0) current_ = pixels[i++] & mask_;
    for (; i < count; ++i) {
      const int pixel = pixels[i] & mask_;
      const std::uint32_t key =
          (static_cast<std::uint32_t>(current_) << 8) | static_cast<std::uint32_t>(pixel);
      const int found = Find(key);
      if (found >= 0) {
        current_ = found;
        continue;
      }
      Put(current_);
      current_ = pixel;
      if (next_ >= mostCodes) {
        Put(clear_);
        next_ = end_ + 1;
        bits_ = pixelBits_ + 1;
        limit_ = 1 << bits_;
        Clear();
      } else {
        Insert(key, next_++);
      }
    }
  }

  // The last code, the end code, and the rest of the bits; then the empty block that ends the
  // picture's data.
  void Finish() {
    if (current_ >= 0) Put(current_);
    Put(end_);
    while (shift_ > 0) {
      Block(static_cast<std::uint8_t>(word_ & 0xFF));
      word_ >>= 8;
      shift_ = shift_ > 8 ? shift_ - 8 : 0;
    }
    if (!block_.empty()) Flush();
    out_.Byte(0);
  }

 private:
  static constexpr int mostCodes = 4095;
  static constexpr std::size_t slots = 8191;  // a prime above the 4096 codes

  void Put(int code) {
    word_ |= static_cast<std::uint32_t>(code) << shift_;
    shift_ += bits_;
    while (shift_ >= 8) {
      Block(static_cast<std::uint8_t>(word_ & 0xFF));
      word_ >>= 8;
      shift_ -= 8;
    }
    if (next_ >= limit_ && code <= mostCodes) limit_ = 1 << ++bits_;
  }

  void Block(std::uint8_t b) {
    block_.push_back(b);
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    out_.Byte(static_cast<std::uint8_t>(block_.size()));
    for (const std::uint8_t b : block_) out_.Byte(b);
    block_.clear();
  }

  // The dictionary: prefix code and pixel to their code, in open addressing.
  void Clear() { keys_.fill(emptySlot); }
  std::size_t Slot(std::uint32_t key) const {
    std::size_t slot = (key * 2654435761u) % slots;
    while (keys_[slot] != emptySlot && keys_[slot] != key) slot = (slot + 1) % slots;
    return slot;
  }
  int Find(std::uint32_t key) const {
    const std::size_t slot = Slot(key);
    return keys_[slot] == emptySlot ? -1 : codes_[slot];
  }
  void Insert(std::uint32_t key, int code) {
    const std::size_t slot = Slot(key);
    keys_[slot] = key;
    codes_[slot] = static_cast<std::int16_t>(code);
  }

  static constexpr std::uint32_t emptySlot = 0xFFFFFFFF;
  GifWriter& out_;
  const int pixelBits_;
  const int clear_;
  const int end_;
  int next_;
  int bits_;
  int limit_;
  const std::uint8_t mask_;
  int current_ = -1;
  std::uint32_t word_ = 0;
  int shift_ = 0;
  std::vector<std::uint8_t> block_;
  std::array<std::uint32_t, slots> keys_{};
  std::array<std::int16_t, slots> codes_{};
};

}  // namespace

bool EncodeGif(const FrameTally& tally, const FrameSource& next, PictureSize size,
               const ByteSink& sink, std::string& why) {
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

  GifWriter out(sink);
  // The screen: its size, the file's colours (eight bits of colour resolution), background 0.
  out.Text("GIF89a");
  out.Word(width);
  out.Word(height);
  out.Byte(static_cast<std::uint8_t>(0x80 | (7 << 4) | (TableBits(common.size()) - 1)));
  out.Byte(0);
  out.Byte(0);
  out.ColorTable(common);

  // Played again and again: the application extension that viewers look for, count 0.
  out.Text("!\xFF\x0BNETSCAPE2.0\x03\x01");
  out.Word(0);
  out.Byte(0);

  std::vector<std::uint8_t> line;
  RecordedFrame frame;
  std::uint64_t frames = 0;
  while (out.Ok()) {
    std::string unread;
    if (!next(frame, unread)) {
      if (!unread.empty()) {
        why = unread;
        return false;
      }
      break;
    }
    ++frames;
    // Each frame stays drawn under the next (disposal 1, "do not dispose") for its delay, with
    // no transparent colour.
    out.Text("!\xF9\x04\x04");
    out.Word(frame.delay);
    out.Byte(0xFF);
    out.Byte(0);

    const int across = width / frame.screenWidth;
    const int down = height / Adapter::height;
    const bool own = frame.colors != common;
    out.Byte(',');
    out.Word(frame.rect.x * across);
    out.Word(frame.rect.y * down);
    out.Word(frame.rect.width * across);
    out.Word(frame.rect.height * down);
    const int bits = TableBits(own ? frame.colors.size() : common.size());
    out.Byte(static_cast<std::uint8_t>(own ? 0x80 | (bits - 1) : 0));
    if (own) out.ColorTable(frame.colors);

    Compressor compressor(out, bits);
    line.resize(static_cast<std::size_t>(frame.rect.width * across));
    for (int y = 0; y < frame.rect.height; ++y) {
      const std::uint8_t* row =
          frame.pixels.data() + static_cast<std::size_t>(y * frame.rect.width);
      for (int x = 0; x < frame.rect.width; ++x) {
        std::fill_n(line.begin() + x * across, across, row[x]);
      }
      for (int i = 0; i < down; ++i) compressor.Pixels(line.data(), line.size());
    }
    compressor.Finish();
  }
  out.Byte(';');
  if (!out.Flush()) {
    why = out.Why();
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
