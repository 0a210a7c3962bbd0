// The screen writer in process: bytes per editor key against the least any
// program must send for the same change (the model of least_model.h, shared
// with output_bench, counted on the writer's own pictures), under
// xterm-256color, screen-256color and linux; and the time of composing the
// picture and working out one update.
//
// For every key of the editor's table on each of the four screens (16 steps,
// through all colours and back), and for PgDn and PgUp, the writer first
// holds the screen before the key, then gives the bytes of the change.
//
// Run as: writer_bench <results folder> [Google Benchmark flags].
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/least_model.h"
#include "console/console.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/state.h"
#include "terminal/writer.h"

namespace {

// The presses of one key in a series: every colour once and back to the first.
constexpr int kStepsPerKey = 16;
// The colours of xterm-256color, for the full redraw and the timed update.
constexpr int kXtermColors = 256;
// The entries the writer is measured under, with the output raw (a line feed
// keeps the column) or cooked (it may return the carriage too).
struct EntryRun {
  const char* term;
  bool rawOutput;
};
constexpr EntryRun kEntryRuns[] = {
    {"xterm-256color", false}, {"screen-256color", false}, {"linux", false}, {"xterm-256color", true}};

// A device that keeps a copy of the last page it was given.
struct CopyDevice : ConsoleDevice {
  Page page{};
  void Present(const Page& shown, const CursorState&) override { page = shown; }
  bool ReadInput(std::vector<InputEvent>&, int) override { return false; }
};

// The slots of a sample set, with the text video segment in slot 0.
void writer_load_slots() {
  ColorSlots = {static_cast<int16_t>(DetectVideoSegment()), 23, 31, 48, 27, 113, 27, 48, 30, 113, 19};
}

// ---- The least output (the model of least_model.h) ------------------------

// The UTF-8 bytes of a code point of the picture (none above U+FFFF).
std::string writer_utf8(uint32_t ch) {
  constexpr uint32_t kTwoBytesFrom = 0x80, kThreeBytesFrom = 0x800;
  constexpr unsigned kLead2 = 0xC0, kLead3 = 0xE0, kTrail = 0x80, kTrailBits = 0x3F, kTrailShift = 6;
  auto byte = [](unsigned b) { return static_cast<char>(b); };
  auto trail = [&](int nth) { return byte(kTrail | ((ch >> (kTrailShift * nth)) & kTrailBits)); };
  if (ch < kTwoBytesFrom) return std::string(1, byte(ch));
  if (ch < kThreeBytesFrom) return {byte(kLead2 | (ch >> kTrailShift)), trail(0)};
  return {byte(kLead3 | (ch >> (2 * kTrailShift))), trail(1), trail(0)};
}

// The picture as the model of the least output sees it.
ModelScreen writer_model_screen(const Picture& p) {
  ModelScreen screen{p.rows, p.cols, {}};
  screen.cells.reserve(p.cells.size());
  for (const TermCell& c : p.cells)
    screen.cells.push_back({writer_utf8(c.glyph), c.fg, c.bg, (c.flags & TermCell::kBold) != 0,
                            (c.flags & TermCell::kBlink) != 0, (c.flags & TermCell::kReverse) != 0});
  return screen;
}

// The least bytes that turn `before` into `after` for a terminal of `colors`
// colours, from an unknown pen and cursor (every cell when all is set).
long writer_least_bytes(const Picture& before, const Picture& after, int colors, bool all = false) {
  constexpr int kSixteenColors = 16;
  ModelTerminal t{.brightAsAttributes = colors < kSixteenColors};
  return ModelLeastBytes(t, writer_model_screen(before), writer_model_screen(after), all);
}

// ---- The keys ---------------------------------------------------------------

// One change of the screen: the page before and after a key.
struct Change {
  std::string key;
  int screen;
  Page before, after;
};

// Every change the editor's keys make, series by series.
std::vector<std::vector<Change>> writer_changes() {
  CopyDevice device;
  ConsoleReset();
  ConsoleSetDevice(&device);
  std::vector<std::vector<Change>> series;
  for (int screen = 1; screen <= kPreviewScreenCount; ++screen) {
    for (const KeyBindingRow& row : KeyBindingTable) {
      if (row.validOn[static_cast<size_t>(screen - 1)] != -1) continue;
      if (row.step != kStepForward) continue;  // a step back changes the cells a step on does
      writer_load_slots();
      PaintScreenText(screen);
      PaintRegions(screen);
      ConsolePresent();
      std::string name = std::string(row.background ? "Alt+F" : "F") + std::to_string(row.slot) + " screen " +
                         std::to_string(screen);
      std::vector<Change> steps;
      for (int i = 0; i < kStepsPerKey; ++i) {
        Change c{name, screen, device.page, {}};
        StepColor(ColorSlots, row.slot, row.background);
        PaintRegions(screen);
        ConsolePresent();
        c.after = device.page;
        steps.push_back(c);
      }
      series.push_back(steps);
    }
  }
  for (int dir : {1, -1}) {
    std::vector<Change> steps;
    writer_load_slots();
    for (int i = 0; i < kPreviewScreenCount; ++i) {
      int from = dir > 0 ? 1 + i : kPreviewScreenCount - i;
      int to = (from - 1 + dir + kPreviewScreenCount) % kPreviewScreenCount + 1;
      PaintScreenText(from);
      PaintRegions(from);
      ConsolePresent();
      Change c{dir > 0 ? "PgDn" : "PgUp", from, device.page, {}};
      PaintScreenText(to);
      PaintRegions(to);
      ConsolePresent();
      c.after = device.page;
      steps.push_back(c);
    }
    series.push_back(steps);
  }
  ConsoleSetDevice(nullptr);
  return series;
}

// The picture of a page on an 80 x 25 terminal.
Picture writer_picture(const Page& page, int colors) {
  Picture p;
  ScreenLayout layout{kRows, kCols, 0, 0, 0};
  ComposePicture(page, layout, OutputCharset{}, colors, ~0u, p);
  return p;
}

// The bytes of one change from a writer that holds the screen before it.
long writer_bytes(const TermStrings& strings, int colors, bool rawOutput, const Change& c) {
  ScreenWriter writer;
  writer.Setup(strings, OutputCharset{}, rawOutput);
  TermCursor hidden{1, 1, false, false};
  writer.Update(writer_picture(c.before, colors), hidden);
  return static_cast<long>(writer.Update(writer_picture(c.after, colors), hidden).size());
}

// Prints the bytes of a change with the escape bytes shown (QV_BENCH_DUMP set).
void writer_dump(const TermStrings& strings, int colors, bool rawOutput, const Change& c) {
  ScreenWriter writer;
  writer.Setup(strings, OutputCharset{}, rawOutput);
  TermCursor hidden{1, 1, false, false};
  writer.Update(writer_picture(c.before, colors), hidden);
  std::string shown;
  for (unsigned char ch : writer.Update(writer_picture(c.after, colors), hidden))
    shown += ch == 0x1b ? std::string("\\e") : ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, static_cast<char>(ch));
  long least = writer_least_bytes(writer_picture(c.before, colors), writer_picture(c.after, colors), colors);
  std::fprintf(stderr, "--- %s (least %ld)\n%s\n", c.key.c_str(), least, shown.c_str());
}

