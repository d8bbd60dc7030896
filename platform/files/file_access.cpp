#include "platform/files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/quoted.h"

namespace umo::platform {

InputFile::InputFile(std::string name, Notes notes)
    : name_(std::move(name)), notes_(std::move(notes)) {
  // Non-blocking, so that opening a FIFO without a writer returns at once instead of waiting;
  // the descriptor is given up straight away unless it is a regular file.
  const int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Note(errno == ENOENT ? std::string("no such file")
                         : "cannot open: " + std::string(std::strerror(errno)));
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    Note("not a regular file, so nothing is read");
    return;
  }
  fd_ = fd;
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  if (!IsOpen()) return 0;
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + total, buffer.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      Note("cannot read: " + std::string(std::strerror(errno)));
      return total;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  if (total < buffer.size()) {
    Note("short file: " + std::to_string(total) + " of " + std::to_string(buffer.size()) +
         " bytes read");
  }
  return total;
}

void InputFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void InputFile::Note(const std::string& what) const {
  const std::string line = "umo: " + Escaped(name_, shownPathBytes) + ": " + what;
  if (notes_) {
    notes_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace umo::platform
