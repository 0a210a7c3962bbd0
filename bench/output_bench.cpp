// Output per key: the bytes qv-color sends to the terminal for every key of the
// editor's key binding table on each preview screen that accepts it, for PgDn
// and PgUp, for Down, Up and Tab in the pick list and for the question screen
// after Esc, under xterm-256color, screen-256color and linux; each press held
// against the least any program must send for the same change of the screen.
// The same for the Debian program `dialog` moving through a menu of the same
// entries. Beside the bytes, the write calls each key costs (syscw of
// /proc/PID/io, before and after the key, once the screen has settled).
//
// The least is the shortest path of least_bound.h from the screen, pen and
// cursor libvterm holds before the key to the screen it holds after it; the
// bound's own bytes are sent through libvterm from the screen before and must
// show the screen after, else the key is counted as unchecked.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/least_bound.h"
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
constexpr double kMedianTarget = 1.05;  // the median key at most this many times the least
constexpr double kWorstTarget = 1.25;   // and the worst key
constexpr int kStartQuietMs = 200;      // a screen is settled after this long without output
constexpr const char* kDialog = "/usr/bin/dialog";
constexpr const char* kTitle = "Current Colors Defined";
constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
constexpr int kListMoves = 5;       // Down from the first entry to the last (and Up back)
constexpr int kListFocuses = 3;     // Tab from the list to OK, to Cancel and back


// The terminals the program is measured in.
constexpr const char* kTerminals[] = {"xterm-256color", "screen-256color", "linux"};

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
  std::string shows{};  // a text the screen shows once the key has done its work (Esc waits for more first)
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

// One press: what it sent, the least, both strings.
struct OutputPress {
  std::string name;
  long sent = 0, least = 0;
  std::string bytes, leastBytes;
  bool checked = true;  // the bound's bytes show the screen after the key
};

// What the presses of one key (on one screen) cost.
struct OutputTally {
  std::string name;
  std::vector<OutputPress> presses;
  long writes = 0, maxWrites = 0;
  int unsettled = 0;      // presses whose output never came or never ended
};

// Presses a key `presses` times, counting each press's bytes against the
// least, and its write calls.
OutputTally output_measure(Pty& pty, BoundEntry& entry, const std::string& name, const OutputKey& key, int presses) {
  OutputTally tally;
  tally.name = name;
  for (int i = 0; i < presses; ++i) {
    BoundScreen before = BenchScreen(pty);
    long w0 = BenchWriteCalls(pty.Pid());
    pty.StartCapture();
    if (!BenchPressAndSettle(pty, [&] { output_press(pty, key); })) ++tally.unsettled;
    if (!key.shows.empty() && !(pty.WaitText(key.shows) && BenchIdle(pty))) ++tally.unsettled;
    OutputPress press;
    press.name = name;
    press.bytes = pty.Captured();
    long writes = BenchWriteCalls(pty.Pid()) - w0;
    BoundScreen after = BenchScreen(pty);
    press.leastBytes = BoundLeast(entry, before, after).bytes;
    press.checked = BoundCheck(before, press.leastBytes, after).empty();
    press.sent = static_cast<long>(press.bytes.size());
    press.least = static_cast<long>(press.leastBytes.size());
    tally.presses.push_back(std::move(press));
    tally.writes += writes;
    tally.maxWrites = std::max(tally.maxWrites, writes);
  }
  return tally;
}

// The tallies of one terminal: the program's keys by kind, and dialog's.
struct OutputTerminalRun {
  std::vector<OutputTally> editorKeys;  // every accepted key on every screen
  std::vector<OutputTally> pages;       // PgDn, PgUp
  std::vector<OutputTally> list;        // Down, Up, Tab in the pick list
  std::vector<OutputTally> question;    // Esc in the editor: the question screen
  std::vector<OutputTally> dialog;      // Down, Up in dialog's menu
};

