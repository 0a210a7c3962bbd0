// File metadata: the owner, group, extended attributes (POSIX ACLs and
// security labels among them, copied through libattr) and mode that a new
// file takes over from the one it replaces; whether the user may replace a
// file at all; which permission bits the folders on the way to a file keep
// from others (their ACLs read through libacl); and the rule for following
// another user's link, applied to every link of a path as it is followed one
// name at a time.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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
constexpr int kMostLinks = 40;  // the links one path may pass through, as the kernel allows

// A descriptor closed when it goes out of scope.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int from) : fd(from) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }
  // Closes the one held and holds from instead.
  void Reset(int from) {
    if (fd >= 0) ::close(fd);
    fd = from;
  }
  // Gives the descriptor away.
  int Release() {
    int held = fd;
    fd = -1;
    return held;
  }
};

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

// path made absolute with its links followed by the link rule; empty when
// that fails or the rule refuses a link.
std::string filemeta_real_path(const std::string& path) {
  FollowedPath walk;
  try {
    FollowPath(path, walk);
  } catch (const QvError&) {
    return {};
  }
  return walk.fd >= 0 ? walk.real : std::string();
}

// True unless the folder has no ACL beyond its mode bits (a file system
// without ACLs has none); an answer that cannot be had counts as true.
bool filemeta_has_extended_acl(const std::string& folder) {
  int answer = ::acl_extended_file_nofollow(folder.c_str());
  if (answer < 0 && (errno == ENOTSUP || errno == ENOSYS)) return false;
  return answer != 0;
}

// Adds the names of path to rest (the next one to follow last); empty names
// ("a//b", a trailing slash) are none.
void filemeta_push_names(std::vector<std::string>& rest, const std::string& path) {
  size_t end = path.size();
  while (end > 0) {
    size_t slash = path.rfind('/', end - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) rest.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// Error 70 when the link st (named linkPath, found in the folder open as
// folder; itself: path names the link itself) may not be followed: in a
// sticky folder that anybody may write, a link of neither the running user
// nor the folder's owner. The kernel keeps the same rule where
// fs.protected_symlinks is on; this holds where it is off too.
void filemeta_check_link(int folder, const struct stat& link, const std::string& linkPath, const std::string& path,
                         bool itself) {
  struct stat st;
  if (::fstat(folder, &st) != 0) RaiseHostError(errno, "cannot look at the folder of", linkPath);
  bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  if (!shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid) return;
  std::string onTheWay = itself ? "" : " on the way to " + ShownPath(path);
  RaiseError(err::kPermissionDenied, "cannot follow the link " + linkPath + onTheWay +
                                         ": it is another user's link (uid " + std::to_string(link.st_uid) +
                                         ") in a folder that anybody may write");
}

// The text of the link open as fd (an O_PATH descriptor of the link itself);
// false with errno set when it cannot be read.
bool filemeta_read_link(int fd, std::string& text) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlinkat(fd, "", buffer, sizeof buffer);
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (n == 0) {
    errno = ENOENT;
    return false;
  }
  text.assign(buffer, static_cast<size_t>(n));
  return true;
}

// The folder a walk starts in: "/" for an absolute path, else the current
// folder; here gets its absolute path. False with errno set when it fails.
bool filemeta_start(const std::string& path, Descriptor& at, std::string& here) {
  bool absolute = !path.empty() && path.front() == '/';
  at.Reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) return false;
  if (absolute) {
    here = "/";
    return true;
  }
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  here = cwd;
  std::free(cwd);
  return true;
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

WriteObstacle FindWriteObstacle(const std::string& path, const std::string& name) {
  FollowedPath walk;
  try {
    FollowPath(path, walk);
  } catch (const QvError&) {
    return {};
  }
  struct stat st;
  if (walk.fd < 0 || ::fstat(walk.fd, &st) != 0) return {};
  if (::geteuid() == 0 && (st.st_mode & kWriteBits) == 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & kPermissionBits));
    return {name, ShownPath(path), std::string("read-only, mode ") + mode};
  }
  // The kernel's answer for each in turn (the folders need search as well),
  // each named as the path names it where no link was followed.
  const std::string file = walk.linked ? walk.real : path;
  const struct {
    std::string what, path;
    int mode;
  } places[] = {
      {name, file, W_OK},
      {"the folder of " + name, FolderOf(file), W_OK | X_OK},
      {"the backup's folder", ".", W_OK | X_OK},
  };
  for (const auto& place : places)
    if (::faccessat(AT_FDCWD, place.path.c_str(), place.mode, AT_EACCESS) != 0)
      return {place.what, ShownPath(place.path), HostReason(errno)};
  return {};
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
    // An ACL may shut out whom the mode bits let pass (u:someone:---), and
    // who passes it is not told by the bits: such a folder keeps everybody
    // but the owner out, as far as the backup knows.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || filemeta_has_extended_acl(folder)) return kAll;
    // The backup's group (the file's) and its others meet the folder as its
    // owner, as members of its group or as others, and a class passes only
    // where each of these that one of its members may be lets it search:
    // the folder's owner, unless the file's, is in one of the two classes;
    // the folder's group holds the file's group when the two are one, and
    // may hold any member of either class when they are not.
    bool ownerSearches = st.st_uid == file.st_uid || (st.st_mode & S_IXUSR) != 0;
    bool groupSearches = (st.st_mode & S_IXGRP) != 0, otherSearches = (st.st_mode & S_IXOTH) != 0;
    bool sameGroup = st.st_gid == file.st_gid;
    bool groupPasses = ownerSearches && groupSearches && (sameGroup || otherSearches);
    bool othersPass = ownerSearches && otherSearches && (sameGroup || groupSearches);
    if (!othersPass) drop |= kOtherBits;
    if (!groupPasses) drop |= kGroupBits;
  }
  return drop;
}

