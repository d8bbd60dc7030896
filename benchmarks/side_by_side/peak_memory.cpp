// umo_peak_memory PROGRAM: runs PROGRAM with no arguments in the current directory and the
// current environment, waits for it, and prints the largest resident set it had, in KiB.
// Exit code 0 only when PROGRAM ended by itself with 0.
//
// A child's peak counts the memory of the process that started it (the kernel carries the
// parent's high-water mark into the child at fork and exec), so the benchmark, with its peer
// libraries loaded, cannot measure a program's peak itself: this small starter does.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: umo_peak_memory PROGRAM\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