// The bytes-per-key table of one entry.
void writer_report_entry(BenchReport& report, const EntryRun& run, const std::vector<std::vector<Change>>& series) {
  const char* term = run.term;
  std::string label = std::string(term) + (run.rawOutput ? " (raw)" : "");
  TermStrings strings;
  if (!TermStringsLoad(term, strings)) {
    std::fprintf(stderr, "writer_bench: no terminfo entry %s\n", term);
    return;
  }
  int colors = strings.colors >= 8 ? strings.colors : 0;
  double worst = 0;
  std::string worstKey;
  long allBytes = 0, allLeast = 0;
  long worstBytes = 0, worstLeast = 0;
  for (const std::vector<Change>& steps : series) {
    long bytes = 0, least = 0;
    for (const Change& c : steps) {
      bytes += writer_bytes(strings, colors, run.rawOutput, c);
      least += writer_least_bytes(writer_picture(c.before, colors), writer_picture(c.after, colors), colors);
    }
    allBytes += bytes;
    allLeast += least;
    double ratio = least ? static_cast<double>(bytes) / static_cast<double>(least) : 1;
    if (ratio > worst) {
      worst = ratio;
      worstKey = steps.front().key;
      worstBytes = bytes;
      worstLeast = least;
    }
  }
  if (std::getenv("QV_BENCH_DUMP")) {
    for (const std::vector<Change>& steps : series)
      if (steps.front().key == worstKey) writer_dump(strings, colors, run.rawOutput, steps[1]);
  }
  report.Add({label + ": worst key (" + worstKey + ")", static_cast<double>(worstBytes) / kStepsPerKey,
              "B/key", "least", static_cast<double>(worstLeast) / kStepsPerKey, 1.15});
  report.Add({label + ": all keys", static_cast<double>(allBytes), "B", "least",
              static_cast<double>(allLeast), 1.15});
}

