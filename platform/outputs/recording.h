#pragma once
// A recording of what the display showed, in the program's own time rather than the wall
// clock's, so that the same program gives the same recording on every machine, with a window
// or without.
//
// The recording's clock runs only where the program's does: at each wait of the console (the
// step delay, the sprite's pause) the picture on the screen is shown for as long as the wait
// lasts. Drawing done without waiting shows as one step at the end of the operation that did
// it, and such a step is given the one frame (1/60 s) that a window would show it for. A key
// read holds the picture (two seconds unless told otherwise), and so does the end.
//
// Frames are kept as the rectangle that changed since the frame before, in the mode's own two,
// four or sixteen colours; a change of mode makes a whole frame. Each frame lasts a whole number
// of hundredths of a second counted from the start, so the delays add up to the recording's
// time; a frame shorter than viewers honour (two hundredths) gives its place to the picture that
// follows it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/frame.h"
#include "platform/files/picture_size.h"
#include "platform/host/settings.h"
#include "platform/machine/adapter.h"

namespace umo::platform {

struct RecordedFrame {
  int screenWidth = 320;              // pixels across in the frame's mode; every mode has 200 rows
  Rect rect;                          // the part of the screen that this frame draws
  std::vector<std::uint8_t> pixels;   // rect.width by rect.height colour numbers, rows from the top
  std::vector<std::uint32_t> colors;  // the mode's colours, 0xRRGGBB: 2, 4 or 16 of them
  std::uint16_t delay = 0;            // how long the frame stays, in hundredths of a second
};

// The mode's colours as the adapter shows them now: pixel values 0 to 3 in the four-colour modes,
// 0 and 1 in the two-colour mode, the sixteen colour numbers in the text modes.
std::vector<std::uint32_t> ShownColors(const Adapter& adapter);

// Whether two adapters show the same picture, whatever their screen bytes.
bool ShowSame(const Adapter& a, const Adapter& b);

class Recording {
 public:
  // The clock counts ticks of 1/3000 s, in which a millisecond, a window's frame and a hundredth
  // of a second are all whole.
  static constexpr std::uint64_t ticksPerMillisecond = 3;
  static constexpr std::uint64_t frameTicks = 50;
  static constexpr std::uint64_t hundredthTicks = 30;
  // The shortest delay that viewers play as written.
  static constexpr std::uint64_t shortestDelay = 2;

  explicit Recording(std::uint32_t holdMilliseconds = 2000,
                     std::optional<std::uint64_t> limitMilliseconds = std::nullopt);

  // The moments of the program that the recording sees. Each takes the picture as it is now.
  void OperationEnded(const Adapter& adapter);
  // Returns how much of the wait lies within the limit (all of it, without one).
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds);
  void KeyRead(const Adapter& adapter);
  // The last frame: the picture the program ended with, held. Nothing is recorded afterwards.
  void End(const Adapter& adapter);

  bool Ended() const { return ended_; }
  // The limit on the recording's time has been reached: the program is to be stopped.
  bool LimitReached() const { return limitTicks_ && now_ >= *limitTicks_; }
  std::uint64_t Ticks() const { return now_; }

  // The frames finished so far; after End, all of them.
  const std::vector<RecordedFrame>& Frames() const { return frames_; }

 private:
  void Look(const Adapter& adapter);
  void Advance(std::uint64_t ticks, bool withinLimit = true);
  void Finish(std::uint64_t hundredths);
  void Lengthen(std::uint64_t hundredths);
  void Push(RecordedFrame frame, std::uint64_t hundredths);

  const std::uint64_t holdTicks_;
  const std::optional<std::uint64_t> limitTicks_;
  std::uint64_t now_ = 0;
  bool ended_ = false;

  // The picture on the screen since `start_`, not yet finished as a frame.
  std::unique_ptr<Adapter> current_;
  std::uint64_t start_ = 0;
  // When the picture last changed, and whether a key read has held it since.
  std::uint64_t lastChange_ = 0;
  bool heldSinceChange_ = false;

  // The picture that the finished frames add up to.
  std::unique_ptr<Adapter> shown_;
  std::vector<RecordedFrame> frames_;
};

struct RecordingOptions {
  std::string path;
  PictureSize size;
  std::uint32_t holdMilliseconds = 2000;
  std::optional<std::uint64_t> limitMilliseconds;
};

// A recording and the file it goes to.
class Recorder {
 public:
  explicit Recorder(RecordingOptions options)
      : options_(std::move(options)),
        recording_(options_.holdMilliseconds, options_.limitMilliseconds) {}

  const RecordingOptions& Options() const { return options_; }
  Recording& GetRecording() { return recording_; }

  // Ends the recording with the picture as it is now and writes the file whole. Only the first
  // call does anything; later ones give its answer again.
  bool Finish(const Adapter& adapter, std::string& error);
  bool Finished() const { return finished_; }

 private:
  RecordingOptions options_;
  Recording recording_;
  bool finished_ = false;
  bool written_ = false;
  std::string error_;
};

// Seconds as written in UMO_RECORD_HOLD and UMO_RECORD_MAX: digits with at most three decimals
// ("2", "0.5", "90.125"), up to a day, as milliseconds. Nothing for any other text.
std::optional<std::uint64_t> ParseSeconds(std::string_view text);

// The hold and the limit from UMO_RECORD_HOLD and UMO_RECORD_MAX into `options`; a value that is
// not a number of seconds is left out with one note in `notes` (without a program's prefix or a
// line break).
void TakeRecordingTimes(const Settings& settings, RecordingOptions& options,
                        std::vector<std::string>& notes);

// Whether a file can be made at `path`: its folder exists and may be written. Says why not in
// `error`, naming the file.
bool CanCreateFile(const std::string& path, std::string& error);

}  // namespace umo::platform
