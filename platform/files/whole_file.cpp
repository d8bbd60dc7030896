#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/host/quoted.h"

namespace umo::platform {

namespace {

// The temporary file is "." + name + "." + six random letters or digits, beside the target.
constexpr std::size_t randomLetters = 6;
// The most of the target's name the temporary name keeps, so that it fits the 255 bytes a
// folder entry has room for.
constexpr std::size_t keptNameBytes = 255 - 2 - randomLetters;
// Tries at a free name before giving up; with 62^6 names a clash is already rare.
constexpr int nameTries = 100;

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

std::string RandomLetters() {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string text;
  for (std::size_t i = 0; i < randomLetters; ++i) text += letters[device() % (sizeof letters - 1)];
  return text;
}

// Creates a new file under a name that nobody can have placed anything at beforehand: the
// name is random, and the file is made exclusively, so that an existing file or a link at
// that name makes the open fail instead of being written through. The file gets the mode a
// newly made file of the program gets (0666 less the umask). Returns the descriptor, or -1
// with errno set.
int CreateExclusively(const std::string& prefix, std::string& path) {
  for (int i = 0; i < nameTries; ++i) {
    path = prefix + RandomLetters();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto failed = [&](const std::string& why) {
    error = "cannot write " + QuotedPath(path) + ": " + why;
    return false;
  };
  if (name.empty() || name == "." || name == "..") return failed("not a file name");
  // The system would take the name only up to the NUL: another file than the one asked for.
  if (path.find('\0') != std::string::npos) return failed("the name holds a NUL byte");

  // The target is replaced, never written into: a device, a pipe or a folder there (or at the
  // end of a link there) is refused, so that writing to /dev/null or a terminal does not put
  // a file in its place. A link to a regular file, or to nothing, is itself replaced.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return failed(S_ISDIR(existing.st_mode) ? "it is a folder" : "not a regular file");
  }

  const std::string prefix =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
      name.substr(0, std::min(name.size(), keptNameBytes)) + ".";
  TemporaryFile temporary;
  std::string temporaryPath;
  const int fd = CreateExclusively(prefix, temporaryPath);
  if (fd < 0) {
    return failed("cannot make a temporary file in " + QuotedPath(folder) + ": " +
                  std::strerror(errno));
  }
  temporary.path = temporaryPath;
  temporary.file = ::fdopen(fd, "wb");
  if (temporary.file == nullptr) {
    const int fdopenErrno = errno;
    ::close(fd);
    return failed(std::strerror(fdopenErrno));
  }

  // A file that is replaced keeps its permissions (the special bits aside).
  if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0) return failed(std::strerror(errno));
  std::string why;
  if (!write(temporary.file, why)) return failed(why.empty() ? "write error" : why);
  if (std::fflush(temporary.file) != 0 || std::ferror(temporary.file) != 0) {
    return failed(std::strerror(errno));
  }
  if (::fsync(fd) != 0) return failed(std::strerror(errno));
  std::FILE* file = temporary.file;
  temporary.file = nullptr;
  if (std::fclose(file) != 0) return failed(std::strerror(errno));

  if (std::rename(temporary.path.c_str(), path.c_str()) != 0) {
    return failed("cannot rename " + QuotedPath(temporary.path) +
                  " over it: " + std::strerror(errno));
  }
  temporary.Keep();
  // The new name on the disk too, as far as the folder lets itself be synced; the file is in
  // place either way.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

bool NoLinkAt(const std::string& path, std::string& error) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  error = "cannot write " + QuotedPath(path) + ": it is a link";
  return false;
}

bool WriteFileWhole(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
  return WriteFileWhole(
      path,
      [bytes](std::FILE* file, std::string& why) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
        why = std::strerror(errno);
        return false;
      },
      error);
}

}  // namespace umo::platform
