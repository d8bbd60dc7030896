// umo side by side: every job of the speed goals, run by umo, by the machine's limits and by
// the peer libraries in one process, repetitions interleaved at random, and printed as one
// Markdown table of medians with the ratios the goals are written in.
//
//   umo_side_by_side [--peers-file=FILE]... [--verbose] [Google Benchmark flags]
//
// Each FILE holds results measured outside this process (pillow_jobs.py, wasm_jobs.mjs): lines
// of "job who median_ns what it does", "note TEXT" lines for the notes above the table, and
// "screen JOB HASH" lines, the WebAssembly build's screen after a job's first repetition.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef UMO_BENCH_OPENCV
#include <opencv2/core/version.hpp>
#endif
#ifdef UMO_BENCH_SDL
#include <SDL.h>
#endif

#include "benchmarks/side_by_side/jobs.h"
#include "benchmarks/side_by_side/umo_work.h"

namespace umo::bench {

namespace {

// The bound is a factor on another run's median, except for nanoseconds, where it is the time
// itself. The field against stays empty for the kinds that need no name.
struct Goal {
  enum Kind { limit, run, peer, bestPeer, nanoseconds } kind;
  double bound;
  std::string against;  // peer: the best of the peers whose name starts with this; run: its name
};

// One row of the table. The key must equal the job name the runs were registered under, because
// every lookup joins it to a run's name, as in "lines/umo".
struct JobInfo {
  std::string key;
  std::string title;
  std::string limit;  // the run the job is measured against, "job/who"; none when empty
  std::vector<Goal> goals;
  // Set for the flood fills. It also changes how ComparePictures counts pixels and makes a
  // difference there a failure.
  bool sameResult = false;  // the peers must leave exactly umo's picture
};

// The WebAssembly build's runs (JOB/wasm, measured under node) are held to this many times
// umo's native run of the same job.
constexpr double wasmBound = 2.5;

// The rows are printed in this order, and the list of runs leaves out the runs of a job without a
// row here. A limit may belong to another job: fill-mapped is held against fill-direct/memset, and
// pattern-box against umo's own fill-direct run.
const std::vector<JobInfo>& JobTable() {
  static const std::vector<JobInfo> jobs = {
      {"lines",
       "4,096 random lines",
       "lines/floor",
       {{Goal::bestPeer, 0.5, ""}, {Goal::limit, 2.0, ""}}},
      {"circles",
       "circles radius 1 to 99",
       "circles/floor",
       {{Goal::peer, 0.35, "opencv"}, {Goal::limit, 1.3, ""}}},
      {"flood-empty", "flood fill, empty screen", "", {{Goal::peer, 0.13, "opencv"}}, true},
      {"flood-comb", "flood fill, comb of 1-pixel walls", "", {{Goal::peer, 0.07, "opencv"}}, true},
      {"flood-spiral", "flood fill, spiral", "", {{Goal::peer, 0.08, "opencv"}}, true},
      {"fill-direct",
       "fill the screen, direct colour",
       "fill-direct/memset",
       {{Goal::limit, 1.1, ""}}},
      {"fill-mapped",
       "fill the screen, mapped colour",
       "fill-direct/memset",
       {{Goal::limit, 3, ""}}},
      {"pattern-box", "PatternBox, whole screen", "fill-direct/umo", {{Goal::limit, 3, ""}}},
      {"copy-aligned",
       "grab + stamp, whole screen, byte-aligned",
       "copy-aligned/memcpy",
       {{Goal::limit, 2, ""}}},
      {"copy-shifted",
       "grab + stamp, whole screen, shifted by one pixel",
       "copy-aligned/memcpy",
       {{Goal::limit, 4, ""}}},
      {"copy-shifted-16",
       "grab + stamp, shifted, on the 16-byte path",
       "copy-aligned/memcpy",
       {{Goal::limit, 5, ""}}},
      {"frame-4",
       "screen to 32-bit RGB frame, mode 4",
       "frame-4/memcpy",
       {{Goal::limit, 1.1, ""}, {Goal::run, 2, "frame-4/memset"}}},
      {"frame-6",
       "screen to 32-bit RGB frame, mode 6",
       "frame-6/memcpy",
       {{Goal::limit, 1.1, ""}, {Goal::run, 2, "frame-6/memset"}}},
      {"turtle-hidden", "TurtleForward(1), sprite hidden", "", {{Goal::nanoseconds, 6, ""}}},
      {"turtle-program",
       "TurtleForward(1), sprite hidden, the plain call",
       "",
       {{Goal::nanoseconds, 8, ""}}},
      {"turtle-shown", "TurtleForward(1), sprite shown, across the screen", "", {}},
      {"turtle-inside",
       "TurtleForward(1), sprite shown, inside",
       "",
       {{Goal::nanoseconds, 100, ""}}},
      {"turtle-edge",
       "TurtleForward(1), sprite shown, viewport edge",
       "",
       {{Goal::nanoseconds, 250, ""}}},
      {"turtle-corner",
       "TurtleForward(1), sprite shown, viewport corner",
       "",
       {{Goal::nanoseconds, 300, ""}}},
      {"title", "title program, start to end, headless", "title/true", {{Goal::limit, 3, ""}}},
      {"start-script", "umo-script, start to end, headless", "title/true", {{Goal::limit, 3, ""}}},
      {"start-pic", "umo-pic show, start to end, headless", "title/true", {{Goal::limit, 3, ""}}},
  };
  return jobs;
}

// What the repetitions of one run left behind. A repetition that failed sets the error and adds no
// time, so times can be empty.
struct Measured {
  std::vector<double> times;  // ns per iteration, one a repetition
  std::map<std::string, double> counters;
  std::string error;
};

// Interpolates between the two nearest sorted values. With 15 times, q = 0.5 lands on index 7
// exactly, and q = 0.25 gives 3.5, halfway between the values at 3 and 4. The vector is taken by
// value because it is sorted here. An empty one gives NAN, which Time prints as a dash.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const auto above = static_cast<std::size_t>(std::ceil(at));
  return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

// Google Benchmark gives adjusted times in the run's own unit; this factor brings them all to
// nanoseconds, so that runs with different units can be compared.
double NanosecondsPer(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return 1;
    case benchmark::kMicrosecond:
      return 1e3;
    case benchmark::kMillisecond:
      return 1e6;
    case benchmark::kSecond:
      return 1e9;
  }
  return 1;
}

// Keeps every repetition's time, and shows a dot per repetition on standard error or, when
// verbose, Google Benchmark's own lines.
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  // Holds a reference to the caller's map, which must outlive the reporter and stay in place until
  // the benchmarks have run.
  TableReporter(std::map<std::string, Measured>& results, bool verbose)
      : results_(results), verbose_(verbose) {}
  bool ReportContext(const Context& context) override {
    // Returning false would make Google Benchmark stop before the first run, so the quiet mode
    // returns true.
    return verbose_ ? console_.ReportContext(context) : true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    if (verbose_) console_.ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, Google Benchmark also reports aggregates such as the mean and the
      // median. They are skipped, or they would be counted as further samples.
      if (run.run_type != Run::RT_Iteration) continue;
      // The function name is the "job/who" given at registration, without the suffixes Google
      // Benchmark adds for its options, so it matches the names the table looks up.
      Measured& m = results_[run.run_name.function_name];
      if (run.error_occurred) {
        m.error = run.error_message;
        continue;
      }
      // Runs registered with UseRealTime carry "real_time" in their name's time type. Those do
      // their work in a child process, whose cost the CPU time of this thread would miss.
      const bool clock = run.run_name.time_type.find("real_time") != std::string::npos;
      const double t = clock ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      m.times.push_back(t * NanosecondsPer(run.time_unit));
      // A counter is overwritten by each repetition, so the last one reported stays.
      for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
    }
    if (verbose_) return;
    if (++dots_ % 100 == 0) std::cerr << '\n';
    std::cerr << '.' << std::flush;
  }
  void Finalize() override {
    if (!verbose_) std::cerr << '\n';
  }

 private:
  std::map<std::string, Measured>& results_;
  bool verbose_;
  benchmark::ConsoleReporter console_{benchmark::ConsoleReporter::OO_None};
  int dots_ = 0;
};

