// The rewrite of QV.CFG under failure: a fault injected at each file step, a
// real full disk (file-size limit), the process killed at random moments, a
// QV.CFG that is a symbolic link, a file changed by another program between
// reading and saving, two runs saving at once, leftovers of killed saves, a
// folder without read permission, a set past entry 65,536 and a stop request
// while reading. QV.CFG must always be the old file or the complete new one.
#include <gtest/gtest.h>

#include <fcntl.h>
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
#include "terminal/signals.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

namespace {


const std::string kOlder = "older backup\r\n";
const std::string kOld =
    CrLf({"; head", "Origin 1:2/3", Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi", "tail"});
const std::string kNew =
    CrLf({"; head", "Origin 1:2/3", Inactive(0, "Alpha"), Active(20, "Beta"), "Editor vi", "tail"});

const char* const kStepNames[] = {"Open", "Create", "Read", "Write", "Sync",    "SyncFolder", "Close", "Delete",
                                  "Rename", "Link", "Chmod", "Lock", "Copy", "Unnamed", "Name",       "Chown"};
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
std::array<int, static_cast<size_t>(FileStep::Count)> CountSteps(
    const std::function<void()>& extraFaults) {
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
// syncs and the closes (the files stay open until then). None of them may
// fail the save.
bool AfterTheNewFileIsInPlace(FileStep step) { return step == FileStep::SyncFolder || step == FileStep::Close; }

// Fails each file step of the save in turn and checks what is left: before
// the backup has the previous file, the error with QV.CFG and the older
// backup as they were; at the rename that puts the new file in place, the
// error with QV.CFG as it was and the backup holding it; after it, a save
// that succeeded.
void FailEachStep(const std::function<void()>& extraFaults, FileStep alwaysFails) {
  auto counts = CountSteps(extraFaults);
  for (size_t k = 0; k < counts.size(); ++k) {
    FileStep step = static_cast<FileStep>(k);
    if (step == alwaysFails) continue;
    for (int n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE(std::string(kStepNames[k]) + " #" + std::to_string(n));
      TempFolder folder;
      Prepare();
      extraFaults();
      int hostErrno = step == FileStep::Write ? ENOSPC : EIO;
      InjectFileFault(step, n, hostErrno);
      int number = Save();
      EXPECT_TRUE(FileFaultFired());
      EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG") << "no temporary file is left";
      if (step == FileStep::Link) {
        // No hard links here: the backup is made as a byte copy instead.
        EXPECT_EQ(number, 0);
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
      } else if (AfterTheNewFileIsInPlace(step)) {
        EXPECT_EQ(number, 0) << "nothing fails once the new file is in place";
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kNew);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld);
        EXPECT_EQ(RowText(0, 22, 10, 19), "Done. The ");
      } else if (step == FileStep::Rename && n == counts[k]) {
        EXPECT_EQ(number, HostErrorNumber(hostErrno));
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOld) << "the backup has the previous file before it is replaced";
        EXPECT_EQ(RowText(0, 22, 10, 19), "Working...") << "no completion line";
      } else {
        EXPECT_EQ(number, HostErrorNumber(hostErrno));
        EXPECT_EQ(ReadFileBytes("QV.CFG"), kOld);
        EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), kOlder) << "the older backup is replaced only by the previous file";
        EXPECT_EQ(RowText(0, 22, 10, 19), "Working...") << "no completion line";
      }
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
  colorSetTable.unrecognizedText.push_back("");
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
      {"a line before the block", CrLf({"; head", "Origin 9:9/9", Active(0, "Alpha"), Inactive(10, "Beta"),
                                        "Editor vi", "tail"})},
      {"a line before the block added", CrLf({"; new", "; head", "Origin 1:2/3", Active(0, "Alpha"),
                                              Inactive(10, "Beta"), "Editor vi", "tail"})},
      {"a block line", CrLf({"; head", "Origin 1:2/3", Active(0, "Alpha"), Inactive(11, "Beta"),
                             "Editor vi", "tail"})},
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
  enum class Made { Plain, Locked, OfNobody, LinkToAnother, LinkToQvCfg, Folder };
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
      {"QV.CFG~qv-color~NobodyXy", Made::OfNobody, false},
      {"QV.CFG~qv-color~LinkedXy", Made::LinkToAnother, false},
      {"QV.CFG~qv-color~FolderXy", Made::Folder, false},
  };
  Nobody nobody = FindNobody();
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);  // (Prepare writes it again, into the same file, and reads it)
  WriteFileBytes("notes.txt", "the user's notes");
  for (const Case& c : cases) {
    switch (c.made) {
      case Made::Folder:
        ::mkdir(c.name, 0755);
        break;
      case Made::LinkToAnother:
        ASSERT_EQ(::link("notes.txt", c.name), 0);
        break;
      case Made::LinkToQvCfg:
        ASSERT_EQ(::link("QV.CFG", c.name), 0);
        break;
      default:
        WriteFileBytes(c.name, "left over");
    }
    if (c.made == Made::OfNobody) {
      if (::geteuid() != 0 || !nobody.found) continue;  // no other user to give it to
      ASSERT_EQ(::chown(c.name, nobody.uid, nobody.gid), 0);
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
      StopInstall();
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
      {"chown refused", [](int, uid_t, gid_t) { errno = EPERM; return -1; },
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
    EXPECT_EQ(e.detail, "cannot open QV.CFG: it is another user's link in a folder that anybody may write")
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
  sys.fsync = InPlaceChangeAtSecondSync;        // the new file's sync, then the copy's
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
