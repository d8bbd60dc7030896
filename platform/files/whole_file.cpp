#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/files/file_access.h"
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
int CreateExclusively(const std::string& prefix, int access, std::string& path) {
  for (int i = 0; i < nameTries; ++i) {
    path = prefix + RandomLetters();
    const int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The signals that end a program, held back from the moment a file's temporary name is made
// until it is renamed or removed; one that came meanwhile takes effect when they are let go.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &ending, &before_) == 0;
  }
  ~HeldSignals() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

// Where a file goes: its folder, its name there, and the start of the temporary names beside it.
struct Place {
  std::string folder;
  std::string name;
  std::string temporaryPrefix;
  // The target as it is now, if there is one.
  bool exists = false;
  struct stat existing {};
};

// Finds the target's place, refusing a path that names no file and anything but a regular file
// (or a link to one, or to nothing) at it: a device, a pipe or a folder there is never written
// into nor replaced, so that writing to /dev/null or a terminal does not put a file in its place.
bool FindPlace(const std::string& path, Place& place, std::string& why) {
  const std::size_t slash = path.rfind('/');
  place.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (place.name.empty() || place.name == "." || place.name == "..") {
    why = "not a file name";
    return false;
  }
  if (NameHoldsNul(path)) {
    why = nulInNameReason;
    return false;
  }
  place.exists = ::stat(path.c_str(), &place.existing) == 0;
  if (place.exists && !S_ISREG(place.existing.st_mode)) {
    why = S_ISDIR(place.existing.st_mode) ? "it is a folder" : "not a regular file";
    return false;
  }
  place.temporaryPrefix = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                          "." + place.name.substr(0, std::min(place.name.size(), keptNameBytes)) +
                          ".";
  return true;
}

std::string CannotWrite(const std::string& path, const std::string& why) {
  return "cannot write " + QuotedPath(path) + ": " + why;
}

std::string NoTemporaryFile(const Place& place) {
  return "cannot make a temporary file in " + QuotedPath(place.folder) + ": " +
         std::strerror(errno);
}

}  // namespace

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  auto failed = [&](const std::string& why) {
    error = CannotWrite(path, why);
    return false;
  };
  Place place;
  std::string why;
  if (!FindPlace(path, place, why)) return failed(why);

  // Let go last, after the temporary file is renamed or removed.
  const HeldSignals held;
  TemporaryFile temporary;
  std::string temporaryPath;
  const int fd = CreateExclusively(place.temporaryPrefix, O_WRONLY, temporaryPath);
  if (fd < 0) return failed(NoTemporaryFile(place));
  temporary.path = temporaryPath;
  temporary.file = ::fdopen(fd, "wb");
  if (temporary.file == nullptr) {
    const int fdopenErrno = errno;
    ::close(fd);
    return failed(std::strerror(fdopenErrno));
  }

  // A file that is replaced keeps its permissions (the special bits aside).
  if (place.exists && ::fchmod(fd, place.existing.st_mode & 0777) != 0) {
    return failed(std::strerror(errno));
  }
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
  const int folderFd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

bool CanWriteWhole(const std::string& path, std::string& error) {
  Place place;
  std::string why;
  if (!FindPlace(path, place, why)) {
    error = CannotWrite(path, why);
    return false;
  }
  if (::access(place.folder.c_str(), W_OK | X_OK) != 0) {
    error = CannotWrite(path, NoTemporaryFile(place));
    return false;
  }
  return true;
}

std::FILE* OpenScratchFile(const std::string& path, std::string& error) {
  Place place;
  std::string why;
  if (!FindPlace(path, place, why)) {
    error = CannotWrite(path, why);
    return nullptr;
  }
  const HeldSignals held;
  std::string scratchPath;
  const int fd = CreateExclusively(place.temporaryPrefix, O_RDWR, scratchPath);
  if (fd < 0) {
    error = CannotWrite(path, NoTemporaryFile(place));
    return nullptr;
  }
  ::unlink(scratchPath.c_str());
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    error = CannotWrite(path, std::strerror(errno));
    ::close(fd);
  }
  return file;
}

bool NoLinkAt(const std::string& path, std::string& error) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  error = CannotWrite(path, "it is a link");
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