// Prints at least the given number of significant digits and never an exponent. With three digits
// 5.678 becomes 5.68 (no whole power of ten above 0, so 2 decimals), 0.0345 keeps 4 decimals, and
// 1234 stays 1234, since whole digits are not rounded away. The value must be above zero for the
// logarithm to be finite.
std::string Significant(double v, int digits = 3) {
  char text[32];
  if (v >= std::pow(10.0, digits - 1)) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    const int decimals = std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(v))));
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
  }
  return text;
}

std::string Time(double ns) {
  // Written as a negation so that NAN, for which every comparison is false, gets the dash too,
  // along with zero and negative times.
  if (!(ns > 0)) return "—";
  if (ns < 1e3) return Significant(ns) + " ns";
  if (ns < 1e6) return Significant(ns / 1e3) + " µs";
  if (ns < 1e9) return Significant(ns / 1e6) + " ms";
  return Significant(ns / 1e9) + " s";
}

std::string Ratio(double r) {
  // Zero, NAN and infinity come out as a dash, which also keeps them away from the logarithm in
  // Significant.
  return r > 0 && std::isfinite(r) ? Significant(r) : "—";
}

// Joins the two sources of times under the same "job/who" names: repetitions measured in this
// process, and single medians read from the peers files.
class Results {
 public:
  explicit Results(std::map<std::string, Measured> measured) : measured_(std::move(measured)) {}

