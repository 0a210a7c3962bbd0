// File steps that only the tests take (see file_helpers.h).
#include "tests/support/file_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/files_impl.h"
#include "files/syscalls.h"

// Opens, reads and deletes files for tests, handing errno and the path to RaiseHostError when open
// or unlink fails.
void CreateForWriting(OutputFile& file, const std::string& path) {
  if (file.fd >= 0) ::close(file.fd);
  // Reset before the open, so that if it raises, file does not keep a closed descriptor.
  file.fd = -1;
  file.path = path;
  file.buffer.clear();
  int fd;
  // Only an open interrupted by a signal is retried.
  do {
    fd = sys.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseHostError(errno, "cannot create", path);
  file.fd = fd;
}

std::string ReadLine(InputFile& file) {
  std::string line;
  ReadLineInto(file, line);
  return line;
}

void DeleteFile(const std::string& path) {
  if (sys.unlink(path.c_str()) != 0) RaiseHostError(errno, "cannot delete", path);
}
