/*
 * Saves an adapter as two files with one stem: its screen memory byte for byte in .screen and its
 * rendered picture in .png. Each is written under a temporary name and then renamed, so the final
 * name never shows a half-written file. The pair is not one step: a failed .screen leaves the .png
 * untouched, but a failed .png leaves the new .screen in place.
 */
#include "platform/snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/png.h"

namespace umo::platform {

namespace {

// One write may take only part of the data, so the loop goes on from where it stopped, and starts
// again after a signal. On false, errno still holds the cause.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool WriteScreenFile(const std::string& path, const ScreenImage& memory, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, memory.data(), memory.size());
  // Kept because close may overwrite errno.
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

// Writes through `writeTo` into a temporary file beside `path`, then renames it into place.
template <typename Writer>
bool WriteReplacing(const std::string& path, Writer writeTo, std::string& error) {
  // In the same folder, and so on the same file system, as rename needs; the process number keeps
  // two running programs apart.
  const std::string temporary = path + ".part-" + std::to_string(::getpid());
  std::string reason;
  if (!writeTo(temporary, reason)) {
    ::unlink(temporary.c_str());
    error = path + ": " + reason;
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool Snapshot::Write(const Adapter& adapter, std::string_view suffix, std::string& error) const {
  const std::string stem = base_ + std::string(suffix);
  const bool screenWritten = WriteReplacing(
      stem + ".screen",
      [&](const std::string& path, std::string& reason) {
        return WriteScreenFile(path, adapter.Memory(), reason);
      },
      error);
  if (!screenWritten) return false;
  return WriteReplacing(
      stem + ".png",
      [&](const std::string& path, std::string& reason) {
        return WritePng(path, adapter.Render(), 1, 1, reason);
      },
      error);
}

}  // namespace umo::platform
