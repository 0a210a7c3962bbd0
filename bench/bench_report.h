// What every benchmark program shares: a results table of figures against the
// reference measured in the same run, printed for people and written as JSON
// for machines, plus the median, percentiles and clock helpers.
//
//   BenchReport report("startup_bench");
//   report.Add({"start-up, median", 12.3, "ms", "dialog", 40.1, 1.0});
//   report.Finish(outDir);   // prints the table, writes outDir/startup_bench.json
//
// Also here: what several programs need of the program under the pty, read
// from /proc (its write calls, whether it waits for input), a wait for the
// screen to have settled after a key, and the run of the Google Benchmark
// functions of a program (BenchRunGoogle).
#pragma once

#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/least_bound.h"
#include "tests/e2e/harness.h"

using BenchClock = std::chrono::steady_clock;

// Milliseconds between two moments.
inline double BenchMs(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The p-th percentile (0..100) of values, by the nearest rank; 0 when empty.
inline double BenchPercentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

inline double BenchMedian(const std::vector<double>& values) { return BenchPercentile(values, 50); }

// One measured figure and what it is held against.
struct BenchRow {
  std::string name;           // what was measured
  double figure = 0;          // the measurement
  std::string unit;           // its unit
  std::string referenceName;  // what the reference is ("" when none)
  double reference = 0;       // the reference measured in the same run
  double maxRatio = 0;        // target: figure / reference at most this (0: no target)
  std::string note{};         // anything the reader needs beside the numbers
  double maxValue = -1;       // target: figure at most this (-1: no such target)
};

class BenchReport {
 public:
  explicit BenchReport(std::string program) : program_(std::move(program)) {}

  void Add(BenchRow row) {
    rows_.push_back(std::move(row));
    sections_.push_back(section_);
  }

  // Rows added from now on belong under this heading (printed above them, and
  // as "section" in the JSON).
  void Section(std::string title) { section_ = std::move(title); }

  // Prints the table on standard output and writes outDir/<program>.json.
  // Returns 0 (a missed target is reported, not failed).
  int Finish(const std::string& outDir) const {
    std::printf("\n== %s ==\n", program_.c_str());
    std::printf("%-44s %12s %-6s %-22s %12s %8s %s\n", "figure", "value", "unit", "reference", "ref. value",
                "ratio", "target");
    for (size_t i = 0; i < rows_.size(); ++i) {
      const BenchRow& r = rows_[i];
      if (!sections_[i].empty() && (i == 0 || sections_[i] != sections_[i - 1]))
        std::printf("-- %s --\n", sections_[i].c_str());
      std::string target = "-";
      if (r.maxRatio > 0) target = std::string(Met(r) ? "met" : "MISSED") + " (ratio <= " + Num(r.maxRatio) + ")";
      if (r.maxValue >= 0) target = std::string(Met(r) ? "met" : "MISSED") + " (<= " + Num(r.maxValue) + " " + r.unit + ")";
      std::printf("%-44s %12s %-6s %-22s %12s %8s %s\n", r.name.c_str(), Num(r.figure).c_str(), r.unit.c_str(),
                  r.referenceName.empty() ? "-" : r.referenceName.c_str(),
                  r.referenceName.empty() ? "-" : Num(r.reference).c_str(), Ratio(r).c_str(), target.c_str());
      if (!r.note.empty()) std::printf("    %s\n", r.note.c_str());
    }
    std::fflush(stdout);
    std::ofstream json(outDir + "/" + program_ + ".json");
    json << "{\n  \"program\": \"" << program_ << "\",\n  \"results\": [\n";
    for (size_t i = 0; i < rows_.size(); ++i) {
      const BenchRow& r = rows_[i];
      json << "    {\"name\": \"" << Escape(r.name) << "\", \"value\": " << Num(r.figure) << ", \"unit\": \""
           << Escape(r.unit) << "\", \"reference\": \"" << Escape(r.referenceName)
           << "\", \"reference_value\": " << Num(r.reference) << ", \"ratio\": "
           << (r.reference != 0 ? Num(r.figure / r.reference) : "null") << ", \"max_ratio\": "
           << (r.maxRatio > 0 ? Num(r.maxRatio) : "null") << ", \"max_value\": "
           << (r.maxValue >= 0 ? Num(r.maxValue) : "null") << ", \"target_met\": "
           << (r.maxRatio > 0 || r.maxValue >= 0 ? (Met(r) ? "true" : "false") : "null") << ", \"note\": \"" << Escape(r.note)
           << "\"" << (sections_[i].empty() ? "" : ", \"section\": \"" + Escape(sections_[i]) + "\"") << "}" << (i + 1 < rows_.size() ? "," : "") << "\n";
    }
    json << "  ]\n}\n";
    return 0;
  }

 private:
  // A target of value at most maxValue, or of ratio at most maxRatio (a zero
  // reference is then met only by a zero figure).
  static bool Met(const BenchRow& r) {
    if (r.maxValue >= 0) return r.figure <= r.maxValue;
    if (r.reference == 0) return r.figure == 0;
    return r.figure / r.reference <= r.maxRatio;
  }
  // The ratio with three decimals near 1, so that one just over a target does
  // not print as the target itself.
  static std::string Ratio(const BenchRow& r) {
    if (r.referenceName.empty() || r.reference == 0) return "-";
    double ratio = r.figure / r.reference;
    if (ratio < kThreeDecimalsFrom || ratio >= kThreeDecimalsTo) return Num(ratio);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", ratio);
    return buf;
  }
  static constexpr double kThreeDecimalsFrom = 0.1;
  static constexpr double kThreeDecimalsTo = 10;
  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(v) >= 100 || v == std::floor(v) ? "%.0f" : "%.3g", v);
    return buf;
  }
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }

  std::string program_;
  std::vector<BenchRow> rows_;
  std::vector<std::string> sections_;  // the heading of each row
  std::string section_;
};

