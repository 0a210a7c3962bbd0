// In-process benchmarks (Google Benchmark): one colour step of the editor as
// it repaints (StepColor, PaintRegions and the hand-over of the shown page to
// the device), first with a device whose Present only copies the page, then
// with the real terminal back end writing to a pseudo-terminal that a
// thread drains; and reading a colour-set block of 1,000 sets from QV.CFG.
//
// Run as: paint_bench <results folder> [Google Benchmark flags]; the JSON
// results go to <results folder>/paint_bench.json.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "console/console.h"
#include "main/colorset.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/state.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

// A device that keeps a copy of the last page it was given.
struct CopyDevice : ConsoleDevice {
  Page page{};
  CursorState cursor;
  void Present(const Page& shown, const CursorState& c) override {
    page = shown;
    cursor = c;
  }
  bool ReadInput(std::vector<InputEvent>&, int) override { return false; }
};

// The slots of a sample set, with the text video segment in slot 0.
void paint_load_slots() {
  ColorSlots = {static_cast<int16_t>(DetectVideoSegment()), 23, 31, 48, 27, 113, 27, 48, 30, 113, 19};
}

// One colour step of slot 2 on a screen, shown through a copying device.
void BM_PaintRegionsCopyDevice(benchmark::State& state) {
  const int screen = static_cast<int>(state.range(0));
  CopyDevice device;
  ConsoleReset();
  ConsoleSetDevice(&device);
  paint_load_slots();
  PaintScreenText(screen);
  for (auto _ : state) {
    StepColor(ColorSlots, 2, 0);
    PaintRegions(screen);
    ConsolePresent();
    benchmark::DoNotOptimize(device.page.data());
  }
  ConsoleSetDevice(nullptr);
}
BENCHMARK(BM_PaintRegionsCopyDevice)->DenseRange(1, kPreviewScreenCount);

// A pseudo-terminal of 80 x 25 whose output a thread reads and counts. It is
// made once, and the terminal back end is opened on it once (the back end
// keeps its colour pairs for the program's whole run); standard input and
// output are switched to it only while a benchmark runs, so that the results
// table still goes to the real standard output.
class PaintPty {
 public:
  PaintPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    ioctl(master_, TIOCSWINSZ, &ws);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    drain_ = std::thread([this] {
      char buf[65536];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0) continue;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;  // the slave side is closed: the end
        bytes_ += static_cast<size_t>(n);
      }
    });
  }
  ~PaintPty() {
    close(slave_);
    drain_.join();
    close(master_);
  }
  // Puts the pseudo-terminal in place of standard input and output.
  void Enter() {
    std::fflush(stdout);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    dup2(slave_, 0);
    dup2(slave_, 1);
  }
  // Gives standard input and output back.
  void Leave() {
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    close(savedIn_);
    close(savedOut_);
  }
  // The bytes read so far, once the output has stood still for 30 ms.
  size_t SettledBytes() const {
    for (size_t seen = bytes_;; seen = bytes_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (bytes_ == seen) return seen;
    }
  }

 private:
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::atomic<size_t> bytes_{0};
  std::thread drain_;
};

PaintPty* paintPty = nullptr;  // made on first use, closed at the end of main
bool paintTerminalOpen = false;

// One colour step of slot 2 on a screen through the terminal back end.
void BM_PaintRegionsTerminal(benchmark::State& state) {
  const int screen = static_cast<int>(state.range(0));
  if (!paintPty) paintPty = new PaintPty;
  paintPty->Enter();
  if (!paintTerminalOpen) {
    setenv("TERM", "xterm-256color", 1);
    paintTerminalOpen = TerminalOpen();
  }
  if (!paintTerminalOpen) {
    paintPty->Leave();
    state.SkipWithError("no terminal");
    return;
  }
  ConsoleReset();
  paint_load_slots();
  PaintScreenText(screen);
  PaintRegions(screen);
  ConsolePresent();
  size_t before = paintPty->SettledBytes();
  for (auto _ : state) {
    StepColor(ColorSlots, 2, 0);
    PaintRegions(screen);
    ConsolePresent();
  }
  size_t bytes = paintPty->SettledBytes() - before;
  paintPty->Leave();
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaintRegionsTerminal)->DenseRange(1, kPreviewScreenCount);

// A QV.CFG of 1,000 sets between a few setup lines, in a fresh folder.
std::string paint_make_config() {
  std::string dir = (fs::temp_directory_path() / ("qv-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  std::ofstream f(dir + "/QV.CFG", std::ios::binary);
  f << "; reader setup\r\nUsername      Jo Doe\r\n";
  for (int i = 1; i <= 1000; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%c Colors %4d %3d %3d %3d %3d %3d %3d %3d %3d %4d  Scheme number %d\r\n",
                  i == 500 ? ' ' : '%', i % 256, 31, 48, 27, 113, 27, 48, 30, 113, 19, i);
    f << line;
  }
  f << "; end of schemes\r\nAreafile      AREAS.BBS\r\n";
  return dir;
}

// Reading the block of 1,000 sets into the table.
void BM_ReadColorSetBlock1000(benchmark::State& state) {
  std::string dir = paint_make_config();
  fs::path back = fs::current_path();
  fs::current_path(dir);
  ConsoleReset();
  // Reading alone: the "Reading QV.CFG..." line goes to no terminal.
  ConsoleDevice* shown = &ConsoleGetDevice();
  ConsoleSetDevice(nullptr);
  for (auto _ : state) {
    ResetProgramState();
    ReadColorSetBlock();
    benchmark::DoNotOptimize(colorSetTable.setCount);
  }
  if (colorSetTable.setCount != 1000) state.SkipWithError("the block did not read as 1,000 sets");
  ConsoleSetDevice(shown);
  fs::current_path(back);
  fs::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadColorSetBlock1000);

}  // namespace

// Runs the timings, then closes the terminal back end the pty benchmark opened.
int main(int argc, char** argv) {
  int status = BenchRunGoogle(argc, argv, "paint_bench");
  if (paintPty) {
    paintPty->Enter();
    if (paintTerminalOpen) TerminalClose();
    ConsoleSetDevice(nullptr);
    paintPty->Leave();
    delete paintPty;
  }
  return status;
}
