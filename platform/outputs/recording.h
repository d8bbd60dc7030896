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
// time. Pictures that together last less than the shortest delay that viewers honour (two
// hundredths) share one frame: the last of them that stood on the screen through a wait or a
// key read, or the last of them if none did. So a picture that stood through a wait is never
// given up for the drawing done after it without a wait (a sprite taken away to be drawn
// again elsewhere), and a picture lasting exactly the shortest delay is a frame of its own.
//
// The frames go out one at a time, as they are finished, to a FrameSink: the Recorder's spools
// them to a scratch file beside the GIF, so that a recording of any length takes no more
// memory than a few screens.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/frame.h"
#include "platform/files/picture_size.h"
#include "platform/host/settings.h"
#include "platform/machine/adapter.h"
#include "platform/machine/run_events.h"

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

// Where a recording's frames go, in order, each once it is finished for good.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Take(RecordedFrame&& frame) = 0;
};

// What a GIF of the frames needs to know before its first frame, counted frame by frame: the
// widths of the screens they show, and the colours that most of them are drawn in (the
// earliest of equals).
class FrameTally {
 public:
  void Count(const RecordedFrame& frame);
  std::uint64_t Frames() const { return frames_; }
  const std::set<int>& ScreenWidths() const { return widths_; }
  const std::vector<std::uint32_t>& CommonColors() const { return common_; }

 private:
  std::uint64_t frames_ = 0;
  std::set<int> widths_;
  // Only a few dozen colour tables exist: the modes' palettes over the backdrops.
  std::map<std::vector<std::uint32_t>, std::uint64_t> uses_;
  std::vector<std::uint32_t> common_;
  std::uint64_t commonUses_ = 0;
};

class Recording {
 public:
  // The clock counts ticks of 1/3000 s, in which a millisecond, a window's frame and a hundredth
  // of a second are all whole.
  static constexpr std::uint64_t ticksPerMillisecond = 3;
  static constexpr std::uint64_t frameTicks = 50;
  static constexpr std::uint64_t hundredthTicks = 30;
  // The shortest delay that viewers play as written.
  static constexpr std::uint64_t shortestDelay = 2;

  explicit Recording(FrameSink& sink, std::uint32_t holdMilliseconds = 2000,
                     std::optional<std::uint64_t> limitMilliseconds = std::nullopt);

  // The moments of the program that the recording sees. Each takes the picture as it is now.
  void OperationEnded(const Adapter& adapter);
  // Returns how much of the wait lies within the limit (all of it, without one).
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds);
  void KeyRead(const Adapter& adapter);
  // The last frame: the picture the program ended with, held. Every frame has then gone to the
  // sink; nothing is recorded afterwards.
  void End(const Adapter& adapter);

  bool Ended() const { return ended_; }
  // The limit on the recording's time has been reached: the program is to be stopped.
  bool LimitReached() const { return limitTicks_ && now_ >= *limitTicks_; }
  std::uint64_t Ticks() const { return now_; }

 private:
  void Look(const Adapter& adapter);
  void Advance(std::uint64_t ticks, bool withinLimit = true);
  void FinishGroup(std::uint64_t hundredths);
  void Finish(std::unique_ptr<Adapter>& picture, std::uint64_t hundredths);
  void Lengthen(std::uint64_t hundredths);
  void Push(RecordedFrame frame, std::uint64_t hundredths);

  FrameSink& sink_;
  const std::uint64_t holdTicks_;
  const std::optional<std::uint64_t> limitTicks_;
  std::uint64_t now_ = 0;
  bool ended_ = false;

  // The pictures since `start_` that are not yet a frame: together they have lasted less than
  // the shortest delay so far. `latest_` is on the screen; `stood_`, if there is one, is the
  // last before it that stood through a wait.
  std::unique_ptr<Adapter> latest_;
  bool latestStood_ = false;
  std::unique_ptr<Adapter> stood_;
  bool haveStood_ = false;
  std::uint64_t start_ = 0;
  // When the picture last changed, and whether a key read has held it since.
  std::uint64_t lastChange_ = 0;
  bool heldSinceChange_ = false;

  // The picture that the finished frames add up to.
  std::unique_ptr<Adapter> shown_;
  // The last frame finished: it goes to the sink once the next one is finished, or at the end,
  // as a picture that lasts on lengthens it. Whether it shows a picture that stood.
  std::optional<RecordedFrame> last_;
  bool lastFrameStood_ = false;
};

