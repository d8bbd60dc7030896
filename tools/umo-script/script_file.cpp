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

bool TooLong(const struct stat& status, std::string& why) {
  if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) <= mostScriptBytes) {
    return false;
  }
  why = std::to_string(status.st_size) + " bytes, longer than " + std::to_string(mostScriptBytes) +
        " bytes (64 MiB), the most a script may have";
  return true;
}

// Opens a named script: regular files and, where `pipes` allows them, pipes; nothing else is
// even opened, since opening a device can wait (a serial line) or do something. A pipe is
// opened the usual way, waiting for its writer; the kind of what was opened is checked again.
// `missing` tells a path where nothing is from one that cannot be opened.
int OpenScript(const std::string& path, bool pipes, std::string& why, bool* missing = nullptr) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (missing) *missing = errno == ENOENT;
    why = std::strerror(errno);
    return -1;
  }
  auto refused = [&](const struct stat& what) {
    if (S_ISREG(what.st_mode) || (pipes && S_ISFIFO(what.st_mode))) return TooLong(what, why);
    why = S_ISDIR(what.st_mode) ? "it is a folder"
          : pipes               ? "not a regular file or a pipe"
                                : "not a regular file";
    return true;
  };
  if (refused(status)) return -1;
  const int fd = ::open(
      path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (S_ISFIFO(status.st_mode) ? 0 : O_NONBLOCK));
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &status) != 0 || refused(status)) {
    if (why.empty()) why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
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
  } else if (!TooLong(status, why)) {
    read = ReadAll(STDIN_FILENO, text, why);
  }
  if (!read) {
    error = "cannot read standard input: " + why;
    text.clear();
  }
  return read;
}

}  // namespace umo::script
