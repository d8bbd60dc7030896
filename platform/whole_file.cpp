/*
 * Writes a file so that its name leads to the old content or to the complete new one. The data
 * goes into a temporary file in the same folder, which is flushed, synced and closed before it is
 * renamed over the target. On an early return, TemporaryFile closes and removes what was made so
 * far.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace umo::platform {

namespace {

// The longest file name the temporary file's name may take from the target's, so that
// "." + name + ".XXXXXX" fits in the 255 bytes a folder entry has room for.
constexpr std::size_t keptNameBytes = 255 - 8;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Owns the open stream and the name on disk; an empty path or a null file means there is nothing
// to undo.
struct TemporaryFile {
  std::string path;
  std::FILE* file = nullptr;

  ~TemporaryFile() {
    if (file != nullptr) std::fclose(file);
    if (!path.empty()) ::unlink(path.c_str());
  }
  // The file is in place: nothing to clean up.
  void Keep() { path.clear(); }
};

// The mode a file newly made by the program would get, or the target's own where it exists.
mode_t ModeFor(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & 07777;
  }
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path that ends in a slash has an empty name.
  if (name.empty() || name == "." || name == "..") {
    error = "cannot write " + Quoted(path) + ": not a file name";
    return false;
  }

  std::string pattern = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                        "." + name.substr(0, std::min(name.size(), keptNameBytes)) + ".XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a buffer of its own that ends in a
  // zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  TemporaryFile temporary;
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + Quoted(path) + ": cannot make a temporary file in " +
            Quoted(folder) + ": " + std::strerror(errno);
    return false;
  }
  temporary.path = buffer.data();
  temporary.file = ::fdopen(fd, "wb");
  if (temporary.file == nullptr) {
    // The message is built before close can change errno. No stream owns the descriptor yet, so it
    // is closed by hand.
    error = "cannot write " + Quoted(path) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }

  auto failed = [&](const std::string& why) {
    error = "cannot write " + Quoted(path) + ": " + why;
    return false;
  };
  std::string why;
  // mkostemp makes the file readable and writable by its owner only, so the mode has to be set.
  if (::fchmod(fd, ModeFor(path)) != 0) return failed(std::strerror(errno));
  if (!write(temporary.file, why)) return failed(why.empty() ? "write error" : why);
  // Empties the stream's own buffer first, because fsync sees only what the system already has.
  if (std::fflush(temporary.file) != 0 || std::ferror(temporary.file) != 0) {
    return failed(std::strerror(errno));
  }
  // Synced before the rename, so that after a crash the name does not lead to data that never
  // reached the disk.
  if (::fsync(fd) != 0) return failed(std::strerror(errno));
  std::FILE* file = temporary.file;
  // Given up before fclose, which ends the stream even when it fails; the destructor must not
  // close it again.
  temporary.file = nullptr;
  if (std::fclose(file) != 0) return failed(std::strerror(errno));

  if (std::rename(temporary.path.c_str(), path.c_str()) != 0) {
    error = "cannot write " + Quoted(path) + ": cannot rename " + Quoted(temporary.path) +
            " over it: " + std::strerror(errno);
    return false;
  }
  temporary.Keep();
  return true;
}

bool WriteFileWhole(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
  return WriteFileWhole(
      path,
      [bytes](std::FILE* file, std::string& why) {
        // A short count is a failure; no bytes at all count as success and make an empty file.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
        why = std::strerror(errno);
        return false;
      },
      error);
}

}  // namespace umo::platform
