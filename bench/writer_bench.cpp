// The screen writer in process: bytes per editor key against the least any
// program must send for the same change (the shortest path of least_bound.h,
// shared with output_bench, from the screen, pen and cursor that the writer's
// bytes leave in libvterm to the writer's next picture, its bytes checked
// through libvterm), under xterm-256color, screen-256color and linux; and the
// time of composing the picture and working out one update.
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
#include "bench/least_bound.h"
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
// Targets against the least: the median key and the worst.
constexpr double kMedianTarget = 1.05;
constexpr double kWorstTarget = 1.25;
// The entries the writer is measured under, with the output raw (a line feed
// keeps the column) or cooked (it may return the carriage too).
struct EntryRun {
  const char* term;
  bool rawOutput;
};
constexpr EntryRun kEntryRuns[] = {{"xterm-256color", true}, {"screen-256color", true}, {"linux", true}};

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

// ---- The least output (least_bound.h) ---------------------------------------

// The picture as the bound sees it: a blank's text colour is not looked at.
BoundScreen writer_bound_screen(const Picture& p, const TermCursor& cursor) {
  BoundScreen screen{p.rows, p.cols, {}, cursor.row, cursor.col, cursor.visible, {}};
  screen.cells.reserve(p.cells.size());
  for (const TermCell& c : p.cells) {
    BoundCell b;
    b.glyph = c.glyph;
    b.fg = c.fg == kColorAny ? -1 : c.fg;
    b.bg = c.bg == kColorAny ? -1 : c.bg;
    b.bold = c.flags & TermCell::kBold;
    b.blink = c.flags & TermCell::kBlink;
    b.reverse = c.flags & TermCell::kReverse;
    b.underline = c.flags & TermCell::kUnderline;
    screen.cells.push_back(b);
  }
  return screen;
}

