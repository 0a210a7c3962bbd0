// Stops and signals through the real program in a terminal: a save waiting
// for the lock that another program holds on QV.CFG (its notice, every stop
// ending it with nothing written, the save going on when the lock is let go,
// error 75 after ten seconds; a flock as well as another program's record
// lock), a stop that comes in one write with the answer
// Y, every signal whose default would end the process, and a save past the
// file-size limit. The terminal must come back in order and QV.CFG must be the
// old file or the complete new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using namespace program_texts;

// kCfg after slot 1 of "Plain Grey" was stepped once and the set saved.
const std::string kSaved = kHead + "  Colors     8  15 112  11  48   7 112  15 112    8  Plain Grey\r\n% " +
                           kHarbour.substr(2) + "\r\n" + kTail;

const char* kNotice = "Another program holds QV.CFG; waiting for it. Ctrl-C gives up.";
constexpr int kNoticeRow = 23;
constexpr int kGiveUpLimitMs = 30000;  // a generous limit for the ten seconds of the lock wait

// The kinds of lock other programs take.
enum class LockKind {
  Flock,   // flock(2), as `flock QV.CFG sleep 60` holds it
  Lockf,   // lockf(3): a POSIX record lock for writing, as many Unix programs and DOS emulators hold it
  OfdRead  // an open file's record lock for reading (F_OFD_SETLK), which a writer waits for
};

// Another program's lock on a file of the run's folder, held from here (an
// open file of its own) until Release.
struct OtherLock {
  int fd = -1;
  OtherLock(Pty& pty, const std::string& name, LockKind kind = LockKind::Flock) {
    fd = ::open((pty.Dir() + "/" + name).c_str(), (kind == LockKind::Lockf ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    bool locked = fd >= 0 && (kind == LockKind::Flock   ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                              : kind == LockKind::Lockf ? ::lockf(fd, F_TLOCK, 0) == 0
                                                        : ::fcntl(fd, F_OFD_SETLK, &range) == 0);
    if (!locked) ADD_FAILURE() << "cannot lock " << name;
  }
  ~OtherLock() { Release(); }
  void Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Opens "Plain Grey", steps slot 1 once and leaves the editor: the prompt waits.
void ReachPrompt(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  pty.Keys({"F1", "Esc"});
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  pty.WaitQuiet();
}

// Answers Y with QV.CFG locked by another program, and waits for "Working...";
// with notice, also for the line about the lock.
void ReachLockWait(Pty& pty, bool notice) {
  ReachPrompt(pty);
  if (::testing::Test::HasFatalFailure()) return;
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kWorking)) << pty.ScreenText();
  EXPECT_EQ(pty.RowText(kSaveRow), std::string(kMessageColumn - 1, ' ') + kWorking);
  if (!notice) return;
  ASSERT_TRUE(pty.WaitText(kNotice)) << pty.ScreenText();
  EXPECT_EQ(pty.RowText(kNoticeRow), std::string(kMessageColumn - 1, ' ') + kNotice);
  EXPECT_EQ(pty.Fg(kNoticeRow, kMessageColumn), 14) << "in the save's yellow";
}

// What is left after a run that ended with nothing written.
void ExpectNothingWritten(Pty& pty, const std::string& how, bool terminalKept = true) {
  EXPECT_EQ(pty.WaitExit(), 0) << how;
  if (terminalKept) {
    ExpectRestored(pty, how);
    EXPECT_TRUE(pty.WaitText(kUnchanged)) << how << "\n" << pty.ScreenText();
  }
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg) << how;
  EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"}) << how << ": no backup, temporary or core file";
}

