// File services on POSIX: buffered line reading and writing by the program's
// text-file rules, the steps of a safe rewrite (kernel copies, locks, the old
// file's metadata on the new one, leftovers of killed runs), the one table
// that maps host errors onto error numbers, and the fault seam that tests use
// to fail a step.
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "console/error.h"
#include "platform/stop.h"
#include "platform/workfolder.h"

namespace {

constexpr size_t files_chunk = 64 * 1024;  // bytes per read and per write
constexpr size_t files_scan_chunk = 1024 * 1024;  // bytes per read of RangeIsVerbatim
constexpr size_t files_suffix_length = 6;  // the XXXXXX of a temporary name
constexpr int files_not_regular = err::kPathAccess;      // the error of a FIFO, device or folder

// One row of the host error table.
struct files_errno_row {
  int hostErrno;
  int number;
};

// Host errors and the error numbers they stand for. ENOENT is 53 here; a
// missing folder turns it into 76 (see HostErrorNumber). Anything else is
// kOtherFileError.
constexpr files_errno_row files_errno_table[] = {
    {ENOENT, err::kFileNotFound}, {EACCES, err::kPermissionDenied}, {EPERM, err::kPermissionDenied},
    {ENOSPC, err::kDiskFull}, {EFBIG, err::kDiskFull}, {EDQUOT, err::kDiskFull},
    {EMFILE, err::kTooManyFiles}, {ENFILE, err::kTooManyFiles}, {ENAMETOOLONG, err::kBadFileName},
    {EINVAL, err::kBadFileName}, {EILSEQ, err::kBadFileName}, {EIO, err::kDeviceIo},
    {EXDEV, err::kRenameAcrossDisks}, {EEXIST, err::kFileExists}, {ENOMEM, err::kOutOfMemory},
    {ENXIO, err::kDiskNotReady}, {ENODEV, err::kDiskNotReady}, {ENOMEDIUM, err::kDiskNotReady},
    {EMEDIUMTYPE, err::kMediaError}, {EISDIR, err::kPathAccess}, {ENOTDIR, err::kPathAccess},
    {EROFS, err::kPathAccess}, {ELOOP, err::kPathAccess}, {EBUSY, err::kPathAccess},
    {ETXTBSY, err::kPathAccess}, {ENOTEMPTY, err::kPathAccess}, {EBADF, err::kPathAccess},
};

// One injected fault.
struct files_fault_entry {
  FileStep step;
  int nth;  // 0: every operation of the kind
  int hostErrno;
  bool fired;
};

// The injected faults and the operation counts since they were cleared.
struct files_fault_state {
  std::vector<files_fault_entry> faults;
  bool fired = false;
  std::array<int, static_cast<size_t>(FileStep::Count)> counts{};
};
files_fault_state files_faults;

// Counts one operation of kind step; true (with errno set) when it is to fail.
bool files_fault(FileStep step) {
  int count = ++files_faults.counts[static_cast<size_t>(step)];
  for (files_fault_entry& fault : files_faults.faults) {
    if (fault.step != step || (fault.nth != 0 && (fault.fired || fault.nth != count))) continue;
    fault.fired = files_faults.fired = true;
    errno = fault.hostErrno;
    return true;
  }
  return false;
}

// Raises the error number of the host error err met on path, with what
// failed for the shell's line: "<what>: <the system's reason>".
[[noreturn]] void files_raise_as(int err, const std::string& path, const std::string& what) {
  RaiseError(HostErrorNumber(err, path), what + ": " + HostReason(err));
}

// The same, what being "<step> <path as shown>" ("cannot read QV.CFG").
[[noreturn]] void files_raise(int err, const std::string& path, std::string_view step) {
  files_raise_as(err, path, std::string(step) + " " + ShownPath(path));
}

// What a file that is no regular file gives (a FIFO, a device, a folder).
std::string files_irregular(const std::string& path) {
  return "cannot read " + ShownPath(path) + ": it is no regular file";
}

// True for the bytes that the line reader must look at one by one.
constexpr std::array<char, 4> files_special_bytes = {'\r', '\n', '\0', kEndOfTextByte};
constexpr size_t files_unknown = static_cast<size_t>(-1);

// The position of the first special byte at or after file.pos in the buffer,
// or the buffer's size when there is none.
size_t files_next_special(InputFile& file) {
  size_t best = file.buffer.size();
  for (size_t i = 0; i < files_special_bytes.size(); ++i) {
    size_t& next = file.nextSpecial[i];
    if (next == files_unknown || next < file.pos) {
      const void* hit = std::memchr(file.buffer.data() + file.pos, files_special_bytes[i], file.buffer.size() - file.pos);
      next = hit ? static_cast<size_t>(static_cast<const char*>(hit) - file.buffer.data()) : file.buffer.size();
    }
    best = std::min(best, next);
  }
  return best;
}

// Reads the next chunk into the buffer; false at the physical end.
bool files_fill(InputFile& file) {
  if (file.physicalEnd) return false;
  if (file.stopChecks) StopCheck();
  file.chunkStart += static_cast<long long>(file.buffer.size());
  file.buffer.resize(files_chunk);
  ssize_t n;
  while (true) {
    n = files_fault(FileStep::Read) ? -1 : ::read(file.fd, file.buffer.data(), files_chunk);
    if (n >= 0 || errno != EINTR) break;
    if (file.stopChecks) StopCheck();
  }
  if (n < 0) {
    int err = errno;
    file.buffer.clear();
    file.pos = 0;
    files_raise(err, file.path, "cannot read");
  }
  file.buffer.resize(static_cast<size_t>(n));
  file.pos = 0;
  file.nextSpecial.fill(files_unknown);
  file.cleanKnown = false;
  if (n == 0) file.physicalEnd = true;
  return n > 0;
}

// The next byte that counts (NUL skipped), not taken; -1 at the end of the file.
int files_peek(InputFile& file) {
  while (!file.ended) {
    if (file.pos >= file.buffer.size()) {
      if (!files_fill(file)) file.ended = true;
      continue;
    }
    char c = file.buffer[file.pos];
    if (c == 0) {
      ++file.pos;
      ++file.irregular;
      continue;
    }
    if (c == kEndOfTextByte) {
      file.ended = true;
      break;
    }
    return static_cast<unsigned char>(c);
  }
  return -1;
}

// Writes the buffered bytes to the host.
void files_flush(OutputFile& file) {
  size_t done = 0;
  while (done < file.buffer.size()) {
    ssize_t n = files_fault(FileStep::Write)
                    ? -1
                    : ::write(file.fd, file.buffer.data() + done, file.buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      file.buffer.erase(0, done);
      files_raise(err, file.path, "cannot write");
    }
    done += static_cast<size_t>(n);
  }
  file.buffer.clear();
}

// A fresh random suffix of six letters and digits for a temporary name.
std::string files_random_suffix() {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
  std::string s(6, ' ');
  for (char& c : s) c = letters[pick(generator)];
  return s;
}

// folder joined with a name.
std::string files_join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// True when every LF of data[0..size) directly follows a CR of it, there is
// no NUL or Ctrl-Z, and (with crs) every CR is directly followed by an LF:
// then each CR LF is a plain line end. (SkipLinesUntil checks the CRs itself,
// one by one as it meets them.)
bool files_plain_crlf(const char* data, size_t size, bool crs = true) {
  if (std::memchr(data, 0, size) != nullptr || std::memchr(data, kEndOfTextByte, size) != nullptr) return false;
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + size - p))); ++p)
    if (p == data || p[-1] != '\r') return false;
  if (!crs) return true;
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', data + size - p))); ++p)
    if (p + 1 == data + size || p[1] != '\n') return false;
  return true;
}

