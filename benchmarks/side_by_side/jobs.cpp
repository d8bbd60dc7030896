/*
 * Keeps the benchmark's registry in function-local statics, each built on first use, so
 * registering needs no set-up order between source files. Adding a run stores an entry for the
 * table and registers a Google Benchmark under the matching name, while work amounts, notes,
 * failures and pictures are kept beside them for the printing code. Nothing here takes a lock.
 */
#include "benchmarks/side_by_side/jobs.h"

#include <cmath>

namespace umo::bench {

namespace {

std::vector<Entry>& AllEntries() {
  static std::vector<Entry> entries;
  return entries;
}
std::map<std::string, Work>& AllWork() {
  static std::map<std::string, Work> work;
  return work;
}
std::vector<std::string>& AllNotes() {
  static std::vector<std::string> notes;
  return notes;
}
std::vector<std::string>& AllFailures() {
  static std::vector<std::string> failures;
  return failures;
}

std::map<std::string, std::map<std::string, Picture>>& AllPictures() {
  static std::map<std::string, std::map<std::string, Picture>> pictures;
  return pictures;
}

}  // namespace

void Add(const std::string& job, const std::string& who, Role role, const std::string& does,
         std::function<void(benchmark::State&)> body) {
  AllEntries().push_back({job, who, role, does});
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
      (job + "/" + who).c_str(),
      [body = std::move(body)](benchmark::State& state) { body(state); });
  if (job == "title" || job.rfind("start-", 0) == 0) b->UseRealTime();
}

void AddMeasuredElsewhere(const Entry& entry) {
  AllEntries().push_back(entry);
}
const std::vector<Entry>& Entries() {
  return AllEntries();
}

std::string Thousands(double v) {
  const std::string digits = std::to_string(std::llround(v));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 has 6 left at i = 1
    // and 3 at i = 4, giving 1,234,567. The last test keeps -123 from becoming -,123.
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

void SetWork(const std::string& job, double amount, const std::string& unit) {
  AllWork()[job] = {amount, unit};
}

Work WorkOf(const std::string& job) {
  // Looks up with find, since operator[] would insert an entry; a job without a set amount counts
  // as one run.
  const auto found = AllWork().find(job);
  return found == AllWork().end() ? Work{} : found->second;
}

void Note(const std::string& line) {
  AllNotes().push_back(line);
}
const std::vector<std::string>& Notes() {
  return AllNotes();
}
void Fail(const std::string& line) {
  AllFailures().push_back(line);
}
const std::vector<std::string>& Failures() {
  return AllFailures();
}

void AddPicture(const std::string& job, const std::string& who, Picture picture) {
  AllPictures()[job][who] = std::move(picture);
}
const std::map<std::string, std::map<std::string, Picture>>& Pictures() {
  return AllPictures();
}

}  // namespace umo::bench