  void AddOutside(const std::string& name, double ns) { outside_[name] = ns; }
  void TakeOutside(const Results& other) { outside_ = other.outside_; }

  // A time from a peers file is already a median and is returned as it stands, ahead of one
  // measured here under the same name. No value means that the run was never measured or that none
  // of its repetitions succeeded.
  std::optional<double> Median(const std::string& name) const {
    if (const auto o = outside_.find(name); o != outside_.end()) return o->second;
    const auto m = measured_.find(name);
    if (m == measured_.end() || m->second.times.empty()) return std::nullopt;
    return Quantile(m->second.times, 0.5);
  }
  // Looks only at runs made in this process, so it gives null for a run from a peers file even
  // when Median has a time for it. The pointer is good as long as this object lives.
  const Measured* Find(const std::string& name) const {
    const auto m = measured_.find(name);
    return m == measured_.end() ? nullptr : &m->second;
  }

 private:
  std::map<std::string, Measured> measured_;
  std::map<std::string, double> outside_;
};

struct PeerTime {
  std::string who;
  double ns = 0;
};

// The fastest peer of a job whose name starts with the prefix; an empty prefix admits every peer.
// Umo's and the limits' runs are passed over by role, peers without a time are ignored, and on a
// tie the one registered first stays.
std::optional<PeerTime> BestPeer(const Results& results, const std::vector<Entry>& entries,
                                 const std::string& job, const std::string& prefix) {
  std::optional<PeerTime> best;
  for (const Entry& e : entries) {
    if (e.job != job || e.role != Role::peer || e.who.rfind(prefix, 0) != 0) continue;
    const auto t = results.Median(job + "/" + e.who);
    if (t && (!best || *t < best->ns)) best = PeerTime{e.who, *t};
  }
  return best;
}

