// The table of the file services' system calls, filled with the host's calls.
#include "files/syscalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// open(2) without its variable argument list, so that it fits the table.
int syscalls_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// The host's calls, known when the program is linked: the table needs no
// start-up code, so that it is complete before any other file's.
constexpr SystemCalls kHostTable = {
    syscalls_open, ::read,   ::pread, ::write,  ::copy_file_range, ::fsync,  ::close,
    ::unlink,      ::rename, ::link,  ::linkat, ::fchmod,          ::fchown, ::flock,
};

}  // namespace

const SystemCalls kHostCalls = kHostTable;
constinit SystemCalls sys = kHostTable;
