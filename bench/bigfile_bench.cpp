// Big files: qv-color saving a QV.CFG of 10 MB, 200 MB and 1 GB (millions of
// lines) with the colour-set block at its start, in its middle and at its
// end, and reading it with the block at the end, through the real program
// in the pseudo-terminal: launch to the complete pick list (reading), then
// open a set, Esc, Y, and the time from the Y to the completion line
// (saving). Each run measures, side by side in the same folder, `cat` of
// the same file to /dev/null (a plain read: the reference of the read) and
// `cp` followed by an fsync of the copy (the least a durable save costs: the
// reference of the save). Two more files hold a line of 1 GB: one before
// the block, whose peak memory (the ended program's maximum resident set,
// from wait4) must not grow with it, and one Colors line of 1 GB in the
// block, read, opened and saved, whose peak must stay within about twice the
// block's bytes. One more holds a block of 1,000,000 sets, whose peak must
// stay within twice the file's bytes, and the list's action Space on it
// within about the peak of the save.
//
// QV_BENCH_BIGFILE=colors,sets (any of sizes, middle, longline, colors,
// sets) runs only those files; QV_BENCH_PROGRAM=path measures another build.
//
// The files are made in <results folder>/bigfile and removed afterwards; at
// most three files of the largest size exist at once (the file, the copy of
// the reference, the new file).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr long kMegabyte = 1024L * 1024;
constexpr long kSizesMb[] = {10, 200, 1024};  // the files saved with the block at each place
constexpr int kRunsOf(long megabytes) { return megabytes <= 10 ? 5 : 3; }
constexpr int kLongRuns = 3;  // runs of the files with a line of 1 GB and of many sets
constexpr long kLongLine = 1024L * 1024 * 1024;
constexpr long kManySets = 1000000;  // the sets of the file with many
constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
constexpr const char* kDone = "Done. The old QV.CFG file";
constexpr const char* kListed = "Green Screen";  // the last entry of the list: the list is complete

const std::string kBlock =
    "% Colors    23  31  48  27 113  27  48  30 113   19  Blue Monday\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n"
    "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen\r\n";

// Where the block stands in a generated file, or which long line it has.
enum class BigfileShape { BlockAtTheStart, BlockInTheMiddle, BlockAtTheEnd, LongLineFirst, LongColorsLine, ManySets };

// The name of a shape, for the table.
const char* bigfile_shape_name(BigfileShape shape) {
  switch (shape) {
    case BigfileShape::BlockAtTheStart: return "block at the start";
    case BigfileShape::BlockInTheMiddle: return "block in the middle";
    case BigfileShape::BlockAtTheEnd: return "block at the end";
    case BigfileShape::LongLineFirst: return "1 GB line before the block";
    case BigfileShape::LongColorsLine: return "1 GB Colors line";
    case BigfileShape::ManySets: return "1,000,000 sets";
  }
  return "";
}

// Writes length bytes of numbered setup lines to f; the line number goes on.
void bigfile_lines(FILE* f, long length, long& lineNo) {
  char line[96];
  for (long written = 0; written < length;) {
    ++lineNo;
    int n = std::snprintf(line, sizeof line, "; setup line %09ld of a generated configuration: Area%06ld C:\\MAIL\r\n",
                          lineNo, lineNo % 1000000);
    std::fwrite(line, 1, static_cast<size_t>(n), f);
    written += n;
  }
}

// Writes a run of length bytes of c to f.
void bigfile_run(FILE* f, long length, char c) {
  std::string piece(static_cast<size_t>(kMegabyte), c);
  for (long written = 0; written < length; written += kMegabyte)
    std::fwrite(piece.data(), 1, static_cast<size_t>(std::min(kMegabyte, length - written)), f);
}

// Writes the lines of count sets of names as long as the sample's to f,
// the first one active.
void bigfile_sets(FILE* f, long count) {
  for (long i = 0; i < count; ++i)
    std::fprintf(f, "%c Colors    23  31  48  27 113  27  48  30 113   19  Scheme %07ld\r\n", i == 0 ? ' ' : '%', i);
}

