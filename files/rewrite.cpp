// The steps of a safe rewrite: who a file is (identity checks), its lock,
// new files made beside it (unnamed until complete where the file system
// allows, otherwise under a name that carries the program's mark), second
// names, renames, folder syncs, and the removal of what a killed run left:
// only files that are certainly such leftovers.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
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

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

FileIdentity IdentityOf(const InputFile& file) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0) RaiseHostError(errno, "cannot look at", file.path);
  return {st.st_dev, st.st_ino, static_cast<long long>(st.st_size), st.st_mtim, st.st_ctim};
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
  return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
         same(a.changed, b.changed);
}

bool PathNamesFile(const std::string& path, const InputFile& file) {
  struct stat named, open;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(file.fd, &open) == 0 && rewrite_same_file(named, open);
}

bool LockFile(InputFile& file, int waitMs) {
  SignalsRetry retry(waitMs);
  do {
    if (sys.flock(file.fd, LOCK_EX | LOCK_NB) == 0) return true;
    // A file system without locks: the save's check of the file still holds.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) RaiseHostError(errno, "cannot lock", file.path);
  } while (retry.Wait());
  return false;
}

bool RemoveLeftovers(const std::string& folder, const std::string& base, const InputFile& mine) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool mineChanged = false;
  struct stat own;
  bool haveOwn = ::fstat(mine.fd, &own) == 0;
  // Reading and removing here never fails the save: these are the host's
  // calls themselves, not steps of the rewrite.
  while (const dirent* entry = ::readdir(dir)) {
    if (!rewrite_is_temp_name(entry->d_name, base)) continue;
    int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Ours for certain: a regular file of the running user (as root too,
    // never another user's), and either a second name of the file this run
    // holds locked, or a file of one name that no running save holds.
    struct stat st, again;
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                ((haveOwn && rewrite_same_file(st, own)) || (st.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0));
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
  if (path.empty() || ::lstat(path.c_str(), &named) != 0 || ::fstat(fd, &open) != 0 ||
      !rewrite_same_file(named, open))
    return false;
  return sys.unlink(path.c_str()) == 0;
}

void RenameFile(const std::string& from, const std::string& to) {
  if (sys.rename(from.c_str(), to.c_str()) == 0) return;
  int hostErrno = errno;
  RaiseError(HostErrorNumber(hostErrno, from),
             "cannot rename " + ShownPath(from) + " to " + ShownPath(to) + ": " + HostReason(hostErrno));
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

std::string ResolveLinkTarget(const std::string& path) {
  CheckLinkMayBeFollowed(path);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) RaiseHostError(errno, "cannot follow the link", path);
  std::string result(resolved);
  std::free(resolved);
  return result;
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
