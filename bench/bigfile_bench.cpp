// Big files: qv-color reading and saving a QV.CFG of 200 MB (millions of
// lines before and after the colour-set block), through the real program in
// the pseudo-terminal: launch to the complete pick list (reading), then open
// a set, Esc, Y, and the time from the Y to the completion line (saving).
// Each run measures, side by side in the same folder, `cp` of the same file
// (the reference of the read) and `cp` followed by an fsync of the copy (the
// least a durable save costs: the reference of the save). A second file has
// its block at the end (the read takes in the whole file), a third a line of
// 1 GB before the block: the peak memory (the ended program's maximum
// resident set, from wait4) must not grow with the line.
//
// The files are made in <results folder>/bigfile and removed afterwards.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr int kRuns = 5;          // runs of the 200 MB file with the block in the middle
constexpr int kOtherRuns = 3;     // runs of the other files
constexpr int kMegabytes = 200;
constexpr long kLongLine = 1024L * 1024 * 1024;
constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
constexpr const char* kDone = "Done. The old QV.CFG file";

const std::string kBlock =
    "% Colors    23  31  48  27 113  27  48  30 113   19  Blue Monday\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n"
    "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen\r\n";

// Where the block stands in a generated file.
enum class BigfileShape { BlockInTheMiddle, BlockAtTheEnd, LongLineFirst };

// Writes a QV.CFG of about megabytes MB of numbered setup lines with the block
// in the middle or at the end; or a line of 1 GB, the block and a few lines.
void bigfile_make(const std::string& path, int megabytes, BigfileShape shape) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  if (shape == BigfileShape::LongLineFirst) {
    std::string piece(1024 * 1024, 'L');
    std::fputs("; a very long line follows\r\n", f);
    for (long written = 0; written < kLongLine; written += static_cast<long>(piece.size()))
      std::fwrite(piece.data(), 1, piece.size(), f);
    std::fputs("\r\n", f);
    std::fputs(kBlock.c_str(), f);
    std::fputs("; end\r\n", f);
    std::fclose(f);
    return;
  }
  const long half = static_cast<long>(megabytes) * 1024 * 1024 / 2;
  char line[96];
  long line_no = 0;
  for (int part = 0; part < 2; ++part) {
    for (long written = 0; written < half;) {
      ++line_no;
      int n = std::snprintf(line, sizeof line, "; setup line %09ld of a generated configuration: Area%06ld C:\\MAIL\r\n",
                            line_no, line_no % 1000000);
      std::fwrite(line, 1, static_cast<size_t>(n), f);
      written += n;
    }
    if (part == 0 && shape == BigfileShape::BlockInTheMiddle) std::fputs(kBlock.c_str(), f);
  }
  if (shape == BigfileShape::BlockAtTheEnd) std::fputs(kBlock.c_str(), f);
  std::fclose(f);
}

// The wall time of a program run to its end, and its peak memory.
struct BigfileRun {
  double ms = -1;
  long maxRssKb = -1;
};