// Finds where the plain CR LF lines of the buffer end (see InputFile).
void files_find_clean(InputFile& file) {
  file.cleanKnown = true;
  file.cleanEnd = 0;
  const char* data = file.buffer.data();
  size_t size = file.buffer.size();
  if (file.pos >= size) return;
  const void* last = ::memrchr(data + file.pos, '\n', size - file.pos);
  if (last == nullptr) return;
  size_t end = static_cast<size_t>(static_cast<const char*>(last) - data) + 1;
  if (files_plain_crlf(data + file.pos, end - file.pos, false)) file.cleanEnd = end;
}

// Takes the next line, handing its text to sink in runs (the line end is not
// handed over); error 62 past the end. Counts the line's irregular places.
template <typename Sink>
void files_take_line(InputFile& file, Sink&& sink) {
  if (files_peek(file) < 0) RaiseError(err::kPastEnd, "cannot read past the end of " + ShownPath(file.path));
  file.afterLoneLf = false;
  while (true) {
    if (file.pos >= file.buffer.size() && files_peek(file) < 0) break;
    // Take a run of ordinary bytes at once.
    size_t run = files_next_special(file);
    if (run > file.pos) {
      sink(std::string_view(file.buffer.data() + file.pos, run - file.pos));
      file.pos = run;
      file.afterLoneLf = false;
      continue;
    }
    int c = files_peek(file);  // skips NUL, stops at Ctrl-Z
    if (c < 0) break;
    if (c != '\r' && c != '\n') continue;  // the run loop takes it
    ++file.pos;
    if (c == '\n') {
      sink(std::string_view("\n"));
      file.afterLoneLf = true;
    } else if (file.afterLoneLf) {
      sink(std::string_view("\r"));
      file.afterLoneLf = false;
    } else {
      if (files_peek(file) == '\n') {
        ++file.pos;
      } else {
        ++file.irregular;  // a CR line end without its LF
      }
      file.afterLoneLf = false;
      return;
    }
  }
  ++file.irregular;  // a last line without a line end
  file.afterLoneLf = false;
}

