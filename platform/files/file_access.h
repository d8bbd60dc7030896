#pragma once
// Reading files, as the run time offers it to a program that only reads: open, read a block,
// close. A file is opened for reading only, so that a read-only file reads like any other.
// Only a regular file is read: a directory, FIFO or device counts as missing, so that nothing
// can make a program wait for a writer or read without end. Nothing here ends the program or
// shows anything on the emulated screen; what goes wrong gets one line on standard error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace umo::platform {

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
