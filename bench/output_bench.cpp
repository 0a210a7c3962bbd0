// Output per key: the bytes qv-color sends to the terminal for every key of the
// editor's key binding table on each preview screen that accepts it, for PgDn
// and PgUp, and for a Down and an Up in the pick list, under xterm-256color,
// screen-256color and linux; each held against the least that any program
// must send for the same change of the screen. The same for the Debian program
// `dialog` moving through a menu of the same entries. Beside the bytes, the
// write calls each key costs (syscw of /proc/PID/io, before and after the key,
// once the screen has settled).
//
// The least is counted from the two screens, before and after the key, by
// the model of an ideal writer in least_model.h (the colour forms of the
// terminal: 16 colours, or 8 with bright foreground as bold and bright
// background as blink).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/least_model.h"
#include "main/editor.h"
#include "tests/e2e/harness.h"

// The terminfo database, for the strings each terminal's keys send (last: its
// macros would clash with names above).
#include <curses.h>
#include <term.h>

namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kPreviewScreens = 4;
constexpr int kSlotSteps = 16;      // presses of a key that bring its slot back to where it started
constexpr double kTarget = 1.15;    // at most this many times the least, on every key
constexpr int kStartQuietMs = 200;  // the pick list grows in paced steps at start-up
constexpr const char* kDialog = "/usr/bin/dialog";
constexpr const char* kTitle = "Current Colors Defined";
constexpr int kListMoves = 5;       // Down from the first entry to the last (and Up back)

using LookCell = Pty::Cell;
using LookScreen = std::vector<LookCell>;  // row-major, 25 x 80

// A terminal the program is measured in and how it shows colours.
struct OutputTerminal {
  const char* term;
  ModelTerminal model;
};
constexpr OutputTerminal kTerminals[] = {
    {"xterm-256color", {.brightAsAttributes = false}},
    {"screen-256color", {.brightAsAttributes = false}},
    {"linux", {.brightAsAttributes = true}},  // 8 colours: bright foreground is bold, bright background is blink
};

// The screen as the model of the least output sees it.
ModelScreen output_model_screen(const LookScreen& cells) {
  ModelScreen screen{kScreenRows, kScreenCols, {}};
  screen.cells.reserve(cells.size());
  for (const LookCell& c : cells) screen.cells.push_back({c.glyph, c.fg, c.bg, c.bold, c.blink, c.reverse});
  return screen;
}

// The least bytes that turn before into after (every cell when all is set).
long OutputLeastBytes(const OutputTerminal& t, const LookScreen& before, const LookScreen& after, bool all) {
  return ModelLeastBytes(t.model, output_model_screen(before), output_model_screen(after), all);
}

// ---- keys ----

// The bytes of each function key in one terminal's entry.
struct OutputKeyStrings {
  std::string f[11];     // F1..F10 (kf1..kf10)
  std::string altF[11];  // Alt+F1..Alt+F10: kf49.. where the entry has them, else Esc and the key
};

// Reads the function keys of a terminal's entry.
OutputKeyStrings output_key_strings(const char* term) {
  OutputKeyStrings keys;
  int err = 0;
  if (setupterm(const_cast<char*>(term), 1, &err) != OK) {
    std::fprintf(stderr, "output_bench: no terminfo entry for %s\n", term);
    std::exit(1);
  }
  auto cap = [](int n) {
    std::string name = "kf" + std::to_string(n);
    char* s = tigetstr(name.c_str());
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? std::string() : std::string(s);
  };
  constexpr int kAltBase = 48;  // kf49 is Alt+F1 in the xterm numbering
  for (int n = 1; n <= 10; ++n) {
    keys.f[n] = cap(n);
    std::string alt = cap(kAltBase + n);
    keys.altF[n] = alt.empty() ? "\x1b" + keys.f[n] : alt;
  }
  del_curterm(cur_term);
  return keys;
}

// One key: sent as the terminal's bytes when bytes is set, else by name.
struct OutputKey {
  std::string name;
  std::string bytes;
};

// Presses one key: sends it as the terminal would.
void output_press(Pty& pty, const OutputKey& key) {
  if (key.bytes.empty()) {
    pty.Key(key.name);
  } else {
    pty.Send(key.bytes);
  }
}

// ---- measuring ----

// What the presses of one key (on one screen) cost.
struct OutputTally {
  std::string name;
  int presses = 0;
  long sent = 0, least = 0, full = 0;
  double worstRatio = 0;  // of a single press
  long writes = 0, maxWrites = 0;
  int unsettled = 0;      // presses whose output never came or never ended
};

