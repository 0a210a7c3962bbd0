// The system calls of the file services, as one table. Every file operation
// goes through it (sys.open(...), sys.rename(...)), so that a test can put a
// failing or counting entry in place of any call and the call sites still
// read as the plain calls. The entries start as the host's own calls.
#pragma once

#include <stdint.h>
#include <sys/types.h>

struct flock;
struct stat;

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  ssize_t (*copy_file_range)(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t size,
                             unsigned flags);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* existing, const char* name);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*flock)(int fd, int operation);
  // renameat2(2) with its flags (RENAME_EXCHANGE); fcntl(2) for record locks
  // (F_OFD_SETLK); the watch on a file and its folder (inotify, whose events
  // are read with read); lstat(2), for what a name this run made stands for.
  int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
  int (*fcntl)(int fd, int command, struct flock* lock);
  int (*inotify_init1)(int flags);
  int (*inotify_add_watch)(int fd, const char* path, uint32_t mask);
  int (*lstat)(const char* path, struct stat* status);
};

// The table in use.
extern SystemCalls sys;
// The host's own calls, for putting an entry back.
extern const SystemCalls kHostCalls;