// Writes a QV.CFG of about megabytes MB of numbered setup lines with the block
// at the start, in the middle or at the end; or one with a line of 1 GB
// before the block, with a Colors line of 1 GB as the block's first line, or
// with a block of kManySets sets (the sample's three first).
void bigfile_make(const std::string& path, long megabytes, BigfileShape shape) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  long lineNo = 0;
  const long size = megabytes * kMegabyte;
  switch (shape) {
    case BigfileShape::LongLineFirst:
      std::fputs("; a very long line follows\r\n", f);
      bigfile_run(f, kLongLine, 'L');
      std::fputs("\r\n", f);
      std::fputs(kBlock.c_str(), f);
      break;
    case BigfileShape::LongColorsLine:
      std::fputs("; a very long name follows\r\n", f);
      std::fputs(kBlock.substr(0, 53).c_str(), f);
      bigfile_run(f, kLongLine, 'N');
      std::fputs(kBlock.substr(kBlock.find("\r\n")).c_str(), f);
      break;
    case BigfileShape::ManySets:
      std::fputs("; many sets follow\r\n", f);
      std::fputs(kBlock.c_str(), f);
      bigfile_sets(f, kManySets - 3);
      break;
    case BigfileShape::BlockAtTheStart:
      std::fputs(kBlock.c_str(), f);
      bigfile_lines(f, size, lineNo);
      break;
    case BigfileShape::BlockInTheMiddle:
      bigfile_lines(f, size / 2, lineNo);
      std::fputs(kBlock.c_str(), f);
      bigfile_lines(f, size / 2, lineNo);
      break;
    case BigfileShape::BlockAtTheEnd:
      bigfile_lines(f, size, lineNo);
      std::fputs(kBlock.c_str(), f);
      break;
  }
  std::fputs("; end\r\n", f);
  // On the disk before the first run, as a sysop's file is: its write-back
  // would otherwise run beside the first run.
  std::fflush(f);
  fsync(fileno(f));
  std::fclose(f);
}

// The wall time of a program run to its end, and its peak memory.
struct BigfileRun {
  double ms = -1;
  long maxRssKb = -1;
};

// Runs argText to its end, its output to outPath when given.
BigfileRun bigfile_spawn(const std::vector<std::string>& argText, const char* outPath = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : argText) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outPath) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath, O_WRONLY, 0);
  BigfileRun run;
  auto start = BenchClock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms = BenchMs(start, BenchClock::now());
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

// The references of one run: cat of the file to /dev/null, and cp followed
// by an fsync of the copy.
struct BigfileReference {
  double cat = -1, cpSync = -1;
};

BigfileReference bigfile_reference(const std::string& dir) {
  BigfileReference r;
  std::string from = dir + "/QV.CFG", to = dir + "/copy.CFG";
  r.cat = bigfile_spawn({"/bin/cat", from}, "/dev/null").ms;
  auto start = BenchClock::now();
  bigfile_spawn({"/bin/cp", from, to});
  int fd = open(to.c_str(), O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  r.cpSync = BenchMs(start, BenchClock::now());
  fs::remove(to);
  return r;
}

// The program measured: QV_BENCH_PROGRAM names another build.
std::string bigfile_program() {
  const char* program = std::getenv("QV_BENCH_PROGRAM");
  return program ? program : QV_BINARY;
}

// One run of qv-color: read, open the first set, Esc, Y.
struct BigfileQv {
  double readMs = -1, saveMs = -1;
  long maxRssKb = -1;
  bool saved = false;
};

BigfileQv bigfile_qv(const std::string& dir) {
  BigfileQv q;
  auto start = BenchClock::now();
  Pty pty({.program = bigfile_program(), .folder = dir});
  auto deadline = start + std::chrono::seconds(120);
  while (BenchSnapshotText(pty.Snapshot()).find(kListed) == std::string::npos) {
    if (BenchClock::now() >= deadline || !pty.Running()) return q;
    pty.WaitOutput(1000);
  }
  q.readMs = BenchMs(start, BenchClock::now());
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText("Area-Description", 60000)) return q;
  pty.Key("Esc");
  if (!pty.WaitText(kPrompt, 60000)) return q;
  pty.WaitQuiet(100);
  auto saveStart = BenchClock::now();
  pty.Key("Y");
  while (BenchSnapshotText(pty.Snapshot()).find(kDone) == std::string::npos) {
    if (BenchClock::now() >= saveStart + std::chrono::seconds(120) || !pty.Running()) break;
    pty.WaitOutput(1000);
  }
  if (BenchSnapshotText(pty.Snapshot()).find(kDone) != std::string::npos)
    q.saveMs = BenchMs(saveStart, BenchClock::now());
  pty.WaitExit(60000);
  q.maxRssKb = pty.MaxRssKb();
  q.saved = fs::exists(dir + "/QV-CFG.BAK");
  return q;
}

