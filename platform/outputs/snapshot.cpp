/*
 * Saves the display as a raw memory file and a PNG sharing one stem, and checks beforehand that a
 * base name can serve as that stem. Write failures come back as text, which the run's observer
 * prints once.
 */
#include "platform/outputs/snapshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/files/png.h"
#include "platform/files/whole_file.h"
#include "platform/host/quoted.h"

namespace umo::platform {

bool Snapshot::IsBaseName(const std::string& base, std::string& error) {
  struct stat there {};
  const bool exists = ::stat(base.c_str(), &there) == 0;
  // A trailing slash counts as a folder even when nothing exists there; a name not yet taken
  // passes.
  const bool folder = base.ends_with('/') || (exists && S_ISDIR(there.st_mode));
  if (folder || (exists && !S_ISREG(there.st_mode))) {
    error = QuotedPath(base) + (folder ? " names a folder" : " is not a regular file") +
            ": snapshots need a base name to make BASE.png and BASE.screen of, such as "
            "'out/snap'";
    return false;
  }
  return true;
}

bool Snapshot::Write(const Adapter& adapter, std::string_view suffix, std::string& error) const {
  const std::string stem = base_ + std::string(suffix);
  // The PNG is tried only after the memory file succeeds, so a failed PNG leaves the new .screen
  // in place.
  return WriteFileWhole(stem + ".screen", adapter.Memory(), error) &&
         WritePngFile(stem + ".png", adapter.Render(), 1, 1, error);
}

void Snapshots::Take(const Adapter& adapter, std::string_view suffix) {
  std::string error;
  // Write runs before the flag is tested, so later snapshots are still attempted after a failure.
  if (snapshot_.Write(adapter, suffix, error) || failureNoted_) return;
  failureNoted_ = true;
  std::fprintf(stderr, "%s: snapshot not written: %s\n", program_.c_str(), error.c_str());
}

}  // namespace umo::platform
