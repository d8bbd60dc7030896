// The GIF writer of a build made without giflib: it can only say so.
#include "platform/outputs/gif.h"

namespace umo::platform {

namespace {

constexpr const char* unavailable = "this umo was built without GIF support (giflib)";

}  // namespace

bool GifAvailable() {
  return false;
}

bool EncodeGif(const FrameTally&, const FrameSource&, PictureSize, const ByteSink&,
               std::string& why) {
  why = unavailable;
  return false;
}

bool EncodeGif(std::span<const RecordedFrame>, PictureSize, std::vector<std::uint8_t>&,
               std::string& why) {
  why = unavailable;
  return false;
}

}  // namespace umo::platform
