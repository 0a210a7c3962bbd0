// Key to screen: the time from writing a key to the pseudo-terminal to the
// changed screen having arrived in the terminal, in the pick list and in the
// editor (F1, F2, PgDn and PgUp), as median and 99th percentile. Two references are timed in the
// same run, their keys interleaved with qv-color's: the floor, a minimal
// program (tests/tools/echo_floor) in raw mode that starts on the same
// screen and answers each key with one write of the very bytes qv-color sent
// for it in the recording pass, through the same pty and the same harness
// (so the terminal's work is the same, and only qv-color's own is missing);
// and the Debian program `dialog` moving through a menu of the same entries.
//
// Each series runs in a program of its own (so that the series do not change
// each other's screens) and is a cycle of keys that brings the screen back to
// where it started. A first, slow pass records the screen after each key of
// the cycle (glyphs and colours, once the program waits for input again); the
// timed pass then sends the same keys again and, for each, counts from just
// before the write to the first moment the terminal shows exactly the
// recorded screen. After each key the program is let settle before the next.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kRounds = 200;          // keys timed in each series
constexpr double kFloorTarget = 1.5;  // every series' median at most this many times its floor's
constexpr double kPageTarget = 1.4;   // ... and the screen changes (PgDn, PgUp) at most this many
constexpr int kStartQuietMs = 200;    // a screen is settled after this long without output
constexpr int kArrivalLimitS = 2;     // a key whose screen has not arrived by then is lost
constexpr int kArrivalPollMs = 500;
constexpr int kSlotSteps = 16;  // presses of F1 or F2 that bring the slot back
constexpr int kPreviewScreens = 4;
constexpr const char* kDialog = "/usr/bin/dialog";
const std::string kFloor = std::string(QV_TOOLS_DIR) + "/echo_floor";
constexpr const char* kTitle = "Current Colors Defined";

// Down to the last entry and back up: every key moves the selection.
const std::vector<std::string> kListCycle = {"Down", "Down", "Down", "Down", "Down", "Up", "Up", "Up", "Up", "Up"};

// One series: its program, its cycle of keys and the screen after each, and
// the latencies measured.
struct LatencySeries {
  std::string name;
  std::unique_ptr<Pty> pty;
  std::vector<std::string> cycle;
  double target = kFloorTarget;  // the median at most this many times its floor's
  std::vector<std::string> expected{};
  size_t next = 0;
  std::vector<double> ms{};
  int lost = 0;
};

// Presses each key of the cycle once, slowly, and records the screen after
// it; returns the bytes the program sent for each key.
std::vector<std::string> latency_record(LatencySeries& s) {
  std::vector<std::string> answers;
  s.expected.clear();
  for (const std::string& k : s.cycle) {
    s.pty->StartCapture();
    BenchPressAndSettle(*s.pty, [&] { s.pty->Key(k); });
    answers.push_back(s.pty->Captured());
    s.expected.push_back(s.pty->Snapshot());
  }
  return answers;
}

// The floor program: it paints `start`, then answers each key with the next
// of `answers`; nullptr when it never started.
std::unique_ptr<Pty> latency_start_floor(const BoundScreen& start, const std::vector<std::string>& answers) {
  PtyOptions options{.program = kFloor, .args = {"answers"}};
  std::string file;
  auto record = [&](const std::string& bytes) {
    constexpr int kBitsPerByte = 8, kLengthBytes = 4;
    for (int i = 0; i < kLengthBytes; ++i) file += static_cast<char>((bytes.size() >> (kBitsPerByte * i)) & 0xFF);
    file += bytes;
  };
  record(BoundPaint(start));
  for (const std::string& a : answers) record(a);
  options.files = {{"answers", file}};
  auto pty = std::make_unique<Pty>(options);
  pty->WaitQuiet(kStartQuietMs);
  return pty->Running() ? std::move(pty) : nullptr;
}

// Times the series' next key, then lets the program settle.
void latency_time_one(LatencySeries& s) {
  Pty& pty = *s.pty;
  size_t i = s.next++ % s.cycle.size();
  const std::string& want = s.expected[i];
  auto start = BenchClock::now();
  pty.Key(s.cycle[i]);
  auto deadline = start + std::chrono::seconds(kArrivalLimitS);
  bool arrived = false;
  while (!(arrived = pty.Snapshot() == want) && BenchClock::now() < deadline) pty.WaitOutput(kArrivalPollMs);
  if (arrived) {
    s.ms.push_back(BenchMs(start, BenchClock::now()));
  } else {
    ++s.lost;
  }
  BenchIdle(pty);
}

// qv-color on the benchmark's sets, waiting in its pick list; nullptr when it never showed.
std::unique_ptr<Pty> latency_start_list() {
  auto pty = std::make_unique<Pty>(PtyOptions{.files = {{"QV.CFG", kConfig}}});
  if (!pty->WaitText("Midnight Point")) return nullptr;
  pty->WaitQuiet(kStartQuietMs);
  return pty;
}

