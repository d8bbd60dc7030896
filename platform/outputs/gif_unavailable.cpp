// The GIF writer of a build made without giflib: it can only say so.
#include "platform/outputs/gif.h"

namespace umo::platform {

bool GifAvailable() {
  return false;
}

bool EncodeGif(std::span<const RecordedFrame>, PictureSize, std::vector<std::uint8_t>&,
               std::string& why) {
  why = "this umo was built without GIF support (giflib)";
  return false;
}

}  // namespace umo::platform