// Prints raw output with the escape bytes shown (QV_BENCH_DUMP set).
void output_dump(const std::string& name, const std::string& bytes) {
  std::string shown;
  for (unsigned char ch : bytes) shown += ch == 0x1b ? std::string("\\e") : std::string(1, static_cast<char>(ch));
  std::fprintf(stderr, "--- %s: %zu bytes\n%s\n", name.c_str(), bytes.size(), shown.c_str());
}

// Presses a key `presses` times, counting each press's bytes against the
// least, and its write calls.
OutputTally output_measure(Pty& pty, const OutputTerminal& t, const std::string& name, const OutputKey& key,
                           int presses) {
  OutputTally tally;
  tally.name = name;
  bool dump = std::getenv("QV_BENCH_DUMP") != nullptr;
  for (int i = 0; i < presses; ++i) {
    LookScreen before = pty.Cells();
    size_t b0 = pty.BytesWritten();
    long w0 = BenchWriteCalls(pty.Pid());
    if (dump && i == 1) pty.StartCapture();
    if (!BenchPressAndSettle(pty, [&] { output_press(pty, key); })) ++tally.unsettled;
    long bytes = static_cast<long>(pty.BytesWritten() - b0);
    long writes = BenchWriteCalls(pty.Pid()) - w0;
    LookScreen after = pty.Cells();
    if (dump && i == 1) output_dump(std::string(t.term) + ", " + name, pty.Captured());
    long least = OutputLeastBytes(t, before, after, false);
    tally.presses++;
    tally.sent += bytes;
    tally.least += least;
    tally.full += OutputLeastBytes(t, after, after, true);
    tally.writes += writes;
    tally.maxWrites = std::max(tally.maxWrites, writes);
    if (least > 0) tally.worstRatio = std::max(tally.worstRatio, static_cast<double>(bytes) / static_cast<double>(least));
  }
  return tally;
}

double output_ratio(const OutputTally& t) {
  return t.least > 0 ? static_cast<double>(t.sent) / static_cast<double>(t.least) : 0;
}

// The tallies of one terminal: the program's keys by kind, and dialog's.
struct OutputTerminalRun {
  std::vector<OutputTally> editorKeys;  // every accepted key on every screen
  std::vector<OutputTally> pages;       // PgDn, PgUp
  std::vector<OutputTally> list;        // Down, Up in the pick list
  std::vector<OutputTally> dialog;      // Down, Up in dialog's menu
};

