// File services on POSIX: buffered line reading and writing by the program's
// text-file rules, the steps of a safe rewrite, the one table that maps host
// errors onto error numbers, and the fault seam that tests use to fail a step.
#include "platform/files.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/error.h"

namespace {

constexpr size_t files_chunk = 64 * 1024;  // bytes per read and per write
constexpr char files_ctrl_z = 26;

// One row of the host error table.
struct files_errno_row {
  int hostErrno;
  int number;
};

// Host errors and the error numbers they stand for. ENOENT is 53 here; a
// missing folder turns it into 76 (see HostErrorNumber). Anything else is
// kOtherFileError.
constexpr files_errno_row files_errno_table[] = {
    {ENOENT, 53},       {EACCES, 70},      {EPERM, 70},     {ENOSPC, 61},
    {EFBIG, 61},        {EDQUOT, 61},      {EMFILE, 67},    {ENFILE, 67},
    {ENAMETOOLONG, 64}, {EINVAL, 64},      {EILSEQ, 64},    {EIO, 57},
    {EXDEV, 74},        {EEXIST, 58},      {ENOMEM, 7},     {ENXIO, 71},
    {ENODEV, 71},       {ENOMEDIUM, 71},   {EMEDIUMTYPE, 72}, {EISDIR, 75},
    {ENOTDIR, 75},      {EROFS, 75},       {ELOOP, 75},     {EBUSY, 75},
    {ETXTBSY, 75},      {ENOTEMPTY, 75},   {EBADF, 75},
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

// Raises the error number of the host error err met on path.
[[noreturn]] void files_raise(int err, const std::string& path) {
  RaiseError(HostErrorNumber(err, path));
}

// True for the bytes that the line reader must look at one by one.
constexpr std::array<char, 4> files_special_bytes = {'\r', '\n', '\0', files_ctrl_z};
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
  file.buffer.resize(files_chunk);
  ssize_t n;
  do {
    n = files_fault(FileStep::Read) ? -1 : ::read(file.fd, file.buffer.data(), files_chunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    file.buffer.clear();
    file.pos = 0;
    files_raise(err, file.path);
  }
  file.buffer.resize(static_cast<size_t>(n));
  file.pos = 0;
  file.nextSpecial.fill(files_unknown);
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
      continue;
    }
    if (c == files_ctrl_z) {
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
      files_raise(err, file.path);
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
    if (hostErrno == ENOENT && !path.empty() && !FileExists(FolderOf(path))) return 76;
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
  file.physicalEnd = file.ended = file.afterLoneLf = false;
  int fd;
  do {
    fd = files_fault(FileStep::Open) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) files_raise(errno, path);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    files_raise(EISDIR, path);
  }
  file.fd = fd;
}

bool AtEndOfFile(InputFile& file) { return files_peek(file) < 0; }

std::string ReadLine(InputFile& file) {
  std::string line;
  ReadLineInto(file, line);
  return line;
}

void ReadLineInto(InputFile& file, std::string& line) {
  if (files_peek(file) < 0) RaiseError(62);
  line.clear();
  file.afterLoneLf = false;
  while (true) {
    if (file.pos >= file.buffer.size() && files_peek(file) < 0) break;
    // Take a run of ordinary bytes at once.
    const char* data = file.buffer.data();
    size_t run = files_next_special(file);
    if (run > file.pos) {
      line.append(data + file.pos, run - file.pos);
      file.pos = run;
      file.afterLoneLf = false;
      continue;
    }
    int c = files_peek(file);  // skips NUL, stops at Ctrl-Z
    if (c < 0) break;
    if (c != '\r' && c != '\n') continue;  // the run loop takes it
    ++file.pos;
    if (c == '\n') {
      line += '\n';
      file.afterLoneLf = true;
    } else if (file.afterLoneLf) {
      line += '\r';
      file.afterLoneLf = false;
    } else {
      if (files_peek(file) == '\n') ++file.pos;
      file.afterLoneLf = false;
      return;
    }
  }
  file.afterLoneLf = false;
}

void CloseFile(InputFile& file) {
  if (file.fd < 0) return;
  int fd = file.fd;
  file.fd = -1;
  file.buffer.clear();
  file.buffer.shrink_to_fit();
  if (files_fault(FileStep::Close)) {
    int err = errno;
    ::close(fd);
    files_raise(err, file.path);
  }
  if (::close(fd) != 0 && errno != EINTR) files_raise(errno, file.path);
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
  if (fd < 0) files_raise(errno, path);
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
  if (fd < 0) files_raise(errno, name);
  file.path = name;
  if (files_fault(FileStep::Chmod) || ::fchmod(fd, mode & 07777) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(name.c_str());
    files_raise(err, name);
  }
  file.fd = fd;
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
  if (files_fault(FileStep::Sync) || ::fsync(file.fd) != 0) files_raise(errno, file.path);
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
  if (files_fault(FileStep::Close)) {
    int err = errno;
    ::close(fd);
    files_raise(err, file.path);
  }
  if (::close(fd) != 0 && errno != EINTR) files_raise(errno, file.path);
}

void DeleteFile(const std::string& path) {
  if (files_fault(FileStep::Delete) || ::unlink(path.c_str()) != 0) files_raise(errno, path);
}

void DeleteFileQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

void RenameFile(const std::string& from, const std::string& to) {
  if (files_fault(FileStep::Rename) || ::rename(from.c_str(), to.c_str()) != 0)
    files_raise(errno, from);
}

void LinkFile(const std::string& existing, const std::string& newPath) {
  if (files_fault(FileStep::Link) || ::link(existing.c_str(), newPath.c_str()) != 0)
    files_raise(errno, existing);
}

std::string LinkToTempName(const std::string& existing, const std::string& folder,
                           const std::string& prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = files_join(folder, prefix + files_random_suffix());
    if (!files_fault(FileStep::Link) && ::link(existing.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) files_raise(errno, existing);
  }
  files_raise(EEXIST, existing);
}

void SyncFolder(const std::string& folder) {
  int fd = files_fault(FileStep::SyncFolder)
               ? -1
               : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) files_raise(errno, folder);
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder at all; that is no failure of ours.
  if (result != 0 && err != EINVAL && err != ENOTSUP) files_raise(err, folder);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ResolveLinkTarget(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) files_raise(errno, path);
  std::string result(resolved);
  std::free(resolved);
  return result;
}

mode_t FilePermissions(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) files_raise(errno, path);
  return st.st_mode & 07777;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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