FollowedPath::~FollowedPath() {
  if (fd >= 0) ::close(fd);
}

void FollowPath(const std::string& path, FollowedPath& walk) {
  if (walk.fd >= 0) ::close(walk.fd);
  walk.fd = -1;
  walk.real.clear();
  walk.hostErrno = 0;
  walk.linked = false;
  Descriptor at;                  // the folder reached so far, at the end what path names
  std::string here;               // its absolute path
  std::vector<std::string> rest;  // the names still to follow, the next one last
  filemeta_push_names(rest, path);
  int links = 0;
  auto fail = [&walk](int hostErrno) { walk.hostErrno = hostErrno; };
  if (!filemeta_start(path, at, here)) return fail(errno);
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      at.Reset(::openat(at.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (at.fd < 0) return fail(errno);
      here = FolderOf(here);
      continue;
    }
    // The name itself, never what it points to: a link is read here, checked
    // and its text followed name by name in turn.
    Descriptor next(::openat(at.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (next.fd < 0 || ::fstat(next.fd, &st) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode)) {
      filemeta_check_link(at.fd, st, JoinPath(here, name), path, !walk.linked && rest.empty());
      std::string text;
      if (++links > kMostLinks) return fail(ELOOP);
      if (!filemeta_read_link(next.fd, text)) return fail(errno);
      walk.linked = true;
      filemeta_push_names(rest, text);
      if (text.front() == '/' && !filemeta_start(text, at, here)) return fail(errno);
      continue;
    }
    if (!rest.empty() && !S_ISDIR(st.st_mode)) return fail(ENOTDIR);
    at.Reset(next.Release());
    here = JoinPath(here, name);
  }
  // A path that ends in a slash names a folder.
  struct stat end;
  if (!path.empty() && path.back() == '/' && (::fstat(at.fd, &end) != 0 || !S_ISDIR(end.st_mode))) return fail(ENOTDIR);
  walk.fd = at.Release();
  walk.real = here;
}

std::string ResolveLinkTarget(const std::string& path) {
  FollowedPath walk;
  FollowPath(path, walk);
  if (walk.fd < 0) RaiseHostError(walk.hostErrno, "cannot follow the link", path);
  return walk.real;
}
