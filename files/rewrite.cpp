// The steps of a safe rewrite: who a file is (identity checks), its locks,
// the watch that guards it until it is replaced, new files made beside it (unnamed until complete where the file system
// allows, otherwise under a name that carries the program's mark), second
// names, renames and exchanges, folder syncs, and the removal of what a killed run left:
// only files that are certainly such leftovers.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/error.h"
#include "files/files.h"
#include "files/files_impl.h"
#include "files/syscalls.h"
#include "files/workfolder.h"
#include "signals/signals.h"

namespace {

constexpr size_t kSuffixLength = 8;  // the random letters of a temporary name

// A fresh random suffix of letters and digits for a temporary name.
std::string rewrite_random_suffix() {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
  std::string s(kSuffixLength, ' ');
  for (char& c : s) c = letters[pick(generator)];
  return s;
}

// A fresh temporary name for base in folder: "<base>~qv-color~XXXXXXXX".
std::string rewrite_temp_name(const std::string& folder, const std::string& base) {
  return JoinPath(folder, base + kTempMark + rewrite_random_suffix());
}

// True when name is a temporary name of base: the mark and the random letters.
bool rewrite_is_temp_name(std::string_view name, const std::string& base) {
  std::string prefix = base + kTempMark;
  if (name.size() != prefix.size() + kSuffixLength || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The errors of an O_TMPFILE open that say the file system (or the kernel)
// cannot make unnamed files.
bool rewrite_no_unnamed_files(int hostErrno) {
  return hostErrno == EOPNOTSUPP || hostErrno == EISDIR || hostErrno == EINVAL;
}

// True when a and b are the same file.
bool rewrite_same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The errors that say a file system cannot take a kind of lock at all.
bool rewrite_no_locks(int hostErrno) {
  return hostErrno == ENOLCK || hostErrno == EOPNOTSUPP || hostErrno == ENOSYS || hostErrno == EINVAL;
}

// The errors of renameat2 that say the file system (or the kernel) cannot exchange.
bool rewrite_no_exchange(int hostErrno) {
  return hostErrno == EINVAL || hostErrno == ENOSYS || hostErrno == EOPNOTSUPP;
}

// What the watch looks for: on the file, writes, changes of its attributes
// and its removal; in its folder, names made, removed or moved.
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The events that mean the watch no longer sees everything.
constexpr uint32_t kBlindEvents = IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT;
// Room for the events of one read: many at once.
constexpr size_t kEventRoom = 64 * (sizeof(inotify_event) + NAME_MAX + 1);

// The identity of a stat's file.
FileIdentity rewrite_identity(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<long long>(st.st_size), st.st_mtim, st.st_ctim, st.st_mode,
          st.st_uid, st.st_gid};
}

// True when one event of the watch says the file may have been changed by
// another program; sets own (and says nothing) at the event of ownName.
bool rewrite_foreign_event(const ChangeGuard& guard, const inotify_event& event, const InputFile& file,
                           const FileIdentity& expected, const std::string& ownName, bool& own) {
  if ((event.mask & kBlindEvents) != 0) return true;
  std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
  if (event.wd == guard.folderWatch) {
    if (!ownName.empty() && name == ownName) {
      own = true;
      return false;
    }
    return name == guard.name && (event.mask & kFolderEvents) != 0;
  }
  if (event.wd != guard.fileWatch) return false;
  if ((event.mask & (IN_MODIFY | IN_DELETE_SELF)) != 0) return true;
  // A new or removed second name changes only the link count and the
  // status time: that is this run's own work (the backup's name, a leftover
  // gone). Anything else in the attributes is another program's.
  return (event.mask & IN_ATTRIB) != 0 && !SameContents(IdentityOf(file), expected);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

FileIdentity IdentityOf(const InputFile& file) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0) RaiseHostError(errno, "cannot look at", file.path);
  return rewrite_identity(st);
}

bool SameContents(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.mode == b.mode && a.owner == b.owner && a.group == b.group;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return SameContents(a, b) && a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

bool LockFile(InputFile& file, int waitMs) {
  SignalsRetry retry(waitMs);
  bool recordLocked = false, flocked = false;
  do {
    // The record lock (a read lock of every byte: it waits for any other
    // program's write lock), then the flock. A file system that cannot take
    // one at all leaves the other; without either, the save's checks of the
    // file still hold.
    if (!recordLocked) {
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      if (sys.fcntl(file.fd, F_OFD_SETLK, &range) == 0 || rewrite_no_locks(errno)) {
        recordLocked = true;
      } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        RaiseHostError(errno, "cannot lock", file.path);
      }
    }
    if (recordLocked && !flocked) {
      if (sys.flock(file.fd, LOCK_EX | LOCK_NB) == 0 || rewrite_no_locks(errno)) {
        flocked = true;
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        RaiseHostError(errno, "cannot lock", file.path);
      }
    }
    if (recordLocked && flocked) return true;
  } while (retry.Wait());
  return false;
}

// The watch of the guard that ended last, still open. Closing a watch waits
// for the kernel's grace period, several milliseconds that would stand between
// a save and its completion line: it is closed when the next guard starts, or
// by the end of the run.
namespace {
int rewrite_ended_watch = -1;
}  // namespace

ChangeGuard::~ChangeGuard() {
  if (fd < 0) return;
  if (rewrite_ended_watch >= 0) ::close(rewrite_ended_watch);
  rewrite_ended_watch = fd;
}

void StartChangeGuard(ChangeGuard& guard, const std::string& path) {
  if (rewrite_ended_watch >= 0) ::close(rewrite_ended_watch);
  rewrite_ended_watch = -1;
  guard.name = BaseName(path);
  guard.fd = sys.inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (guard.fd < 0) return;
  guard.fileWatch = sys.inotify_add_watch(guard.fd, path.c_str(), kFileEvents | IN_DONT_FOLLOW);
  guard.folderWatch = sys.inotify_add_watch(guard.fd, FolderOf(path).c_str(), kFolderEvents | IN_ONLYDIR);
  if (guard.fileWatch < 0 || guard.folderWatch < 0) {
    // A watch of half the cases is none: the checks alone guard.
    ::close(guard.fd);
    guard.fd = -1;
  }
}

bool GuardSawChange(ChangeGuard& guard, const InputFile& file, const FileIdentity& expected, const std::string& ownName,
                    bool* reachedOwn) {
  if (guard.fd < 0) return false;
  alignas(inotify_event) static char events[kEventRoom];
  bool own = false;
  while (!own) {
    ssize_t n = sys.read(guard.fd, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) RaiseHostError(n < 0 ? errno : EIO, "cannot watch", file.path);
    for (ssize_t at = 0; at < n && !own;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (rewrite_foreign_event(guard, *event, file, expected, ownName, own)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (reachedOwn != nullptr) *reachedOwn = own;
  return false;
}

bool RemoveLeftovers(const std::string& folder, const std::string& base, const InputFile& mine,
                     const std::string& alsoOf) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool mineChanged = false;
  struct stat own, also;
  bool haveOwn = ::fstat(mine.fd, &own) == 0;
  bool haveAlso = !alsoOf.empty() && ::lstat(alsoOf.c_str(), &also) == 0 && S_ISREG(also.st_mode);
  // Reading and removing here never fails the save: these are the host's
  // calls themselves, not steps of the rewrite.
  while (const dirent* entry = ::readdir(dir)) {
    if (!rewrite_is_temp_name(entry->d_name, base)) continue;
    int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Ours for certain: a regular file that is either a second name of the
    // file this run holds locked or of the backup (whoever owns it: only the
    // name goes), or a file of one name that no running save holds, of the
    // running user (as root: root's, or that of the owner of the file being
    // saved, to whom root's saves give their files).
    struct stat st, again;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool secondName = regular && ((haveOwn && rewrite_same_file(st, own)) || (haveAlso && rewrite_same_file(st, also)));
    bool owner = st.st_uid == ::geteuid() || (::geteuid() == 0 && haveOwn && st.st_uid == own.st_uid);
    bool ours = secondName || (regular && owner && st.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
    // The name must still be that file when it goes.
    if (ours && ::fstatat(::dirfd(dir), entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
        rewrite_same_file(st, again) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
      mineChanged = mineChanged || (haveOwn && rewrite_same_file(st, own));
    ::close(fd);
  }
  ::closedir(dir);
  return mineChanged;
}

void CreateTempLike(OutputFile& file, const std::string& folder, const std::string& base, const InputFile& like,
                    const std::string& shownName, mode_t dropBits) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.buffer.clear();
  file.folder = folder;
  file.base = base;
  file.path = rewrite_temp_name(folder, base);
  file.unnamed = true;
  int fd = sys.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && rewrite_no_unnamed_files(errno)) {
    // No unnamed files here: a fresh name with the mark, locked at once so
    // that another run's clean-up leaves it alone.
    file.unnamed = false;
    do {
      file.path = rewrite_temp_name(folder, base);
      fd = sys.open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EEXIST);
  }
  if (fd < 0) RaiseHostError(errno, "cannot create a file in", folder);
  ::flock(fd, LOCK_EX | LOCK_NB);  // a fresh file: nobody else can hold it
  file.fd = fd;
  try {
    CopyMetadata(like, fd, shownName, dropBits);
  } catch (...) {
    if (!file.unnamed) DeleteOwnName(file.path, fd);
    ::close(fd);
    file.fd = -1;
    throw;
  }
}

void NameTempFile(OutputFile& file) {
  FlushOutput(file);
  while (file.unnamed) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.fd);
    int result = sys.linkat(AT_FDCWD, self, AT_FDCWD, file.path.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs the right to search any folder).
    if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      result = sys.linkat(file.fd, "", AT_FDCWD, file.path.c_str(), AT_EMPTY_PATH);
    if (result == 0) {
      file.unnamed = false;
    } else if (errno == EEXIST) {
      file.path = rewrite_temp_name(file.folder, file.base);
    } else {
      RaiseHostError(errno, "cannot name", file.path);
    }
  }
}

std::string LinkToTempName(const std::string& existing, const std::string& folder, const std::string& base) {
  while (true) {
    std::string name = rewrite_temp_name(folder, base);
    if (sys.link(existing.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) RaiseHostError(errno, "cannot make a second name for", existing);
  }
}

bool DeleteOwnName(const std::string& path, int fd) {
  struct stat named, open;
  if (path.empty() || ::lstat(path.c_str(), &named) != 0 || ::fstat(fd, &open) != 0 || !rewrite_same_file(named, open))
    return false;
  return sys.unlink(path.c_str()) == 0;
}

void RenameFile(const std::string& from, const std::string& to) {
  if (sys.rename(from.c_str(), to.c_str()) == 0) return;
  int hostErrno = errno;
  RaiseError(HostErrorNumber(hostErrno, from),
             "cannot rename " + ShownPath(from) + " to " + ShownPath(to) + ": " + HostReason(hostErrno));
}

bool ExchangeOrRename(const std::string& from, const std::string& to) {
  if (sys.renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return true;
  int hostErrno = errno;
  if (!rewrite_no_exchange(hostErrno))
    RaiseError(HostErrorNumber(hostErrno, from),
               "cannot rename " + ShownPath(from) + " to " + ShownPath(to) + ": " + HostReason(hostErrno));
  RenameFile(from, to);
  return false;
}

bool RenameFileQuietly(const std::string& from, const std::string& to) {
  return sys.rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangeBack(const std::string& a, const std::string& b) {
  return sys.renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

FileIdentity NameIdentity(const std::string& path) {
  struct stat st;
  if (path.empty() || sys.lstat(path.c_str(), &st) != 0) return {};
  return rewrite_identity(st);
}

bool DeleteMadeName(const std::string& path, const FileIdentity& made) {
  if (path.empty() || made.inode == 0) return false;
  FileIdentity now = NameIdentity(path);
  if (now.device != made.device || now.inode != made.inode) return false;
  return sys.unlink(path.c_str()) == 0;
}

void SyncFolderQuietly(const std::string& folder, OutputFile& file) {
  int fd = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    sys.fsync(fd);
    ::close(fd);
  } else if (file.fd >= 0) {
    sys.fsync(file.fd);
  }
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t FilePermissions(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) RaiseHostError(errno, "cannot look at", path);
  return st.st_mode & 07777;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileStatus StatusOfLink(const std::string& path) {
  struct stat st;
  FileStatus status;
  if (::lstat(path.c_str(), &st) != 0) return status;
  status.exists = true;
  status.regular = S_ISREG(st.st_mode);
  status.sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  status.mine = ::geteuid() == 0 || st.st_uid == ::geteuid();
  return status;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}