// qv-color in the editor on the first set.
std::unique_ptr<Pty> latency_start_editor() {
  std::unique_ptr<Pty> pty = latency_start_list();
  if (!pty) return nullptr;
  pty->Keys({"Down", "Enter"});
  if (!pty->WaitText("Area-Description")) return nullptr;
  pty->WaitQuiet(kStartQuietMs);
  return pty;
}

// dialog's menu of the same entries.
std::unique_ptr<Pty> latency_start_dialog() {
  std::vector<std::string> args = {"--menu", kTitle, "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  auto pty = std::make_unique<Pty>(PtyOptions{.program = kDialog, .args = args});
  if (!pty->WaitText("Midnight Point")) return nullptr;
  pty->WaitQuiet(kStartQuietMs);
  return pty;
}

// The rows of a series: its median against its floor's and against dialog's,
// and its 99th percentile against the floor's.
void latency_add(BenchReport& report, const LatencySeries& s, const LatencySeries& floor, size_t bytes,
                 const LatencySeries& dialog) {
  char note[160];
  std::snprintf(note, sizeof note,
                "%zu keys timed, %d never showed the expected screen; %zu B a key, the floor lost %d", s.ms.size(),
                s.lost, bytes, floor.lost);
  report.Add({s.name + ", median", BenchMedian(s.ms), "ms", "floor, median", BenchMedian(floor.ms), s.target, note});
  report.Add({s.name + ", median", BenchMedian(s.ms), "ms", "dialog menu, median", BenchMedian(dialog.ms), 1.0});
  report.Add({s.name + ", 99th percentile", BenchPercentile(s.ms, 99), "ms", "floor, 99th pct.",
              BenchPercentile(floor.ms, 99), 0});
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("latency_bench");

  LatencySeries dialog{"dialog menu, Down/Up", latency_start_dialog(), kListCycle};
  LatencySeries list{"pick list, Down/Up", latency_start_list(), kListCycle};
  LatencySeries f1{"editor, slot 1 step (F1)", latency_start_editor(), std::vector<std::string>(kSlotSteps, "F1")};
  LatencySeries f2{"editor, slot 2 step (F2)", latency_start_editor(), std::vector<std::string>(kSlotSteps, "F2")};
  LatencySeries page{"editor, screen change (PgDn)", latency_start_editor(),
                     std::vector<std::string>(kPreviewScreens, "PgDn"), kPageTarget};
  LatencySeries pageUp{"editor, screen change (PgUp)", latency_start_editor(),
                       std::vector<std::string>(kPreviewScreens, "PgUp"), kPageTarget};
  LatencySeries* programs[] = {&list, &f1, &f2, &page, &pageUp};
  if (!dialog.pty) {
    std::fprintf(stderr, "latency_bench: dialog showed no menu\n");
    return 1;
  }
  for (LatencySeries* s : programs) {
    if (!s->pty) {
      std::fprintf(stderr, "latency_bench: %s: the program never got there\n", s->name.c_str());
      return 1;
    }
  }
  latency_record(dialog);
  // Each series' floor: the echo program on the same screen, answering with the series' own bytes.
  std::vector<LatencySeries> floors;
  std::vector<size_t> sizes;
  for (LatencySeries* s : programs) {
    // The second pass's bytes: the first may begin from a cursor and pen
    // that no later pass of the cycle begins from.
    latency_record(*s);
    BoundScreen start = BenchScreen(*s->pty);
    std::vector<std::string> answers = latency_record(*s);
    std::vector<double> lengths;
    for (const std::string& a : answers) lengths.push_back(static_cast<double>(a.size()));
    sizes.push_back(static_cast<size_t>(BenchMedian(lengths)));
    floors.push_back(
        {"floor for " + s->name, latency_start_floor(start, answers), std::vector<std::string>(s->cycle.size(), "x")});
    if (!floors.back().pty) {
      std::fprintf(stderr, "latency_bench: the floor program did not start\n");
      return 1;
    }
    latency_record(floors.back());
  }

  // One key to qv-color, one to its floor, one to dialog, in turn through the series.
  for (int round = 0; round < kRounds; ++round) {
    for (size_t i = 0; i < std::size(programs); ++i) {
      latency_time_one(*programs[i]);
      latency_time_one(floors[i]);
      latency_time_one(dialog);
    }
  }

  for (size_t i = 0; i < std::size(programs); ++i) latency_add(report, *programs[i], floors[i], sizes[i], dialog);
  report.Add({dialog.name + ", median", BenchMedian(dialog.ms), "ms", "", 0, 0,
              std::to_string(dialog.ms.size()) + " keys timed, one after each key to qv-color and to a floor"});
  return report.Finish(BenchOutDir(argc, argv));
}