// The names of the extended attributes of fd.
std::vector<std::string> files_attribute_names(int fd) {
  std::string list;
  ssize_t size = -1;
  for (int attempt = 0; attempt < 4 && size < 0; ++attempt) {
    size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    list.resize(static_cast<size_t>(size));
    size = ::flistxattr(fd, list.data(), list.size());
    if (size < 0 && errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  if (size < 0) return names;
  list.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < list.size(); at = list.find('\0', at) + 1) names.emplace_back(list.c_str() + at);
  return names;
}

// Copies every extended attribute of from that the system lets us set onto
// to (POSIX ACLs and security labels are attributes too), and removes from
// to those that from lacks (an ACL inherited from the folder's default).
void files_copy_attributes(int from, int to) {
  std::vector<std::string> names = files_attribute_names(from);
  std::string value;
  for (const std::string& name : names) {
    ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (size >= 0) ::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0);
  }
  for (const std::string& name : files_attribute_names(to))
    if (std::find(names.begin(), names.end(), name) == names.end()) ::fremovexattr(to, name.c_str());
}

// Closes fd (the last step of both kinds of file); a failure is raised for path.
void files_close(int fd, const std::string& path) {
  if (files_fault(FileStep::Close)) {
    int err = errno;
    ::close(fd);
    files_raise(err, path, "cannot close");
  }
  if (::close(fd) != 0 && errno != EINTR) files_raise(errno, path, "cannot close");
}

}  // namespace

InputFile::~InputFile() {
  if (fd >= 0) ::close(fd);
}

OutputFile::~OutputFile() {
  if (fd >= 0) ::close(fd);
}

int HostErrorNumber(int hostErrno, const std::string& path) {
  for (const files_errno_row& row : files_errno_table) {
    if (row.hostErrno != hostErrno) continue;
    if (hostErrno == ENOENT && !path.empty() && !FileExists(FolderOf(path))) return err::kPathNotFound;
    return row.number;
  }
  return kOtherFileError;
}

void OpenForReading(InputFile& file, const std::string& path) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.path = path;
  file.buffer.clear();
  file.pos = 0;
  file.chunkStart = 0;
  file.irregular = 0;
  file.cleanKnown = false;
  file.physicalEnd = file.ended = file.afterLoneLf = false;
  file.nextSpecial.fill(files_unknown);
  // A FIFO, a device or a folder is refused before it is opened (opening a
  // FIFO waits for a writer); O_NONBLOCK and the second look close the gap.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RaiseError(files_not_regular, files_irregular(path));
  int fd;
  while (true) {
    fd = files_fault(FileStep::Open) ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) break;
    if (file.stopChecks) StopCheck();
  }
  if (fd < 0) files_raise(errno, path, "cannot read");
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RaiseError(files_not_regular, files_irregular(path));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
}