// The bytes of a full redraw of each screen (after Invalidate) against the
// model with every cell changed.
void writer_report_full(BenchReport& report, const std::vector<std::vector<Change>>& series) {
  TermStrings strings;
  if (!TermStringsLoad("xterm-256color", strings)) return;
  long bytes = 0, least = 0;
  for (const std::vector<Change>& steps : series) {
    if (steps.front().key.rfind("PgDn", 0) != 0) continue;
    for (const Change& c : steps) {
      Picture after = writer_picture(c.after, kXtermColors);
      ScreenWriter writer;
      writer.Setup(strings, OutputCharset{});
      bytes += static_cast<long>(writer.Update(after, TermCursor{1, 1, false, false}).size());
      least += writer_least_bytes(after, after, kXtermColors, true);
    }
  }
  report.Add({"xterm-256color: full redraw, 4 screens", static_cast<double>(bytes), "B", "least, every cell",
              static_cast<double>(least), 1.15});
}

// Composing the picture and working out the bytes of one F1 step on screen 1.
void BM_WriterUpdateF1(benchmark::State& state) {
  TermStrings strings;
  TermStringsLoad("xterm-256color", strings);
  CopyDevice device;
  ConsoleReset();
  ConsoleSetDevice(&device);
  writer_load_slots();
  PaintScreenText(1);
  PaintRegions(1);
  ConsolePresent();
  ScreenWriter writer;
  writer.Setup(strings, OutputCharset{});
  Picture picture;
  ScreenLayout layout{kRows, kCols, 0, 0, 0};
  TermCursor hidden{1, 1, false, false};
  ComposePicture(device.page, layout, OutputCharset{}, kXtermColors, ~0u, picture);
  writer.Update(picture, hidden);
  long bytes = 0;
  for (auto _ : state) {
    StepColor(ColorSlots, 1, 0);
    PaintRegions(1);
    ConsolePresent();
    ComposePicture(device.page, layout, OutputCharset{}, kXtermColors, ~0u, picture);
    bytes += static_cast<long>(writer.Update(picture, hidden).size());
  }
  state.counters["bytes/update"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  ConsoleSetDevice(nullptr);
}
BENCHMARK(BM_WriterUpdateF1);

}  // namespace

// Prints the bytes-per-key tables, then runs the timing.
int main(int argc, char** argv) {
  std::vector<std::vector<Change>> series = writer_changes();
  BenchReport report("writer_bench");
  for (const EntryRun& run : kEntryRuns) writer_report_entry(report, run, series);
  writer_report_full(report, series);
  report.Finish(BenchOutDir(argc, argv));
  return BenchRunGoogle(argc, argv, "writer_bench_timing");
}
