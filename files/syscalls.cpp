// The table of the file services' system calls, filled with the host's calls.
#include "files/syscalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// open(2) without its variable argument list, so that it fits the table.
int syscalls_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// fcntl(2) for the lock commands, with their one argument.
int syscalls_fcntl(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

// The host's calls, known when the program is linked: the table needs no
// start-up code, so that it is complete before any other file's.
// clang-format off
constexpr SystemCalls kHostTable = {
    syscalls_open, ::read,   ::pread, ::write,  ::copy_file_range, ::fsync,  ::close,
    ::unlink,      ::rename, ::link,  ::linkat, ::fchmod,          ::fchown, ::flock,
    ::renameat2,   syscalls_fcntl,    ::inotify_init1,  ::inotify_add_watch, ::lstat,
};
// clang-format on

}  // namespace

const SystemCalls kHostCalls = kHostTable;
constinit SystemCalls sys = kHostTable;
