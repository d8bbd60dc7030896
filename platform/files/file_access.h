#pragma once
// Reading files. Every file umo reads from outside (a picture file, a PNG, a script, the
// session's history) is opened through RegularFile: only a regular file is read, so that
// nothing at a path can make a program wait for a writer, read without end or set a device
// going. InputFile reads as the run time offers it to a program that only reads: open, read a
// block, close.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace umo::platform {

// The system takes a file's name only up to a NUL byte, so that a name holding one would reach
// another file than the one asked for: every reader and writer of files refuses it, with this
// reason.
inline constexpr const char* nulInNameReason = "the name holds a NUL byte";
inline bool NameHoldsNul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

// A regular file open for reading, or the reason there is none. What stands at the path is
// looked at before anything is opened, so that a device is never opened (opening one can wait,
// as a serial line does, or act, as a tape drive does) and a FIFO cannot hold the open for a
// writer; the open itself does not wait, and what it opened is looked at again, in case
// something else was put at the path in between. A file is opened for reading only, so that a
// read-only file reads like any other.
class RegularFile {
 public:
  enum class Failure {
    none,
    badName,     // the name holds a NUL byte
    missing,     // nothing at the path, or a link to nothing
    system,      // the system refused (no permission, a folder on the way that is none, ...)
    folder,      // a folder is there
    notRegular,  // a device, a FIFO or a socket is there
  };

  explicit RegularFile(const std::string& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The file's length when it was opened.
  std::uint64_t Size() const { return size_; }
  Failure Why() const { return failure_; }
  // Why it is not open, as a clause: the system's reason ("No such file or directory",
  // "Permission denied"), "it is a folder", "not a regular file" or nulInNameReason.
  const std::string& Reason() const { return reason_; }
  // The descriptor is the caller's from now on (a C stream made of it closes it).
  int Release();

 private:
  void Fail(Failure failure, int error);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  Failure failure_ = Failure::none;
  std::string reason_;
};

// Reads as the run time offers it: only a regular file (RegularFile), a directory, FIFO or
// device counting as missing. Nothing here ends the program or shows anything on the emulated
// screen; what goes wrong gets one line on standard error.
class InputFile {
 public:
  // Where the lines about what went wrong go: "umo: NAME: what", without a line break.
  // Standard error unless the caller takes them.
  using Notes = std::function<void(const std::string& line)>;

  // Opens the file; a missing or unusable one leaves the InputFile closed.
  explicit InputFile(std::string name, Notes notes = {});
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }

  // Clears the buffer and reads up to its size from where the last read ended. Returns the
  // number of bytes read; fewer than asked for (a short file) is noted on standard error.
  std::size_t Read(std::span<std::uint8_t> buffer);

  void Close();

 private:
  void Note(const std::string& what) const;

  std::string name_;
  Notes notes_;
  int fd_ = -1;
};

}  // namespace umo::platform