bool AtEndOfFile(InputFile& file) { return files_peek(file) < 0; }

std::string ReadLine(InputFile& file) {
  std::string line;
  ReadLineInto(file, line);
  return line;
}

void ReadLineInto(InputFile& file, std::string& line) {
  line.clear();
  files_take_line(file, [&line](std::string_view bytes) { line.append(bytes); });
}

LineScan ScanLine(InputFile& file, size_t keep, std::string& head, std::string_view pattern) {
  head.clear();
  LineScan scan;
  scan.found = pattern.empty();
  size_t total = 0;
  std::string carry;  // the last pattern.size() - 1 bytes of the line so far
  files_take_line(file, [&](std::string_view bytes) {
    total += bytes.size();
    if (head.size() < keep) head.append(bytes.substr(0, keep - head.size()));
    if (scan.found) return;
    size_t tail = pattern.size() - 1;
    std::string joint = carry;
    joint.append(bytes.substr(0, tail));
    if (joint.find(pattern) != std::string::npos || bytes.find(pattern) != std::string_view::npos) {
      scan.found = true;
      return;
    }
    if (bytes.size() >= tail) {
      carry.assign(bytes.substr(bytes.size() - tail));
    } else {
      carry.append(bytes);
      if (carry.size() > tail) carry.erase(0, carry.size() - tail);
    }
  });
  scan.whole = total <= keep;
  return scan;
}

bool SkipLinesUntil(InputFile& file, size_t keep, bool (*starts)(std::string_view head), long& count) {
  std::string head;
  while (!AtEndOfFile(file)) {
    if (!file.cleanKnown) files_find_clean(file);
    // Plain lines of this buffer: each one is its bytes up to the next CR.
    const char* data = file.buffer.data();
    size_t at = file.pos;
    while (at < file.cleanEnd) {
      const char* cr = static_cast<const char*>(std::memchr(data + at, '\r', file.cleanEnd - at));
      if (cr[1] != '\n') break;  // a CR line end without its LF: the long way
      size_t length = static_cast<size_t>(cr - (data + at));
      if (starts(std::string_view(data + at, std::min(length, keep)))) {
        file.pos = at;
        return true;
      }
      ++count;
      at += length + 2;
    }
    file.pos = at;
    if (AtEndOfFile(file)) continue;
    // Any other line (one across the buffer's end among them), the long way.
    long long start = FilePosition(file);
    long long irregular = file.irregular;
    ScanLine(file, keep, head, {});
    if (starts(head)) {
      SeekFile(file, start);
      file.irregular = irregular;
      return true;
    }
    ++count;
  }
  return false;
}

void CopyLine(InputFile& in, OutputFile& out) {
  char last = 0;
  files_take_line(in, [&](std::string_view bytes) {
    WriteBytes(out, bytes);
    last = bytes.back();
  });
  // A line read from a file holds a CR only right after an LF, which WriteLine
  // keeps as it is; only a last line ending in an LF needs the CR added.
  if (last == '\n') out.buffer += '\r';
  WriteBytes(out, "\r\n");
}

long long FilePosition(const InputFile& file) {
  return file.chunkStart + static_cast<long long>(file.pos);
}

void SeekFile(InputFile& file, long long offset) {
  if (::lseek(file.fd, offset, SEEK_SET) < 0) files_raise(errno, file.path, "cannot read");
  file.buffer.clear();
  file.pos = 0;
  file.chunkStart = offset;
  file.physicalEnd = file.ended = file.afterLoneLf = false;
  file.nextSpecial.fill(files_unknown);
  file.cleanKnown = false;
}

