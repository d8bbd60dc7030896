#include "platform/files/standard_output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace umo::platform {

namespace {

class StandardOutputBuffer final : public std::streambuf {
 public:
  StandardOutputBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  // The reason the first failed write gave, or 0.
  int Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (failure_ != 0) return false;
    const char* data = pbase();
    auto size = static_cast<std::size_t>(pptr() - pbase());
    while (size > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        failure_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  std::array<char, 65536> buffer_{};
  int failure_ = 0;
};

// Made once and never freed: std::cout is flushed at the end of the run, after every static
// object of the program is gone.
StandardOutputBuffer* taken = nullptr;

}  // namespace

void TakeStandardOutput() {
  if (taken != nullptr) return;
  std::cout.flush();
  taken = new StandardOutputBuffer;
  std::cout.rdbuf(taken);
}

bool FlushStandardOutput(std::string& error) {
  errno = 0;
  std::cout.flush();
  int failure = 0;
  if (taken != nullptr) {
    failure = taken->Failure();
  } else if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout) {
    // The C stream keeps that it failed, and errno is still the reason where the flush just now
    // was the write that failed.
    failure = errno != 0 ? errno : -1;
  }
  if (failure == 0) return true;
  error = "cannot write standard output";
  if (failure > 0) error += std::string(": ") + std::strerror(failure);
  return false;
}

}  // namespace umo::platform