// The processor, its clock and caches as Google Benchmark sees them, whether it runs under a
// hypervisor, and the kernel.
std::string MachineName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model = "unknown processor";
  bool virtualMachine = false;
  bool modelSeen = false;
  while (std::getline(cpuinfo, line)) {
    if (!modelSeen && line.rfind("model name", 0) == 0) {
      // Skips the colon and the blank after it.
      model = line.substr(line.find(':') + 2);
      modelSeen = true;
    }
    if (line.rfind("flags", 0) == 0) {
      // The blank before the word makes it match only at the start of a flag. One processor's
      // flags are enough, so reading stops here; on x86 the model name comes earlier in the same
      // block.
      virtualMachine = line.find(" hypervisor") != std::string::npos;
      break;
    }
  }
  const benchmark::CPUInfo& cpu = benchmark::CPUInfo::Get();
  std::string text = model + ", " + std::to_string(cpu.num_cpus) + " CPUs at " +
                     Significant(cpu.cycles_per_second / 1e9) + " GHz";
  for (const auto& cache : cpu.caches) {
    if (cache.type == "Instruction") continue;
    text += ", L" + std::to_string(cache.level) + " " + std::to_string(cache.size / 1024) + " KiB";
  }
  if (virtualMachine) text += ", in a virtual machine";
  utsname u{};
  uname(&u);
  return text + ", Linux " + u.release;
}

// The neighbouring literals and macros are joined at compile time, so each UMO_ macro used here
// must expand to a quoted string. SDL's version is asked for at run time instead and names the
// library actually loaded.
std::string Versions() {
  std::string v =
      "gcc " __VERSION__ " " UMO_BENCH_FLAGS ", Google Benchmark " UMO_BENCHMARK_VERSION;
#ifdef UMO_BENCH_OPENCV
  v += ", OpenCV " CV_VERSION;
#endif
#ifdef UMO_BENCH_SDL
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  v += ", SDL " + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." +
       std::to_string(sdl.patch) + ", SDL2_gfx " UMO_SDL2_GFX_VERSION;
#endif
  return v;
}

// The umo picture of a job against every peer's: pixels set, and pixels that differ.
void ComparePictures() {
  for (const auto& [job, byWho] : Pictures()) {
    const auto umo = byWho.find("umo");
    // Without umo's picture there is nothing to compare with, so the job gets no note.
    if (umo == byWho.end()) continue;
    const auto info = std::find_if(JobTable().begin(), JobTable().end(),
                                   [&job = job](const JobInfo& j) { return j.key == job; });
    const bool exact = info != JobTable().end() && info->sameResult;
    // A fill counts the pixels it filled (2), a drawing every pixel it set.
    auto set = [exact](const Picture& p) {
      return std::count_if(p.begin(), p.end(), [exact](auto v) { return exact ? v == 2 : v != 0; });
    };
    std::string line = job + ": umo " + (exact ? "fills " : "sets ") +
                       Thousands(static_cast<double>(set(umo->second))) + " pixels";
    for (const auto& [who, picture] : byWho) {
      if (who == "umo") continue;
      std::size_t differ = 0;
      // Only the common length is compared pixel by pixel; for the jobs that must match exactly,
      // the size check below turns unequal lengths into a failure.
      for (std::size_t i = 0; i < picture.size() && i < umo->second.size(); ++i) {
        // An exact job compares the pixel values. Otherwise only set against unset counts, so two
        // libraries may draw in different colours, and a difference is reported in the note
        // without failing the run.
        const bool same =
            exact ? picture[i] == umo->second[i] : (picture[i] != 0) == (umo->second[i] != 0);
        differ += same ? 0 : 1;
      }
      line += ", " + who + " " + Thousands(static_cast<double>(set(picture))) + " (" +
              Thousands(static_cast<double>(differ)) + " differ)";
      if (exact && (differ != 0 || picture.size() != umo->second.size())) {
        Fail(job + ": " + who + " fills other pixels than umo (" + std::to_string(differ) + ")");
      }
    }
    Note(line);
  }
}

// Two significant digits are asked for, so a bound of 3 prints as 3.0 and 0.35 keeps both of its
// digits.
std::string GoalText(const Goal& g) {
  switch (g.kind) {
    case Goal::limit:
      return "≤ " + Significant(g.bound, 2) + " × limit";
    case Goal::run:
      return "≤ " + Significant(g.bound, 2) + " × " + g.against;
    case Goal::peer:
      return "≤ " + Significant(g.bound, 2) + " × " + g.against;
    case Goal::bestPeer:
      return "≤ " + Significant(g.bound, 2) + " × best peer";
    case Goal::nanoseconds:
      return "≤ " + Significant(g.bound, 2) + " ns";
  }
  return "";
}

