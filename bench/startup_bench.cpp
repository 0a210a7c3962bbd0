// Start-up: the time from launching qv-color in a fresh 80 x 25 pseudo-terminal
// to its first complete pick list on the screen, against the Debian program
// `dialog` showing a menu of the same entries in the same terminal. The two
// are launched in turn, several times each; the medians are compared.
//
// A run counts from just before the program is forked to the moment the
// terminal, after taking in a piece of output, shows the title, every entry,
// OK and Cancel. The program is then killed. Also noted: the first moment the
// screen shows anything at all (qv-color's list window grows from its centre
// in paced steps before the list is complete).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kRuns = 15;
constexpr const char* kDialog = "/usr/bin/dialog";
constexpr const char* kTitle = "Current Colors Defined";


// The milliseconds from the launch to the first visible drawing and to the
// complete list (-1: not within 10 seconds).
struct StartupTimes {
  double firstDrawing = -1;
  double complete = -1;
};

// Waits until the screen shows every text, noting when it first showed anything.
StartupTimes startup_wait_complete(Pty& pty, BenchClock::time_point start, const std::vector<std::string>& texts) {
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

// One launch of qv-color.
StartupTimes startup_qv() {
  std::vector<std::string> texts = kEntries;
  texts.insert(texts.end(), {kTitle, "OK", "Cancel"});
  auto start = BenchClock::now();
  Pty pty({.files = {{"QV.CFG", kConfig}}});
  return startup_wait_complete(pty, start, texts);
}

// One launch of dialog with a menu of the same entries.
StartupTimes startup_dialog() {
  std::vector<std::string> args = {"--menu", kTitle, "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  std::vector<std::string> texts = kEntries;
  texts.insert(texts.end(), {kTitle, "OK", "Cancel"});
  auto start = BenchClock::now();
  Pty pty({.program = kDialog, .args = args});
  return startup_wait_complete(pty, start, texts);
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("startup_bench");
  std::vector<double> qv, dialog, qvFirst, dialogFirst;
  for (int i = 0; i < kRuns; ++i) {
    StartupTimes a = startup_qv();
    StartupTimes b = startup_dialog();
    if (a.complete < 0 || b.complete < 0) {
      std::fprintf(stderr, "startup_bench: run %d never showed a complete list (qv %.1f, dialog %.1f)\n", i,
                   a.complete, b.complete);
      return 1;
    }
    qv.push_back(a.complete);
    dialog.push_back(b.complete);
    qvFirst.push_back(a.firstDrawing);
    dialogFirst.push_back(b.firstDrawing);
  }
  char note[120];
  std::snprintf(note, sizeof note, "%d runs each; qv-color min %.2f max %.2f ms, dialog min %.2f max %.2f ms", kRuns,
                BenchPercentile(qv, 0), BenchPercentile(qv, 100), BenchPercentile(dialog, 0),
                BenchPercentile(dialog, 100));
  report.Add({"start-up to complete pick list, median", BenchMedian(qv), "ms", "dialog --menu, median",
              BenchMedian(dialog), 1.0, note});
  report.Add({"start-up to first drawing, median", BenchMedian(qvFirst), "ms", "dialog, first drawing",
              BenchMedian(dialogFirst), 0,
              "qv-color's first drawing is the first step of the list window growing from its centre"});
  return report.Finish(BenchOutDir(argc, argv));
}
