// The new QV.CFG keeps what the old one had: owner and group, mode with its
// set-id bits, a POSIX ACL and user attributes; where the owner or the group
// cannot be kept, nothing is replaced (error 70).
// One table of cases, each run as root and as the unprivileged user nobody
// (in a child that drops root's rights), as far as this machine allows.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "tests/support/colorset_lines.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kAclName = "system.posix_acl_access";
constexpr const char* kUserAttribute = "user.qv.note";
constexpr uid_t kRootUser = 0;
constexpr gid_t kRootGroup = 0;

const std::string kOld = CrLf({"; head", Active(0, "Alpha"), Inactive(10, "Beta"), "tail"});
const std::string kNew = CrLf({"; head", Inactive(0, "Alpha"), Active(20, "Beta"), "tail"});

// Who runs the save.
enum class Saver { Root, Nobody };

// What the old file has before the read; nobody means the user nobody.
struct MetadataCase {
  const char* what;
  Saver saver;
  bool ownerNobody;  // the file's owner: nobody, or root
  bool groupRoot;    // the file's group: root's, or nobody's own
  mode_t mode;
  bool acl;          // a named-user ACL entry (r-- for root)
  bool attribute;    // a user.* attribute
  // What the new file must have.
  bool keepsOwner, keepsGroup;
  mode_t newMode;
  int error = 0;  // the save's error; then QV.CFG stays as it was
};

// The binary form of an access ACL: owner rw-, user root r--, group r--,
// mask r--, others ---.
std::string AclBytes() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  constexpr uint32_t kUndefined = 0xFFFFFFFFu;
  const Entry entries[] = {{0x01, 6, kUndefined}, {0x02, 4, kRootUser}, {0x04, 4, kUndefined},
                           {0x10, 4, kUndefined}, {0x20, 0, kUndefined}};
  std::string bytes(4, '\0');
  uint32_t version = 2;
  std::memcpy(bytes.data(), &version, 4);
  for (const Entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  return bytes;
}

// The attribute name of path, "" when it has none.
std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

// The user nobody and its group, when this machine has it.
bool FindNobody(uid_t& uid, gid_t& gid) {
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// Reads QV.CFG, opens set 2 with new values and saves; the error number, 0 when none.
int ReadAndSave() {
  ResetProgramState();
  ConsoleReset();
  try {
    ReadColorSetBlock();
    chosenIndex = 2;
    LoadColorSet(2);
    ColorSlots = Slots(20);
    SaveColorSet();
  } catch (const QvError& e) {
    return e.number;
  }
  return 0;
}

TEST(ColorSetMetadataTest, TheNewFileKeepsOwnerGroupModeAclAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the cases give the file to other users";
  uid_t nobody = 0;
  gid_t nogroup = 0;
  if (!FindNobody(nobody, nogroup)) GTEST_SKIP() << "needs the user nobody as the second user";
  const MetadataCase cases[] = {
      // Saved by root (or sudo) on a user's file: it stays the user's.
      {"root saves nobody's 0600 file", Saver::Root, true, false, 0600, false, false, true, true, 0600},
      {"root saves nobody's 0640 file of root's group", Saver::Root, true, true, 0640, false, false, true, true, 0640},
      {"root saves a set-id file", Saver::Root, true, false, 06755, false, false, true, true, 06755},
      {"root saves a file with an ACL", Saver::Root, true, false, 0640, true, false, true, true, 0640},
      {"root saves a file with a user attribute", Saver::Root, true, false, 0644, false, true, true, true, 0644},
      // Saved by the owner.
      {"nobody saves its 0600 file", Saver::Nobody, true, false, 0600, false, false, true, true, 0600},
      {"nobody saves its file with an ACL and an attribute", Saver::Nobody, true, false, 0640, true, true, true,
       true, 0640},
      // The group cannot be kept (nobody is no member of root's group), or
      // the owner cannot: the file would change hands, so nothing is replaced.
      {"nobody saves its set-gid file of root's group", Saver::Nobody, true, true, 02775, false, false, true, true,
       02775, 70},
      {"nobody saves its 0640 file of root's group", Saver::Nobody, true, true, 0640, false, false, true, true, 0640,
       70},
      {"nobody saves root's set-uid file it may write", Saver::Nobody, false, false, 04666, false, false, true, true,
       04666, 70},
  };
  for (const MetadataCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_EQ(::chown(".", nobody, nogroup), 0);
    WriteFileBytes("QV.CFG", kOld);
    uid_t owner = c.ownerNobody ? nobody : kRootUser;
    gid_t group = c.groupRoot ? kRootGroup : (c.ownerNobody ? nogroup : kRootGroup);
    ASSERT_EQ(::chown("QV.CFG", owner, group), 0);
    ASSERT_EQ(::chmod("QV.CFG", c.mode), 0);
    if (c.acl && ::setxattr("QV.CFG", kAclName, AclBytes().data(), AclBytes().size(), 0) != 0)
      GTEST_SKIP() << "this file system takes no POSIX ACLs: " << std::strerror(errno);
    if (c.attribute && ::setxattr("QV.CFG", kUserAttribute, "kept", 4, 0) != 0)
      GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
    std::string acl = Attribute("QV.CFG", kAclName);

    int number = -1;
    if (c.saver == Saver::Root) {
      number = ReadAndSave();
    } else {
      pid_t pid = fork();
      if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) _exit(200);
        _exit(ReadAndSave());
      }
      int status = 0;
      waitpid(pid, &status, 0);
      number = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    ASSERT_EQ(number, c.error);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), c.error ? kOld : kNew);
    EXPECT_EQ(FolderListing(), c.error ? "QV.CFG" : "QV-CFG.BAK QV.CFG") << "nothing else is left";
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), c.error ? "" : kOld);
    struct stat st {};
    ASSERT_EQ(::stat("QV.CFG", &st), 0);
    uid_t saver = c.saver == Saver::Root ? kRootUser : nobody;
    gid_t saverGroup = c.saver == Saver::Root ? kRootGroup : nogroup;
    EXPECT_EQ(st.st_uid, c.keepsOwner ? owner : saver);
    EXPECT_EQ(st.st_gid, c.keepsGroup ? group : saverGroup);
    EXPECT_EQ(st.st_mode & 07777, c.newMode);
    EXPECT_EQ(Attribute("QV.CFG", kAclName), acl);
    EXPECT_EQ(Attribute("QV.CFG", kUserAttribute), c.attribute ? "kept" : "");
    // The backup is the old file itself: all of it as it was. (Where the
    // kernel refuses a hard link of another user's set-id file, it is a copy.)
    if (c.keepsOwner && !c.error) {
      ASSERT_EQ(::stat("QV-CFG.BAK", &st), 0);
      EXPECT_EQ(st.st_uid, owner);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
  }
}

TEST(ColorSetMetadataTest, AnAclInheritedFromTheFolderIsNotAddedToAFileWithout) {
  // A folder with a default ACL gives new files an access ACL; the new QV.CFG
  // must have what the old one had, which here is none.
  TempFolder folder;
  WriteFileBytes("QV.CFG", kOld);
  ::chmod("QV.CFG", 0644);
  std::string defaults = AclBytes();
  if (::setxattr(".", "system.posix_acl_default", defaults.data(), defaults.size(), 0) != 0)
    GTEST_SKIP() << "this file system takes no POSIX ACLs: " << std::strerror(errno);
  ASSERT_EQ(ReadAndSave(), 0);
  EXPECT_EQ(Attribute("QV.CFG", kAclName), "");
  struct stat st {};
  ASSERT_EQ(::stat("QV.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
