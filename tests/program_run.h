#pragma once
// Running one of the project's programs from outside, as a person or a script would: in a
// directory of its own, with an environment of its own, keeping its exit code and what it wrote
// on standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace umo::testing {

// A fresh directory under the test temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProgramRun {
  std::vector<std::string> arguments;
  // Added to this process's environment, from which every UMO_ variable is taken out first.
  // UMO_DISPLAY=headless is always set, so that no run opens a window or takes the terminal.
  std::vector<std::pair<std::string, std::string>> environment;
  std::filesystem::path directory;
  // Runs the program in a user namespace of its own, where the files of this process's user
  // keep their permission bits even for root (no override of a read-only mode).
  bool ownUserNamespace = false;
  // Called every few milliseconds while the program runs, with its process id, until it returns
  // true: to send it a signal at a moment that it waits for.
  std::function<bool(pid_t)> watch = nullptr;
};

struct ProgramResult {
  int exitCode = -1;              // -1 if it did not end by itself
  bool timedOut = false;          // it ran on for half a minute and was stopped: a hang
  bool namespaceRefused = false;  // the machine does not allow a user namespace
  std::string standardError;
  std::string standardOutput;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& dir);

inline constexpr int namespaceRefusedCode = 125;

inline TempDir::TempDir() {
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "umo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory: " << std::strerror(errno);
  }
  path_ = pattern;
}

inline TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

inline ProgramResult RunProgram(const std::string& program, const ProgramRun& run) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "UMO_", 4) != 0) environment.emplace_back(*entry);
  }
  environment.emplace_back("UMO_DISPLAY=headless");
  for (const auto& [name, value] : run.environment) environment.push_back(name + "=" + value);

  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Standard output and error go to files beside the run's directory, not into it.
  TempDir errors;
  const std::string errorPath = (errors / "stderr").string();
  const std::string outputPath = (errors / "stdout").string();

  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(run.directory.c_str()) != 0) {
      ::_exit(127);
    }
    if (run.ownUserNamespace && ::unshare(CLONE_NEWUSER) != 0) ::_exit(namespaceRefusedCode);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  ProgramResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool watched = !run.watch;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (!watched) watched = run.watch(child);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  const std::vector<std::uint8_t> text = ReadBytes(errorPath);
  result.standardError.assign(text.begin(), text.end());
  const std::vector<std::uint8_t> output = ReadBytes(outputPath);
  result.standardOutput.assign(output.begin(), output.end());
  if (run.ownUserNamespace && result.exitCode == namespaceRefusedCode) {
    result.namespaceRefused = true;
  }
  return result;
}

inline std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace umo::testing
