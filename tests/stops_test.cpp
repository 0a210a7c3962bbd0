// The save and the stops where the real program cannot show them from
// outside: "Working..." handed to the terminal before any file work, a stop
// that came before the save began ending it with nothing written, and the
// lock's wait giving up, or taking the lock, within its time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "files/files.h"
#include "tests/support/file_faults.h"
#include "signals/signals.h"
#include "tests/support/colorset_lines.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kOld = CrLf({"; head", Active(0, "Alpha"), Inactive(10, "Beta"), "tail"});

// Writes QV.CFG, reads its block and opens set 2 with new values, as a run
// does before its save.
void Prepare() {
  ResetProgramState();
  ConsoleReset();
  ClearFileFaults();
  WriteFileBytes("QV.CFG", kOld);
  ReadColorSetBlock();
  chosenIndex = 2;
  LoadColorSet(2);
  ColorSlots = Slots(20);
}

// A device that keeps the text of one row of every page handed to it.
struct RowRecorder : ScriptDevice {
  int row;
  std::vector<std::string> shown;
  explicit RowRecorder(int r) : row(r) {}
  void Present(const Page& page, const CursorState&) override {
    std::string text;
    for (int c = 1; c <= kCols; ++c) text += static_cast<char>(page[(row - 1) * kCols + (c - 1)].ch);
    shown.push_back(text);
  }
};

TEST(StopsTest, WorkingIsOnTheTerminalBeforeTheFileWorkBegins) {
  TempFolder folder;
  Prepare();
  RowRecorder device(22);
  // The save's first file step fails: whatever the terminal got, it got before.
  InjectFileFault(FileStep::Open, 0, EIO);
  EXPECT_THROW(SaveColorSet(), QvError);
  ClearFileFaults();
  ASSERT_FALSE(device.shown.empty()) << "nothing was handed to the terminal";
  EXPECT_EQ(device.shown.back().substr(9, 10), "Working...");
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
}

// The exit codes of the child of the next test.
constexpr int kEndedQuietly = 10, kSaved = 11, kOtherEnd = 12;

TEST(StopsTest, AStopThatCameBeforeTheSaveBeganEndsItWithNothingWritten) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    TempFolder folder;
    pid_t pid = fork();
    if (pid == 0) {
      Prepare();
      SignalsInstall();
      ::raise(sig);  // after the answer was read, before the save
      try {
        SaveColorSet();
      } catch (const StopRequest&) {
        _exit(kEndedQuietly);
      } catch (...) {
        _exit(kOtherEnd);
      }
      _exit(kSaved);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself (status " << status << ")";
    EXPECT_EQ(WEXITSTATUS(status), kEndedQuietly);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
    EXPECT_EQ(FolderListing(), "QV.CFG") << "no backup or temporary file";
  }
}

TEST(StopsTest, TheLocksWaitEndsFalseWhileAnotherHoldsItAndTrueOnceItIsFree) {
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);
  int other = ::open("QV.CFG", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  {
    InputFile file;
    OpenForReading(file, "QV.CFG");
    EXPECT_FALSE(LockFile(file, 30)) << "held by another open file";
    ::close(other);
    EXPECT_TRUE(LockFile(file, 30)) << "let go";
    // Now this run holds it: another try from elsewhere fails.
    int again = ::open("QV.CFG", O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
  }
}

}  // namespace
