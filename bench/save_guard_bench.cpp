// The unguarded stretch of a save: from the last look at QV.CFG (the last read
// or look at a name before the step that puts the new file in place: the
// look at the watch, or without a watch the look at QV.CFG's name) to the
// start of that step (the exchange, or the rename), for files whose block
// holds 1,000 to 200,000 sets, with the watch and without one (a host without
// inotify, where only the checks guard). Measured in process, through the
// table of system calls, over every save of a series; the median and the
// spread (min, max) of the runs. The reference is the floor of any check
// then rename: a read of an empty watch and the rename called right after
// it, in the same process. Target: under 50 µs at every size.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "console/console.h"
#include "console/error.h"
#include "files/files.h"
#include "files/syscalls.h"
#include "main/colorset.h"
#include "main/state.h"
#include "tests/support/colorset_lines.h"

namespace {

constexpr int kRuns = 5;            // saves per size and kind
constexpr int kFloorRuns = 1000;    // read and rename pairs of the floor
constexpr double kTargetUs = 50;    // the stretch must stay under this
constexpr int kHeadLines = 20'000;  // lines before and after the block
const int kBlockSizes[] = {1'000, 20'000, 100'000, 200'000};

// The moment the last read returned, and the stretch up to the step onto QV.CFG.
BenchClock::time_point lastRead;
double stretchUs = -1;

ssize_t save_guard_bench_read(int fd, void* buffer, size_t size) {
  ssize_t n = kHostCalls.read(fd, buffer, size);
  lastRead = BenchClock::now();
  return n;
}

int save_guard_bench_lstat(const char* path, struct stat* status) {
  int result = kHostCalls.lstat(path, status);
  lastRead = BenchClock::now();
  return result;
}

// Notes the stretch when the step is the one onto QV.CFG.
void save_guard_bench_note(const char* to) {
  if (std::string(to) == "QV.CFG") stretchUs = BenchMs(lastRead, BenchClock::now()) * 1000;
}

int save_guard_bench_rename(const char* from, const char* to) {
  save_guard_bench_note(to);
  return kHostCalls.rename(from, to);
}

int save_guard_bench_exchange(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  save_guard_bench_note(to);
  return kHostCalls.renameat2(fromFolder, from, toFolder, to, flags);
}

int save_guard_bench_no_watch(int) {
  errno = ENOSYS;
  return -1;
}

// Writes QV.CFG with a block of sets lines between a head and a tail.
void save_guard_bench_write(int sets) {
  std::ofstream out("QV.CFG", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < kHeadLines; ++i) out << "; head line " << i << " of the configuration\r\n";
  for (int i = 1; i <= sets; ++i)
    out << (i == 1 ? Active(i % 200, "Set 1") : Inactive(i % 200, "Set " + std::to_string(i))) << "\r\n";
  for (int i = 0; i < kHeadLines; ++i) out << "; tail line " << i << " of the configuration\r\n";
}

// One save of the second set; its stretch in µs (-1 when it failed).
double save_guard_bench_save(bool watch) {
  ResetProgramState();
  ConsoleReset();
  ReadColorSetBlock();
  chosenIndex = 2;
  LoadColorSet(2);
  ColorSlots = Slots(40);
  sys.read = save_guard_bench_read;
  sys.lstat = save_guard_bench_lstat;
  sys.rename = save_guard_bench_rename;
  sys.renameat2 = save_guard_bench_exchange;
  if (!watch) sys.inotify_init1 = save_guard_bench_no_watch;
  stretchUs = -1;
  try {
    SaveColorSet();
  } catch (const QvError& e) {
    std::fprintf(stderr, "save_guard_bench: error %d: %s\n", e.number, e.detail.c_str());
    stretchUs = -1;
  }
  sys = kHostCalls;
  return stretchUs;
}

// The floor: a read of an empty watch, then the rename of a scratch file
// called at once, timed the same way; the median over many pairs.
double save_guard_bench_floor() {
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::ofstream("floor.a") << "a";
  std::vector<double> stretches;
  char events[4096];
  for (int i = 0; i < kFloorRuns; ++i) {
    if (save_guard_bench_read(watch, events, sizeof events) > 0) continue;
    std::string from = i % 2 == 0 ? "floor.a" : "floor.b", to = i % 2 == 0 ? "floor.b" : "floor.a";
    double us = BenchMs(lastRead, BenchClock::now()) * 1000;
    kHostCalls.rename(from.c_str(), to.c_str());
    stretches.push_back(us);
  }
  ::close(watch);
  return BenchMedian(stretches);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = std::filesystem::absolute(BenchOutDir(argc, argv)).string();
  std::filesystem::path work = std::filesystem::path(outDir) / "save_guard";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);
  BenchReport report("save_guard_bench");
  double floor = save_guard_bench_floor();
  for (bool watch : {true, false}) {
    report.Section(watch ? "last look at the watch to the exchange"
                         : "no watch: last look at the name to the exchange");
    for (int sets : kBlockSizes) {
      save_guard_bench_write(sets);
      std::vector<double> runs;
      for (int run = 0; run < kRuns; ++run) {
        double us = save_guard_bench_save(watch);
        if (us >= 0) runs.push_back(us);
        save_guard_bench_write(sets);  // the same file again for the next run
      }
      if (runs.empty()) {
        report.Add({std::to_string(sets) + " sets: every save failed", 0, "us", "", 0, 0});
        continue;
      }
      char note[128];
      std::snprintf(note, sizeof note, "%zu runs, spread %.2f .. %.2f us", runs.size(), BenchPercentile(runs, 0),
                    BenchPercentile(runs, 100));
      report.Add({std::to_string(sets) + " sets, median", BenchMedian(runs), "us", "floor: read, then rename", floor, 0,
                  note, kTargetUs});
    }
  }
  std::filesystem::current_path(outDir);
  std::filesystem::remove_all(work);
  return report.Finish(outDir);
}
