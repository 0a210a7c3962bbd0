// The rewrite of QV.CFG under failure: a fault injected at each file step, a
// real full disk (file-size limit), the process killed at random moments, a
// QV.CFG that is a symbolic link, a file changed by another program between
// reading and saving, two runs saving at once, leftovers of killed saves, a
// folder without read permission, a set past entry 65,536 and a stop request
// while reading. QV.CFG must always be the old file or the complete new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <iterator>
#include <cerrno>
#include <filesystem>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/colorset_lines.h"
#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "files/files.h"
#include "tests/support/file_faults.h"
#include "signals/signals.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kOlder = "older backup\r\n";
const std::string kOld =
    CrLf({"; head", "Origin 1:2/3", Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi", "tail"});
const std::string kNew =
    CrLf({"; head", "Origin 1:2/3", Inactive(0, "Alpha"), Active(20, "Beta"), "Editor vi", "tail"});

const char* const kStepNames[] = {"Open",   "Create", "Read",     "Write",      "Sync",  "SyncFolder", "Close",
                                  "Delete", "Rename", "Link",     "Chmod",      "Lock",  "Copy",       "Unnamed",
                                  "Name",   "Chown",  "Exchange", "RecordLock", "Watch", "Look"};
static_assert(std::size(kStepNames) == static_cast<size_t>(FileStep::Count));

// Writes config (QV.CFG by default at path) and an older backup, reads the
// block, and opens set 2 with new values, as a run does before its save.
void Prepare(const std::string& config = kOld, const std::string& path = "QV.CFG") {
  ResetProgramState();
  ConsoleReset();
  ClearFileFaults();
  WriteFileBytes(path, config);
  WriteFileBytes("QV-CFG.BAK", kOlder);
  ReadColorSetBlock();
  chosenIndex = 2;
  LoadColorSet(2);
  ColorSlots = Slots(20);
  ClearFileFaults();
}

// Runs the save; the error number it raised, 0 when none.
int Save() {
  try {
    SaveColorSet();
  } catch (const QvError& e) {
    return e.number;
  }
  return 0;
}

// Runs the save in a child process prepared by setup; its wait status.
int SaveInChild(const std::function<void()>& setup) {
  pid_t pid = fork();
  if (pid == 0) {
    setup();
    _exit(Save());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The counts of each kind of file step of one save without faults, with the
// extra faults given first.
std::array<int, static_cast<size_t>(FileStep::Count)> CountSteps(const std::function<void()>& extraFaults) {
  TempFolder folder;
  Prepare();
  extraFaults();
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
  std::array<int, static_cast<size_t>(FileStep::Count)> counts{};
  for (size_t k = 0; k < counts.size(); ++k) counts[k] = FileStepCount(static_cast<FileStep>(k));
  ClearFileFaults();
  return counts;
}

// True for the steps that come after the new file is in place: the folder
// syncs and the closes (the files stay open until then), and the removal of
// the names the save no longer needs (the older backup's, the old file's
// after an exchange), which the next save removes when it failed. None of
// them may fail the save.
bool AfterTheNewFileIsInPlace(FileStep step) {
  return step == FileStep::SyncFolder || step == FileStep::Close || step == FileStep::Delete;
}

// True for the steps whose failure only takes a way out: no second name (the
// backups are copied), no watch (the checks alone guard).
bool HasAnotherWay(FileStep step) { return step == FileStep::Link || step == FileStep::Watch; }

// Fails each file step of the save in turn and checks what is left: before
// the new file is in place, the error with QV.CFG and the older backup as
// they were (the older backup put back where the backup had already taken
// the previous file) and no name of the save's left; after it, a save that
// succeeded. (A failed look at a name is left out: the save then keeps the
// name, as it cannot tell that it is its own.)
void FailEachStep(const std::function<void()>& extraFaults, FileStep alwaysFails) {
  auto counts = CountSteps(extraFaults);
  for (size_t k = 0; k < counts.size(); ++k) {
    FileStep step = static_cast<FileStep>(k);
    if (step == alwaysFails || step == FileStep::Look) continue;
    for (int n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE(std::string(kStepNames[k]) + " #" + std::to_string(n));
      TempFolder folder;
      Prepare();
      extraFaults();
      int hostErrno = step == FileStep::Write ? ENOSPC : EIO;
      InjectFileFault(step, n, hostErrno);
      int number = Save();
      EXPECT_TRUE(FileFaultFired());
      if (HasAnotherWay(step) || AfterTheNewFileIsInPlace(step)) {
        EXPECT_EQ(number, 0) << "nothing fails once the new file is in place";
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
        EXPECT_EQ(RowText(0, 22, 10, 19), "Done. The ");
        if (step == FileStep::Delete) {
          // A name that could not go goes at the next save.
          Prepare(kNew);
          EXPECT_EQ(Save(), 0);
        }
      } else {
        EXPECT_EQ(number, HostErrorNumber(hostErrno));
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder) << "a failed save keeps the older backup";
        EXPECT_EQ(RowText(0, 22, 10, 19), "Working...") << "no completion line";
      }
      EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG") << "no temporary file is left";
    }
  }
}

TEST(SaveFaultsTest, AFailureAtEachFileStepLeavesTheOldFile) {
  FailEachStep([] {}, FileStep::Count);
}

TEST(SaveFaultsTest, AFailureAtEachStepOfTheCopiedBackupLeavesTheOldFile) {
  FailEachStep([] { InjectFileFault(FileStep::Link, 0, EXDEV); }, FileStep::Link);
}

TEST(SaveFaultsTest, AFailureAtEachStepWithoutUnnamedFilesLeavesTheOldFile) {
  // A file system without O_TMPFILE: the new file has its temporary name from the start.
  FailEachStep([] { InjectFileFault(FileStep::Unnamed, 0, EOPNOTSUPP); }, FileStep::Unnamed);
}

TEST(SaveFaultsTest, AFailureAtEachStepWithoutExchangeLeavesTheOldFileAndTheOlderBackup) {
  // A file system that cannot exchange two names: the new file is renamed
  // into place, and a failure of that rename (an immutable QV.CFG, EBUSY,
  // EIO, a full disk) puts the older backup back.
  FailEachStep([] { InjectFileFault(FileStep::Exchange, 0, EINVAL); }, FileStep::Exchange);
}

TEST(SaveFaultsTest, AFullDiskIsError61AndLeavesTheOldFile) {
  std::string head;
  for (int i = 0; i < 20'000; ++i) head += "Line " + std::to_string(i) + " of the head\r\n";
  std::string old = head + kOld;
  for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{old.size() / 2}, rlim_t{old.size() - 1}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    TempFolder folder;
    Prepare(old);
    int status = SaveInChild([limit] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit r{limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 61);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), old);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
}

TEST(SaveFaultsTest, AKilledSaveLeavesTheOldOrTheCompleteNewFile) {
  std::string head, tail;
  for (int i = 0; i < 120'000; ++i) head += "Head line " + std::to_string(i) + " of the configuration\r\n";
  for (int i = 0; i < 120'000; ++i) tail += "Tail line " + std::to_string(i) + " of the configuration\r\n";
  std::string old = head + kOld + tail;
  std::string expectedNew = head + kNew + tail;

  // One whole save first: its duration bounds the random moments of the kills.
  std::chrono::nanoseconds duration{};
  {
    TempFolder folder;
    Prepare(old);
    auto start = std::chrono::steady_clock::now();
    int status = SaveInChild([] {});
    duration = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(ReadFileBytes("QV.CFG") == expectedNew);
  }
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<long long> moment(0, duration.count() * 6 / 5);
  for (int run = 0; run < 16; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempFolder folder;
    Prepare(old);
    pid_t pid = fork();
    if (pid == 0) _exit(Save());
    std::this_thread::sleep_for(std::chrono::nanoseconds(moment(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string now = ReadFileBytes("QV.CFG");
    bool isOld = now == old, isNew = now == expectedNew;
    EXPECT_TRUE(isOld || isNew) << "QV.CFG has " << now.size() << " bytes";
    // The backup takes the previous file just before the new file takes
    // its place: once QV.CFG is new, QV-CFG.BAK is the previous file; before,
    // it is the older backup or (killed between the two renames) the previous file.
    std::string backup = ReadFileBytes("QV-CFG.BAK");
    if (isNew) {
      EXPECT_EQ(backup, old);
    } else {
      EXPECT_TRUE(backup == old || backup == kOlder);
    }
  }
}

TEST(SaveFaultsTest, ASymbolicLinkStaysALinkAndItsTargetGetsTheNewFile) {
  TempFolder folder;
  ::mkdir("real", 0755);
  ASSERT_EQ(::symlink("real/quorvan.cfg", "QV.CFG"), 0);
  WriteFileBytes("real/quorvan.cfg", kOld);
  ::chmod("real/quorvan.cfg", 0600);
  Prepare(kOld, "real/quorvan.cfg");  // rewritten in place: the mode stays
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(IsSymbolicLink("QV.CFG"));
  char target[64] = {};
  ASSERT_GT(::readlink("QV.CFG", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "real/quorvan.cfg");
  EXPECT_EQ(ReadFileBytes("real/quorvan.cfg"), kNew);
  EXPECT_EQ(FilePermissions("real/quorvan.cfg"), 0600u);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
  EXPECT_FALSE(IsSymbolicLink("QV-CFG.BAK"));
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG real");
  EXPECT_EQ(FolderListing("real"), "quorvan.cfg");
}

TEST(SaveFaultsTest, AFailedSaveThroughALinkLeavesNothingBehind) {
  TempFolder folder;
  ::mkdir("real", 0755);
  ASSERT_EQ(::symlink("real/quorvan.cfg", "QV.CFG"), 0);
  Prepare(kOld, "real/quorvan.cfg");
  InjectFileFault(FileStep::Write, 1, ENOSPC);
  EXPECT_EQ(Save(), 61);
  EXPECT_EQ(ReadFileBytes("real/quorvan.cfg"), kOld);
  EXPECT_EQ(FolderListing("real"), "quorvan.cfg");
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG real");
}

TEST(SaveFaultsTest, ALinkToNothingIsError53) {
  TempFolder folder;
  ResetProgramState();
  colorSetTable.setCount = 1;
  colorSetTable.lineText.push_back(Active(0, "Alpha"));
  colorSetTable.recognized.push_back(true);
  chosenIndex = 1;
  ASSERT_EQ(::symlink("gone.cfg", "QV.CFG"), 0);
  EXPECT_EQ(Save(), 53);
  EXPECT_EQ(FolderListing(), "QV.CFG");
}

TEST(SaveFaultsTest, AFileChangedSinceItWasReadIsError75AndStaysAsItIs) {
  struct Case {
    const char* what;
    std::string changed;
  };
  const Case cases[] = {
      {"a line before the block",
       CrLf({"; head", "Origin 9:9/9", Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi", "tail"})},
      {"a line before the block added",
       CrLf({"; new", "; head", "Origin 1:2/3", Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi", "tail"})},
      {"a block line", CrLf({"; head", "Origin 1:2/3", Active(0, "Alpha"), Inactive(11, "Beta"), "Editor vi", "tail"})},
      {"the file cut inside the block", CrLf({"; head", "Origin 1:2/3", Active(0, "Alpha")})},
      {"the file cut before the block", CrLf({"; head"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Prepare();
    WriteFileBytes("QV.CFG", c.changed);
    EXPECT_EQ(Save(), 75);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), c.changed);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
}

TEST(SaveFaultsTest, AChangeAfterTheBlockIsAChangeToo) {
  // The file is compared as a whole (who it is, its size and times): a line
  // added after the block since the read is another program's update, which
  // the save must not overwrite.
  TempFolder folder;
  Prepare();
  std::string changed = kOld + "Added later\r\n";
  WriteFileBytes("QV.CFG", changed);
  EXPECT_EQ(Save(), 75);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), changed);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
}

TEST(SaveFaultsTest, AMissingFileAtSaveTimeIsError53) {
  TempFolder folder;
  Prepare();
  ::unlink("QV.CFG");
  EXPECT_EQ(Save(), 53);
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK");
}

// The file a run saving set 2 with Slots(first) leaves.
std::string NewWith(int first) {
  return CrLf({"; head", "Origin 1:2/3", Inactive(0, "Alpha"), Active(first, "Beta"), "Editor vi", "tail"});
}

TEST(SaveFaultsTest, TwoRunsSavingAtOnceNeverBothSucceedAndLoseNothing) {
  constexpr int kTrials = 20;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempFolder folder;
    Prepare();
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const int firsts[2] = {20, 40};
    pid_t pids[2];
    for (int run = 0; run < 2; ++run) {
      pids[run] = fork();
      if (pids[run] == 0) {
        // Both runs read the same file, then save at the same moment.
        ResetProgramState();
        ConsoleReset();
        ReadColorSetBlock();
        chosenIndex = 2;
        LoadColorSet(2);
        ColorSlots = Slots(firsts[run]);
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) _exit(100);
        _exit(Save());
      }
    }
    char bytes[2];
    for (size_t got = 0; got < sizeof bytes;) {
      ssize_t n = ::read(ready[0], bytes + got, sizeof bytes - got);
      ASSERT_GT(n, 0) << "a run failed before its save";
      got += static_cast<size_t>(n);
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int results[2];
    for (int run = 0; run < 2; ++run) {
      int status = 0;
      waitpid(pids[run], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      results[run] = WEXITSTATUS(status);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    int winner = results[0] == 0 ? 0 : 1;
    EXPECT_EQ(results[winner], 0);
    EXPECT_EQ(results[1 - winner], 75) << "the later save sees the file changed";
    EXPECT_EQ(ReadFileBytes("QV.CFG"), NewWith(firsts[winner]));
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
}

TEST(SaveFaultsTest, ASaveAfterAnotherRunsSaveIsError75) {
  // The other run saved between this run's read and its save: the file is
  // another one now, and this run's save would lose that update.
  TempFolder folder;
  Prepare();
  int status = SaveInChild([] { ColorSlots = Slots(40); });
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Save(), 75);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), NewWith(40));
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
}

// nobody's user and group, for the cases that need a second user.
struct Nobody {
  uid_t uid = 0;
  gid_t gid = 0;
  bool found = false;
};
Nobody FindNobody() {
  Nobody n;
  if (const passwd* pw = ::getpwnam("nobody")) n = {pw->pw_uid, pw->pw_gid, true};
  return n;
}

TEST(SaveFaultsTest, OnlyWhatIsCertainlyALeftoverOfAKilledSaveIsRemoved) {
  // What a leftover is: how the file is made, and whether the next save removes it.
  // (Another user's leftover has a test of its own: only root can make one.)
  enum class Made { Plain, Locked, LinkToAnother, LinkToQvCfg, Folder };
  struct Case {
    const char* name;
    Made made;
    bool removed;
  };
  const Case cases[] = {
      // Leftovers of a killed save: our mark, ours, one name, unlocked (or a
      // second name of the very file being saved).
      {"QV.CFG~qv-color~Ab3dE9Xy", Made::Plain, true},
      {"QV-CFG.BAK~qv-color~Zz9yX8Wv", Made::Plain, true},
      {"QV-CFG.BAK~qv-color~SameFile", Made::LinkToQvCfg, true},
      // The user's own files, whatever they look like.
      {"QV-CFG.BAK.before", Made::Plain, false},
      {"QV.CFG.new.backup", Made::Plain, false},
      {"QV-CFG.BAK.2023ok", Made::Plain, false},
      {"QV.CFG.new.Ab3dE9", Made::Plain, false},
      {"QV.CFG~qv-color~Ab3dE9X", Made::Plain, false},
      {"QV.CFG~qv-color~Ab3dE9Xyz", Made::Plain, false},
      {"QV.CFG~qv-color~Ab3-E9Xy", Made::Plain, false},
      {"notes~qv-color~Ab3dE9Xy", Made::Plain, false},
      // Our shape, but not certainly ours.
      {"QV.CFG~qv-color~LockedXy", Made::Locked, false},
      {"QV.CFG~qv-color~LinkedXy", Made::LinkToAnother, false},
      {"QV.CFG~qv-color~FolderXy", Made::Folder, false},
  };
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);  // (Prepare writes it again, into the same file, and reads it)
  WriteFileBytes("notes.txt", "the user's notes");
  for (const Case& c : cases) {
    switch (c.made) {
      case Made::Folder: ::mkdir(c.name, 0755); break;
      case Made::LinkToAnother: ASSERT_EQ(::link("notes.txt", c.name), 0); break;
      case Made::LinkToQvCfg: ASSERT_EQ(::link("QV.CFG", c.name), 0); break;
      default: WriteFileBytes(c.name, "left over");
    }
  }
  Prepare();
  // A save that runs in another process holds its temporary file locked.
  int held = ::open("QV.CFG~qv-color~LockedXy", O_RDONLY);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    ::flock(held, LOCK_EX);
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(held);
  EXPECT_EQ(Save(), 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st;
    EXPECT_EQ(::lstat(c.name, &st) == 0, !c.removed);
  }
  EXPECT_EQ(ReadFileBytes("notes.txt"), "the user's notes");
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
}

TEST(SaveFaultsTest, ALeftoverOfAnotherUserIsKept) {
  // A file of the leftovers' shape that another user owns is not certainly
  // ours: the next save leaves it where it is.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  Nobody nobody = FindNobody();
  if (!nobody.found) GTEST_SKIP() << "needs the user nobody to own the file";
  const char* name = "QV.CFG~qv-color~NobodyXy";
  TempFolder folder;
  WriteFileBytes(name, "left over");
  ASSERT_EQ(::chown(name, nobody.uid, nobody.gid), 0);
  Prepare();
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(ReadFileBytes(name), "left over");
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
}

// Runs body in a child as the user nobody (when we are root) or as ourselves;
// its result is the child's exit status, 200 when it could not drop.
int RunAsUnprivileged(const std::function<int()>& body) {
  Nobody nobody = FindNobody();
  pid_t pid = fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (!nobody.found || ::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
        _exit(200);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 201;
}

TEST(SaveFaultsTest, AFolderWithoutReadPermissionSavesAndReportsSuccess) {
  // Write and search permission only: the folder cannot be listed or opened
  // for its sync. The save must still succeed and say so.
  if (::geteuid() == 0 && !FindNobody().found) GTEST_SKIP() << "needs the user nobody to drop root's rights";
  struct Case {
    const char* what;
    bool linked;  // QV.CFG a link into the folder without read permission
  };
  for (const Case& c : {Case{"QV.CFG in the folder", false}, Case{"QV.CFG a link into it", true}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Nobody nobody = FindNobody();
    std::string dir = c.linked ? "hidden" : ".";
    if (c.linked) ::mkdir("hidden", 0755);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(".", nobody.uid, nobody.gid), 0);
      ASSERT_EQ(::chown(dir.c_str(), nobody.uid, nobody.gid), 0);
    }
    int result = RunAsUnprivileged([&] {
      std::string path = c.linked ? "hidden/quorvan.cfg" : "QV.CFG";
      if (c.linked && ::symlink(path.c_str(), "QV.CFG") != 0) return 100;
      Prepare(kOld, path);
      if (::chmod(dir.c_str(), 0300) != 0) return 101;
      int number = Save();
      ::chmod(dir.c_str(), 0755);
      if (RowText(0, 22, 10, 19) != "Done. The ") return 102;
      return number;
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(c.linked ? "hidden/quorvan.cfg" : "QV.CFG"), kNew);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
    EXPECT_EQ(FolderListing(dir), c.linked ? "quorvan.cfg" : "QV-CFG.BAK QV.CFG");
  }
}

TEST(SaveFaultsTest, ASetPastEntry65536OpensAndSavesItself) {
  constexpr int kSets = 65'540;
  struct Case {
    int chosen;
  };
  TempFolder folder;
  std::string file = "; many sets\r\n";
  for (int i = 1; i <= kSets; ++i) file += Inactive(i % 200, "Set " + std::to_string(i)) + "\r\n";
  file += "tail\r\n";
  for (Case c : {Case{32'768}, Case{65'536}, Case{65'537}, Case{kSets}}) {
    SCOPED_TRACE("set " + std::to_string(c.chosen));
    ResetProgramState();
    ConsoleReset();
    WriteFileBytes("QV.CFG", file);
    ReadColorSetBlock();
    ASSERT_EQ(colorSetTable.setCount, kSets);
    chosenIndex = c.chosen;
    LoadColorSet(chosenIndex);
    EXPECT_EQ(setName, "Set " + std::to_string(c.chosen));
    ColorSlots = Slots(100);
    EXPECT_EQ(Save(), 0);
    std::vector<std::string> lines = ReadFileLines("QV.CFG");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSets + 2));
    EXPECT_EQ(lines[static_cast<size_t>(c.chosen)], Active(100, "Set " + std::to_string(c.chosen)));
    EXPECT_EQ(lines[1], Inactive(1, "Set 1")) << "set 1 is left alone";
  }
  // A new set after them all.
  ResetProgramState();
  ConsoleReset();
  WriteFileBytes("QV.CFG", file);
  ReadColorSetBlock();
  isNewSet = 1;
  chosenIndex = kSets + 1;
  setName = "Newest";
  ColorSlots = Slots(5);
  EXPECT_EQ(Save(), 0);
  std::vector<std::string> lines = ReadFileLines("QV.CFG");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kSets + 3));
  EXPECT_EQ(lines[kSets + 1], Active(5, "Newest"));
}

TEST(SaveFaultsTest, AStopRequestEndsTheReadingOfQvCfg) {
  // A stop request (SIGTERM here; Ctrl-C, SIGHUP and SIGQUIT alike) ends the
  // read at its next piece through StopRequest, however long the file.
  TempFolder folder;
  std::string big(4 * 1024 * 1024, 'x');
  WriteFileBytes("QV.CFG", "; head\r\n" + big + "\r\n" + kOld);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    pid_t pid = fork();
    if (pid == 0) {
      ResetProgramState();
      ConsoleReset();
      SignalsInstall();
      ::raise(sig);
      try {
        ReadColorSetBlock();
      } catch (const StopRequest&) {
        _exit(RowText(0, 1, 20, 36) == "Reading QV.CFG..." ? 10 : 11);
      } catch (...) {
        _exit(12);
      }
      _exit(13);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself (status " << status << ")";
    EXPECT_EQ(WEXITSTATUS(status), 10);
  }
}

// Runs the save and gives the error it raised (number 0 when none).
QvError SaveError() {
  try {
    SaveColorSet();
  } catch (const QvError& e) {
    return e;
  }
  return QvError(0);
}

TEST(SaveFaultsTest, AnOwnerTheFileSystemRefusesIsError70WithNothingReplaced) {
  // A file system that refuses chown (FUSE, NFS with root squashing), or one
  // that answers yes and keeps its own owner: root saving another user's
  // file must not make it root's.
  if (::geteuid() != 0 || !FindNobody().found) GTEST_SKIP() << "needs root and the user nobody";
  Nobody nobody = FindNobody();
  struct Case {
    const char* what;
    int (*fchown)(int, uid_t, gid_t);
    const char* detail;
  };
  const Case cases[] = {
      {"chown refused",
       [](int, uid_t, gid_t) {
         errno = EPERM;
         return -1;
       },
       "cannot change the owner of QV.CFG: Operation not permitted"},
      {"chown ignored", [](int, uid_t, gid_t) { return 0; },
       "cannot change the owner of QV.CFG: the file system keeps its own owner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Prepare();
    ASSERT_EQ(::chown("QV.CFG", nobody.uid, nobody.gid), 0);
    ASSERT_EQ(::chmod("QV.CFG", 0600), 0);
    Prepare(kOld);  // read again: the owner is part of what was read
    sys.fchown = c.fchown;
    QvError e = SaveError();
    ClearFileFaults();
    EXPECT_EQ(e.number, err::kPermissionDenied);
    EXPECT_EQ(e.detail, c.detail);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
    struct stat st {};
    ASSERT_EQ(::stat("QV.CFG", &st), 0);
    EXPECT_EQ(st.st_uid, nobody.uid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

TEST(SaveFaultsTest, ARefusedLinkOrReadOnlyFileTellsWhyInItsDetail) {
  // The screen shows the number; the detail says what failed, for the line
  // left in the shell.
  if (::geteuid() != 0 || !FindNobody().found) GTEST_SKIP() << "needs root and the user nobody";
  Nobody nobody = FindNobody();
  {
    TempFolder folder;
    ASSERT_EQ(::chmod(".", 01777), 0);
    WriteFileBytes("real.cfg", kOld);
    ASSERT_EQ(::symlink("real.cfg", "QV.CFG"), 0);
    ASSERT_EQ(::lchown("QV.CFG", nobody.uid, nobody.gid), 0);
    QvError e(0);
    try {
      InputFile file;
      OpenForReading(file, "QV.CFG");
    } catch (const QvError& caught) {
      e = caught;
    }
    EXPECT_EQ(e.number, err::kPermissionDenied);
    EXPECT_EQ(e.detail, "cannot follow the link " + std::filesystem::current_path().string() +
                            "/QV.CFG: it is another user's link (uid " + std::to_string(nobody.uid) +
                            ") in a folder that anybody may write")
        << "refused by the program's own rule, not only by the kernel's (which may be off)";
  }
  {
    TempFolder folder;
    WriteFileBytes("QV.CFG", kOld);
    ASSERT_EQ(::chmod("QV.CFG", 0444), 0);
    Prepare();  // root writes it all the same, then reads it
    QvError e = SaveError();
    EXPECT_EQ(e.number, err::kPermissionDenied);
    EXPECT_EQ(e.detail, "cannot write QV.CFG: it is read-only (mode 0444)");
    EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
}

// The other program of the next test: changes QV.CFG in place, once, while
// the save syncs the backup's copy.
int InPlaceChangeAtSecondSync(int fd) {
  static int syncs = 0;
  if (++syncs == 2) {
    int other = ::open("QV.CFG", O_WRONLY);
    if (other >= 0) {
      if (::pwrite(other, "X", 1, 0) != 1) syncs = 100;
      ::close(other);
    }
  }
  return kHostCalls.fsync(fd);
}

TEST(SaveFaultsTest, AChangeWhileTheBackupIsCopiedIsSeenByTheLastCheck) {
  // A backup on another file system is a copy. It is made (and synced)
  // before the last check, so another program's change in place during the
  // copy is error 75, not a save that wipes it.
  TempFolder folder;
  Prepare();
  InjectFileFault(FileStep::Link, 0, EXDEV);  // no second name here: the backup is copied
  sys.fsync = InPlaceChangeAtSecondSync;      // the new file's sync, then the copy's
  int number = Save();
  ClearFileFaults();
  EXPECT_EQ(number, err::kPathAccess);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), "X" + kOld.substr(1)) << "the other program's change stays";
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
}

// The peak memory of this process since the last reset, in kB.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(SaveFaultsTest, ALongColorsLineCostsAboutTwiceItsBytesToReadOpenAndSave) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer keeps freed memory for a while";
#endif
  constexpr size_t kName = 96 * 1024 * 1024;
  constexpr long kConstantKb = 24 * 1024;  // the program itself, buffers, the screen
  TempFolder folder;
  std::string name(kName, 'n');
  WriteFileBytes("QV.CFG", "; head\r\n" + Active(1, name) + "\r\n" + Inactive(2, "Beta") + "\r\n; tail\r\n");
  name = std::string();
  pid_t pid = fork();
  if (pid == 0) {
    // Only this process's own growth counts: the peak starts at what it holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = PeakKb();
    ResetProgramState();
    ConsoleReset();
    ReadColorSetBlock();
    chosenIndex = 1;
    LoadColorSet(1);
    ColorSlots = Slots(30);
    if (Save() != 0) _exit(2);
    long grown = PeakKb() - before;
    _exit(grown <= 2 * static_cast<long>(kName / 1024) + kConstantKb ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "more than twice the line (plus a constant) at its peak";
  EXPECT_EQ(ReadFileLines("QV.CFG").size(), 4u);
}

}  // namespace

namespace {

// The other program of the next test: changes a byte of QV.CFG's head in
// place (same size, outside the block), once, at a chosen moment of the save.
void ChangeQvCfgInPlace() {
  int other = ::open("QV.CFG", O_WRONLY);
  if (other >= 0) {
    if (::pwrite(other, "X", 1, 0) != 1) ADD_FAILURE() << "cannot change QV.CFG";
    ::close(other);
  }
}
bool changeArmed = false;
// After the backup's second name, the next read: the last check's re-read of the block.
int ArmAtBackupLink(const char* existing, const char* name) {
  changeArmed = true;
  return kHostCalls.link(existing, name);
}
ssize_t ChangeAtArmedRead(int fd, void* buffer, size_t size) {
  if (changeArmed) {
    changeArmed = false;
    ChangeQvCfgInPlace();
  }
  return kHostCalls.read(fd, buffer, size);
}
// After the backup's rename, the next look at the watch: only the watch can
// see a change there, after the last look at the file itself.
int ArmAtBackupRename(const char* from, const char* to) {
  if (std::string(to) == "QV-CFG.BAK") changeArmed = true;
  return kHostCalls.rename(from, to);
}
ssize_t ChangeAtArmedWatchRead(int fd, void* buffer, size_t size) {
  char link[64] = {};
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (changeArmed && ::readlink(self.c_str(), link, sizeof link - 1) > 0 && std::string(link) == "anon_inode:inotify") {
    changeArmed = false;
    ChangeQvCfgInPlace();
  }
  return kHostCalls.read(fd, buffer, size);
}
// Just before the step that puts the new file in place.
int ChangeAtExchange(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (std::string(to) == "QV.CFG") ChangeQvCfgInPlace();
  return kHostCalls.renameat2(fromFolder, from, toFolder, to, flags);
}

}  // namespace

TEST(SaveFaultsTest, AnotherProgramsChangeUpToTheReplacementIsNeverLost) {
  // A same-size change outside the block, made by another program while the
  // last check reads the block again, or just before the exchange that puts
  // the new file in place: error 75, and QV.CFG keeps the change.
  struct Case {
    const char* what;
    bool watch;     // the host has inotify
    bool exchange;  // the file system can exchange two names
    void (*arm)();
  };
  const Case cases[] = {
      {"during the last check", true, true,
       [] {
         sys.link = ArmAtBackupLink;
         sys.read = ChangeAtArmedRead;
       }},
      {"during the last check, no exchange", true, false,
       [] {
         sys.link = ArmAtBackupLink;
         sys.read = ChangeAtArmedRead;
       }},
      {"after the last look at the file, no exchange", true, false,
       [] {
         sys.rename = ArmAtBackupRename;
         sys.read = ChangeAtArmedWatchRead;
       }},
      {"at the exchange", true, true, [] { sys.renameat2 = ChangeAtExchange; }},
      {"at the exchange, no watch", false, true, [] { sys.renameat2 = ChangeAtExchange; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Prepare();
    if (!c.watch) InjectFileFault(FileStep::Watch, 0, ENOSYS);
    if (!c.exchange) InjectFileFault(FileStep::Exchange, 0, EINVAL);
    changeArmed = false;
    c.arm();
    int number = Save();
    ClearFileFaults();
    EXPECT_EQ(number, err::kPathAccess);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), "X" + kOld.substr(1)) << "the other program's change stays";
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
    EXPECT_EQ(RowText(0, 22, 10, 19), "Working...");
  }
}

namespace {

// Where the kill run's QV.CFG lives: in a plain folder, a sticky shared
// one, a plain one without hard links (both backups copied), or linked into
// a folder of its own, open to others or not (the backup then copied).
enum class Place { Plain, Sticky, NoHardLinks, Linked, LinkedPrivate };

// One case of the kill run, as its text for the trace.
struct KillCase {
  std::string what;
  bool asRoot;      // root saving; else the user (nobody, when the tests run as root)
  bool othersFile;  // root saving the file of the user nobody (else root's own)
  Place place;
  bool unnamed;  // the file system makes unnamed files
};

// The user's own files beside QV.CFG, which no save may touch.
const char* const kUsersFiles[] = {"QV-CFG.BAK.before", "QV.CFG.new.backup", "QV.CFG~qv-color~mine"};

// Makes the folder of a kill-run case afresh in the current folder (work/):
// QV.CFG (or the file it links to, in real/), the older backup, the user's files.
std::string MakeKillFolder(const KillCase& c, const Nobody& nobody) {
  std::error_code ignored;
  std::filesystem::remove_all("work", ignored);
  if (::mkdir("work", c.place == Place::Sticky ? 0777 : 0755) != 0) return "";
  if (c.place == Place::Sticky) ::chmod("work", 01777);
  std::string target = "work/QV.CFG";
  bool linked = c.place == Place::Linked || c.place == Place::LinkedPrivate;
  if (linked) {
    ::mkdir("work/real", 0755);
    target = "work/real/quorvan.cfg";
    if (::symlink("real/quorvan.cfg", "work/QV.CFG") != 0) return "";
  }
  WriteFileBytes(target, kOld);
  WriteFileBytes("work/QV-CFG.BAK", kOlder);
  for (const char* name : kUsersFiles) WriteFileBytes(std::string("work/") + name, std::string("the user's ") + name);
  if (::geteuid() == 0 && !(c.asRoot && !c.othersFile)) {
    // Every file the user's (nobody's): root saves another user's file, and the user saves its own.
    for (std::string name : {std::string("work"), std::string("work/real"), target, std::string("work/QV-CFG.BAK"),
                             std::string("work/QV.CFG")}) {
      if (::lchown(name.c_str(), nobody.uid, nobody.gid) != 0 && errno != ENOENT) return "";
    }
    for (const char* name : kUsersFiles) ::chown((std::string("work/") + name).c_str(), nobody.uid, nobody.gid);
  }
  if (c.place == Place::LinkedPrivate) ::chmod("work/real", 0700);
  return target;
}

// Reads the block of work/QV.CFG and saves it with new values, in a child
// process killed just before its file call killAt (0: never); the child's wait status.
int SaveInWork(int killAt, const KillCase& c, int& calls) {
  int counted[2];
  if (::pipe(counted) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    ::close(counted[0]);
    if (::chdir("work") != 0) _exit(90);
    ResetProgramState();
    ConsoleReset();
    ClearFileFaults();
    try {
      ReadColorSetBlock();
    } catch (...) {
      _exit(91);
    }
    chosenIndex = 2;
    LoadColorSet(2);
    ColorSlots = Slots(20);
    ClearFileFaults();
    if (!c.unnamed) InjectFileFault(FileStep::Unnamed, 0, EOPNOTSUPP);
    if (c.place == Place::NoHardLinks) InjectFileFault(FileStep::Link, 0, EPERM);
    KillAtFileCall(killAt);
    int number = 94;
    try {
      number = Save();
    } catch (...) {  // never back into the test's own run
    }
    int n = FileCallCount();
    if (::write(counted[1], &n, sizeof n) != sizeof n) _exit(92);
    _exit(number);
  }
  ::close(counted[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (::read(counted[0], &calls, sizeof calls) != sizeof calls) calls = -1;
  ::close(counted[0]);
  return status;
}

// What is wrong in work/ after a save killed at call n and the next save; "" when nothing.
std::string CheckAfterKill(const KillCase& c, const std::string& target, int n) {
  std::string at = " (killed before call " + std::to_string(n) + ")";
  std::string now = ReadFileBytes(target), backup = ReadFileBytes("work/QV-CFG.BAK");
  bool isOld = now == kOld, isNew = now == kNew;
  if (!isOld && !isNew) return "QV.CFG is neither the old nor the new file" + at;
  if (isNew && backup != kOld) return "QV.CFG is new but QV-CFG.BAK is not the previous file" + at;
  if (isOld && backup != kOlder && backup != kOld) return "QV-CFG.BAK is neither backup" + at;
  bool linked = c.place == Place::Linked || c.place == Place::LinkedPrivate;
  if (linked && !IsSymbolicLink("work/QV.CFG")) return "the link is gone" + at;
  // The next save removes what the killed one left.
  int calls = 0;
  int status = SaveInWork(0, c, calls);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the next save failed with status " + std::to_string(status) + at;
  std::string expected = "QV-CFG.BAK QV-CFG.BAK.before QV.CFG QV.CFG.new.backup QV.CFG~qv-color~mine";
  if (linked) expected += " real";
  if (FolderListing("work") != expected) return "left in the folder: " + FolderListing("work") + at;
  if (linked && FolderListing("work/real") != "quorvan.cfg")
    return "left beside the linked file: " + FolderListing("work/real") + at;
  for (const char* name : kUsersFiles)
    if (ReadFileBytes(std::string("work/") + name) != std::string("the user's ") + name)
      return std::string("the user's file ") + name + " changed" + at;
  if (ReadFileBytes(target) != NewWith(20) || ReadFileBytes("work/QV-CFG.BAK") != now)
    return "the next save did not save" + at;
  return "";
}

// The kill run of one case: a save killed before each of its file calls in
// turn, each followed by the next save. What went wrong, "" when nothing.
std::string KillRun(const KillCase& c, const Nobody& nobody) {
  std::string target = MakeKillFolder(c, nobody);
  if (target.empty()) return "cannot make the folder";
  int calls = 0;
  int status = SaveInWork(0, c, calls);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || calls <= 0)
    return "the save without a kill failed with status " + std::to_string(status);
  for (int n = 1; n <= calls + 1; ++n) {
    if (MakeKillFolder(c, nobody).empty()) return "cannot make the folder";
    int ignored = 0;
    status = SaveInWork(n, c, ignored);
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed && n <= calls) return "not killed before call " + std::to_string(n);
    std::string wrong = CheckAfterKill(c, target, n);
    if (!wrong.empty()) return wrong;
  }
  return "";
}

// Runs body as the user nobody (dropping root's rights) in a child; what it
// gives back, or why it could not run.
std::string RunAsNobodyGiving(const Nobody& nobody, const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string text = "cannot become nobody";
    try {
      if (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(nobody.gid) == 0 && ::setuid(nobody.uid) == 0))
        text = body();
    } catch (const std::exception& e) {  // never back into the test's own run
      text = e.what();
    }
    if (::write(out[1], text.data(), text.size()) < 0) _exit(1);
    _exit(0);
  }
  ::close(out[1]);
  std::string text;
  char piece[512];
  for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;) text.append(piece, static_cast<size_t>(n));
  ::close(out[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

}  // namespace

TEST(SaveFaultsTest, AKillBeforeEveryFileCallLeavesNothingTheNextSaveKeeps) {
  // Every file call of a save, for root saving another user's file and its
  // own, and for the user itself, in a plain, a sticky shared and a linked folder, with
  // and without unnamed files: killed just before that call, QV.CFG is the
  // old file or the complete new one, QV-CFG.BAK the older backup or the
  // previous file (the previous file once QV.CFG is new), and the next save
  // leaves no name of the killed one and every file of the user's.
  Nobody nobody = FindNobody();
  if (::geteuid() == 0 && !nobody.found) GTEST_SKIP() << "as root this needs the user nobody";
  std::vector<KillCase> cases;
  struct Saver {
    const char* what;
    bool asRoot, othersFile;
  };
  for (Saver saver : {Saver{"root, another user's file", true, true}, Saver{"root, its own file", true, false},
                      Saver{"the user", false, false}}) {
    for (Place place : {Place::Plain, Place::Sticky, Place::NoHardLinks, Place::Linked, Place::LinkedPrivate}) {
      for (bool unnamed : {true, false}) {
        const char* names[] = {"plain", "sticky", "without hard links", "linked", "linked into a private folder"};
        cases.push_back({std::string(saver.what) + ", " + names[static_cast<int>(place)] +
                             (unnamed ? ", unnamed files" : ", named files"),
                         saver.asRoot, saver.othersFile, place, unnamed});
      }
    }
  }
  TempFolder folder;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(".", nobody.uid, nobody.gid), 0);  // nobody makes its folder here
  }
  bool rootSkipped = false;
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      rootSkipped = true;
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove_all("work", ignored);  // the last case's, which may be root's
    std::string wrong = c.asRoot ? KillRun(c, nobody) : RunAsNobodyGiving(nobody, [&] { return KillRun(c, nobody); });
    EXPECT_EQ(wrong, "");
  }
  if (rootSkipped) GTEST_SKIP() << "root's cases need root (the user's cases ran)";
}

TEST(SaveFaultsTest, ASecondNameOfQvCfgOrTheBackupGoesWhoeverOwnsIt) {
  // Root saving another user's file gives its temporary files to that user,
  // so a killed save of root's leaves that user's files: second names of
  // QV.CFG or QV-CFG.BAK go whoever owns them (only a name goes), and so does
  // a file of one name of the file's owner that no save holds; a third
  // user's file of our shape stays.
  enum class Made { LinkToQvCfg, LinkToBackup, OneName, Locked };
  struct Case {
    const char* name;
    Made made;
    uid_t owner;  // of a file of one name (0: the file's owner)
    bool removed;
    bool rootOnly;
  };
  constexpr uid_t kThirdUser = 4242;
  const Case cases[] = {
      {"QV.CFG~qv-color~CfgLink1", Made::LinkToQvCfg, 0, true, false},
      {"QV-CFG.BAK~qv-color~BakLink1", Made::LinkToBackup, 0, true, false},
      {"QV.CFG~qv-color~BakLink2", Made::LinkToBackup, 0, true, false},
      {"QV.CFG~qv-color~OwnerOne", Made::OneName, 0, true, true},
      {"QV.CFG~qv-color~OwnLockd", Made::Locked, 0, false, true},
      {"QV.CFG~qv-color~ThirdUsr", Made::OneName, kThirdUser, false, true},
  };
  Nobody nobody = FindNobody();
  bool asRoot = ::geteuid() == 0 && nobody.found;
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);
  WriteFileBytes("QV-CFG.BAK", kOlder);
  uid_t fileOwner = asRoot ? nobody.uid : ::geteuid();
  if (asRoot) {
    ASSERT_EQ(::chown("QV.CFG", nobody.uid, nobody.gid), 0);
    ASSERT_EQ(::chown("QV-CFG.BAK", nobody.uid, nobody.gid), 0);
  }
  int held = -1;
  for (const Case& c : cases) {
    if (c.rootOnly && !asRoot) continue;
    if (c.made == Made::LinkToQvCfg || c.made == Made::LinkToBackup) {
      ASSERT_EQ(::link(c.made == Made::LinkToQvCfg ? "QV.CFG" : "QV-CFG.BAK", c.name), 0);
    }
    if (c.made == Made::OneName || c.made == Made::Locked) {
      WriteFileBytes(c.name, "left over");
      uid_t owner = c.owner != 0 ? c.owner : fileOwner;
      ASSERT_EQ(::chown(c.name, owner, static_cast<gid_t>(-1)), 0);
    }
    if (c.made == Made::Locked) {
      held = ::open(c.name, O_RDONLY);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as a running save of that user holds its file
    }
  }
  // Read and save as a run does (Prepare would write the files anew).
  ResetProgramState();
  ConsoleReset();
  ClearFileFaults();
  ReadColorSetBlock();
  chosenIndex = 2;
  LoadColorSet(2);
  ColorSlots = Slots(20);
  // The lock is another open file's: this run's own is a fresh one.
  EXPECT_EQ(Save(), 0);
  if (held >= 0) ::close(held);
  for (const Case& c : cases) {
    if (c.rootOnly && !asRoot) continue;
    SCOPED_TRACE(c.name);
    struct stat st;
    EXPECT_EQ(::lstat(c.name, &st) != 0, c.removed);
  }
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
  struct stat cfg {};
  ASSERT_EQ(::stat("QV.CFG", &cfg), 0);
  EXPECT_EQ(cfg.st_nlink, 1u) << "QV.CFG has one name";
  if (!asRoot) GTEST_SKIP() << "root's cases (another user's leftovers) need root and the user nobody";
}

namespace {

// A file system that gives every name an inode number of its own (some
// FUSE file systems): lstat answers a number made from the name, but for
// QV.CFG, whose number is that of the file open through it.
int LstatOfOwnNumber(const char* path, struct stat* status) {
  int result = kHostCalls.lstat(path, status);
  if (result == 0 && BaseName(path) != "QV.CFG")
    status->st_ino = static_cast<ino_t>(std::hash<std::string>{}(BaseName(path)) | 1);
  return result;
}

}  // namespace

TEST(SaveFaultsTest, OnAFileSystemOfANumberPerNameAFailedSaveRemovesItsNames) {
  // A name's number is not its file's: the names a run made go by what the
  // name itself stood for when made, on every failure path.
  struct Case {
    const char* what;
    FileStep step;
    int nth;
  };
  const Case cases[] = {
      {"the backup's rename fails", FileStep::Rename, 1},
      {"the exchange fails", FileStep::Exchange, 1},
      {"the copied backup's sync fails", FileStep::Sync, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Prepare();
    if (c.step == FileStep::Sync) InjectFileFault(FileStep::Link, 0, EXDEV);  // the backups are copies
    InjectFileFault(c.step, c.nth, EIO);
    sys.lstat = LstatOfOwnNumber;
    int number = Save();
    ClearFileFaults();
    EXPECT_EQ(number, err::kDeviceIo);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
}

namespace {

// Another program's lock of QV.CFG held from here until Release: a flock
// of an open file of this process, or a lockf record lock of a child's.
struct HeldLock {
  int fd = -1;
  pid_t child = -1;
  explicit HeldLock(bool record) {
    if (!record) {
      fd = ::open("QV.CFG", O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ADD_FAILURE() << "cannot flock";
      return;
    }
    int ready[2];
    if (::pipe(ready) != 0) return;
    child = fork();
    if (child == 0) {
      int own = ::open("QV.CFG", O_RDWR);
      char byte = own >= 0 && ::lockf(own, F_LOCK, 0) == 0 ? 'r' : 'x';
      if (::write(ready[1], &byte, 1) != 1) _exit(1);
      ::pause();
      _exit(0);
    }
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1 || byte != 'r') ADD_FAILURE() << "cannot lockf";
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    child = -1;
  }
};

}  // namespace

TEST(SaveFaultsTest, EachKindOfLockHoldsTheSaveWhereTheOtherCannotBeTaken) {
  // A file system without record locks (fcntl answers EINVAL or ENOLCK)
  // still waits for another program's flock; one without flock (EOPNOTSUPP)
  // still waits for another program's lockf; one with neither goes ahead.
  struct Case {
    const char* what;
    FileStep missing;  // the kind of lock the file system cannot take
    int hostErrno;
    bool otherRecord;  // the other program holds a lockf record lock (else a flock)
    bool waits;
  };
  const Case cases[] = {
      {"no record locks, another flock", FileStep::RecordLock, EINVAL, false, true},
      {"no record locks (NFS without its lock daemon), another flock", FileStep::RecordLock, ENOLCK, false, true},
      {"no flock, another lockf", FileStep::Lock, EOPNOTSUPP, true, true},
      {"no flock, another flock (nothing to wait for)", FileStep::Lock, EOPNOTSUPP, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFileBytes("QV.CFG", kOld);
    HeldLock other(c.otherRecord);
    ClearFileFaults();
    InjectFileFault(c.missing, 0, c.hostErrno);
    InputFile file;
    OpenForReading(file, "QV.CFG");
    EXPECT_EQ(LockFile(file, 30), !c.waits);
    other.Release();
    EXPECT_TRUE(LockFile(file, 30)) << "let go";
    ClearFileFaults();
  }
  // Neither kind: nothing to wait for, whatever the others hold.
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);
  HeldLock other(true);
  ClearFileFaults();
  InjectFileFault(FileStep::RecordLock, 0, ENOLCK);
  InjectFileFault(FileStep::Lock, 0, EOPNOTSUPP);
  InputFile file;
  OpenForReading(file, "QV.CFG");
  EXPECT_TRUE(LockFile(file, 30));
  ClearFileFaults();
}

namespace {

// A QV.CFG whose first set has a name far longer than a line the table
// holds whole: the table keeps its start and where it stands, and the save
// copies the rest from the file, checked against the digest taken as it was read.
const std::string kLongName = [] {
  std::string name(300 * 1024, 'n');
  for (size_t i = 0; i < name.size(); i += 997) name[i] = static_cast<char>('a' + i % 26);
  return name;
}();
const std::string kLongPlain = CrLf({"; head", Active(0, kLongName), Inactive(10, "Beta"), "tail"});
// Where the long line stands in the file, and the bytes it takes there.
const size_t kLongAt = kLongPlain.find("\r\n") + 2;
const size_t kLongLength = Active(0, kLongName).size();
// The same with a NUL in the long line's name, which the reading drops: the
// line's bytes in the file are not its text.
const size_t kNulAt = kLongAt + 100'000;
const std::string kLongIrregular = kLongPlain.substr(0, kNulAt) + std::string(1, '\0') + kLongPlain.substr(kNulAt);
// The file of either kind, and the bytes its long line takes.
const std::string& LongOld(bool irregular) { return irregular ? kLongIrregular : kLongPlain; }
size_t LongBytes(bool irregular) { return kLongLength + (irregular ? 1 : 0); }

// The byte at offset at of QV.CFG changed in place, as another program does it.
void ChangeByteAt(size_t at) {
  int other = ::open("QV.CFG", O_WRONLY);
  ASSERT_GE(other, 0);
  char now = kLongPlain[at] == 'X' ? 'Y' : 'X';
  EXPECT_EQ(::pwrite(other, &now, 1, static_cast<off_t>(at)), 1);
  ::close(other);
}
size_t changeAt = 0;
// Just before the step that puts the new file in place: the long line changes.
int ChangeLongLineAtExchange(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (std::string(to) == "QV.CFG") ChangeByteAt(changeAt);
  return kHostCalls.renameat2(fromFolder, from, toFolder, to, flags);
}

}  // namespace

TEST(SaveFaultsTest, ALongLineReadsAndSavesWithoutBeingHeldWhole) {
  // Saved as the set edited and copied as a set left alone: the new file
  // has every byte of the long line, and the table never held it whole.
  for (int n = 0; n < 4; ++n) {
    const int chosen = 1 + n % 2;
    const bool irregular = n >= 2;
    SCOPED_TRACE(std::string(irregular ? "a NUL in it, " : "") + "set " + std::to_string(chosen) + " saved");
    TempFolder folder;
    Prepare(LongOld(irregular));
    ASSERT_NE(TableLinePlace(colorSetTable, 1), nullptr) << "held as its start and place";
    EXPECT_LT(TableLineText(colorSetTable, 1).size(), kLongName.size());
    chosenIndex = chosen;
    LoadColorSet(chosen);
    ColorSlots = Slots(20);
    ASSERT_EQ(Save(), 0);
    const std::string expected = chosen == 1 ? CrLf({"; head", Active(20, kLongName), Inactive(10, "Beta"), "tail"})
                                             : CrLf({"; head", Inactive(0, kLongName), Active(20, "Beta"), "tail"});
    EXPECT_EQ(ReadFileBytes("QV.CFG"), expected) << "the NUL is dropped, as the reading drops it";
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), LongOld(irregular));
  }
}

TEST(SaveFaultsTest, AChangeAnywhereInALongLineIsError75WithNothingReplaced) {
  // A same-size change of one byte of a line the table does not hold whole,
  // at its start, in its middle or at its end: made before the save on a
  // file system whose times did not move (the file looks as it was read, so
  // only the line's digest can tell), or just before the exchange with no
  // watch, the save stops with error 75 and QV.CFG keeps the change.
  struct Case {
    const char* what;
    size_t (*at)(bool irregular);
    bool beforeTheSave;
  };
  const Case cases[] = {
      {"at the start, before the save", [](bool) { return kLongAt + 3; }, true},
      {"in the middle, before the save", [](bool i) { return kLongAt + LongBytes(i) / 2; }, true},
      {"at the end, before the save", [](bool i) { return kLongAt + LongBytes(i) - 1; }, true},
      {"at the start, at the exchange", [](bool) { return kLongAt + 3; }, false},
      {"in the middle, at the exchange", [](bool i) { return kLongAt + LongBytes(i) / 2; }, false},
      {"at the end, at the exchange", [](bool i) { return kLongAt + LongBytes(i) - 1; }, false},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < 4; ++n) {
      const int chosen = 1 + n % 2;
      const bool irregular = n >= 2;
      const size_t at = c.at(irregular);
      SCOPED_TRACE(std::string(c.what) + (irregular ? ", a NUL in it" : "") + ", set " + std::to_string(chosen) +
                   " saved");
      TempFolder folder;
      Prepare(LongOld(irregular));
      ASSERT_NE(TableLinePlace(colorSetTable, 1), nullptr);
      chosenIndex = chosen;
      LoadColorSet(chosen);
      ColorSlots = Slots(20);
      if (c.beforeTheSave) {
        ChangeByteAt(at);
        InputFile now;
        now.stopChecks = false;
        OpenForReading(now, "QV.CFG");
        colorSetTable.source = IdentityOf(now);  // times that did not move
      } else {
        InjectFileFault(FileStep::Watch, 0, ENOSYS);
        changeAt = at;
        sys.renameat2 = ChangeLongLineAtExchange;
      }
      std::string changed = LongOld(irregular);
      changed[at] = kLongPlain[at] == 'X' ? 'Y' : 'X';
      int number = Save();
      ClearFileFaults();
      EXPECT_EQ(number, err::kPathAccess);
      EXPECT_EQ(ReadFileBytes("QV.CFG"), changed) << "the other program's change stays";
      EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder);
      EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
    }
  }
}
