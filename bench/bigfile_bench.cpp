// Big files: qv-color reading and saving a QV.CFG of 50 MB and of 200 MB
// (millions of lines before and after the colour-set block), through the
// real program in the pseudo-terminal: launch to the complete pick list
// (reading), then open a set, Esc, Y, and the time from the Y to the
// completion line (saving). `cp` of the same file, in the same run and folder,
// is the reference; the save, which syncs the new file before renaming it,
// is also held against `cp` followed by an fsync of the copy. Peak memory is
// the ended program's maximum resident set (wait4), compared between the two
// sizes, with cp's beside it.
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

constexpr int kRuns = 3;
constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
constexpr const char* kDone = "Done. The old QV.CFG file";

const std::string kBlock =
    "% Colors    23  31  48  27 113  27  48  30 113   19  Blue Monday\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n"
    "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen\r\n";

// Writes a QV.CFG of about megabytes MB: numbered setup lines, the block in the middle.
void bigfile_make(const std::string& path, int megabytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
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
    if (part == 0) std::fputs(kBlock.c_str(), f);
  }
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

// Median figures of kRuns runs at one size.
struct BigfileSize {
  int megabytes = 0;
  double read = 0, save = 0, cp = 0, cpSync = 0;
  long qvRssKb = 0, cpRssKb = 0;
  uintmax_t bytes = 0;
};

bool bigfile_measure(const std::string& dir, int megabytes, BigfileSize& out) {
  fs::create_directories(dir);
  bigfile_make(dir + "/QV.CFG", megabytes);
  out.megabytes = megabytes;
  out.bytes = fs::file_size(dir + "/QV.CFG");
  std::vector<double> read, save, cp, cpSync;
  for (int i = 0; i < kRuns; ++i) {
    BigfileCopy c = bigfile_copy(dir);
    BigfileQv q = bigfile_qv(dir);
    if (q.readMs < 0 || q.saveMs < 0 || !q.saved) {
      std::fprintf(stderr, "bigfile_bench: run %d at %d MB failed (read %.0f ms, save %.0f ms)\n", i, megabytes,
                   q.readMs, q.saveMs);
      return false;
    }
    fs::remove(dir + "/QV-CFG.BAK");  // the saved QV.CFG is the next run's input
    read.push_back(q.readMs);
    save.push_back(q.saveMs);
    cp.push_back(c.cp);
    cpSync.push_back(c.cpSync);
    out.qvRssKb = std::max(out.qvRssKb, q.maxRssKb);
    out.cpRssKb = std::max(out.cpRssKb, c.maxRssKb);
  }
  out.read = BenchMedian(read);
  out.save = BenchMedian(save);
  out.cp = BenchMedian(cp);
  out.cpSync = BenchMedian(cpSync);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  BenchReport report("bigfile_bench");
  std::string dir = BenchOutDir(argc, argv) + "/bigfile";
  std::error_code ec;
  fs::remove_all(dir, ec);
  BigfileSize small, big;
  bool ok = bigfile_measure(dir, 50, small) && bigfile_measure(dir, 200, big);
  fs::remove_all(dir, ec);
  if (!ok) return 1;
  for (const BigfileSize* s : {&small, &big}) {
    std::string size = std::to_string(s->megabytes) + " MB";
    char note[120];
    std::snprintf(note, sizeof note, "%ju bytes; median of %d runs; launch to the complete pick list", s->bytes, kRuns);
    report.Add({"read " + size, s->read, "ms", "cp of the file", s->cp, 2.0, note});
    report.Add({"save " + size + " (Y to completion line)", s->save, "ms", "cp of the file", s->cp, 2.0});
    report.Add({"save " + size + " vs cp + fsync", s->save, "ms", "cp + fsync of the copy", s->cpSync, 0});
    report.Add({"peak memory " + size, static_cast<double>(s->qvRssKb), "kB", "cp's peak memory",
                static_cast<double>(s->cpRssKb), 0});
  }
  report.Add({"peak memory 200 MB vs 50 MB", static_cast<double>(big.qvRssKb), "kB", "peak memory at 50 MB",
              static_cast<double>(small.qvRssKb), 1.1, "memory must not grow with the file"});
  return report.Finish(BenchOutDir(argc, argv));
}
