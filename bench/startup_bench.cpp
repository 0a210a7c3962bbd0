// Start-up: the time from launching qv-color in a fresh 80 x 25 pseudo-terminal
// to its first complete pick list on the screen, against the Debian program
// `dialog` showing a menu of the same entries in the same terminal. The two
// are launched in pairs, one after the other, the first of a pair taking
// turns; the figure is the median of the pairs' ratios (qv-color / dialog),
// with their spread, so that a change of the machine's load between pairs
// moves both halves of a pair alike. One launch of each goes first, uncounted.
//
// A run counts from just before the program is forked to the moment the
// terminal, after taking in a piece of output, shows the title, every entry,
// OK and Cancel. The program is then killed. Also noted: the first moment the
// screen shows anything at all.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kPairs = 51;
constexpr double kTarget = 0.9;  // the median ratio below this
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

// Launches the pairs and reports the median ratio with its spread.
int main(int argc, char** argv) {
  BenchReport report("startup_bench");
  std::vector<double> qv, dialog, qvFirst, dialogFirst, ratios;
  startup_qv();  // one launch of each, not counted, brings both programs into the page cache
  startup_dialog();
  for (int i = 0; i < kPairs; ++i) {
    StartupTimes a, b;
    if (i % 2 == 0) {
      a = startup_qv();
      b = startup_dialog();
    } else {
      b = startup_dialog();
      a = startup_qv();
    }
    if (a.complete < 0 || b.complete < 0) {
      std::fprintf(stderr, "startup_bench: pair %d never showed a complete list (qv %.1f, dialog %.1f)\n", i,
                   a.complete, b.complete);
      return 1;
    }
    qv.push_back(a.complete);
    dialog.push_back(b.complete);
    qvFirst.push_back(a.firstDrawing);
    dialogFirst.push_back(b.firstDrawing);
    ratios.push_back(a.complete / b.complete);
  }
  char note[200];
  std::snprintf(note, sizeof note, "%d pairs, either first in turn; ratios min %.3f, quartiles %.3f-%.3f, max %.3f",
                kPairs, BenchPercentile(ratios, 0), BenchPercentile(ratios, 25), BenchPercentile(ratios, 75),
                BenchPercentile(ratios, 100));
  report.Add({"start-up to complete pick list, median ratio", BenchMedian(ratios), "x", "dialog --menu (1)", 1.0,
              kTarget, note});
  std::snprintf(note, sizeof note, "qv-color min %.2f max %.2f ms, dialog min %.2f max %.2f ms",
                BenchPercentile(qv, 0), BenchPercentile(qv, 100), BenchPercentile(dialog, 0),
                BenchPercentile(dialog, 100));
  report.Add({"start-up to complete pick list, median", BenchMedian(qv), "ms", "dialog --menu, median",
              BenchMedian(dialog), 0, note});
  report.Add({"start-up to first drawing, median", BenchMedian(qvFirst), "ms", "dialog, first drawing",
              BenchMedian(dialogFirst), 0});
  return report.Finish(BenchOutDir(argc, argv));
}