// One way of stopping a run.
struct StopCase {
  const char* name;
  std::function<void(Pty&)> stop;
  bool terminalKept = true;  // false: the terminal itself is gone
};
const StopCase kStops[] = {
    {"Ctrl-C", [](Pty& pty) { pty.Send("\x03"); }},
    {"SIGTERM", [](Pty& pty) { pty.Signal(SIGTERM); }},
    {"SIGHUP", [](Pty& pty) { pty.Signal(SIGHUP); }},
    {"SIGQUIT", [](Pty& pty) { pty.Signal(SIGQUIT); }},
    {"Ctrl-\\", [](Pty& pty) { pty.Send("\x1c"); }},
    {"the terminal closed", [](Pty& pty) { pty.CloseMaster(); }, false},
};

TEST(StopsE2E, EveryStopEndsASaveWaitingForTheLockWithNothingWritten) {
  for (bool notice : {false, true}) {
    for (const StopCase& c : kStops) {
      std::string what = std::string(c.name) + (notice ? " after the notice" : " before the notice");
      SCOPED_TRACE(what);
      Pty pty({.files = {{"QV.CFG", kCfg}}});
      OtherLock lock(pty, "QV.CFG");
      ReachLockWait(pty, notice);
      if (HasFatalFailure()) return;
      c.stop(pty);
      ExpectNothingWritten(pty, what, c.terminalKept);
      lock.Release();
      EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg) << "nothing is saved once the lock is let go";
    }
  }
}

TEST(StopsE2E, AStopEndsASaveWaitingForAnotherProgramsRecordLock) {
  // The wait for a lockf lock is the same wait: a stop ends it with nothing written.
  for (const StopCase& c : {kStops[0], kStops[1]}) {
    SCOPED_TRACE(c.name);
    Pty pty({.files = {{"QV.CFG", kCfg}}});
    OtherLock lock(pty, "QV.CFG", LockKind::Lockf);
    ReachLockWait(pty, true);
    if (HasFatalFailure()) return;
    c.stop(pty);
    ExpectNothingWritten(pty, c.name, c.terminalKept);
  }
}

TEST(StopsE2E, ASaveWaitingForTheLockGoesOnWhenTheOtherProgramLetsGo) {
  struct Case {
    const char* what;
    LockKind kind;
  };
  for (Case c : {Case{"flock", LockKind::Flock}, Case{"lockf", LockKind::Lockf}}) {
    SCOPED_TRACE(c.what);
    Pty pty({.files = {{"QV.CFG", kCfg}}});
    OtherLock lock(pty, "QV.CFG", c.kind);
    ReachLockWait(pty, true);
    if (HasFatalFailure()) return;
    lock.Release();
    ASSERT_TRUE(pty.WaitText(kDone)) << pty.ScreenText();
    EXPECT_EQ(pty.RowText(kNoticeRow), "") << "the notice goes once the lock is taken";
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    ExpectRestored(pty, "saved after the wait");
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kSaved);
    EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
    EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
  }
}

TEST(StopsE2E, AnotherProgramsReadLockDoesNotHoldTheSave) {
  // A reader's record lock keeps nobody from replacing the file: the save
  // goes ahead at once.
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  OtherLock lock(pty, "QV.CFG", LockKind::OfdRead);
  ReachPrompt(pty);
  if (HasFatalFailure()) return;
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kDone)) << pty.ScreenText();
  EXPECT_FALSE(pty.Contains(kNotice));
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kSaved);
}

TEST(StopsE2E, ASaveStillLockedAfterTenSecondsIsError75WithNothingWritten) {
  // A record lock (lockf) as well as a flock: each alone holds the save.
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  OtherLock lock(pty, "QV.CFG", LockKind::Lockf);
  ReachLockWait(pty, true);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(pty.WaitText(std::string(kError) + " 75", kGiveUpLimitMs)) << pty.ScreenText();
  EXPECT_FALSE(pty.Contains(kDone));
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  ExpectRestored(pty, "gave up");
  lock.Release();
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
}