// One run of qv-color on the list's action Space: read, the bar on set
// entry (one not active yet), Space (the block written, the list read
// again), Esc; the peak memory of the run, -1 when it failed.
long bigfile_qv_action(const std::string& dir, int entry) {
  Pty pty({.program = bigfile_program(), .folder = dir});
  auto deadline = BenchClock::now() + std::chrono::seconds(120);
  while (BenchSnapshotText(pty.Snapshot()).find(kListed) == std::string::npos) {
    if (BenchClock::now() >= deadline || !pty.Running()) return -1;
    pty.WaitOutput(1000);
  }
  for (int i = 0; i < entry; ++i) pty.Key("Down");
  pty.Key(" ");
  while (!fs::exists(dir + "/QV-CFG.BAK")) {
    if (BenchClock::now() >= deadline || !pty.Running()) return -1;
    pty.WaitOutput(100);
  }
  pty.WaitQuiet(300, 60000);
  pty.Key("Esc");
  pty.WaitQuiet(300, 10000);
  pty.Key("x");
  pty.WaitExit(60000);
  fs::remove(dir + "/QV-CFG.BAK");
  return pty.MaxRssKb();
}

// The figures of all runs of one file: median, lowest and highest.
struct BigfileSeries {
  std::vector<double> values;
  double Median() const { return BenchMedian(values); }
  // The index of the highest value.
  size_t Worst() const { return static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin()); }
  std::string Spread(const char* unit, const char* format = "%.0f..%.0f %s") const {
    char text[96];
    std::snprintf(text, sizeof text, format, BenchPercentile(values, 0), BenchPercentile(values, 100), unit);
    return text;
  }
};

// The runs of one file.
struct BigfileFile {
  long megabytes = 0;
  BigfileShape shape{};
  uintmax_t bytes = 0;
  BigfileSeries read, save, cat, cpSync, readRatio, saveRatio;
  long qvRssKb = 0;
  long actionRssKb = 0;  // the highest peak of a run of the list's action, when measured
};

// Runs the references and qv-color in turn, runs times, on a file of the shape.
bool bigfile_measure(const std::string& dir, long megabytes, BigfileShape shape, int runs, BigfileFile& out) {
  out.megabytes = megabytes;
  out.shape = shape;
  fs::create_directories(dir);
  bigfile_make(dir + "/QV.CFG", megabytes, shape);
  out.bytes = fs::file_size(dir + "/QV.CFG");
  for (int i = 0; i < runs; ++i) {
    BigfileReference r = bigfile_reference(dir);
    BigfileQv q = bigfile_qv(dir);
    if (q.readMs < 0 || q.saveMs < 0 || !q.saved) {
      std::fprintf(stderr, "bigfile_bench: %s, run %d failed (read %.0f ms, save %.0f ms)\n", bigfile_shape_name(shape),
                   i, q.readMs, q.saveMs);
      return false;
    }
    fs::remove(dir + "/QV-CFG.BAK");  // the saved QV.CFG is the next run's input
    out.read.values.push_back(q.readMs);
    out.save.values.push_back(q.saveMs);
    out.cat.values.push_back(r.cat);
    out.cpSync.values.push_back(r.cpSync);
    out.readRatio.values.push_back(q.readMs / r.cat);
    out.saveRatio.values.push_back(q.saveMs / r.cpSync);
    out.qvRssKb = std::max(out.qvRssKb, q.maxRssKb);
  }
  if (shape == BigfileShape::ManySets)
    for (int i = 0; i < runs; ++i) {
      long kb = bigfile_qv_action(dir, 2 + i);
      if (kb < 0) {
        std::fprintf(stderr, "bigfile_bench: %s, action run %d failed\n", bigfile_shape_name(shape), i);
        return false;
      }
      out.actionRssKb = std::max(out.actionRssKb, kb);
    }
  fs::remove(dir + "/QV.CFG");
  return true;
}

