// Failing file steps on purpose: counting entries in the table of system
// calls that the file services use (files/syscalls.h), each call counted
// as one kind of step, and the nth call of a kind (or every one) failing as
// if the host had answered with a given errno; or the process killed
// (SIGKILL) just before the nth call of any kind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "files/syscalls.h"

// The kinds of file step that can be made to fail.
enum class FileStep {
  Open,        // opening for reading
  Create,      // creating or emptying a named file for writing
  Read,        // one read from the host
  Write,       // one write to the host
  Sync,        // fsync of a file
  SyncFolder,  // opening a folder for its fsync
  Close,       // closing a file
  Delete,      // deleting a name
  Rename,      // renaming a file
  Link,        // making a second name for a named file
  Chmod,       // setting permission bits
  Lock,        // taking a file's lock
  Copy,        // one kernel copy of a byte range
  Unnamed,     // creating an unnamed file (O_TMPFILE)
  Name,        // giving an unnamed file its name
  Chown,       // setting owner and group
  Exchange,    // renameat2 (the exchange that puts the new file in place)
  RecordLock,  // taking a file's record lock (fcntl)
  Watch,       // starting the watch of a file (inotify)
  Look,        // looking at a name (lstat)
  Count        // the number of kinds
};

// One fault: the nth step of its kind (0: every one) fails with hostErrno.
struct FileFault {
  FileStep step;
  int nth;
  int hostErrno;
  bool fired;
};

// The faults and the steps counted since ClearFileFaults.
struct FileFaultState {
  std::vector<FileFault> faults;
  bool fired = false;
  std::array<int, static_cast<size_t>(FileStep::Count)> counts{};
  int calls = 0;   // calls of any kind
  int killAt = 0;  // the call (from 1) before which the process is killed; 0: none
};

inline FileFaultState& FileFaults() {
  static FileFaultState state;
  return state;
}

// Counts one step of kind step; true (errno set) when it is to fail.
inline bool FileStepFails(FileStep step) {
  FileFaultState& state = FileFaults();
  if (++state.calls == state.killAt) ::raise(SIGKILL);
  int count = ++state.counts[static_cast<size_t>(step)];
  for (FileFault& fault : state.faults) {
    if (fault.step != step || (fault.nth != 0 && (fault.fired || fault.nth != count))) continue;
    fault.fired = state.fired = true;
    errno = fault.hostErrno;
    return true;
  }
  return false;
}

// The kind of step an open is.
inline FileStep FileStepOfOpen(int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return FileStep::Unnamed;
  if ((flags & O_CREAT) != 0) return FileStep::Create;
  if ((flags & O_DIRECTORY) != 0) return FileStep::SyncFolder;
  return FileStep::Open;
}

// The counting entries of the table.
inline const SystemCalls kCountingCalls = {
    [](const char* path, int flags, mode_t mode) {
      return FileStepFails(FileStepOfOpen(flags)) ? -1 : kHostCalls.open(path, flags, mode);
    },
    [](int fd, void* buffer, size_t size) -> ssize_t {
      return FileStepFails(FileStep::Read) ? -1 : kHostCalls.read(fd, buffer, size);
    },
    [](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
      return FileStepFails(FileStep::Read) ? -1 : kHostCalls.pread(fd, buffer, size, offset);
    },
    [](int fd, const void* buffer, size_t size) -> ssize_t {
      return FileStepFails(FileStep::Write) ? -1 : kHostCalls.write(fd, buffer, size);
    },
    [](int in, loff_t* inOffset, int out, loff_t* outOffset, size_t size, unsigned flags) -> ssize_t {
      return FileStepFails(FileStep::Copy) ? -1 : kHostCalls.copy_file_range(in, inOffset, out, outOffset, size, flags);
    },
    [](int fd) {
      // A folder's fsync is counted with its open.
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return kHostCalls.fsync(fd);
      return FileStepFails(FileStep::Sync) ? -1 : kHostCalls.fsync(fd);
    },
    [](int fd) {
      if (FileStepFails(FileStep::Close)) {
        int hostErrno = errno;
        kHostCalls.close(fd);
        errno = hostErrno;
        return -1;
      }
      return kHostCalls.close(fd);
    },
    [](const char* path) { return FileStepFails(FileStep::Delete) ? -1 : kHostCalls.unlink(path); },
    [](const char* from, const char* to) { return FileStepFails(FileStep::Rename) ? -1 : kHostCalls.rename(from, to); },
    [](const char* existing, const char* name) {
      return FileStepFails(FileStep::Link) ? -1 : kHostCalls.link(existing, name);
    },
    [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
      return FileStepFails(FileStep::Name) ? -1 : kHostCalls.linkat(fromFolder, from, toFolder, to, flags);
    },
    [](int fd, mode_t mode) { return FileStepFails(FileStep::Chmod) ? -1 : kHostCalls.fchmod(fd, mode); },
    [](int fd, uid_t owner, gid_t group) {
      return FileStepFails(FileStep::Chown) ? -1 : kHostCalls.fchown(fd, owner, group);
    },
    [](int fd, int operation) { return FileStepFails(FileStep::Lock) ? -1 : kHostCalls.flock(fd, operation); },
    [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
      return FileStepFails(FileStep::Exchange) ? -1 : kHostCalls.renameat2(fromFolder, from, toFolder, to, flags);
    },
    [](int fd, int command, struct flock* lock) {
      return FileStepFails(FileStep::RecordLock) ? -1 : kHostCalls.fcntl(fd, command, lock);
    },
    [](int flags) { return FileStepFails(FileStep::Watch) ? -1 : kHostCalls.inotify_init1(flags); },
    [](int fd, const char* path, uint32_t mask) {
      return FileStepFails(FileStep::Watch) ? -1 : kHostCalls.inotify_add_watch(fd, path, mask);
    },
    [](const char* path, struct stat* status) {
      return FileStepFails(FileStep::Look) ? -1 : kHostCalls.lstat(path, status);
    },
};

// Removes every fault, resets the counts and counts from now on.
inline void ClearFileFaults() {
  FileFaults() = FileFaultState{};
  sys = kCountingCalls;
}

// Makes the nth step (from 1) of kind step fail as if the host had answered
// hostErrno; nth 0 makes every step of that kind fail. Faults add up until
// ClearFileFaults; a fault for one nth fires once.
inline void InjectFileFault(FileStep step, int nth, int hostErrno) {
  sys = kCountingCalls;
  FileFaults().faults.push_back({step, nth, hostErrno, false});
}

// Kills the process (SIGKILL) just before its nth call (from 1) of any kind.
inline void KillAtFileCall(int nth) {
  sys = kCountingCalls;
  FileFaults().killAt = nth;
}

// How many calls of any kind ran since the last ClearFileFaults.
inline int FileCallCount() { return FileFaults().calls; }

// True when an injected fault has fired.
inline bool FileFaultFired() { return FileFaults().fired; }

// How many steps of kind step ran since the last ClearFileFaults.
inline int FileStepCount(FileStep step) { return FileFaults().counts[static_cast<size_t>(step)]; }
