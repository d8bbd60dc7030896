#pragma once
// The side-by-side benchmark's registry: every job is run by umo, measured against a limit of
// the machine (memset or memcpy of the same bytes, or another job), and by the peer libraries
// that can do it. Each run is a Google Benchmark named "job/who".

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace umo::bench {

enum class Role { umo, limit, peer };

struct Entry {
  std::string job;
  std::string who;
  Role role;
  std::string does;  // what this run does, in a line
};

// Registers "job/who". Its time is the CPU time of the thread that runs it, which other work
// on a busy machine does not stretch; the title program's start, which happens in a child
// process, is timed on the clock instead.
void Add(const std::string& job, const std::string& who, Role role, const std::string& does,
         std::function<void(benchmark::State&)> body);
// A run measured in another process; its time is given to the table directly.
void AddMeasuredElsewhere(const Entry& entry);
const std::vector<Entry>& Entries();

// A whole number with its thousands grouped by commas: "1,234,567".
std::string Thousands(double v);

// The work of a job, for the cost per unit: pixels, bytes, steps or runs.
void SetWork(const std::string& job, double amount, const std::string& unit);

struct Work {
  double amount = 1;
  std::string unit = "run";
};
Work WorkOf(const std::string& job);

// Lines printed above the table: how much work each library's version of a job did, so that
// a reader sees they do the same.
void Note(const std::string& line);
const std::vector<std::string>& Notes();
// A check that failed: the table is not printed and the run ends with exit code 1.
void Fail(const std::string& line);
const std::vector<std::string>& Failures();

// One byte a pixel, rows from the top, 0 for the background: what one run of a job leaves on
// its starting screen, kept to compare the libraries' results.
using Picture = std::vector<std::uint8_t>;
void AddPicture(const std::string& job, const std::string& who, Picture picture);
const std::map<std::string, std::map<std::string, Picture>>& Pictures();

void RegisterUmoJobs();
void RegisterLimitJobs();
void RegisterOpenCvJobs();
void RegisterSdlJobs();

}  // namespace umo::bench
