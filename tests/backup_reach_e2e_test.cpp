// The backup of a linked QV.CFG, through the real program: where a folder on
// the way to the file it points to has an ACL (one that shuts a user out
// while its mode bits let everybody pass, or a default ACL), the backup
// beside the link is the owner's alone, so that nobody reads there what the
// folder kept from them; a folder of mode bits alone takes from the backup
// what it keeps from the file's group (who meet it as its group) and others.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/shared_folder.h"

namespace {

using namespace program_texts;
using sample::SaveFirstSet;

// The mode and ACL of the file's folder in a case (ACLs as setfacl takes
// them, "" for none).
struct ReachCase {
  const char* what;
  mode_t placeMode;
  const char* access;
  const char* byDefault;
  mode_t backupMode;
};

// Sets the ACL text of type on path; the errno when that fails, else 0.
int SetAcl(const std::string& path, const char* text, acl_type_t type) {
  acl_t acl = ::acl_from_text(text);
  if (acl == nullptr) return errno;
  int result = ::acl_set_file(path.c_str(), type, acl) == 0 ? 0 : errno;
  ::acl_free(acl);
  return result;
}

TEST(BackupReachE2E, AFolderWithAnAclOnTheWayMakesTheBackupTheOwnersAlone) {
  const ReachCase cases[] = {
      {"mode 0755 and u:4242:--- (the mask lets the group bits stand)", 0755, "u::rwx,u:4242:---,g::r-x,m::r-x,o::r-x",
       "", 0600},
      {"mode 0755 and a default ACL only", 0755, "", "u::rwx,u:4242:---,g::r-x,m::r-x,o::r-x", 0600},
      {"mode 0755 and no ACL", 0755, "", "", 0644},
      {"mode 0705, the file's group: others pass, its group does not", 0705, "", "", 0604},
      {"mode 0750, the file's group: the group passes, others do not", 0750, "", "", 0640},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder folder;
    ASSERT_EQ(::chmod(folder.path.c_str(), 0755), 0);  // the run's own folder lets everybody in
    std::string place = folder.At("place"), target = place + "/quorvan.cfg";
    ASSERT_EQ(::mkdir(place.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(place.c_str(), c.placeMode), 0);
    folder.Write("place/quorvan.cfg", kCfg);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    for (auto [text, type] : {std::pair{c.access, ACL_TYPE_ACCESS}, std::pair{c.byDefault, ACL_TYPE_DEFAULT}}) {
      if (*text == '\0') continue;
      int failed = SetAcl(place, text, type);
      if (failed == ENOTSUP) GTEST_SKIP() << "the temporary folder's file system has no ACLs";
      ASSERT_EQ(failed, 0) << text;
    }
    struct stat st {};
    ASSERT_EQ(::stat(place.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, c.placeMode);
    ASSERT_EQ(::symlink(target.c_str(), folder.At("QV.CFG").c_str()), 0);
    Pty pty({.folder = folder.path});
    std::string screen = SaveFirstSet(pty);
    EXPECT_NE(screen.find(kDone), std::string::npos) << screen;
    EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg) << "the previous file, byte for byte";
    ASSERT_EQ(::lstat(folder.At("QV-CFG.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.backupMode);
    EXPECT_EQ(::acl_extended_file(folder.At("QV-CFG.BAK").c_str()), 0) << "no ACL lets anybody back in";
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the new file keeps the mode";
  }
}

}  // namespace