// Starts qv-color on the benchmark's sets and measures the pick list, every
// accepted key of the table on each screen, paging and the question.
bool output_run_program(const char* term, BoundEntry& entry, OutputTerminalRun& run) {
  const char* program = std::getenv("QV_BENCH_PROGRAM");  // another build to measure
  Pty pty({.program = program ? program : QV_BINARY, .files = {{"QV.CFG", kConfig}}, .term = term});
  if (!pty.WaitText(kTitle)) {
    std::fprintf(stderr, "output_bench: no pick list under %s\n", term);
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  run.list.push_back(output_measure(pty, entry, "pick list, Down", {"Down", ""}, kListMoves));
  run.list.push_back(output_measure(pty, entry, "pick list, Up", {"Up", ""}, kListMoves));
  run.list.push_back(output_measure(pty, entry, "pick list, Tab", {"Tab", ""}, kListFocuses));
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText("Area-Description")) {
    std::fprintf(stderr, "output_bench: no editor under %s:\n%s", term, pty.ScreenText().c_str());
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  OutputKeyStrings keys = output_key_strings(term);
  OutputTally pgDn{"PgDn", {}, 0, 0, 0}, pgUp{"PgUp", {}, 0, 0, 0};
  auto add = [](OutputTally& into, const OutputTally& one) {
    into.presses.insert(into.presses.end(), one.presses.begin(), one.presses.end());
    into.writes += one.writes;
    into.maxWrites = std::max(into.maxWrites, one.maxWrites);
    into.unsettled += one.unsettled;
  };
  for (int screen = 1; screen <= kPreviewScreens; ++screen) {
    for (const KeyBindingRow& row : KeyBindingTable) {
      if (row.validOn[static_cast<size_t>(screen - 1)] != -1) continue;  // refused: nothing changes
      std::string name = std::string(row.background ? "Alt+F" : "F") + std::to_string(row.slot);
      OutputKey key{name, row.background ? keys.altF[row.slot] : keys.f[row.slot]};
      run.editorKeys.push_back(output_measure(pty, entry, name + ", screen " + std::to_string(screen), key, kSlotSteps));
    }
    add(pgDn, output_measure(pty, entry, "PgDn", {"PgDn", ""}, 1));
  }
  for (int screen = 1; screen <= kPreviewScreens; ++screen) add(pgUp, output_measure(pty, entry, "PgUp", {"PgUp", ""}, 1));
  run.pages = {pgDn, pgUp};
  run.question.push_back(output_measure(pty, entry, "Esc: the question", {"Esc", "", kPrompt}, 1));
  return true;
}

// dialog's menu of the same entries, Down to the last and Up back.
bool output_run_dialog(const char* term, BoundEntry& entry, OutputTerminalRun& run) {
  std::vector<std::string> args = {"--menu", kTitle, "14", "44", "6"};
  for (size_t i = 0; i < kEntries.size(); ++i) {
    args.push_back(std::to_string(i + 1));
    args.push_back(kEntries[i]);
  }
  Pty pty({.program = kDialog, .args = args, .term = term});
  if (!pty.WaitText("Midnight Point")) {
    std::fprintf(stderr, "output_bench: dialog showed no menu under %s\n", term);
    return false;
  }
  pty.WaitQuiet(kStartQuietMs);
  run.dialog.push_back(output_measure(pty, entry, "dialog menu, Down", {"Down", ""}, kListMoves));
  run.dialog.push_back(output_measure(pty, entry, "dialog menu, Up", {"Up", ""}, kListMoves));
  return true;
}

// The ratio of a press to the least (1 where neither sends anything).
double output_ratio(const OutputPress& p) {
  if (p.least == 0) return p.sent == 0 ? 1 : static_cast<double>(p.sent);
  return static_cast<double>(p.sent) / static_cast<double>(p.least);
}

// One row of bytes per key against the least, for the presses of some tallies.
BenchRow output_row(const std::string& name, const std::vector<const OutputTally*>& tallies, double maxRatio) {
  long sent = 0, least = 0;
  int presses = 0, unchecked = 0, unsettled = 0;
  double worst = 0;
  for (const OutputTally* t : tallies) {
    unsettled += t->unsettled;
    for (const OutputPress& p : t->presses) {
      sent += p.sent;
      least += p.least;
      ++presses;
      unchecked += !p.checked;
      worst = std::max(worst, output_ratio(p));
    }
  }
  char note[240];
  std::snprintf(note, sizeof note, "%d keys; worst single key %.2f x the least%s%s", presses, worst,
                unchecked ? "; SOME BOUND STRINGS DID NOT SHOW THE SCREEN" : "",
                unsettled ? "; SOME KEYS NEVER SETTLED" : "");
  double n = presses ? presses : 1;
  return {name, static_cast<double>(sent) / n, "B/key", "least", static_cast<double>(least) / n, maxRatio, note};
}

// A row of write calls per key, the worst press against the target of one.
BenchRow output_writes_row(const std::string& name, const std::vector<const OutputTally*>& tallies,
                           double maxValue) {
  long writes = 0, worst = 0;
  size_t presses = 0;
  for (const OutputTally* t : tallies) {
    writes += t->writes;
    worst = std::max(worst, t->maxWrites);
    presses += t->presses.size();
  }
  char note[120];
  std::snprintf(note, sizeof note, "%zu keys; mean %.2f write calls a key", presses,
                presses ? static_cast<double>(writes) / static_cast<double>(presses) : 0.0);
  BenchRow row{name + ", most in one key", static_cast<double>(worst), "writes", "", 0, 0, note};
  row.maxValue = maxValue;
  return row;
}

// Adds one terminal's rows: the median and the worst key of the program, the
// kinds of key, dialog, the write calls, then every key; prints the worst
// key's bytes and the least's.
void output_report(BenchReport& report, const char* term, const OutputTerminalRun& run) {
  report.Section(std::string(term) + ": median and worst key, pages, pick list, question, dialog, write calls");
  std::vector<const OutputTally*> program, fg, bg, pages, list, dialog;
  for (const auto* kind : {&run.editorKeys, &run.pages, &run.list, &run.question})
    for (const OutputTally& t : *kind) program.push_back(&t);
  std::vector<double> ratios;
  const OutputPress* worst = nullptr;
  int unchecked = 0;
  for (const OutputTally* t : program)
    for (const OutputPress& p : t->presses) {
      unchecked += !p.checked;
      if (p.least == 0 && p.sent == 0) continue;  // nothing changed, nothing sent
      ratios.push_back(output_ratio(p));
      if (worst == nullptr || output_ratio(p) > output_ratio(*worst)) worst = &p;
    }
  char note[160];
  std::snprintf(note, sizeof note, "%zu keys that change the screen; %d bound strings not showing the screen",
                ratios.size(), unchecked);
  report.Add({"median key", BenchMedian(ratios), "x", "least", 1, kMedianTarget, note});
  if (worst != nullptr) {
    report.Add({"worst key: " + worst->name, static_cast<double>(worst->sent), "B", "least",
                static_cast<double>(worst->least), kWorstTarget});
    std::printf("%s, worst key %s:\n  sent  %s\n  least %s\n", term, worst->name.c_str(),
                BoundShown(worst->bytes).c_str(), BoundShown(worst->leastBytes).c_str());
  }
  for (const OutputTally& k : run.editorKeys) (k.name[0] == 'A' ? bg : fg).push_back(&k);
  std::vector<const OutputTally*> all(fg);
  all.insert(all.end(), bg.begin(), bg.end());
  report.Add(output_row("every editor key on every screen", all, 0));
  for (const OutputTally& k : run.pages) report.Add(output_row(k.name, {&k}, 0)), pages.push_back(&k);
  for (const OutputTally& k : run.list) report.Add(output_row(k.name, {&k}, 0)), list.push_back(&k);
  for (const OutputTally& k : run.question) report.Add(output_row(k.name, {&k}, 0));
  for (const OutputTally& k : run.dialog) report.Add(output_row(k.name, {&k}, 0)), dialog.push_back(&k);
  report.Add(output_writes_row("writes, F1..F10", fg, 1));
  report.Add(output_writes_row("writes, Alt+F1..Alt+F10", bg, 1));
  report.Add(output_writes_row("writes, PgDn and PgUp", pages, 1));
  report.Add(output_writes_row("writes, pick list Down, Up and Tab", list, 1));
  report.Add(output_writes_row("writes, dialog menu Down and Up", dialog, -1));

  report.Section(std::string(term) + ": every key of the table on each screen that accepts it");
  for (const OutputTally& k : run.editorKeys) report.Add(output_row(k.name, {&k}, 0));
}

}  // namespace

// Measures the program and dialog in each terminal, then prints the tables.
int main(int argc, char** argv) {
  BenchReport report("output_bench");
  for (const char* term : kTerminals) {
    if (const char* only = std::getenv("QV_BENCH_TERM"); only && std::string(only) != term) continue;
    TermStrings strings;
    if (!TermStringsLoad(term, strings)) {
      std::fprintf(stderr, "output_bench: no terminfo entry %s\n", term);
      return 1;
    }
    BoundEntry entry(strings);
    OutputTerminalRun run;
    if (!output_run_program(term, entry, run) || !output_run_dialog(term, entry, run)) return 1;
    output_report(report, term, run);
  }
  return report.Finish(BenchOutDir(argc, argv));
}