// Reads the chunk of text at offset into chunk and returns how many of its
// bytes are text: a Ctrl-Z ends the text there. stop is set at the end of the text.
size_t files_text_chunk(InputFile& file, long long offset, std::string& chunk, bool& stop) {
  ssize_t n;
  do {
    n = files_fault(FileStep::Read) ? -1 : ::pread(file.fd, chunk.data(), chunk.size(), offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) files_raise(errno, file.path, "cannot read");
  size_t size = static_cast<size_t>(n);
  stop = size == 0;
  if (const void* z = std::memchr(chunk.data(), kEndOfTextByte, size)) {
    size = static_cast<size_t>(static_cast<const char*>(z) - chunk.data());
    stop = true;
  }
  return size;
}

// The quick form of RangeIsVerbatim: true when the text from offset from on
// holds plain CR LF line ends only and ends with one (or is empty); end is
// its end. False says nothing: the exact test decides.
bool files_plain_range(InputFile& file, long long from, long long& end, std::string& chunk) {
  long long offset = from;
  char lastByte = 0;  // of the text so far
  bool pendingCr = false;
  while (true) {
    bool stop = false;
    size_t size = files_text_chunk(file, offset, chunk, stop);
    const char* data = chunk.data();
    if (size > 0) {
      // A CR LF pair split by the chunk's edge is taken apart here.
      size_t skip = 0;
      if (pendingCr) {
        if (data[0] != '\n') return false;
        skip = 1;
      } else if (data[0] == '\n') {
        return false;
      }
      pendingCr = data[size - 1] == '\r';
      size_t body = size - (pendingCr ? 1 : 0);
      if (body > skip && !files_plain_crlf(data + skip, body - skip)) return false;
      lastByte = data[size - 1];
    }
    offset += static_cast<long long>(size);
    if (stop) break;
  }
  end = offset;
  return !pendingCr && (end == from || lastByte == '\n');
}

bool RangeIsVerbatim(InputFile& file, long long from, long long& end) {
  std::string chunk(files_scan_chunk, '\0');
  if (files_plain_range(file, from, end, chunk)) return true;
  // A CR ends a line unless it follows an LF that ended none; such a CR must
  // be followed by its LF, and the text must end with one. No NUL anywhere.
  long long offset = from;
  long long lastEndCr = from - 3;       // the last CR that ended a line
  char before1 = 0, before2 = 0;         // the two bytes before the chunk
  bool pendingCr = false;                // a line-end CR was the chunk's last byte
  bool verbatim = true;
  while (true) {
    bool stop = false;
    size_t size = files_text_chunk(file, offset, chunk, stop);
    const char* data = chunk.data();
    if (std::memchr(data, 0, size) != nullptr) verbatim = false;
    if (pendingCr && (size == 0 || data[0] != '\n')) verbatim = false;
    pendingCr = false;
    for (const char* p = data; verbatim && (p = static_cast<const char*>(std::memchr(p, '\r', data + size - p)));
         ++p) {
      size_t i = static_cast<size_t>(p - data);
      long long at = offset + static_cast<long long>(i);
      char prev = i >= 1 ? data[i - 1] : before1;
      bool afterLoneLf = at > from && prev == '\n' && lastEndCr != at - 2;
      if (afterLoneLf) continue;
      lastEndCr = at;
      if (i + 1 < size) {
        if (data[i + 1] != '\n') verbatim = false;
      } else {
        pendingCr = true;
      }
    }
    if (size >= 2) {
      before2 = data[size - 2];
      before1 = data[size - 1];
    } else if (size == 1) {
      before2 = before1;
      before1 = data[0];
    }
    offset += static_cast<long long>(size);
    if (stop || !verbatim) break;
  }
  end = offset;
  if (!verbatim) return false;
  if (pendingCr) return false;  // the text ends in a CR without its LF
  // The text is empty or ends in the LF of a line-end CR.
  return end == from || (before1 == '\n' && before2 == '\r' && lastEndCr == end - 2);
}

void CopyRange(InputFile& file, long long from, long long to, OutputFile& out) {
  files_flush(out);
  loff_t offset = from;
  bool kernel = true;
  std::string chunk;
  while (offset < to) {
    size_t want = static_cast<size_t>(to - offset);
    ssize_t n = -1;
    if (files_fault(FileStep::Copy)) {
      n = -1;
    } else if (kernel) {
      n = ::copy_file_range(file.fd, &offset, out.fd, nullptr, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        kernel = false;  // no kernel copy between these files: through our buffer
        continue;
      }
    } else {
      chunk.resize(files_chunk);
      n = ::pread(file.fd, chunk.data(), std::min(want, files_chunk), offset);
      if (n > 0) {
        out.buffer.assign(chunk.data(), static_cast<size_t>(n));
        files_flush(out);
        offset += n;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) files_raise(errno, out.path, "cannot write");
    if (n == 0)  // the file is shorter than it was
      RaiseError(err::kPastEnd, "cannot copy " + ShownPath(file.path) + ": it got shorter while it was copied");
  }
}

FileIdentity IdentityOf(const InputFile& file) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0) files_raise(errno, file.path, "cannot read");
  return {st.st_dev, st.st_ino, static_cast<long long>(st.st_size), st.st_mtim, st.st_ctim};
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
  return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
         same(a.changed, b.changed);
}