struct RecordingOptions {
  std::string path;
  PictureSize size;
  std::uint32_t holdMilliseconds = 2000;
  std::optional<std::uint64_t> limitMilliseconds;
  // The most a recording keeps, so that no run can fill the disk with one: its frames (their
  // changed rectangles, a byte a pixel) and its time. Past either it is cut: the GIF ends with
  // the picture at the cut and is written at once, and the run goes on unrecorded.
  std::uint64_t mostFrameBytes = std::uint64_t{256} << 20;
  std::uint64_t longestMilliseconds = std::uint64_t{24} * 60 * 60 * 1000;
  // The program named in the recording's messages.
  std::string program = "umo";
};

// A recording of a run and the GIF file it goes to: an observer of the run's events. Its frames
// wait in a scratch file beside the GIF, which has no name, so that nothing of it is left
// however the run ends; the GIF is made from them when the run ends, however it ends, and
// written whole.
class Recorder final : public RunObserver {
 public:
  // Nothing, with `error` saying why (naming the file, without a program's prefix), where a
  // GIF cannot be written at options.path (its name says another format, its folder is missing
  // or closed, a folder or a device is there): before anything runs.
  static std::unique_ptr<Recorder> Make(RecordingOptions options, std::string& error);
  ~Recorder() override;

  void OperationEnded(const Adapter& adapter) override;
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds) override;
  void KeyRead(const Adapter& adapter) override;
  // Finishes the recording; a file that cannot be written gets one line on standard error.
  bool RunEnded(const Adapter& adapter) override;
  // Exit code 0 once the time limit is reached.
  std::optional<int> EndAsked() const override;

  // The recording has ended, at the run's end or at a cut, and its file is written or failed.
  bool Finished() const { return finished_; }

 private:
  class Spool;
  Recorder(RecordingOptions options, std::unique_ptr<Spool> spool);
  // Ends the recording with the picture as it is now and writes the file whole. Only the first
  // call does anything; later ones give its answer again.
  bool Finish(const Adapter& adapter, std::string& error);
  // Cuts the recording once it holds the most it may.
  void CutIfFull(const Adapter& adapter);

  RecordingOptions options_;
  std::unique_ptr<Spool> spool_;
  Recording recording_;
  bool finished_ = false;
  bool written_ = false;
  std::string error_;
};

// A recording that the program starts and stops itself (Unit.record() in Python, on the page
// too): an observer of the run's events like the recorder of UMO_RECORD (the two may run at
// once), its frames kept in memory until the program asks for the GIF. Taken off the run's
// events (RunEvents::Detach) when it stops.
class MemoryRecording final : public RunObserver, FrameSink {
 public:
  MemoryRecording(PictureSize size, std::uint32_t holdMilliseconds)
      : size_(size), recording_(*this, holdMilliseconds) {}

  void OperationEnded(const Adapter& adapter) override { recording_.OperationEnded(adapter); }
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds) override {
    return recording_.Wait(adapter, milliseconds);
  }
  void KeyRead(const Adapter& adapter) override { recording_.KeyRead(adapter); }

  // Ends the recording with the picture as it is now and gives its GIF.
  bool Encode(const Adapter& adapter, std::vector<std::uint8_t>& bytes, std::string& why);

 private:
  void Take(RecordedFrame&& frame) override { frames_.push_back(std::move(frame)); }

  PictureSize size_;
  std::vector<RecordedFrame> frames_;
  Recording recording_;
};

// Seconds as written in UMO_RECORD_HOLD and UMO_RECORD_MAX: digits with at most three decimals
// ("2", "0.5", "90.125"), up to a day, as milliseconds. Nothing for any other text.
std::optional<std::uint64_t> ParseSeconds(std::string_view text);

// The hold and the limit from UMO_RECORD_HOLD and UMO_RECORD_MAX into `options`; a value that is
// not a number of seconds is left out with one note in `notes` (without a program's prefix or a
// line break).
void TakeRecordingTimes(const Settings& settings, RecordingOptions& options,
                        std::vector<std::string>& notes);

}  // namespace umo::platform