// A stop and the answer that come together.
struct AnswerCase {
  const char* name;
  std::function<void(Pty&)> send;
};
const AnswerCase kAnswers[] = {
    {"Ctrl-C and y in one write", [](Pty& pty) { pty.Send("\x03y"); }},
    {"Ctrl-C and Y in one write", [](Pty& pty) { pty.Send("\x03Y"); }},
    {"SIGTERM, then y",
     [](Pty& pty) {
       pty.Signal(SIGTERM);
       pty.Send("y");
     }},
    {"SIGHUP, then Y",
     [](Pty& pty) {
       pty.Signal(SIGHUP);
       pty.Send("Y");
     }},
};
constexpr int kAnswerTrials = 8;  // the race was lost every time: a few trials find it

TEST(StopsE2E, AStopThatComesWithTheAnswerWinsAndNothingIsSaved) {
  for (const AnswerCase& c : kAnswers) {
    for (int trial = 0; trial < kAnswerTrials; ++trial) {
      std::string what = std::string(c.name) + ", trial " + std::to_string(trial);
      SCOPED_TRACE(what);
      Pty pty({.files = {{"QV.CFG", kCfg}}});
      ReachPrompt(pty);
      if (HasFatalFailure()) return;
      c.send(pty);
      ExpectNothingWritten(pty, what);
      EXPECT_FALSE(pty.Contains(kDone));
    }
  }
}

// A signal whose default action would end the process, by name.
struct SignalCase {
  const char* name;
  int signal;
};

TEST(StopsE2E, EverySignalThatWouldEndTheProcessEndsTheRunAsSigtermDoes) {
  const SignalCase signals[] = {
      {"SIGTERM", SIGTERM},   {"SIGPIPE", SIGPIPE},     {"SIGALRM", SIGALRM},     {"SIGUSR1", SIGUSR1},
      {"SIGUSR2", SIGUSR2},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGXCPU", SIGXCPU},
      {"SIGPOLL", SIGPOLL},   {"SIGPWR", SIGPWR},       {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX},
  };
  for (const char* state : {"editor", "save waiting for the lock"}) {
    for (const SignalCase& s : signals) {
      std::string what = std::string(s.name) + " in the " + state;
      SCOPED_TRACE(what);
      Pty pty({.files = {{"QV.CFG", kCfg}}});
      OtherLock lock(pty, "QV.CFG");
      if (std::string(state) == "editor") {
        ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
        pty.Keys({"Down", "Enter"});
        ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
        pty.WaitQuiet();
      } else {
        ReachLockWait(pty, false);
        if (HasFatalFailure()) return;
      }
      pty.Signal(s.signal);
      ExpectNothingWritten(pty, what);
    }
  }
}

TEST(StopsE2E, ASavePastTheFileSizeLimitIsError61AndKeepsQvCfg) {
  // Big enough that every limit below is reached while the new file is
  // written, whether the shell counts ulimit -f in blocks of 512 or 1024 bytes.
  std::string head;
  for (int i = 0; head.size() < 256 * 1024; ++i) head += "; line " + std::to_string(i) + " before the block\r\n";
  const std::string cfg = head + kPlain + "\r\n" + kHarbour + "\r\n" + kTail;
  const long lastBlock = static_cast<long>(cfg.size() / 1024) - 1;
  for (long blocks : {0L, 16L, lastBlock}) {
    std::string what = "ulimit -f " + std::to_string(blocks);
    SCOPED_TRACE(what);
    Pty pty({.program = "/bin/sh",
             .args = {"-c", "ulimit -f " + std::to_string(blocks) + " && exec " + QV_BINARY},
             .files = {{"QV.CFG", cfg}}});
    ReachPrompt(pty);
    if (HasFatalFailure()) return;
    pty.Key("Y");
    ASSERT_TRUE(pty.WaitText(std::string(kError) + " 61")) << pty.ScreenText();
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0) << "not ended by SIGXFSZ";
    ExpectRestored(pty, what);
    EXPECT_FALSE(pty.Contains("File size limit exceeded"));
    EXPECT_EQ(pty.ReadFile("QV.CFG"), cfg);
    EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"}) << "no backup, temporary or core file";
  }
}

}  // namespace