bool PathNamesFile(const std::string& path, const InputFile& file) {
  struct stat named, open;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(file.fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

bool LockFile(InputFile& file, int waitMs) {
  StopRetry retry(waitMs);
  do {
    int result = files_fault(FileStep::Lock) ? -1 : ::flock(file.fd, LOCK_EX | LOCK_NB);
    if (result == 0) return true;
    // A file system without locks: the save's check of the file still holds.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) files_raise(errno, file.path, "cannot lock");
  } while (retry.Wait());
  return false;
}

void RemoveLeftovers(const std::string& folder, const std::string& prefix, const InputFile& mine) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  struct stat own;
  bool haveOwn = ::fstat(mine.fd, &own) == 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + files_suffix_length || name.substr(0, prefix.size()) != prefix) continue;
    bool ours = true;
    for (char c : name.substr(prefix.size())) ours = ours && std::isalnum(static_cast<unsigned char>(c));
    if (!ours) continue;
    int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      bool isMine = haveOwn && st.st_dev == own.st_dev && st.st_ino == own.st_ino;
      if (isMine || ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

void CloseFile(InputFile& file) {
  if (file.fd < 0) return;
  int fd = file.fd;
  file.fd = -1;
  file.buffer.clear();
  file.buffer.shrink_to_fit();
  files_close(fd, file.path);
}

void CreateForWriting(OutputFile& file, const std::string& path) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.path = path;
  file.buffer.clear();
  int fd;
  do {
    fd = files_fault(FileStep::Create)
             ? -1
             : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) files_raise(errno, path, "cannot create");
  file.fd = fd;
}

void CreateTempFile(OutputFile& file, const std::string& folder, const std::string& prefix,
                    mode_t mode) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.buffer.clear();
  std::string name = files_join(folder, prefix + "XXXXXX");
  file.path = name;
  int fd = files_fault(FileStep::Create) ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) files_raise_as(errno, name, "cannot create a file in " + ShownPath(FolderOf(name)));
  file.path = name;
  if (files_fault(FileStep::Chmod) || ::fchmod(fd, mode & 07777) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(name.c_str());
    files_raise(err, name, "cannot set the permissions of");
  }
  file.fd = fd;
}