// The results folder: the first argument, else the current folder.
// The configuration the benchmarks run on (the sample's sets), and the entries
// of its pick list: the active set between stars.
inline const std::string kConfig =
    "; reader setup\r\n"
    "% Colors    23  31  48  27 113  27  48  30 113   19  Blue Monday\r\n"
    "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n"
    "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen\r\n"
    "% Colors    15  11 113   7  48   9 112  14  31    3  Midnight Point\r\n"
    "; end\r\n";
inline const std::vector<std::string> kEntries = {"Add New Color", "Blue Monday", "Plain Grey",
                                                  "** Harbour Lights **", "Green Screen", "Midnight Point"};

inline std::string BenchOutDir(int argc, char** argv) { return argc > 1 ? argv[1] : "."; }

// Runs the program's Google Benchmark functions, with their JSON results in
// <results folder>/<name>.json and the flags after the results folder passed
// on. Returns the exit status: 1 for a flag Google Benchmark does not know.
inline int BenchRunGoogle(int argc, char** argv, const std::string& name) {
  constexpr int kFirstFlag = 2;  // after the program and the results folder
  std::vector<std::string> args = {argv[0], "--benchmark_out=" + BenchOutDir(argc, argv) + "/" + name + ".json",
                                   "--benchmark_out_format=json"};
  for (int i = kFirstFlag; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  int n = static_cast<int>(cargs.size());
  benchmark::Initialize(&n, cargs.data());
  if (benchmark::ReportUnrecognizedArguments(n, cargs.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The text of a Pty::Snapshot (each cell is its UTF-8 glyph followed by two
// colour bytes), rows ending in '\n', to search for texts.
inline std::string BenchSnapshotText(const std::string& snapshot) {
  std::string text;
  size_t i = 0;
  while (i < snapshot.size()) {
    auto b = static_cast<unsigned char>(snapshot[i]);
    if (b == '\n') {
      text += '\n';
      ++i;
      continue;
    }
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    text.append(snapshot, i, len);
    i += len + 2;
  }
  return text;
}

// ---- the program under the pty, as /proc shows it ----

// A count of /proc/PID/io ("syscr", "syscw"); -1 when it cannot be read.
inline long BenchIoCount(pid_t pid, const std::string& field) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == field + ":") return value;
  return -1;
}

// The write calls the process has made so far.
inline long BenchWriteCalls(pid_t pid) { return BenchIoCount(pid, "syscw"); }

// The read calls the process has made so far.
inline long BenchReadCalls(pid_t pid) { return BenchIoCount(pid, "syscr"); }

// The system calls in which a program waits for its input.
constexpr long kBenchWaitCalls[] = {
    SYS_read,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS_epoll_wait
    SYS_epoll_wait,
#endif
#ifdef SYS_epoll_pwait2
    SYS_epoll_pwait2,
#endif
    SYS_ppoll, SYS_pselect6, SYS_epoll_pwait,
};

// Whether the process sleeps in a call that waits for input (its state S and
// the call of /proc/PID/syscall), not in a write or a pause of its own.
inline bool BenchWaitingForInput(pid_t pid) {
  std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'S') return false;
  std::ifstream sys(dir + "/syscall");
  long call = -1;
  if (!(sys >> call)) return false;
  return std::find(std::begin(kBenchWaitCalls), std::end(kBenchWaitCalls), call) != std::end(kBenchWaitCalls);
}

// Poll step and limit of BenchIdle.
constexpr int kBenchSettleStepMs = 2;
constexpr int kBenchSettleLimitMs = 5000;

// Waits until the program has made more read calls than readsBefore (-1: any
// number), all its output has been taken in and it waits for input again;
// false when that did not happen within the limit.
inline bool BenchIdle(Pty& pty, long readsBefore = -1) {
  auto deadline = BenchClock::now() + std::chrono::milliseconds(kBenchSettleLimitMs);
  while (BenchClock::now() < deadline) {
    if (pty.WaitOutput(kBenchSettleStepMs)) continue;
    if (BenchReadCalls(pty.Pid()) > readsBefore && BenchWaitingForInput(pty.Pid()) && !pty.WaitOutput(0)) return true;
  }
  return false;
}

// Presses a key (sends it with `press`) and waits until the program has read
// it and done all it does for it: its output taken in, the program waiting for
// input again. A key that changes nothing visible may send nothing at all.
template <class Press>
bool BenchPressAndSettle(Pty& pty, Press press) {
  long reads = BenchReadCalls(pty.Pid());
  press();
  return BenchIdle(pty, reads);
}

// ---- the terminal's screen as least_bound.h sees it ----

// The first code point of UTF-8 text.
inline uint32_t BenchCodePoint(const std::string& s) {
  if (s.empty()) return ' ';
  auto b = static_cast<unsigned char>(s[0]);
  size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < len && i < s.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

// A cell of the harness in the bound's terms.
inline BoundCell BenchCell(const Pty::Cell& c) {
  BoundCell b;
  b.glyph = BenchCodePoint(c.glyph);
  b.fg = c.fgIndex;
  b.bg = c.bgIndex;
  b.bold = c.bold;
  b.blink = c.blink;
  b.reverse = c.reverse;
  b.underline = c.underline;
  return b;
}

// The terminal of the pty as it stands: screen, pen and cursor.
inline BoundScreen BenchScreen(Pty& pty, int rows = 25, int cols = 80) {
  BoundScreen screen{rows, cols, {}, pty.CursorRow(), pty.CursorCol(), pty.CursorVisible(), {}};
  for (const Pty::Cell& c : pty.Cells()) screen.cells.push_back(BenchCell(c));
  screen.pen = BenchCell(pty.Pen());
  return screen;
}
