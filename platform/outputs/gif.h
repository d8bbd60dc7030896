#pragma once
// Animated GIF files of a recording. The frames are drawn one over the other, each into its own
// rectangle, on a picture as large as the widest of them at the size asked for: at the screen's
// own size 320 by 200, or 640 by 200 once a frame is 640 pixels across (the 320-pixel frames
// then two pixels wide each); at 4:3 1600 by 1200 or 3200 by 2400, with whole blocks of pixels.
// The colours that most frames are drawn in are the file's own; a frame in others carries them.
// The animation plays again and again. The same frames always give the same bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/picture_size.h"
#include "platform/outputs/recording.h"

namespace umo::platform {

// Gives the next frame: false after the last one, or with `why` set if it cannot.
using FrameSource = std::function<bool(RecordedFrame& frame, std::string& why)>;
// Takes the next bytes of the file; false, with `why` set, if it cannot.
using ByteSink = std::function<bool(std::span<const std::uint8_t> bytes, std::string& why)>;

// Encodes the frames that `next` gives, one at a time, into `out`; `tally` has counted each of
// them. Returns false and says why in `why` if it cannot.
bool EncodeGif(const FrameTally& tally, const FrameSource& next, PictureSize size,
               const ByteSink& out, std::string& why);

// The same of frames in memory, into `bytes`.
bool EncodeGif(std::span<const RecordedFrame> frames, PictureSize size,
               std::vector<std::uint8_t>& bytes, std::string& why);

}  // namespace umo::platform