// Starts qv-color on the benchmark's sets and measures the pick list, every
// accepted key of the table on each screen, and paging.
bool output_run_program(const OutputTerminal& t, OutputTerminalRun& run) {
  const char* program = std::getenv("QV_BENCH_PROGRAM");  // another build to measure
  Pty pty({.program = program ? program : QV_BINARY, .files = {{"QV.CFG", kConfig}}, .term = t.term});
  if (!pty.WaitText(kTitle)) {
    std::fprintf(stderr, "output_bench: no pick list under %s\n", t.term);
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  run.list.push_back(output_measure(pty, t, "pick list, Down", {"Down", ""}, kListMoves));
  run.list.push_back(output_measure(pty, t, "pick list, Up", {"Up", ""}, kListMoves));
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText("Area-Description")) {
    std::fprintf(stderr, "output_bench: no editor under %s\n", t.term);
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  OutputKeyStrings keys = output_key_strings(t.term);
  OutputTally pgDn{"PgDn"}, pgUp{"PgUp"};
  auto add = [](OutputTally& into, const OutputTally& one) {
    into.presses += one.presses;
    into.sent += one.sent;
    into.least += one.least;
    into.full += one.full;
    into.writes += one.writes;
    into.maxWrites = std::max(into.maxWrites, one.maxWrites);
    into.worstRatio = std::max(into.worstRatio, one.worstRatio);
    into.unsettled += one.unsettled;
  };
  for (int screen = 1; screen <= kPreviewScreens; ++screen) {
    for (const KeyBindingRow& row : KeyBindingTable) {
      if (row.validOn[static_cast<size_t>(screen - 1)] != -1) continue;  // refused: nothing changes
      if (row.step != kStepForward) continue;  // a step back changes the cells a step on does
      std::string name = std::string(row.background ? "Alt+F" : "F") + std::to_string(row.slot);
      OutputKey key{name, row.background ? keys.altF[row.slot] : keys.f[row.slot]};
      run.editorKeys.push_back(
          output_measure(pty, t, name + ", screen " + std::to_string(screen), key, kSlotSteps));
    }
    add(pgDn, output_measure(pty, t, "PgDn", {"PgDn", ""}, 1));
  }
  for (int screen = 1; screen <= kPreviewScreens; ++screen) add(pgUp, output_measure(pty, t, "PgUp", {"PgUp", ""}, 1));
  run.pages = {pgDn, pgUp};
  return true;
}

// dialog's menu of the same entries, Down to the last and Up back.
bool output_run_dialog(const OutputTerminal& t, OutputTerminalRun& run) {
  std::vector<std::string> args = {"--menu", kTitle, "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  Pty pty({.program = kDialog, .args = args, .term = t.term});
  if (!pty.WaitText("Midnight Point")) {
    std::fprintf(stderr, "output_bench: dialog showed no menu under %s\n", t.term);
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  run.dialog.push_back(output_measure(pty, t, "dialog menu, Down", {"Down", ""}, kListMoves));
  run.dialog.push_back(output_measure(pty, t, "dialog menu, Up", {"Up", ""}, kListMoves));
  return true;
}

// One row of bytes per key against the least.
BenchRow output_row(const OutputTally& t, double maxRatio) {
  double n = t.presses;
  char note[200];
  std::snprintf(note, sizeof note, "%d keys; worst single key %.2f x the least; full redraw %.0f B%s", t.presses,
                t.worstRatio, static_cast<double>(t.full) / n,
                t.unsettled ? "; SOME KEYS NEVER SETTLED" : "");
  return {t.name, static_cast<double>(t.sent) / n, "B/key", "least (model)", static_cast<double>(t.least) / n,
          maxRatio, note};
}

// A row of write calls per key, the worst press against the target of one.
BenchRow output_writes_row(const std::string& name, const std::vector<const OutputTally*>& tallies,
                           double maxValue) {
  long writes = 0, worst = 0;
  int presses = 0;
  for (const OutputTally* t : tallies) {
    writes += t->writes;
    worst = std::max(worst, t->maxWrites);
    presses += t->presses;
  }
  char note[120];
  std::snprintf(note, sizeof note, "%d keys; mean %.2f write calls a key", presses,
                presses ? static_cast<double>(writes) / presses : 0.0);
  BenchRow row{name + ", most in one key", static_cast<double>(worst), "writes", "", 0, 0, note};
  row.maxValue = maxValue;
  return row;
}

// Adds one terminal's rows: the worst key, pages, the pick list, dialog, the
// write calls, then every key.
void output_report(BenchReport& report, const OutputTerminal& t, const OutputTerminalRun& run) {
  report.Section(std::string(t.term) + ": worst key, pages, pick list, dialog, write calls");
  const OutputTally* worst = nullptr;
  for (const OutputTally& k : run.editorKeys)
    if (worst == nullptr || output_ratio(k) > output_ratio(*worst)) worst = &k;
  if (worst != nullptr) {
    BenchRow row = output_row(*worst, kTarget);
    row.name = "worst key: " + worst->name;
    report.Add(row);
  }
  OutputTally all{"every editor key on every screen"};
  for (const OutputTally& k : run.editorKeys) {
    all.presses += k.presses;
    all.sent += k.sent;
    all.least += k.least;
    all.full += k.full;
    all.worstRatio = std::max(all.worstRatio, k.worstRatio);
    all.unsettled += k.unsettled;
  }
  report.Add(output_row(all, kTarget));
  for (const OutputTally& k : run.pages) report.Add(output_row(k, kTarget));
  for (const OutputTally& k : run.list) report.Add(output_row(k, kTarget));
  for (const OutputTally& k : run.dialog) report.Add(output_row(k, 0));

  std::vector<const OutputTally*> fg, bg, pages, list, dialog;
  for (const OutputTally& k : run.editorKeys) (k.name[0] == 'A' ? bg : fg).push_back(&k);
  for (const OutputTally& k : run.pages) pages.push_back(&k);
  for (const OutputTally& k : run.list) list.push_back(&k);
  for (const OutputTally& k : run.dialog) dialog.push_back(&k);
  report.Add(output_writes_row("writes, F1..F10", fg, 1));
  report.Add(output_writes_row("writes, Alt+F1..Alt+F10", bg, 1));
  report.Add(output_writes_row("writes, PgDn and PgUp", pages, 1));
  report.Add(output_writes_row("writes, pick list Down and Up", list, 1));
  report.Add(output_writes_row("writes, dialog menu Down and Up", dialog, -1));

  report.Section(std::string(t.term) + ": every key of the table on each screen that accepts it");
  for (const OutputTally& k : run.editorKeys) report.Add(output_row(k, kTarget));
}

}  // namespace

// Measures the program and dialog in each terminal, then prints the tables.
int main(int argc, char** argv) {
  BenchReport report("output_bench");
  for (const OutputTerminal& t : kTerminals) {
    OutputTerminalRun run;
    if (!output_run_program(t, run) || !output_run_dialog(t, run)) return 1;
    output_report(report, t, run);
  }
  return report.Finish(BenchOutDir(argc, argv));
}