// " on CPU N" when the runs may use that CPU alone (./bench pins them), or nothing.
std::string PinnedTo() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Returns nothing when the mask cannot be read or allows several CPUs, since then no single
  // number would be true for all the runs.
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) return "";
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return " on CPU " + std::to_string(cpu);
  }
  return "";
}

// Prints Markdown in three parts: the jobs with their goals, the WebAssembly comparison if there
// are such runs, and every run with its spread. A value that was not measured becomes a dash or
// "not measured", so a filtered run still prints a whole table.
void PrintTable(const Results& results, int repetitions) {
  const auto& entries = Entries();
  std::cout << "## umo side by side\n\n"
            << "Machine: " << MachineName() << ".\n"
            << "Built with " << Versions() << ".\n"
            << "Medians of " << repetitions
            << " repetitions of every run, interleaved at random; one thread" << PinnedTo()
            << ", its CPU time (the "
            << "program starts: the clock). "
            << "Limit: the machine's own cost of the job's bytes, or the run named.\n\n";
  for (const std::string& note : Notes()) std::cout << "- " << note << '\n';
  std::cout
      << "\n| job | umo | per unit | limit | umo / limit | best peer | umo / best peer | goal |"
      << " met |\n|---|---:|---:|---:|---:|---|---:|---|---|\n";
  for (const JobInfo& job : JobTable()) {
    const auto umo = results.Median(job.key + "/umo");
    const Work work = WorkOf(job.key);
    const auto limit = job.limit.empty() ? std::nullopt : results.Median(job.limit);
    const auto best = BestPeer(results, entries, job.key, "");
    std::string limitText = "—";
    if (limit) {
      const std::string who = job.limit.substr(job.limit.find('/') + 1);
      // A limit from the same job is named by its last part alone, so frame-4 shows "memcpy",
      // while fill-mapped shows "fill-direct/memset" in full.
      limitText = Time(*limit) + " " + (job.limit.rfind(job.key + "/", 0) == 0 ? who : job.limit);
    }
    std::string goals;
    std::string met;
    for (const Goal& g : job.goals) {
      // Stays empty when the run to compare with has no time, for instance a peer library that was
      // not built in; the goal is then shown as not measured rather than as missed.
      std::optional<double> against;
      if (g.kind == Goal::limit) against = limit;
      if (g.kind == Goal::run) against = results.Median(g.against);
      if (g.kind == Goal::bestPeer && best) against = best->ns;
      if (g.kind == Goal::peer) {
        if (const auto p = BestPeer(results, entries, job.key, g.against)) against = p->ns;
      }
      // Dividing by 1 leaves the time in nanoseconds, so the test below serves an absolute bound
      // as well.
      if (g.kind == Goal::nanoseconds) against = 1;
      // Both columns get their separators together, so the second verdict always belongs to the
      // second goal.
      if (!goals.empty()) {
        goals += "; ";
        met += "; ";
      }
      goals += GoalText(g);
      if (!umo || !against) {
        met += "not measured";
      } else {
        const double ratio = *umo / *against;
        // For example, 12 µs against a limit of 10 µs gives 1.2: within a bound of 1.3, printed as
        // "yes (1.20)". A ratio equal to the bound still meets it.
        met += (ratio <= g.bound ? "yes" : "no");
        if (g.kind != Goal::nanoseconds) met += " (" + Ratio(ratio) + ")";
      }
    }
    if (job.key == "title") {
      // Peak memory is shown for information and has no verdict in the met column. The counter is
      // looked up first because a run that was filtered out has none.
      auto peak = [&results](const std::string& name) {
        const Measured* m = results.Find(name);
        return m && m->counters.count("peak_KiB") ? Thousands(m->counters.at("peak_KiB")) + " KiB"
                                                  : std::string("—");
      };
      goals += "; peak memory " + peak("title/umo") + " (/bin/true " + peak("title/true") +
               ", empty-sdl " + peak("title/empty-sdl") + ")";
    }
    // A job without a set amount of work is divided by 1, and its unit is "run".
    const std::string perUnit = umo ? Time(*umo / work.amount) + "/" + work.unit : std::string("—");
    std::cout << "| " << job.title << " | " << (umo ? Time(*umo) : "—") << " | " << perUnit << " | "
              << limitText << " | " << (umo && limit ? Ratio(*umo / *limit) : "—") << " | "
              << (best ? best->who + " " + Time(best->ns) : "—") << " | "
              << (umo && best ? Ratio(*umo / best->ns) : "—") << " | "
              << (goals.empty() ? "—" : goals) << " | " << (met.empty() ? "—" : met) << " |\n";
  }

  // The WebAssembly build against the native one, job by job.
  bool anyWasm = false;
  for (const JobInfo& job : JobTable()) {
    const auto wasm = results.Median(job.key + "/wasm");
    const auto native = results.Median(job.key + "/umo");
    if (!wasm) continue;
    // The heading waits for the first run found, so no empty table appears when no WebAssembly
    // results were read.
    if (!anyWasm) {
      std::cout << "\nThe page's WebAssembly build under node, against the native build:\n\n"
                << "| job | native | wasm | wasm / native | goal | met |\n"
                << "|---|---:|---:|---:|---|---|\n";
      anyWasm = true;
    }
    // Without a native time the ratio is NAN, which Ratio shows as a dash; the last column then
    // tests native itself, not the ratio.
    const double ratio = native ? *wasm / *native : NAN;
    std::cout << "| " << job.title << " | " << (native ? Time(*native) : "—") << " | "
              << Time(*wasm) << " | " << Ratio(ratio) << " | ≤ " << Significant(wasmBound, 2)
              << " × native | "
              << (native ? (ratio <= wasmBound ? "yes" : "no") : std::string("not measured"))
              << " |\n";
  }

  std::cout << "\nEvery run (median, and the middle half of the repetitions):\n\n"
            << "| run | median | middle half | what it does |\n|---|---:|---:|---|\n";
  // Going through the table's jobs first keeps a job's runs together, although its limits, peers
  // and outside results were registered at different moments.
  for (const JobInfo& job : JobTable()) {
    for (const Entry& e : entries) {
      if (e.job != job.key) continue;
      const std::string name = e.job + "/" + e.who;
      const Measured* m = results.Find(name);
      const auto median = results.Median(name);
      std::string spread = "—";
      // The first and third quartiles. An error is shown only when no repetition gave a time, and
      // a median without samples here must have come from a peers file.
      if (m && !m->times.empty()) {
        spread = Time(Quantile(m->times, 0.25)) + " – " + Time(Quantile(m->times, 0.75));
      } else if (m && !m->error.empty()) {
        spread = "failed: " + m->error;
      } else if (median) {
        spread = "measured outside";
      }
      std::cout << "| " << name << " | " << (median ? Time(*median) : "—") << " | " << spread
                << " | " << e.does << " |\n";
    }
  }
}

