#pragma once
// Snapshots of the display for runs without a window: the 16,384 bytes of screen memory as they
// are (BASE.screen) and the display as shown, one file pixel per screen pixel (BASE.png). Each
// file is written under a temporary name beside its place and then renamed into it, so that a
// reader sees the last snapshot or the one before, never half a file.

#include <string>
#include <string_view>

#include "platform/machine/adapter.h"
#include "platform/machine/run_events.h"

namespace umo::platform {

class Snapshot {
 public:
  explicit Snapshot(std::string base) : base_(std::move(base)) {}

  // Whether `base` can name snapshots: not a folder ("out/", or an existing folder), nor a
  // device or a pipe, whose names BASE.png and BASE.screen are made of by mistake. Says why not
  // in `error`.
  static bool IsBaseName(const std::string& base, std::string& error);

  // Writes BASE + suffix + ".screen" and BASE + suffix + ".png", replacing earlier ones.
  // Each file is written whole or not at all. Returns false and sets `error` to what failed
  // and why if either cannot be written.
  bool Write(const Adapter& adapter, std::string_view suffix, std::string& error) const;

 private:
  std::string base_;
};

// The snapshots of a run, an observer of its events: BASE at every key read before it waits
// and at every pause (an interactive session's, after each line), BASE-end when the run ends.
// A snapshot that cannot be written gets one note on standard error, for the first such failure
// of the run, and changes nothing else.
class Snapshots final : public RunObserver {
 public:
  explicit Snapshots(Snapshot snapshot, std::string program = "umo")
      : snapshot_(std::move(snapshot)), program_(std::move(program)) {}

  void KeyRead(const Adapter& adapter) override { Take(adapter, ""); }
  void Paused(const Adapter& adapter) override { Take(adapter, ""); }
  bool RunEnded(const Adapter& adapter) override {
    Take(adapter, "-end");
    return true;
  }

 private:
  void Take(const Adapter& adapter, std::string_view suffix);

  Snapshot snapshot_;
  std::string program_;
  bool failureNoted_ = false;
};

}  // namespace umo::platform
