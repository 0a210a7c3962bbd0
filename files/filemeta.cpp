// File metadata: the owner, group, extended attributes (POSIX ACLs and
// security labels among them, copied through libattr) and mode that a new
// file takes over from the one it replaces; whether the user may replace a
// file at all; which permission bits the folders on the way to a file keep
// from others; and the rule for following another user's link.
#include <attr/libattr.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "console/error.h"
#include "files/files.h"
#include "files/files_impl.h"
#include "files/syscalls.h"
#include "files/workfolder.h"

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";  // the access ACL
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = 0222;
constexpr mode_t kGroupBits = 0070;
constexpr mode_t kOtherBits = 0007;

// Copies every attribute but those the system's list (/etc/xattr.conf) says
// to skip, which only the kernel or one file system may write.
int filemeta_copy_all(const char* name, struct error_context* context) {
  return attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// The same without the access ACL, whose entries could grant what a
// narrowed mode takes away.
int filemeta_copy_but_acl(const char* name, struct error_context* context) {
  return filemeta_copy_all(name, context) && std::strcmp(name, kAccessAcl) != 0;
}

// path made absolute with its links resolved; empty when that fails.
std::string filemeta_real_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The folders that lead to the absolute path path, from its own up to "/".
std::set<std::string> filemeta_folders_on_the_way(const std::string& path) {
  std::set<std::string> folders;
  for (std::string folder = FolderOf(path);; folder = FolderOf(folder)) {
    folders.insert(folder);
    if (folder == "/" || folder == ".") break;
  }
  return folders;
}

}  // namespace

void CopyMetadata(const InputFile& like, int fd, const std::string& shownName, mode_t dropBits) {
  struct stat st, now;
  if (::fstat(like.fd, &st) != 0) RaiseHostError(errno, "cannot look at", like.path);
  if (::fstat(fd, &now) != 0) RaiseHostError(errno, "cannot look at the new", shownName);
  // The owner first (a change of owner clears the set-id bits), then the
  // attributes (an ACL sets the group bits), then the mode. A file that would
  // change hands (its owner locked out, or a stranger let in) is not made.
  if (now.st_uid != st.st_uid || now.st_gid != st.st_gid) {
    if (sys.fchown(fd, st.st_uid, st.st_gid) != 0)
      RaiseError(err::kPermissionDenied, "cannot change the owner of " + ShownPath(shownName) + ": " + HostReason(errno));
    if (::fstat(fd, &now) != 0 || now.st_uid != st.st_uid || now.st_gid != st.st_gid)
      RaiseError(err::kPermissionDenied,
                 "cannot change the owner of " + ShownPath(shownName) + ": the file system keeps its own owner");
  }
  attr_copy_fd(like.path.c_str(), like.fd, shownName.c_str(), fd,
               dropBits != 0 ? filemeta_copy_but_acl : filemeta_copy_all, nullptr);
  // An ACL that the new file took from its folder's default goes when the old
  // file has none.
  if (dropBits != 0 || ::fgetxattr(like.fd, kAccessAcl, nullptr, 0) < 0) ::fremovexattr(fd, kAccessAcl);
  if (sys.fchmod(fd, st.st_mode & kPermissionBits & ~dropBits) != 0)
    RaiseHostError(errno, "cannot set the mode of", shownName);
}

void CheckMayReplace(const InputFile& file, const std::string& shownName) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0) RaiseHostError(errno, "cannot look at", file.path);
  if (::geteuid() == 0) {
    // Root may write anything: a file without a single write bit is what
    // tells root that it is meant to stay as it is.
    if ((st.st_mode & kWriteBits) == 0) {
      char mode[16];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & kPermissionBits));
      RaiseError(err::kPermissionDenied, "cannot write " + ShownPath(shownName) + ": it is read-only (mode " + mode + ")");
    }
    return;
  }
  if (::faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
    RaiseError(err::kPermissionDenied, "cannot write " + ShownPath(shownName) + ": " + HostReason(EACCES));
}

mode_t BitsShutOutOnTheWay(const std::string& path, const std::string& besideFolder) {
  constexpr mode_t kAll = kGroupBits | kOtherBits;
  std::string real = filemeta_real_path(path);
  std::string beside = filemeta_real_path(besideFolder);
  struct stat file;
  if (real.empty() || beside.empty() || ::stat(real.c_str(), &file) != 0) return kAll;
  // Folders that lead to both places guard both alike.
  std::set<std::string> shared = filemeta_folders_on_the_way(beside + "/.");
  mode_t drop = 0;
  for (const std::string& folder : filemeta_folders_on_the_way(real)) {
    if (shared.count(folder) != 0) continue;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return kAll;
    bool othersPass = (st.st_mode & S_IXOTH) != 0;
    bool groupPasses = othersPass || ((st.st_mode & S_IXGRP) != 0 && st.st_gid == file.st_gid);
    if (!othersPass) drop |= kOtherBits;
    if (!groupPasses) drop |= kGroupBits;
  }
  return drop;
}

void CheckLinkMayBeFollowed(const std::string& path) {
  // The kernel's rule for links in shared folders (fs.protected_symlinks),
  // kept where it is switched off: in a sticky folder that anybody may
  // write, only a link of the follower or of the folder's owner is followed.
  struct stat link, folder;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return;
  bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
    RaiseError(err::kPermissionDenied,
               "cannot open " + path + ": it is another user's link in a folder that anybody may write");
}
