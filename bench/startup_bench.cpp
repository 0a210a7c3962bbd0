// Start-up: the time from launching qv-color in a fresh 80 x 25 pseudo-terminal
// to its first complete pick list on the screen, and the CPU time it takes
// for it, against two references launched in the same terminal, interleaved
// with it: the floor (tests/tools/startup_floor, a program that execs, reads
// QV.CFG and writes the very bytes qv-color sent for its first screen, in one
// write) and the Debian program `dialog` showing a menu of the same entries.
// The three are launched in triples, the first of a triple taking turns; the
// figures are the medians of the triples' ratios, with their spread, so that
// a change of the machine's load between triples moves a triple alike. One
// launch of each goes first, uncounted.
//
// A run counts from just before the program is forked to the moment the
// terminal, after taking in a piece of output, shows the title, every entry,
// OK and Cancel. The program is then killed; its CPU time (user and system,
// from the fork on) is what reaping it adds to this process's children's.
// Also noted: the first moment the screen shows anything at all.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kTriples = 51;
constexpr double kFloorTarget = 1.6;     // start-up at most this many times the floor's
constexpr double kFloorCpuTarget = 1.8;  // its CPU time at most this many times the floor's
constexpr double kDialogTarget = 0.8;    // start-up at most this many times dialog's
constexpr int kSettleMs = 200;           // the recording launch: settled after this long without output
constexpr const char* kDialog = "/usr/bin/dialog";
const std::string kFloor = std::string(QV_TOOLS_DIR) + "/startup_floor";
constexpr const char* kTitle = "Current Colors Defined";
constexpr const char* kScreenFile = "first-screen";

// One launch: milliseconds from the launch to the first visible drawing and
// to the complete list (-1: not within 10 seconds), and the CPU time.
struct StartupTimes {
  double firstDrawing = -1;
  double complete = -1;
  double cpuMs = 0;
};

// The CPU time of this process's children that have been reaped, in milliseconds.
double startup_children_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The texts of a complete list.
std::vector<std::string> startup_texts() {
  std::vector<std::string> texts = kEntries;
  texts.insert(texts.end(), {kTitle, "OK", "Cancel"});
  return texts;
}

// Waits until the screen shows every text, noting when it first showed anything.
StartupTimes startup_wait_complete(Pty& pty, BenchClock::time_point start) {
  const std::vector<std::string> texts = startup_texts();
  auto deadline = start + std::chrono::seconds(10);
  const std::string blank = pty.Snapshot();  // nothing taken in yet: the empty terminal
  StartupTimes t;
  for (;;) {
    std::string snapshot = pty.Snapshot();
    std::string screen = BenchSnapshotText(snapshot);
    bool all = true;
    for (const std::string& text : texts) all = all && screen.find(text) != std::string::npos;
    auto now = BenchClock::now();
    if (t.firstDrawing < 0 && snapshot != blank) t.firstDrawing = BenchMs(start, now);
    if (all) {
      t.complete = BenchMs(start, now);
      return t;
    }
    if (now >= deadline) return t;
    pty.WaitOutput(1000);
  }
}

// One launch of a program with its options, timed, then killed and reaped for its CPU time.
StartupTimes startup_launch(const PtyOptions& options) {
  const double cpuBefore = startup_children_cpu_ms();
  StartupTimes t;
  {
    auto start = BenchClock::now();
    Pty pty(options);
    t = startup_wait_complete(pty, start);
  }
  t.cpuMs = startup_children_cpu_ms() - cpuBefore;
  return t;
}

// qv-color on the benchmark's sets.
PtyOptions startup_qv() { return PtyOptions{.files = {{"QV.CFG", kConfig}}}; }

// dialog with a menu of the same entries.
PtyOptions startup_dialog() {
  std::vector<std::string> args = {"--menu", kTitle, "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  return PtyOptions{.program = kDialog, .args = args};
}

// The floor's options: the bytes of qv-color's first screen, recorded from a
// launch of its own (the capture starts before the program has written
// anything: it has not even been loaded yet), for the floor program to
// write after reading QV.CFG; false when no recording made the floor show
// the complete list.
bool startup_floor(PtyOptions& floor) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string bytes;
    {
      Pty pty(startup_qv());
      pty.StartCapture();
      if (!pty.WaitText("Midnight Point")) continue;
      pty.WaitQuiet(kSettleMs);
      bytes = pty.Captured();
    }
    floor = PtyOptions{.program = kFloor, .args = {kScreenFile}, .files = {{"QV.CFG", kConfig}, {kScreenFile, bytes}}};
    if (startup_launch(floor).complete >= 0) return true;
  }
  return false;
}

