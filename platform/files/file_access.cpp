/*
 * Opens files for reading and reads blocks from them. The RegularFile constructor checks the path,
 * opens it and checks again what it opened, and it stores the descriptor only once all of that has
 * passed; otherwise Fail keeps the kind of failure and its wording. InputFile uses a RegularFile
 * only during its own constructor, takes the descriptor over through Release, and turns a failure
 * into a noted line. Read and Close then work on that descriptor.
 */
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

RegularFile::RegularFile(const std::string& path) {
  struct stat status {};
  // What a path names, before it is opened and again after: a regular file, or the refusal.
  auto refused = [&](const struct stat& what) {
    if (S_ISREG(what.st_mode)) return false;
    Fail(S_ISDIR(what.st_mode) ? Failure::folder : Failure::notRegular, 0);
    return true;
  };
  if (NameHoldsNul(path)) {
    Fail(Failure::badName, 0);
    return;
  }
  // stat follows symbolic links, so a link to a regular file passes, while one to nothing fails
  // with ENOENT and counts as missing.
  if (::stat(path.c_str(), &status) != 0) {
    Fail(errno == ENOENT ? Failure::missing : Failure::system, errno);
    return;
  }
  if (refused(status)) return;
  // Non-blocking, so that a FIFO put at the path since it was looked at cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno == ENOENT ? Failure::missing : Failure::system, errno);
    return;
  }
  if (::fstat(fd, &status) != 0) {
    Fail(Failure::system, errno);
    ::close(fd);
    return;
  }
  // fd_ is still -1 here, so the destructor would not close this descriptor; each refusal after
  // the open has to do it.
  if (refused(status)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::Release() {
  // With fd_ back at -1 the destructor leaves the descriptor alone, so it is not closed under its
  // new owner.
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void RegularFile::Fail(Failure failure, int error) {
  failure_ = failure;
  switch (failure) {
    case Failure::folder:
      reason_ = "it is a folder";
      break;
    case Failure::notRegular:
      reason_ = "not a regular file";
      break;
    case Failure::badName:
      reason_ = nulInNameReason;
      break;
    case Failure::none:
    case Failure::missing:
    case Failure::system:
      reason_ = std::strerror(error);
      break;
  }
}

InputFile::InputFile(std::string name, Notes notes)
    : name_(std::move(name)), notes_(std::move(notes)) {
  RegularFile file(name_);
  switch (file.Why()) {
    case RegularFile::Failure::none:
      fd_ = file.Release();
      return;
    case RegularFile::Failure::missing:
      Note("no such file");
      return;
    case RegularFile::Failure::badName:
    case RegularFile::Failure::system:
      Note("cannot open: " + file.Reason());
      return;
    case RegularFile::Failure::folder:
    case RegularFile::Failure::notRegular:
      Note("not a regular file, so nothing is read");
      return;
  }
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) {
  // Clearing comes first, so that a closed file, an error or a short file leaves zeros, not old
  // data, behind the bytes read.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  if (!IsOpen()) return 0;
  std::size_t total = 0;
  while (total < buffer.size()) {
    // One read may give less than asked for, so the loop goes on until the buffer is full or the
    // file ends. With 512 bytes wanted and 300 in the file, the first read gives 300, the next
    // gives 0, and "300 of 512" is noted.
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