// Results of runs made outside this process, and their entries.
bool ReadPeersFile(const std::string& path, Results& results) {
  // The first word tells the three kinds of line apart. A line that does not start with two names
  // and a number is skipped, so blank lines do no harm; only a file that cannot be opened makes
  // this return false.
  std::ifstream in(path);
  if (!in) {
    std::cerr << "umo_side_by_side: cannot read " << path << '\n';
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("note ", 0) == 0) {
      Note(line.substr(5));
      continue;
    }
    if (line.rfind("screen ", 0) == 0) {
      // The WebAssembly build's screen after a job's first repetition, against this build's.
      std::istringstream fields(line.substr(7));
      std::string job, hash;
      fields >> job >> hash;
      RepeatedJob native = PrepareJob(job);
      // A job that comes back without steps cannot be replayed here, so its hash is not checked.
      if (!native.steps) continue;
      // One call stands for the first repetition after which the other build's hash was taken; a
      // second would leave another state to compare.
      native.steps(1);
      char own[16];
      // The hashes are compared as text, so the file must hold lower-case hexadecimal without a
      // prefix or leading zeros.
      std::snprintf(own, sizeof own, "%x", ScreenHash(native.bench->unit.screen));
      if (hash != own) Fail(job + ": the WebAssembly build's screen differs from this build's");
      continue;
    }
    std::istringstream fields(line);
    std::string job, who;
    double ns = 0;
    if (!(fields >> job >> who >> ns)) continue;
    std::string does;
    // Drops the blanks after the number, then takes the rest of the line, spaces included. A line
    // that ends at the number leaves the description empty.
    std::getline(fields >> std::ws, does);
    results.AddOutside(job + "/" + who, ns);
    // umo's own WebAssembly build is no peer: its runs have their own table.
    const Role role = who == "wasm" ? Role::umo : Role::peer;
    AddMeasuredElsewhere({job, who, role, does + " (measured in its own process)"});
  }
  return true;
}

}  // namespace

