// The save never costs the user a file, through the real program in a
// terminal: files of any shape that are not certainly the program's own
// survive a save (in a sticky shared folder too, another user's among them)
// while a killed save's leftovers go; a QV-CFG.BAK that cannot take the
// previous file fails the save before QV.CFG changes, and a QV.CFG that
// cannot be replaced fails it with the older backup kept; an owner that cannot
// be kept and a QV.CFG the user may not write are error 70 with nothing
// changed; the backup of a linked QV.CFG lets nobody in whom the folders on
// the way kept out; and root follows no other user's link in a shared folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/shared_folder.h"

namespace {

using namespace program_texts;
using sample::SaveFirstSet;

const char* kError70 = "An unexpected error occurred. Error Nr:  70\n";
const char* kNotFound = "Sorry,  can't find QV.CFG";

// The user nobody, for the other user of a case; null when missing.
const passwd* Nobody() { return ::getpwnam("nobody"); }

// The permission bits of path.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SaveSafetyE2E, OnlyCertainLeftoversGoEvenInAStickySharedFolder) {
  if (::geteuid() != 0 || Nobody() == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const passwd* nobody = Nobody();
  SharedFolder folder;
  ASSERT_EQ(::chmod(folder.path.c_str(), 01777), 0);
  folder.Write("QV.CFG", kCfg);
  // A killed save's leftovers: they go.
  folder.Write("QV.CFG~qv-color~k1LLedXy", "half a file");
  folder.Write("QV-CFG.BAK~qv-color~k1LLedXy", "half a backup");
  // The user's own copies, made with cp: they stay.
  const std::vector<std::string> kept = {"QV-CFG.BAK.before", "QV.CFG.new.backup", "QV-CFG.BAK.2023ok"};
  for (const std::string& name : kept) folder.Write(name, "the user's " + name);
  // Another user's file of our shape, and a hard link that user planted.
  folder.Write("QV.CFG~qv-color~NobodyXy", "nobody's");
  folder.Write("mine.txt", "nobody's own file");
  ASSERT_EQ(::chown(folder.At("QV.CFG~qv-color~NobodyXy").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chown(folder.At("mine.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::link(folder.At("mine.txt").c_str(), folder.At("QV-CFG.BAK~qv-color~PlantedX").c_str()), 0);
  Pty pty({.folder = folder.path});
  std::string screen = SaveFirstSet(pty);
  EXPECT_NE(screen.find(kDone), std::string::npos) << screen;
  std::vector<std::string> expected = {
      "QV-CFG.BAK", "QV-CFG.BAK.2023ok", "QV-CFG.BAK.before",        "QV-CFG.BAK~qv-color~PlantedX",
      "QV.CFG",     "QV.CFG.new.backup", "QV.CFG~qv-color~NobodyXy", "mine.txt"};
  EXPECT_EQ(folder.Names(), expected);
  for (const std::string& name : kept) EXPECT_EQ(folder.Read(name), "the user's " + name);
  EXPECT_EQ(folder.Read("QV.CFG~qv-color~NobodyXy"), "nobody's");
  EXPECT_EQ(folder.Read("QV-CFG.BAK~qv-color~PlantedX"), "nobody's own file");
  EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg);
}

TEST(SaveSafetyE2E, RootsLeftoversInAnotherUsersFileGoAtTheNextSave) {
  // Root saving nobody's QV.CFG gives its temporary files to nobody: what a
  // killed save of root's left (a second name of QV.CFG or of QV-CFG.BAK, a
  // file of one name of nobody's) goes at root's next save; a third user's
  // file of that shape stays.
  if (::geteuid() != 0 || Nobody() == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const passwd* nobody = Nobody();
  SharedFolder folder;
  folder.Write("QV.CFG", kCfg);
  folder.Write("QV-CFG.BAK", "older backup\r\n");
  folder.Write("QV.CFG~qv-color~HalfFile", "half a file");
  folder.Write("QV.CFG~qv-color~ThirdUsr", "a third user's");
  for (const char* name : {"QV.CFG", "QV-CFG.BAK", "QV.CFG~qv-color~HalfFile"})
    ASSERT_EQ(::chown(folder.At(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chown(folder.At("QV.CFG~qv-color~ThirdUsr").c_str(), 4242, 4242), 0);
  ASSERT_EQ(::link(folder.At("QV.CFG").c_str(), folder.At("QV-CFG.BAK~qv-color~CfgLink1").c_str()), 0);
  ASSERT_EQ(::link(folder.At("QV-CFG.BAK").c_str(), folder.At("QV.CFG~qv-color~BakLink1").c_str()), 0);
  Pty pty({.folder = folder.path});
  std::string screen = SaveFirstSet(pty);
  EXPECT_NE(screen.find(kDone), std::string::npos) << screen;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG", "QV.CFG~qv-color~ThirdUsr"}));
  EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg);
  struct stat st {};
  ASSERT_EQ(::stat(folder.At("QV.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid) << "the file stays nobody's";
  EXPECT_EQ(st.st_nlink, 1u) << "QV.CFG has one name";
}

// A file of the save's made immutable (chattr +i) for as long as it lives;
// made() is false where the file system has no such flag.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int on = flags_ | FS_IMMUTABLE_FL;
    made_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &on) == 0;
  }
  ~ImmutableFile() {
    if (made_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool made() const { return made_; }

 private:
  int fd_;
  int flags_ = 0;
  bool made_ = false;
};

// Each file whose last step can fail: an immutable QV-CFG.BAK fails its
// rename, which comes before QV.CFG is replaced; an immutable QV.CFG fails
// the step that puts the new file in place, after the backup took the
// previous file, which must then be the older backup again.
TEST(SaveSafetyE2E, AnImmutableBackupOrQvCfgFailsTheSaveAndKeepsBothFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file immutable";
  for (const char* name : {"QV-CFG.BAK", "QV.CFG"}) {
    SCOPED_TRACE(name);
    SharedFolder folder;
    folder.Write("QV.CFG", kCfg);
    folder.Write("QV-CFG.BAK", "older backup\r\n");
    std::string screen;
    {
      ImmutableFile immutable(folder.At(name));
      if (!immutable.made()) GTEST_SKIP() << "this file system has no immutable files";
      Pty pty({.folder = folder.path});
      screen = SaveFirstSet(pty);
    }
    EXPECT_NE(screen.find(kError70), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Done."), std::string::npos) << "the screen never says the file was kept:\n" << screen;
    EXPECT_EQ(folder.Read("QV.CFG"), kCfg);
    EXPECT_EQ(folder.Read("QV-CFG.BAK"), "older backup\r\n") << "a failed save keeps the older backup";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"})) << "no temporary name is left";
  }
}

// A QV.CFG that the save must refuse with error 70, leaving everything as it was.
struct RefusedCase {
  const char* what;
  bool asNobody;     // the program runs as nobody (in nobody's folder)
  bool ownerNobody;  // QV.CFG belongs to nobody (else to root)
  bool groupRoot;    // QV.CFG's group is root's (nobody is no member)
  mode_t mode;
};

TEST(SaveSafetyE2E, AFileThatWouldChangeHandsOrMayNotBeWrittenIsError70WithNothingChanged) {
  const RefusedCase cases[] = {
      {"nobody's file of root's group, saved by nobody: the group cannot be kept", true, true, true, 0640},
      {"root's file that nobody may write, saved by nobody: the owner cannot be kept", true, false, false, 0666},
      {"nobody's read-only file, saved by nobody", true, true, false, 0444},
      {"root's file that nobody may only read, in nobody's folder", true, false, false, 0644},
      {"a file without write bits, saved by root", false, true, false, 0444},
      {"a file without write bits, saved by root, owner root", false, false, false, 0400},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    PtyOptions o;
    if (c.asNobody && !RunAsNobody(o)) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
    if (::geteuid() != 0 || Nobody() == nullptr) GTEST_SKIP() << "needs root to give the file to another user";
    const passwd* nobody = Nobody();
    SharedFolder folder;
    folder.Write("QV.CFG", kCfg);
    std::string cfg = folder.At("QV.CFG");
    if (c.asNobody) {
      ASSERT_EQ(::chown(folder.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ(::chown(cfg.c_str(), c.ownerNobody ? nobody->pw_uid : 0, c.groupRoot ? 0 : nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(cfg.c_str(), c.mode), 0);
    o.folder = folder.path;
    Pty pty(o);
    std::string screen = SaveFirstSet(pty);
    EXPECT_NE(screen.find(kError70), std::string::npos) << screen;
    EXPECT_EQ(folder.Read("QV.CFG"), kCfg);
    EXPECT_EQ(ModeOf(cfg), c.mode);
    struct stat st {};
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.ownerNobody ? nobody->pw_uid : 0u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV.CFG"})) << "no backup, no temporary name";
  }
}

// Where a linked QV.CFG's file lives, and the backup's mode that follows.
struct LinkedCase {
  const char* what;
  std::string place;  // the folder of the file, made 0700 or 0755 below
  mode_t placeMode;
  mode_t backupMode;
};

TEST(SaveSafetyE2E, TheBackupOfALinkedQvCfgLetsInNobodyTheFoldersKeptOut) {
  std::vector<LinkedCase> cases = {
      {"a 0644 file in a folder of 0700", "private", 0700, 0600},
      {"a 0644 file in a folder of 0755", "open", 0755, 0644},
  };
  std::string shm = "/dev/shm/qv-linked-" + std::to_string(::getpid());
  if (::mkdir(shm.c_str(), 0700) == 0)
    cases.push_back({"a 0644 file on another file system, in a folder of 0700", shm, 0700, 0600});
  for (const LinkedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder folder;
    std::string place = c.place[0] == '/' ? c.place : folder.At(c.place);
    ::mkdir(place.c_str(), 0755);
    std::string target = place + "/quorvan.cfg";
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << kCfg;
    }
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(place.c_str(), c.placeMode), 0);
    ASSERT_EQ(::symlink(target.c_str(), folder.At("QV.CFG").c_str()), 0);
    // The run's own folder is open to others, so that only the file's folder keeps them out.
    ASSERT_EQ(::chmod(folder.path.c_str(), 0755), 0);
    Pty pty({.folder = folder.path});
    std::string screen = SaveFirstSet(pty);
    EXPECT_NE(screen.find(kDone), std::string::npos) << screen;
    EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg) << "the previous file, byte for byte";
    EXPECT_EQ(ModeOf(folder.At("QV-CFG.BAK")), c.backupMode);
    EXPECT_EQ(ModeOf(target), 0644u) << "the new file keeps the mode";
    EXPECT_NE(folder.Read("QV.CFG"), kCfg);
    ::unlink(target.c_str());
    ::rmdir(place.c_str());
  }
}

TEST(SaveSafetyE2E, RootFollowsNoOtherUsersLinkInAStickySharedFolder) {
  if (::geteuid() != 0 || Nobody() == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const passwd* nobody = Nobody();
  struct Case {
    const char* what;
    bool linkOfNobody;
  };
  for (Case c : {Case{"nobody's link", true}, Case{"root's own link", false}}) {
    SCOPED_TRACE(c.what);
    SharedFolder folder;
    ASSERT_EQ(::chmod(folder.path.c_str(), 01777), 0);
    folder.Write("real.cfg", kCfg);
    ASSERT_EQ(::symlink("real.cfg", folder.At("QV.CFG").c_str()), 0);
    if (c.linkOfNobody) {
      ASSERT_EQ(::lchown(folder.At("QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    Pty pty({.folder = folder.path});
    if (c.linkOfNobody) {
      EXPECT_TRUE(pty.WaitText(kNotFound)) << pty.ScreenText();
      EXPECT_FALSE(pty.Contains(kTitle));
      pty.Key("x");
      EXPECT_EQ(pty.WaitExit(), 0);
    } else {
      EXPECT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
    }
    EXPECT_EQ(folder.Read("real.cfg"), kCfg);
  }
}

}  // namespace
