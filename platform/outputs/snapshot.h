#pragma once
// Snapshots of the display for runs without a window: the 16,384 bytes of screen memory as they
// are (BASE.screen) and the display as shown, one file pixel per screen pixel (BASE.png). Each
// file is written under a temporary name beside its place and then renamed into it, so that a
// reader sees the last snapshot or the one before, never half a file.

#include <string>
#include <string_view>

#include "platform/machine/adapter.h"

namespace umo::platform {

class Snapshot {
 public:
  explicit Snapshot(std::string base) : base_(std::move(base)) {}

  // Writes BASE + suffix + ".screen" and BASE + suffix + ".png", replacing earlier ones.
  // Each file is written whole or not at all. Returns false and sets `error` to what failed
  // and why if either cannot be written.
  bool Write(const Adapter& adapter, std::string_view suffix, std::string& error) const;

 private:
  std::string base_;
};

}  // namespace umo::platform
