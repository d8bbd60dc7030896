// Where a script comes from: a file named on the command line, or standard input. A named
// script must be a regular file or a pipe (a device such as /dev/zero, or a folder, is refused
// before anything is read), and no script is read past mostScriptBytes, so that nothing can
// make the tool read without end or hold more than that. The session's history is read the
// same way, but from a regular file only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files/file_access.h"
#include "platform/host/quoted.h"
#include "tools/umo-script/script.h"

namespace umo::script {

namespace {

// Reads everything up to the end, or one byte past the limit.
bool ReadAll(int fd, std::string& text, std::string& why) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > mostScriptBytes) {
      why = "longer than " + std::to_string(mostScriptBytes) +
            " bytes (64 MiB), the most a script may have";
      return false;
    }
  }
}

// A file of `bytes` that is longer than a script may be.
bool TooLong(std::uint64_t bytes, std::string& why) {
  if (bytes <= mostScriptBytes) return false;
  why = std::to_string(bytes) + " bytes, longer than " + std::to_string(mostScriptBytes) +
        " bytes (64 MiB), the most a script may have";
  return true;
}

// Opens a named script: a regular file, and, where `pipes` allows them, a pipe. A regular file
// is opened as every file read from outside is (platform::RegularFile: nothing else is even
// opened); a pipe the usual way, waiting for its writer, and the kind of what was opened is
// checked again. `missing` tells a path where nothing is from one that cannot be opened.
int OpenScript(const std::string& path, bool pipes, std::string& why, bool* missing = nullptr) {
  struct stat status {};
  if (pipes && !platform::NameHoldsNul(path) && ::stat(path.c_str(), &status) == 0 &&
      S_ISFIFO(status.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
      why = "it changed as it was opened";
      ::close(fd);
      return -1;
    }
    return fd;
  }
  platform::RegularFile file(path);
  if (!file.IsOpen()) {
    if (missing) *missing = file.Why() == platform::RegularFile::Failure::missing;
    why = pipes && file.Why() == platform::RegularFile::Failure::notRegular
              ? "not a regular file or a pipe"
              : file.Reason();
    return -1;
  }
  if (TooLong(file.Size(), why)) return -1;
  return file.Release();
}

// Reads a named file whole, with the reason for a failure in `error`.
bool ReadNamed(const std::string& path, bool pipes, std::string& text, std::string& error,
               bool* missing = nullptr) {
  text.clear();
  std::string why;
  bool read = false;
  if (const int fd = OpenScript(path, pipes, why, missing); fd >= 0) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      text.reserve(static_cast<std::size_t>(status.st_size));
    }
    read = ReadAll(fd, text, why);
    ::close(fd);
  }
  if (!read) {
    error = "cannot read " + platform::QuotedPath(path) + ": " + why;
    text.clear();
  }
  return read;
}

}  // namespace

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
  return ReadNamed(path, true, text, error);
}

FileRead ReadRegularFile(const std::string& path, std::string& text, std::string& error) {
  bool missing = false;
  if (ReadNamed(path, false, text, error, &missing)) return FileRead::read;
  return missing ? FileRead::missing : FileRead::refused;
}

bool ReadStandardInput(std::string& text, std::string& error) {
  text.clear();
  std::string why;
  // Standard input may be anything that can be read (a terminal too); the limit holds.
  struct stat status {};
  bool read = false;
  if (::fstat(STDIN_FILENO, &status) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode) ||
             !TooLong(static_cast<std::uint64_t>(status.st_size), why)) {
    read = ReadAll(STDIN_FILENO, text, why);
  }
  if (!read) {
    error = "cannot read standard input: " + why;
    text.clear();
  }
  return read;
}

}  // namespace umo::script
