// Idle cost: the processor time (user + system, in clock ticks, from
// /proc/<pid>/stat) that qv-color uses over 3 seconds of waiting for a key in
// the pick list (also with the left button held where nothing can change:
// outside the dialog, and on the up arrow at the first entry), the name field
// and the editor, beside its wake-ups (voluntary context switches) and the
// bytes it sends meanwhile. The Debian program
// `dialog` waiting in a menu is the reference. Target: no tick at all.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kIdleMs = 3000;
// The pick list of kConfig: item width 20, so the scroll bar stands in column
// 44 with its up arrow on row 10; row 2, column 2 lies outside the dialog.
constexpr int kUpArrowRow = 10, kArrowColumn = 44, kOutsideRow = 2, kOutsideColumn = 2;

// What a process has used so far.
struct IdleUsage {
  long ticks = 0;      // utime + stime
  long wakeups = 0;    // voluntary context switches
};

IdleUsage idle_usage(pid_t pid) {
  IdleUsage u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name (which may hold blanks) start at field 3.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int n = 3; fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) {
      stime = std::stol(field);
      break;
    }
  }
  u.ticks = utime + stime;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeups = std::stol(line.substr(24));
  return u;
}

// The use over kIdleMs of waiting, and the bytes written meanwhile.
struct IdleFigures {
  IdleUsage used;
  size_t bytes = 0;
};

IdleFigures idle_measure(Pty& pty) {
  pty.WaitQuiet(300);
  IdleUsage a = idle_usage(pty.Pid());
  size_t b0 = pty.BytesWritten();
  auto end = BenchClock::now() + std::chrono::milliseconds(kIdleMs);
  for (auto now = BenchClock::now(); now < end; now = BenchClock::now())
    pty.WaitOutput(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
  IdleUsage b = idle_usage(pty.Pid());
  return {{b.ticks - a.ticks, b.wakeups - a.wakeups}, pty.BytesWritten() - b0};
}

void idle_add(BenchReport& report, const std::string& where, const IdleFigures& f, const IdleFigures& ref) {
  char note[160];
  std::snprintf(note, sizeof note, "%ld wake-ups (dialog %ld), %zu bytes sent (dialog %zu) in %d ms; 1 tick = %ld ms",
                f.used.wakeups, ref.used.wakeups, f.bytes, ref.bytes, kIdleMs, 1000 / sysconf(_SC_CLK_TCK));
  BenchRow row{where + ", CPU over 3 s", static_cast<double>(f.used.ticks), "ticks", "dialog menu",
               static_cast<double>(ref.used.ticks), 0, note};
  row.maxValue = 0;
  report.Add(row);
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("idle_bench");
  IdleFigures dialog;
  {
    Pty pty({.program = "/usr/bin/dialog",
             .args = {"--menu", "Current Colors Defined", "12", "44", "3", "1", "Add New Color", "2", "Blue Monday",
                      "3", "** Harbour Lights **"}});
    if (!pty.WaitText("Blue Monday")) {
      std::fprintf(stderr, "idle_bench: dialog showed no menu\n");
      return 1;
    }
    dialog = idle_measure(pty);
  }

  Pty pty({.files = {{"QV.CFG", kConfig}}});
  if (!pty.WaitText("Blue Monday")) {
    std::fprintf(stderr, "idle_bench: no pick list\n");
    return 1;
  }
  IdleFigures list = idle_measure(pty);
  pty.MouseDown(kOutsideRow, kOutsideColumn);
  IdleFigures heldOutside = idle_measure(pty);
  pty.MouseUp(kOutsideRow, kOutsideColumn);
  pty.MouseDown(kUpArrowRow, kArrowColumn);
  IdleFigures heldArrow = idle_measure(pty);
  pty.MouseUp(kUpArrowRow, kArrowColumn);
  pty.Key("Enter");  // "Add New Color": the name field
  if (!pty.WaitText("Enter Name for Colors")) {
    std::fprintf(stderr, "idle_bench: no name field\n");
    return 1;
  }
  IdleFigures name = idle_measure(pty);
  pty.Key("Enter");
  if (!pty.WaitText("Area-Description")) {
    std::fprintf(stderr, "idle_bench: no editor\n");
    return 1;
  }
  IdleFigures editor = idle_measure(pty);

  idle_add(report, "pick list", list, dialog);
  idle_add(report, "pick list, button held outside", heldOutside, dialog);
  idle_add(report, "pick list, button held on top arrow", heldArrow, dialog);
  idle_add(report, "name field", name, dialog);
  idle_add(report, "editor", editor, dialog);
  return report.Finish(BenchOutDir(argc, argv));
}