// The size of a file for the table.
std::string bigfile_size(long megabytes) {
  return megabytes >= 1024 ? std::to_string(megabytes / 1024) + " GB" : std::to_string(megabytes) + " MB";
}

// The note of a row: the bytes, the spread of the figure and of its
// reference, and of the ratio per run.
std::string bigfile_note(const BigfileFile& f, const BigfileSeries& s, const BigfileSeries& ref,
                         const BigfileSeries& ratios) {
  return std::to_string(f.bytes) + " bytes; median of " + std::to_string(s.values.size()) + " runs; " + s.Spread("ms") +
         "; reference " + ref.Spread("ms") + "; ratio per run " + ratios.Spread("", "%.2f..%.2f%s");
}

// True when the files named in QV_BENCH_BIGFILE (all when it is unset) hold name.
bool bigfile_wanted(const std::string& name) {
  const char* only = std::getenv("QV_BENCH_BIGFILE");
  if (only == nullptr || *only == 0) return true;
  std::string list = std::string(",") + only + ",";
  return list.find("," + name + ",") != std::string::npos;
}

// The row of a save's worst run: its time beside that run's reference.
BenchRow bigfile_worst_save(const BigfileFile& f, double maxRatio) {
  size_t worst = f.saveRatio.Worst();
  std::string size = f.megabytes > 0 ? bigfile_size(f.megabytes) + ", " : "";
  return {"save " + size + bigfile_shape_name(f.shape) + ", worst run",
          f.save.values[worst],
          "ms",
          "cp + fsync, same run",
          f.cpSync.values[worst],
          maxRatio,
          "the run of the highest ratio of " + std::to_string(f.save.values.size())};
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("bigfile_bench");
  std::string dir = BenchOutDir(argc, argv) + "/bigfile";
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::vector<BigfileFile> saved;
  bool ok = true;
  const bool sizes = bigfile_wanted("sizes");
  for (long megabytes : kSizesMb)
    for (BigfileShape shape :
         {BigfileShape::BlockAtTheStart, BigfileShape::BlockInTheMiddle, BigfileShape::BlockAtTheEnd}) {
      bool middle200 = megabytes == 200 && shape == BigfileShape::BlockInTheMiddle;
      if (!sizes && !(middle200 && (bigfile_wanted("middle") || bigfile_wanted("longline")))) continue;
      saved.emplace_back();
      ok = ok && bigfile_measure(dir, megabytes, shape, kRunsOf(megabytes), saved.back());
    }
  BigfileFile longLine, longColors, manySets;
  if (bigfile_wanted("longline")) ok = ok && bigfile_measure(dir, 0, BigfileShape::LongLineFirst, kLongRuns, longLine);
  if (bigfile_wanted("colors")) ok = ok && bigfile_measure(dir, 0, BigfileShape::LongColorsLine, kLongRuns, longColors);
  if (bigfile_wanted("sets")) ok = ok && bigfile_measure(dir, 0, BigfileShape::ManySets, kLongRuns, manySets);
  fs::remove_all(dir, ec);
  if (!ok) return 1;

  if (!saved.empty()) report.Section("saving: Y to the completion line, beside cp + fsync of the same file");
  const BigfileFile* middle200 = nullptr;
  for (const BigfileFile& f : saved) {
    report.Add({"save " + bigfile_size(f.megabytes) + ", " + bigfile_shape_name(f.shape), f.save.Median(), "ms",
                "cp + fsync of the copy", f.cpSync.Median(), 1.2, bigfile_note(f, f.save, f.cpSync, f.saveRatio)});
    if (f.megabytes == 200 && f.shape == BigfileShape::BlockInTheMiddle) {
      middle200 = &f;
      report.Add(bigfile_worst_save(f, 1.2));
    }
  }
  if (sizes) {
    report.Section("reading: launch to the complete list, block at the end, beside cat to /dev/null");
    for (const BigfileFile& f : saved)
      if (f.shape == BigfileShape::BlockAtTheEnd && f.megabytes >= 200)
        report.Add({"read " + bigfile_size(f.megabytes) + ", block at the end", f.read.Median(), "ms",
                    "cat to /dev/null", f.cat.Median(), 2.0, bigfile_note(f, f.read, f.cat, f.readRatio)});
  }
  if (!longLine.read.values.empty() && middle200 != nullptr) {
    report.Section("a line of 1 GB before the block");
    report.Add({"read, 1 GB line before the block", longLine.read.Median(), "ms", "cat to /dev/null",
                longLine.cat.Median(), 0, bigfile_note(longLine, longLine.read, longLine.cat, longLine.readRatio)});
    report.Add({"peak memory, 1 GB line before the block", static_cast<double>(longLine.qvRssKb), "kB",
                "peak memory at 200 MB", static_cast<double>(middle200->qvRssKb), 1.1,
                "memory must not grow with a line outside the block (read and save)"});
  }
  if (!longColors.read.values.empty()) {
    const BigfileFile& c = longColors;
    report.Section("a Colors line of 1 GB: read (launch to the list), opened, saved");
    report.Add({"read, 1 GB Colors line", c.read.Median(), "ms", "cat to /dev/null", c.cat.Median(), 2.0,
                bigfile_note(c, c.read, c.cat, c.readRatio)});
    report.Add({"save, 1 GB Colors line (opened)", c.save.Median(), "ms", "cp + fsync of the copy", c.cpSync.Median(),
                1.5, bigfile_note(c, c.save, c.cpSync, c.saveRatio)});
    report.Add(bigfile_worst_save(c, 1.5));
    report.Add({"peak memory, 1 GB Colors line (read, open, save)", static_cast<double>(c.qvRssKb), "kB",
                "the block's bytes", static_cast<double>(kLongLine / 1024), 2.1,
                "the highest of " + std::to_string(c.read.values.size()) + " runs"});
  }
  if (!manySets.read.values.empty()) {
    const BigfileFile& m = manySets;
    report.Section("a block of 1,000,000 sets");
    report.Add({"peak memory, 1,000,000 sets (read, open, save)", static_cast<double>(m.qvRssKb), "kB",
                "the file's bytes", static_cast<double>(m.bytes) / 1024, 2.0,
                "the highest of " + std::to_string(m.read.values.size()) + " runs"});
    report.Add({"peak memory, 1,000,000 sets, Space in the list (read, write, read again)",
                static_cast<double>(m.actionRssKb), "kB", "the save's peak", static_cast<double>(m.qvRssKb), 1.1,
                "the highest of " + std::to_string(m.read.values.size()) + " runs of each"});
    report.Add({"read, 1,000,000 sets", m.read.Median(), "ms", "cat to /dev/null", m.cat.Median(), 0,
                bigfile_note(m, m.read, m.cat, m.readRatio)});
    report.Add({"save, 1,000,000 sets", m.save.Median(), "ms", "cp + fsync of the copy", m.cpSync.Median(), 0,
                bigfile_note(m, m.save, m.cpSync, m.saveRatio)});
  }
  return report.Finish(BenchOutDir(argc, argv));
}