// What libvterm shows after bytes from its start: the screen, the pen and the cursor.
BoundScreen writer_vterm_screen(const std::string& bytes, int rows, int cols) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* vs = vterm_obtain_screen(vt);
  VTermState* state = vterm_obtain_state(vt);
  vterm_screen_reset(vs, 1);
  vterm_state_set_bold_highbright(state, 0);
  vterm_input_write(vt, bytes.data(), bytes.size());
  BoundScreen screen{rows, cols, {}, 1, 1, false, {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
      screen.cells.push_back(BoundFromVterm(cell));
    }
  VTermPos pos{};
  vterm_state_get_cursorpos(state, &pos);
  screen.cursorRow = pos.row + 1;
  screen.cursorCol = pos.col + 1;
  VTermValue v;
  auto flag = [&](VTermAttr a) {
    vterm_state_get_penattr(state, a, &v);
    return v.boolean != 0;
  };
  screen.pen.bold = flag(VTERM_ATTR_BOLD);
  screen.pen.blink = flag(VTERM_ATTR_BLINK);
  screen.pen.reverse = flag(VTERM_ATTR_REVERSE);
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
  screen.pen.underline = v.number != 0;
  VTermScreenCell penCell{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
  penCell.fg = v.color;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
  penCell.bg = v.color;
  BoundCell colours = BoundFromVterm(penCell);
  screen.pen.fg = colours.fg;
  screen.pen.bg = colours.bg;
  vterm_free(vt);
  return screen;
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

// One change measured: the writer's bytes, the bound's, and whether the
// bound's bytes show the next picture.
struct Measured {
  std::string sent, least;
  bool checked = true;
  std::string why;  // what libvterm shows otherwise than the picture
};

// The writer's bytes for one change, from a writer that holds the screen
// before it, and the least for the same change.
Measured writer_measure(const TermStrings& strings, BoundEntry& entry, int colors, bool rawOutput, const Change& c) {
  ScreenWriter writer;
  writer.Setup(strings, OutputCharset{}, rawOutput);
  TermCursor hidden{1, 1, false, false};
  std::string first = writer.Enter();
  first += writer.Update(writer_picture(c.before, colors), hidden);
  Picture after = writer_picture(c.after, colors);
  Measured m;
  m.sent = writer.Update(after, hidden);
  BoundScreen from = writer_vterm_screen(first, kRows, kCols);
  BoundScreen to = writer_bound_screen(after, hidden);
  m.least = BoundLeast(entry, from, to).bytes;
  m.why = BoundCheck(from, m.least, to);
  m.checked = m.why.empty();
  return m;
}

// The bytes-per-key table of one entry: the median and the worst key
// against the least, the worst key's bytes printed.
void writer_report_entry(BenchReport& report, const EntryRun& run, const std::vector<std::vector<Change>>& series) {
  const char* term = run.term;
  std::string label = std::string(term) + (run.rawOutput ? " (raw)" : "");
  TermStrings strings;
  if (!TermStringsLoad(term, strings)) {
    std::fprintf(stderr, "writer_bench: no terminfo entry %s\n", term);
    return;
  }
  int colors = strings.colors >= 8 ? strings.colors : 0;
  BoundEntry entry(strings);
  std::vector<double> ratios;
  double worst = 0;
  std::string worstKey;
  Measured worstM;
  long allBytes = 0, allLeast = 0;
  int unchecked = 0;
  for (const std::vector<Change>& steps : series) {
    for (const Change& c : steps) {
      Measured m = writer_measure(strings, entry, colors, run.rawOutput, c);
      allBytes += static_cast<long>(m.sent.size());
      allLeast += static_cast<long>(m.least.size());
      unchecked += !m.checked;
      if (std::getenv("QV_BENCH_DUMP") && (m.sent.size() < m.least.size() || !m.checked))
        std::printf("%s%s %s:\n  sent  %s\n  least %s\n", m.checked ? "" : "NOT SHOWN ", c.key.c_str(), m.why.c_str(),
                    BoundShown(m.sent).c_str(), BoundShown(m.least).c_str());
      if (m.least.empty()) continue;
      double ratio = static_cast<double>(m.sent.size()) / static_cast<double>(m.least.size());
      ratios.push_back(ratio);
      if (ratio > worst) worst = ratio, worstKey = c.key, worstM = m;
    }
  }
  char note[160];
  std::snprintf(note, sizeof note, "%zu keys; %d bound strings not showing the picture in libvterm", ratios.size(),
                unchecked);
  report.Add({label + ": median key", BenchMedian(ratios), "x", "least", 1, kMedianTarget, note});
  report.Add({label + ": worst key (" + worstKey + ")", static_cast<double>(worstM.sent.size()), "B", "least",
              static_cast<double>(worstM.least.size()), kWorstTarget});
  report.Add({label + ": all keys", static_cast<double>(allBytes), "B", "least", static_cast<double>(allLeast), 0});
  std::printf("%s, worst key %s:\n  sent  %s\n  least %s\n", label.c_str(), worstKey.c_str(),
              BoundShown(worstM.sent).c_str(), BoundShown(worstM.least).c_str());
}

// Composing the picture and working out the bytes of one key, the writer on
// raw output as the program runs it: an F1 step on screen 1, or (paging) the
// next of the four screens.
void writer_time(benchmark::State& state, bool paging) {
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
  writer.Setup(strings, OutputCharset{}, true);
  Picture picture;
  ScreenLayout layout{kRows, kCols, 0, 0, 0};
  TermCursor hidden{1, 1, false, false};
  ComposePicture(device.page, layout, OutputCharset{}, kXtermColors, ~0u, picture);
  writer.Update(picture, hidden);
  long bytes = 0;
  int screen = 1;
  for (auto _ : state) {
    if (paging) {
      screen = screen % kPreviewScreenCount + 1;
      PaintScreenText(screen);
    } else {
      StepColor(ColorSlots, 1, 0);
    }
    PaintRegions(screen);
    ConsolePresent();
    ComposePicture(device.page, layout, OutputCharset{}, kXtermColors, ~0u, picture);
    bytes += static_cast<long>(writer.Update(picture, hidden).size());
  }
  state.counters["bytes/update"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  ConsoleSetDevice(nullptr);
}

void BM_WriterUpdateF1(benchmark::State& state) { writer_time(state, false); }
BENCHMARK(BM_WriterUpdateF1);
void BM_WriterUpdatePgDn(benchmark::State& state) { writer_time(state, true); }
BENCHMARK(BM_WriterUpdatePgDn);

}  // namespace

// Prints the bytes-per-key tables, then runs the timing.
int main(int argc, char** argv) {
  std::vector<std::vector<Change>> series = writer_changes();
  BenchReport report("writer_bench");
  for (const EntryRun& run : kEntryRuns) writer_report_entry(report, run, series);
  report.Finish(BenchOutDir(argc, argv));
  return BenchRunGoogle(argc, argv, "writer_bench_timing");
}