void CreateTempLike(OutputFile& file, const std::string& folder, const std::string& prefix,
                    const InputFile& like) {
  struct stat st;
  if (::fstat(like.fd, &st) != 0) files_raise(errno, like.path, "cannot read");
  CreateTempFile(file, folder, prefix, 0600);
  ::flock(file.fd, LOCK_EX | LOCK_NB);  // a fresh file: nobody else holds it
  // The owner first (a change of owner clears the set-id bits), then the
  // attributes (an ACL sets the group bits), then the mode.
  if (::fchown(file.fd, st.st_uid, st.st_gid) != 0 && ::fchown(file.fd, static_cast<uid_t>(-1), st.st_gid) != 0) {}  // kept below says what took
  struct stat now;
  bool kept = ::fstat(file.fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid;
  files_copy_attributes(like.fd, file.fd);
  mode_t mode = st.st_mode & 07777;
  if (!kept) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (files_fault(FileStep::Chmod) || ::fchmod(file.fd, mode) != 0) {
    int err = errno;
    ::close(file.fd);
    file.fd = -1;
    ::unlink(file.path.c_str());
    files_raise(err, file.path, "cannot set the permissions of");
  }
}

void WriteLine(OutputFile& file, std::string_view text) {
  // The reader keeps a CR in the line only right after an LF, and the CR LF
  // of the line end would stay in the line after a last LF. So that the text
  // reads back as one line and no byte of it is lost, a CR without an LF
  // before it gets one, and a text that ends in an LF gets a CR. (Lines read
  // from a file never need either, but for the file's last line ending in LF.)
  for (size_t from = 0; from < text.size();) {
    size_t cr = text.find('\r', from);
    if (cr == std::string_view::npos) cr = text.size();
    file.buffer.append(text.substr(from, cr - from));
    if (cr == text.size()) break;
    if (cr == 0 || text[cr - 1] != '\n') file.buffer += '\n';
    file.buffer += '\r';
    from = cr + 1;
  }
  if (!text.empty() && text.back() == '\n') file.buffer += '\r';
  file.buffer.append("\r\n");
  if (file.buffer.size() >= files_chunk) files_flush(file);
}

void WriteBytes(OutputFile& file, std::string_view bytes) {
  file.buffer.append(bytes);
  if (file.buffer.size() >= files_chunk) files_flush(file);
}

void CopyFileBytes(const std::string& from, OutputFile& file) {
  InputFile source;
  OpenForReading(source, from);
  while (files_fill(source)) WriteBytes(file, source.buffer);
  CloseFile(source);
}

void SyncFile(OutputFile& file) {
  files_flush(file);
  if (files_fault(FileStep::Sync) || ::fsync(file.fd) != 0) files_raise(errno, file.path, "cannot write");
}

void CloseFile(OutputFile& file) {
  if (file.fd < 0) return;
  try {
    files_flush(file);
  } catch (...) {
    ::close(file.fd);
    file.fd = -1;
    throw;
  }
  int fd = file.fd;
  file.fd = -1;
  files_close(fd, file.path);
}

void CloseFileQuietly(OutputFile& file) {
  try {
    CloseFile(file);
  } catch (const QvError&) {
  }
}

void DeleteFile(const std::string& path) {
  if (files_fault(FileStep::Delete) || ::unlink(path.c_str()) != 0) files_raise(errno, path, "cannot delete");
}

void DeleteFileQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

void RenameFile(const std::string& from, const std::string& to) {
  if (files_fault(FileStep::Rename) || ::rename(from.c_str(), to.c_str()) != 0)
    files_raise_as(errno, from, "cannot rename " + ShownPath(from) + " to " + ShownPath(to));
}

bool RenameFileQuietly(const std::string& from, const std::string& to) {
  return !files_fault(FileStep::Rename) && ::rename(from.c_str(), to.c_str()) == 0;
}

std::string LinkToTempName(const std::string& existing, const std::string& folder,
                           const std::string& prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = files_join(folder, prefix + files_random_suffix());
    if (!files_fault(FileStep::Link) && ::link(existing.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) files_raise(errno, existing, "cannot make a second name for");
  }
  files_raise(EEXIST, existing, "cannot make a second name for");
}

void SyncFolder(const std::string& folder) {
  int fd = files_fault(FileStep::SyncFolder)
               ? -1
               : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) files_raise(errno, folder, "cannot sync the folder");
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder at all; that is no failure of ours.
  if (result != 0 && err != EINVAL && err != ENOTSUP) files_raise(err, folder, "cannot sync the folder");
}

void SyncFolderQuietly(const std::string& folder, OutputFile& file) {
  int fd = files_fault(FileStep::SyncFolder) ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  } else if (file.fd >= 0) {
    ::fsync(file.fd);
  }
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ResolveLinkTarget(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) files_raise(errno, path, "cannot follow the link");
  std::string result(resolved);
  std::free(resolved);
  return result;
}

mode_t FilePermissions(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) files_raise(errno, path, "cannot read the permissions of");
  return st.st_mode & 07777;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

void InjectFileFault(FileStep step, int nth, int hostErrno) {
  files_faults.faults.push_back({step, nth, hostErrno, false});
}

void ClearFileFaults() { files_faults = files_fault_state{}; }

bool FileFaultFired() { return files_faults.fired; }

int FileStepCount(FileStep step) { return files_faults.counts[static_cast<size_t>(step)]; }
