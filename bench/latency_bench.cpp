// Key to screen: the time from writing a key to the pseudo-terminal to the
// changed screen having arrived in the terminal, over a few hundred keys in
// the editor and in the pick list, as median and 99th percentile; the Debian
// program `dialog` moving through a menu of the same entries is the reference.
//
// Each series is a cycle of keys that brings the screen back to where it
// started. A first, slow pass records the screen after each key of the cycle
// (glyphs and colours, once the output has gone quiet); the timed pass then
// sends the same keys again and, for each, counts from just before the write
// to the first moment the terminal shows exactly the recorded screen.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {


// Down to the last entry and back up: every key moves the selection.
const std::vector<std::string> kListCycle = {"Down", "Down", "Down", "Down", "Down",
                                             "Up",   "Up",   "Up",   "Up",   "Up"};

// The latencies of one series, and how many keys never showed their screen.
struct LatencySeries {
  std::vector<double> ms;
  int lost = 0;
};

// Runs the cycle `keys` presses times, recording first, then timing.
LatencySeries latency_run(Pty& pty, const std::vector<std::string>& cycle, int presses) {
  std::vector<std::string> expected;
  for (const std::string& k : cycle) {
    pty.Key(k);
    pty.WaitQuiet(100);
    expected.push_back(pty.Snapshot());
  }
  LatencySeries s;
  for (int i = 0; i < presses; ++i) {
    const std::string& want = expected[static_cast<size_t>(i) % cycle.size()];
    auto start = BenchClock::now();
    pty.Key(cycle[static_cast<size_t>(i) % cycle.size()]);
    auto deadline = start + std::chrono::seconds(2);
    bool arrived = false;
    while (!(arrived = pty.Snapshot() == want) && BenchClock::now() < deadline) pty.WaitOutput(500);
    if (arrived) {
      s.ms.push_back(BenchMs(start, BenchClock::now()));
    } else {
      ++s.lost;
      pty.WaitQuiet(100);
    }
  }
  return s;
}

// Adds the median and 99th percentile rows of a series against the reference's.
void latency_add(BenchReport& report, const std::string& name, const LatencySeries& s,
                 const LatencySeries& ref) {
  char note[120];
  std::snprintf(note, sizeof note, "%zu keys timed, %d never showed the expected screen", s.ms.size(), s.lost);
  report.Add({name + ", median", BenchMedian(s.ms), "ms", "dialog menu, median", BenchMedian(ref.ms), 0, note});
  report.Add({name + ", 99th percentile", BenchPercentile(s.ms, 99), "ms", "dialog menu, 99th pct.",
              BenchPercentile(ref.ms, 99), 0});
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("latency_bench");

  // The reference: dialog's menu of the same entries.
  std::vector<std::string> args = {"--menu", "Current Colors Defined", "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  LatencySeries dialog;
  {
    Pty pty({.program = "/usr/bin/dialog", .args = args});
    if (!pty.WaitText("Midnight Point")) {
      std::fprintf(stderr, "latency_bench: dialog showed no menu\n");
      return 1;
    }
    pty.WaitQuiet(200);
    dialog = latency_run(pty, kListCycle, 300);
  }

  Pty pty({.files = {{"QV.CFG", kConfig}}});
  if (!pty.WaitText("Midnight Point")) {
    std::fprintf(stderr, "latency_bench: no pick list\n");
    return 1;
  }
  pty.WaitQuiet(200);
  LatencySeries list = latency_run(pty, kListCycle, 300);
  // Into the editor on the first set.
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText("Area-Description")) {
    std::fprintf(stderr, "latency_bench: no editor\n");
    return 1;
  }
  pty.WaitQuiet(200);
  LatencySeries f2 = latency_run(pty, std::vector<std::string>(16, "F2"), 320);
  LatencySeries f1 = latency_run(pty, std::vector<std::string>(16, "F1"), 160);
  LatencySeries page = latency_run(pty, std::vector<std::string>(4, "PgDn"), 200);

  latency_add(report, "pick list, Down/Up", list, dialog);
  latency_add(report, "editor, slot 2 step (F2)", f2, dialog);
  latency_add(report, "editor, slot 1 step (F1)", f1, dialog);
  latency_add(report, "editor, screen change (PgDn)", page, dialog);
  return report.Finish(BenchOutDir(argc, argv));
}