// Runs the whole comparison in a fixed order. The jobs are registered before ComparePictures,
// which needs their pictures, and the peers files are read and the failures checked before any
// timing, so a wrong result ends the run early. Returns 2 for an unknown flag, and 1 for an
// unreadable file or a failed check.
int Main(int argc, char** argv) {
  // The plain calls' unit (turtle-program) is the program's own: headless, whatever the desktop.
  setenv("UMO_DISPLAY", "headless", 1);
  std::vector<std::string> peersFiles;
  bool verbose = false;
  std::vector<char*> args;
  int repetitions = 15;
  bool repetitionsGiven = false, minTimeGiven = false, interleavingGiven = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--peers-file=", 0) == 0) {
      peersFiles.push_back(a.substr(13));
      continue;
    }
    if (a == "--verbose") {
      verbose = true;
      continue;
    }
    if (a.rfind("--benchmark_repetitions=", 0) == 0) {
      repetitionsGiven = true;
      // 24 is the length of the flag up to and including the equals sign. The number is used here
      // only for the text above the table; the flag itself is still passed on to Google Benchmark.
      repetitions = std::atoi(a.c_str() + 24);
    }
    minTimeGiven |= a.rfind("--benchmark_min_time=", 0) == 0;
    // Matched without an equals sign, so the bare flag also counts as given.
    interleavingGiven |= a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
    args.push_back(argv[i]);
  }
  // The defaults live in named strings because args keeps pointers into them, and because argv
  // needs writable characters, which a literal does not offer.
  std::string repetitionsFlag = "--benchmark_repetitions=15";
  std::string minTimeFlag = "--benchmark_min_time=0.04";
  std::string interleavingFlag = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) args.push_back(repetitionsFlag.data());
  if (!minTimeGiven) args.push_back(minTimeFlag.data());
  if (!interleavingGiven) args.push_back(interleavingFlag.data());
  // Counted before the closing null pointer is added, as argc does not include it.
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // Initialize removes the flags it knows and lowers the count, so whatever remains besides the
  // program's name is a mistake in the command line.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  RegisterUmoJobs();
  RegisterLimitJobs();
#ifdef UMO_BENCH_OPENCV
  RegisterOpenCvJobs();
#endif
#ifdef UMO_BENCH_SDL
  RegisterSdlJobs();
#endif
  ComparePictures();
  // Holds the outside times until the benchmarks are done, when the final Results is built from
  // the measured map and takes them over.
  Results outside({});
  for (const std::string& file : peersFiles) {
    if (!ReadPeersFile(file, outside)) return 1;
  }
  if (!Failures().empty()) {
    for (const std::string& f : Failures()) std::cerr << "umo_side_by_side: " << f << '\n';
    return 1;
  }

  std::map<std::string, Measured> measured;
  TableReporter table(measured, verbose);
  benchmark::RunSpecifiedBenchmarks(&table);

  // The map can be moved from only now: the reporter wrote into it through its reference during
  // the runs.
  Results results(std::move(measured));
  results.TakeOutside(outside);
  PrintTable(results, repetitions);
  benchmark::Shutdown();
  return 0;
}

}  // namespace umo::bench

int main(int argc, char** argv) {
  return umo::bench::Main(argc, argv);
}