// "min a, quartiles b-c, max d" of values.
std::string startup_spread(const std::vector<double>& v, const char* format = "%.3f") {
  std::string out;
  char part[64];
  const double points[] = {0, 25, 75, 100};
  const char* labels[] = {"min ", ", quartiles ", "-", ", max "};
  for (size_t i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, format, BenchPercentile(v, points[i]));
    out += labels[i];
    out += part;
  }
  return out;
}

}  // namespace

// Launches the triples and reports the median ratios with their spread.
int main(int argc, char** argv) {
  BenchReport report("startup_bench");
  PtyOptions floorOptions;
  if (!startup_floor(floorOptions)) {
    std::fprintf(stderr, "startup_bench: qv-color never showed its list\n");
    return 1;
  }
  const PtyOptions programs[] = {startup_qv(), floorOptions, startup_dialog()};
  constexpr size_t kQv = 0, kFloorAt = 1, kDialogAt = 2, kPrograms = 3;
  const char* names[] = {"qv-color", "floor", "dialog"};
  for (const PtyOptions& p : programs) startup_launch(p);  // brings each into the page cache, not counted
  std::vector<double> times[kPrograms], firsts[kPrograms], cpus[kPrograms];
  std::vector<double> toFloor, cpuToFloor, toDialog;
  for (int i = 0; i < kTriples; ++i) {
    StartupTimes t[kPrograms];
    for (size_t k = 0; k < kPrograms; ++k) {
      size_t which = (static_cast<size_t>(i) + k) % kPrograms;
      t[which] = startup_launch(programs[which]);
    }
    for (size_t k = 0; k < kPrograms; ++k) {
      if (t[k].complete < 0) {
        std::fprintf(stderr, "startup_bench: triple %d: %s never showed a complete list\n", i, names[k]);
        return 1;
      }
      times[k].push_back(t[k].complete);
      firsts[k].push_back(t[k].firstDrawing);
      cpus[k].push_back(t[k].cpuMs);
    }
    toFloor.push_back(t[kQv].complete / t[kFloorAt].complete);
    toDialog.push_back(t[kQv].complete / t[kDialogAt].complete);
    if (t[kFloorAt].cpuMs > 0) cpuToFloor.push_back(t[kQv].cpuMs / t[kFloorAt].cpuMs);
  }
  const std::string launches = std::to_string(kTriples) + " triples, each first in turn; ratios ";
  report.Add({"start-up to complete list / floor, median ratio", BenchMedian(toFloor), "x", "floor (1)", 1.0,
              kFloorTarget, launches + startup_spread(toFloor)});
  report.Add({"start-up CPU / floor's, median ratio", BenchMedian(cpuToFloor), "x", "floor (1)", 1.0, kFloorCpuTarget,
              std::to_string(cpuToFloor.size()) + " triples with the floor's CPU measured; ratios " +
                  startup_spread(cpuToFloor)});
  report.Add({"start-up to complete list / dialog, median ratio", BenchMedian(toDialog), "x", "dialog --menu (1)", 1.0,
              kDialogTarget, launches + startup_spread(toDialog)});
  for (size_t k = 0; k < kPrograms; ++k) {
    const std::string name = names[k];
    report.Add({name + ": start-up to complete list, median", BenchMedian(times[k]), "ms", "", 0, 0,
                startup_spread(times[k], "%.2f") + " ms"});
    report.Add(
        {name + ": CPU time, median", BenchMedian(cpus[k]), "ms", "", 0, 0, startup_spread(cpus[k], "%.2f") + " ms"});
    report.Add({name + ": start-up to first drawing, median", BenchMedian(firsts[k]), "ms", "", 0, 0});
  }
  return report.Finish(BenchOutDir(argc, argv));
}
