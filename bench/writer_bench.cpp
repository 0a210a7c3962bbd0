// The screen writer in process: bytes per editor key against the least any
// program must send for the same change (the model of output_bench, counted
// on the writer's own pictures), under xterm-256color, screen-256color and
// linux; and the time of composing the picture and working out one update.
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
#include "console/console.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/state.h"
#include "platform/writer.h"

namespace {

// The presses of one key in a series: every colour once and back to the first.
constexpr int kStepsPerKey = 16;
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

// ---- The least output (the model of output_bench) ---------------------------

struct ModelPen {
  int fg = -9, bg = -9, bold = -1, blink = -1, reverse = -1;
};

int model_digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int model_csi_count(int n) { return 3 + (n > 1 ? model_digits(n) : 0); }

int model_move_in_row(int x, int c, int cols) {
  if (x > cols) x = cols;
  if (c == x) return 0;
  int best = 3 + model_digits(c);
  best = std::min(best, c == 1 ? 1 : 1 + model_csi_count(c - 1));
  if (c > x) best = std::min(best, model_csi_count(c - x));
  if (c < x) best = std::min({best, x - c, model_csi_count(x - c)});
  return best;
}

int model_move(int fromRow, int fromCol, int row, int col, int cols) {
  int cup = 3 + (row > 1 || col > 1 ? model_digits(row) : 0) + (col > 1 ? 1 + model_digits(col) : 0);
  if (fromRow == 0) return cup;
  int dr = row - fromRow;
  int vertical = dr == 0 ? 0 : dr > 0 ? std::min(dr, model_csi_count(dr)) : model_csi_count(-dr);
  return std::min(cup, vertical + model_move_in_row(fromCol, col, cols));
}

bool model_blank(const TermCell& c) { return c.glyph == ' ' && !(c.flags & TermCell::kReverse); }

int model_sgr(ModelPen& pen, const TermCell& cell) {
  int parts = 0, chars = 0;
  auto part = [&](int& have, int want, int len) {
    if (have == want) return;
    have = want;
    ++parts;
    chars += len;
  };
  if (!model_blank(cell)) part(pen.fg, cell.fg, 2);
  part(pen.bg, cell.bg, cell.bg >= 8 ? 3 : 2);
  bool bold = cell.flags & TermCell::kBold, blink = cell.flags & TermCell::kBlink, rev = cell.flags & TermCell::kReverse;
  part(pen.bold, bold, bold ? 1 : 2);
  part(pen.blink, blink, blink ? 1 : 2);
  part(pen.reverse, rev, rev ? 1 : 2);
  return parts == 0 ? 0 : 3 + chars + (parts - 1);
}

int model_glyph(const TermCell& c) { return c.glyph < 0x80 ? 1 : c.glyph < 0x800 ? 2 : 3; }

// The least bytes that turn `before` into `after`, from an unknown pen and cursor.
long ModelLeastBytes(const Picture& before, const Picture& after) {
  long total = 0;
  ModelPen pen;
  int curRow = 0, curCol = 0;
  for (int r = 1; r <= after.rows; ++r) {
    std::vector<int> changed;
    for (int c = 1; c <= after.cols; ++c)
      if (!(before.At(r, c) == after.At(r, c))) changed.push_back(c);
    for (int c : changed) {
      const TermCell& cell = after.At(r, c);
      auto write = [&](ModelPen& p, const TermCell& x) { return model_sgr(p, x) + model_glyph(x); };
      if (curRow == r && curCol < c) {
        ModelPen skipPen = pen;
        int skip = model_move_in_row(curCol, c, after.cols) + write(skipPen, cell);
        ModelPen bridgePen = pen;
        int bridge = 0;
        for (int g = curCol; g <= c; ++g) bridge += write(bridgePen, after.At(r, g));
        total += std::min(skip, bridge);
        pen = skip <= bridge ? skipPen : bridgePen;
      } else if (curRow == r && curCol == c) {
        total += write(pen, cell);
      } else {
        total += model_move(curRow, curCol, r, c, after.cols) + write(pen, cell);
      }
      curRow = r;
      curCol = c + 1;
    }
  }
  return total;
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
  long least = ModelLeastBytes(writer_picture(c.before, colors), writer_picture(c.after, colors));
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
      least += ModelLeastBytes(writer_picture(c.before, colors), writer_picture(c.after, colors));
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
      Picture after = writer_picture(c.after, 256);
      Picture unknown = after;
      for (TermCell& cell : unknown.cells) cell.glyph = 0xFFFFFFFF;
      ScreenWriter writer;
      writer.Setup(strings, OutputCharset{});
      bytes += static_cast<long>(writer.Update(after, TermCursor{1, 1, false, false}).size());
      least += ModelLeastBytes(unknown, after);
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
  ComposePicture(device.page, layout, OutputCharset{}, 256, ~0u, picture);
  writer.Update(picture, hidden);
  long bytes = 0;
  for (auto _ : state) {
    StepColor(ColorSlots, 1, 0);
    PaintRegions(1);
    ConsolePresent();
    ComposePicture(device.page, layout, OutputCharset{}, 256, ~0u, picture);
    bytes += static_cast<long>(writer.Update(picture, hidden).size());
  }
  state.counters["bytes/update"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  ConsoleSetDevice(nullptr);
}
BENCHMARK(BM_WriterUpdateF1);

}  // namespace

int main(int argc, char** argv) {
  std::string out = argc > 1 ? argv[1] : ".";
  std::vector<std::vector<Change>> series = writer_changes();
  BenchReport report("writer_bench");
  for (const EntryRun& run : kEntryRuns) writer_report_entry(report, run, series);
  writer_report_full(report, series);
  report.Finish(out);
  std::vector<std::string> args = {argv[0], "--benchmark_out=" + out + "/writer_bench_timing.json",
                                   "--benchmark_out_format=json"};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  int n = static_cast<int>(cargs.size());
  benchmark::Initialize(&n, cargs.data());
  if (benchmark::ReportUnrecognizedArguments(n, cargs.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
