/*
 * Runs a program to its end with a controlled environment, directory and standard streams, and
 * reports how it ended. The public calls all go through Run, which spawns, waits and accepts only
 * a normal exit with code 0. PeakMemory differs in passing a pipe as standard output, from which
 * it reads the number printed by the starter.
 */
#include "benchmarks/side_by_side/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace umo::bench {

namespace {

std::vector<std::string> HeadlessEnvironment() {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    // Dropping an inherited UMO_DISPLAY here leaves the entry appended below as its only one.
    if (std::strncmp(*e, "UMO_", 4) != 0) environment.emplace_back(*e);
  }
  environment.emplace_back("UMO_DISPLAY=headless");
  return environment;
}

// Runs argv[0] in directory; its standard output goes to outFd, or /dev/null when -1.
bool Run(const std::vector<std::string>& arguments, const std::string& directory, int outFd) {
  // Built on the first call and then kept, so later changes to this process's environment do not
  // reach the children.
  static const std::vector<std::string> environment = HeadlessEnvironment();
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  // There is no PATH search, and a relative argv[0] is resolved after the change of directory.
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool RunProgram(const std::string& program, const std::string& directory) {
  return Run({program}, directory, -1);
}

bool RunCommand(const std::vector<std::string>& command, const std::string& directory) {
  return Run(command, directory, -1);
}

long PeakMemory(const std::string& program, const std::string& directory) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const bool ok = Run({UMO_PEAK_MEMORY_PROGRAM, program}, directory, out[1]);
  // With this end still open, a read from an empty pipe would block instead of returning 0.
  close(out[1]);
  char text[32] = {};
  const ssize_t got = read(out[0], text, sizeof text - 1);
  close(out[0]);
  return ok && got > 0 ? std::atol(text) : -1;
}

}  // namespace umo::bench