BigfileRun bigfile_spawn(const std::vector<std::string>& argText) {
  std::vector<char*> argv;
  for (const std::string& a : argText) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  BigfileRun run;
  auto start = BenchClock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms = BenchMs(start, BenchClock::now());
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

// cp of the file, and cp followed by an fsync of the copy.
struct BigfileCopy {
  double cp = -1, cpSync = -1;
  long maxRssKb = -1;
};

BigfileCopy bigfile_copy(const std::string& dir) {
  BigfileCopy c;
  std::string from = dir + "/QV.CFG", to = dir + "/copy.CFG";
  BigfileRun plain = bigfile_spawn({"/bin/cp", from, to});
  fs::remove(to);
  auto start = BenchClock::now();
  bigfile_spawn({"/bin/cp", from, to});
  int fd = open(to.c_str(), O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  c.cpSync = BenchMs(start, BenchClock::now());
  fs::remove(to);
  c.cp = plain.ms;
  c.maxRssKb = plain.maxRssKb;
  return c;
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
  Pty pty({.folder = dir});
  auto deadline = start + std::chrono::seconds(120);
  while (BenchSnapshotText(pty.Snapshot()).find("Green Screen") == std::string::npos) {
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
  if (BenchSnapshotText(pty.Snapshot()).find(kDone) != std::string::npos) q.saveMs = BenchMs(saveStart, BenchClock::now());
  pty.WaitExit(60000);
  q.maxRssKb = pty.MaxRssKb();
  q.saved = fs::exists(dir + "/QV-CFG.BAK");
  return q;
}

// The figures of all runs of one file: median, lowest and highest.
struct BigfileSeries {
  std::vector<double> values;
  double Median() const { return BenchMedian(values); }
  std::string Spread(const char* unit) const {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f..%.0f %s over %zu runs", BenchPercentile(values, 0),
                  BenchPercentile(values, 100), unit, values.size());
    return text;
  }
};

// The runs of one file.
struct BigfileFile {
  uintmax_t bytes = 0;
  BigfileSeries read, save, cp, cpSync, readRatio, saveRatio;
  long qvRssKb = 0, cpRssKb = 0;
};

// Runs cp, cp + fsync and qv-color in turn, runs times, on a file of the shape.
bool bigfile_measure(const std::string& dir, BigfileShape shape, int runs, BigfileFile& out) {
  fs::create_directories(dir);
  bigfile_make(dir + "/QV.CFG", kMegabytes, shape);
  out.bytes = fs::file_size(dir + "/QV.CFG");
  for (int i = 0; i < runs; ++i) {
    BigfileCopy c = bigfile_copy(dir);
    BigfileQv q = bigfile_qv(dir);
    if (q.readMs < 0 || q.saveMs < 0 || !q.saved) {
      std::fprintf(stderr, "bigfile_bench: run %d failed (read %.0f ms, save %.0f ms)\n", i, q.readMs, q.saveMs);
      return false;
    }
    fs::remove(dir + "/QV-CFG.BAK");  // the saved QV.CFG is the next run's input
    out.read.values.push_back(q.readMs);
    out.save.values.push_back(q.saveMs);
    out.cp.values.push_back(c.cp);
    out.cpSync.values.push_back(c.cpSync);
    out.readRatio.values.push_back(q.readMs / c.cp);
    out.saveRatio.values.push_back(q.saveMs / c.cpSync);
    out.qvRssKb = std::max(out.qvRssKb, q.maxRssKb);
    out.cpRssKb = std::max(out.cpRssKb, c.maxRssKb);
  }
  fs::remove(dir + "/QV.CFG");
  return true;
}

// The ratios of the runs, for the notes.
std::string bigfile_ratios(const BigfileSeries& ratios) {
  char text[96];
  std::snprintf(text, sizeof text, "ratio per run %.2f..%.2f", BenchPercentile(ratios.values, 0),
                BenchPercentile(ratios.values, 100));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("bigfile_bench");
  std::string dir = BenchOutDir(argc, argv) + "/bigfile";
  std::error_code ec;
  fs::remove_all(dir, ec);
  BigfileFile middle, end, longLine;
  bool ok = bigfile_measure(dir, BigfileShape::BlockInTheMiddle, kRuns, middle) &&
            bigfile_measure(dir, BigfileShape::BlockAtTheEnd, kOtherRuns, end) &&
            bigfile_measure(dir, BigfileShape::LongLineFirst, kOtherRuns, longLine);
  fs::remove_all(dir, ec);
  if (!ok) return 1;
  auto note = [](const BigfileFile& f, const BigfileSeries& s, const BigfileSeries& ref, const BigfileSeries& ratios) {
    return std::to_string(f.bytes) + " bytes; median; " + s.Spread("ms") + "; reference " + ref.Spread("ms") + "; " +
           bigfile_ratios(ratios);
  };
  const std::string size = std::to_string(kMegabytes) + " MB";
  report.Add({"read " + size + ", block in the middle", middle.read.Median(), "ms", "cp of the file",
              middle.cp.Median(), 1.5, note(middle, middle.read, middle.cp, middle.readRatio)});
  report.Add({"save " + size + " (Y to completion line)", middle.save.Median(), "ms", "cp + fsync of the copy",
              middle.cpSync.Median(), 1.2, note(middle, middle.save, middle.cpSync, middle.saveRatio)});
  report.Add({"read " + size + ", block at the end", end.read.Median(), "ms", "cp of the file", end.cp.Median(), 1.5,
              note(end, end.read, end.cp, end.readRatio)});
  report.Add({"save " + size + ", block at the end", end.save.Median(), "ms", "cp + fsync of the copy",
              end.cpSync.Median(), 1.2, note(end, end.save, end.cpSync, end.saveRatio)});
  report.Add({"read, 1 GB line before the block", longLine.read.Median(), "ms", "cp of the file",
              longLine.cp.Median(), 0, note(longLine, longLine.read, longLine.cp, longLine.readRatio)});
  report.Add({"save, 1 GB line before the block", longLine.save.Median(), "ms", "cp + fsync of the copy",
              longLine.cpSync.Median(), 0, note(longLine, longLine.save, longLine.cpSync, longLine.saveRatio)});
  report.Add({"peak memory " + size, static_cast<double>(middle.qvRssKb), "kB", "cp's peak memory",
              static_cast<double>(middle.cpRssKb), 0});
  report.Add({"peak memory, 1 GB line before the block", static_cast<double>(longLine.qvRssKb), "kB",
              "peak memory at " + size, static_cast<double>(middle.qvRssKb), 1.1,
              "memory must not grow with a line outside the block (read and save)"});
  return report.Finish(BenchOutDir(argc, argv));
}
