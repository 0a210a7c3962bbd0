// Text files read line by line and written line by line. One rule of line
// ends decides every path: filelines_take_line applies it byte by byte, and
// filelines_plain_lines finds, at memory speed, the stretches where it has
// nothing to decide (plain CR LF lines, nothing dropped), which the skip, the
// verbatim test and the line reader itself then take at once.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/error.h"
#include "files/files.h"
#include "files/files_impl.h"
#include "files/workfolder.h"
#include "files/syscalls.h"
#include "signals/signals.h"

// The digest (libxxhash's XXH3) is built into this file from the library's
// header, for the machine it runs on: on x86-64 with the AVX2 form of its
// loop beside the plain one, picked once (about twice as fast on a long line).
#define XXH_INLINE_ALL
#if defined(__x86_64__) && defined(__GNUC__)
#define FILES_DIGEST_AVX2 __attribute__((target("avx2")))
#define XXH_X86DISPATCH
#define XXH_DISPATCH_AVX2 1
#define XXH_TARGET_AVX2 FILES_DIGEST_AVX2
#include <immintrin.h>
#endif
#include <xxhash.h>

namespace {

constexpr size_t kBlockBytes = 64;             // bytes the plain test takes at once
constexpr size_t kTailRoom = 4096;             // the most of a cut line that a read keeps
constexpr int kNotRegular = err::kPathAccess;  // the error of a FIFO, device or folder
// A line that has grown to kDirectFrom bytes, with as much room reserved
// after it, reads on straight into its string, at most kDirectChunk bytes
// (and at most as many as it holds) at a time.
constexpr size_t kDirectFrom = kReadChunk;
constexpr size_t kDirectChunk = 16 * 1024 * 1024;
constexpr size_t kWritePiece = 1024 * 1024;  // the most bytes of one write

// The scans of many bytes take fixed blocks of kBlockBytes in plain loops,
// which the compiler turns into vector instructions; on x86-64 they are
// built twice, for machines with AVX2 and for all others, and the loader
// picks the one the machine runs. (glibc's memchr and memmem look for one
// byte or one exact text; these look for several bytes, a pair of bytes and a
// word in any case at once, in one pass.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FILES_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FILES_VECTOR_CLONES
#endif

constexpr unsigned char kEndByte = static_cast<unsigned char>(kEndOfTextByte);

// Setting bit 5 makes a letter small and keeps a small one: for a letter, a
// byte with the bit set equals its small form exactly when it is that letter
// in either case.
constexpr unsigned char kLowerCaseBit = 0x20;

// Not zero when the byte c, followed by next, stops a plain line: a NUL or a
// Ctrl-Z, an LF that follows no CR or a CR that no LF follows (checked at the
// CR and at the byte before an LF).
[[gnu::always_inline]] inline unsigned char filelines_stops(unsigned char c, unsigned char next) {
  return static_cast<unsigned char>((c == 0) | (c == kEndByte) | ((c == '\r') ^ (next == '\n')));
}

// A scan tests runs of kRunBlocks blocks at once (one test of the run's
// bytes at its end), then the blocks of the run where that stopped one by one.
constexpr size_t kRunBlocks = 4;

// True when no byte of p[0..bytes) is NUL or Ctrl-Z and each one is a CR
// exactly when the byte after it (p[bytes] included) is an LF.
template <size_t bytes>
[[gnu::always_inline]] inline bool filelines_block_plain(const unsigned char* p) {
  unsigned char bad = 0;
  for (size_t i = 0; i < bytes; ++i) bad |= filelines_stops(p[i], p[i + 1]);
  return bad == 0;
}

// True when a word of length letters whose first letter is first and whose
// last is last (both small) may start at one of the positions
// p[0..kBlockBytes): a letter like its first one where a letter like its last
// one stands length - 1 bytes on (bytes up to p[kBlockBytes + length - 2] are read).
[[gnu::always_inline]] inline bool filelines_block_may_have(const unsigned char* p, unsigned char first,
                                                            unsigned char last, size_t length) {
  unsigned char hit = 0;
  for (size_t i = 0; i < kBlockBytes; ++i)
    hit |=
        static_cast<unsigned char>(((p[i] | kLowerCaseBit) == first) & ((p[i + length - 1] | kLowerCaseBit) == last));
  return hit != 0;
}

// The first byte of data[from..size) at which a line stops being plain: a
// NUL or a Ctrl-Z, an LF that follows no CR, or a CR that no LF follows; size
// when there is none (a CR as the last byte may yet be followed by its LF).
FILES_VECTOR_CLONES size_t filelines_first_irregular(const unsigned char* data, size_t from, size_t size) {
  size_t i = from;
  if (i < size && data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return i;
  while (i + kRunBlocks * kBlockBytes < size && filelines_block_plain<kRunBlocks * kBlockBytes>(data + i))
    i += kRunBlocks * kBlockBytes;
  while (i + kBlockBytes < size && filelines_block_plain<kBlockBytes>(data + i)) i += kBlockBytes;
  for (; i < size; ++i) {
    unsigned char c = data[i];
    if (c == 0 || c == static_cast<unsigned char>(kEndOfTextByte)) return i;
    if (c == '\r' && i + 1 < size && data[i + 1] != '\n') return i;
    if (c == '\n' && (i == 0 || data[i - 1] != '\r')) return i;
  }
  return size;
}

// Passes over the whole blocks of plain lines from the line start from on
// that hold no place where word could start (a letter like its first one
// with one like its last one where its last one would be), adding their LFs
// to count, in one pass; returns the start of the line where that stopped
// (from when it did not move). The line reader and the word search take it
// from there.
FILES_VECTOR_CLONES size_t filelines_skip_plain_blocks(const unsigned char* data, size_t from, size_t size,
                                                       std::string_view word, long& count) {
  const size_t wordLength = std::max<size_t>(word.size(), 1);
  // No byte with bit 5 set is 0: an empty word matches nowhere.
  const unsigned char first = word.empty() ? 0 : static_cast<unsigned char>(word.front() | kLowerCaseBit);
  const unsigned char last = word.empty() ? 0 : static_cast<unsigned char>(word.back() | kLowerCaseBit);
  if (from < size && data[from] == '\n') return from;  // an LF that ends no line
  size_t at = from, lfs = 0;
  // Passes over the next bytes when they are plain and hold no place of the
  // word (a run holds at most 128 LFs, each after a CR: a byte counts them).
  const auto passRun = [&](size_t bytes) {
    if (at + bytes + wordLength > size) return false;  // the bytes a run's test reads
    const unsigned char* p = data + at;
    unsigned char stop = 0, lfRun = 0;
    for (size_t i = 0; i < bytes; ++i) {
      stop |= filelines_stops(p[i], p[i + 1]);
      stop |= static_cast<unsigned char>(((p[i] | kLowerCaseBit) == first) &
                                         ((p[i + wordLength - 1] | kLowerCaseBit) == last));
      lfRun = static_cast<unsigned char>(lfRun + (p[i] == '\n'));
    }
    if (stop != 0) return false;
    lfs += lfRun;
    at += bytes;
    return true;
  };
  while (passRun(kRunBlocks * kBlockBytes)) {}
  while (passRun(kBlockBytes)) {}
  count += static_cast<long>(lfs);
  if (at == from) return from;
  const void* lastLf = ::memrchr(data + from, '\n', at - from);
  return lastLf ? static_cast<size_t>(static_cast<const char*>(lastLf) - reinterpret_cast<const char*>(data)) + 1
                : from;
}

// Where the plain lines at the start of data[0..size) end: lines of text
// without CR, LF, NUL or Ctrl-Z, each ended by CR LF. data starts at the start
// of a line. The lines the reader takes from there are exactly these, each
// one its bytes up to the CR; a line of the rest needs the byte-wise rule
// (stop: the first irregular byte, or size when the rest only runs past the end).
size_t filelines_plain_lines(const char* data, size_t size, size_t& stop) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  stop = filelines_first_irregular(bytes, 0, size);
  if (stop == 0) return 0;
  const void* lastLf = ::memrchr(data, '\n', stop);
  return lastLf ? static_cast<size_t>(static_cast<const char*>(lastLf) - data) + 1 : 0;
}

// True for a byte that the line reader must look at: CR, LF, NUL or Ctrl-Z.
[[gnu::always_inline]] inline bool filelines_special(unsigned char c) {
  return c == '\r' || c == '\n' || c == 0 || c == kEndByte;
}

// The first byte of data[0..size) that the line reader must look at; size
// when there is none. Each is at most Ctrl-Z: a block without such a small
// byte is passed over whole (one comparison a byte, which the compiler makes
// a vector one).
FILES_VECTOR_CLONES size_t filelines_first_special(const unsigned char* data, size_t size) {
  size_t at = 0;
  for (; at + kBlockBytes <= size; at += kBlockBytes) {
    unsigned char small = 0;
    for (size_t i = 0; i < kBlockBytes; ++i) small |= static_cast<unsigned char>(data[at + i] <= kEndByte);
    if (small == 0) continue;
    for (size_t i = at; i < at + kBlockBytes; ++i)
      if (filelines_special(data[i])) return i;
  }
  for (; at < size; ++at)
    if (filelines_special(data[at])) return at;
  return size;
}

// The position of the first special byte at or after file.pos in the buffer,
// or the buffer's size when there is none: one pass over the bytes up to it,
// so that a line is found in time linear in its length.
size_t filelines_next_special(const InputFile& file) {
  const auto* data = reinterpret_cast<const unsigned char*>(file.buffer.data());
  return file.pos + filelines_first_special(data + file.pos, file.buffer.size() - file.pos);
}

// Gives the kernel advice about the whole pages of p[0..size); only a hint,
// so a failure (an older kernel) changes nothing.
void filelines_advise(char* p, size_t size, int advice) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
  uintptr_t to = (reinterpret_cast<uintptr_t>(p) + size) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, advice);
}

// Reads the rest of a long line straight into line, in the room reserved
// after it, once the buffer holds no more of it: each read goes into the
// room, which keeps its bytes up to the first one the line reader must look
// at; the buffer takes over from there. The room is made in one go for each
// read, in large pages where the system has them, and never by a fault per
// page. True when it took some bytes.
bool filelines_read_direct(InputFile& file, std::string& line) {
  if (line.size() < kDirectFrom || line.capacity() - line.size() < kDirectFrom || file.physicalEnd) return false;
  long long offset = FilePosition(file);
  filelines_advise(line.data() + line.size(), line.capacity() - line.size(), MADV_HUGEPAGE);
  bool took = false;
  while (line.capacity() - line.size() >= kDirectFrom) {
    if (file.stopChecks) SignalsCheckStop();
    size_t had = line.size();
    size_t want = std::min({kDirectChunk, line.capacity() - had, had});
    filelines_advise(line.data() + had, want, MADV_POPULATE_WRITE);
    line.resize(had + want);
    ssize_t n;
    do {
      n = sys.pread(file.fd, line.data() + had, want, offset);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      int err = errno;
      line.resize(had);
      RaiseHostError(err, "cannot read", file.path);
    }
    auto got = static_cast<size_t>(n);
    size_t keep = filelines_first_special(reinterpret_cast<const unsigned char*>(line.data() + had), got);
    line.resize(had + keep);
    offset += static_cast<long long>(keep);
    took = took || keep > 0;
    if (keep < want) break;  // a byte to look at, or the physical end
  }
  if (took) {
    SeekFile(file, offset);
    file.afterLoneLf = false;
  }
  return took;
}

// Reads the next chunk into the buffer; false at the physical end. With
// keepTail, the bytes from file.pos on (at most kTailRoom) stay in front
// of the new ones, so that a line is not cut at the buffer's end; they stand
// just before a page boundary, so that the new bytes start on one.
bool filelines_fill(InputFile& file, bool keepTail = false) {
  if (file.physicalEnd) return false;
  if (file.stopChecks) SignalsCheckStop();
  size_t kept = keepTail ? file.buffer.size() - file.pos : 0;
  char tail[kTailRoom];
  if (kept > 0) std::memcpy(tail, file.buffer.data() + file.pos, kept);
  long long keptOffset = FilePosition(file);
  size_t front = kept > 0 ? kTailRoom : 0;
  file.buffer.resize(front + kReadChunk);
  if (kept > 0) std::memcpy(file.buffer.data() + front - kept, tail, kept);
  ssize_t n;
  while (true) {
    n = sys.read(file.fd, file.buffer.data() + front, kReadChunk);
    if (n >= 0 || errno != EINTR) break;
    if (file.stopChecks) SignalsCheckStop();
  }
  if (n < 0) {
    int err = errno;
    file.buffer.clear();
    file.pos = 0;
    RaiseHostError(err, "cannot read", file.path);
  }
  file.buffer.resize(front + static_cast<size_t>(n));
  file.pos = front - kept;
  file.chunkStart = keptOffset - static_cast<long long>(file.pos);
  file.cleanKnown = false;
  if (n == 0) file.physicalEnd = true;
  return n > 0;
}

// The next byte that counts (NUL skipped), not taken; -1 at the end of the file.
int filelines_peek(InputFile& file) {
  while (!file.ended) {
    if (file.pos >= file.buffer.size()) {
      if (!filelines_fill(file)) file.ended = true;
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

// Finds where the plain lines of the buffer from file.pos end (see InputFile).
void filelines_find_clean(InputFile& file) {
  file.cleanKnown = true;
  size_t stop = 0;
  file.cleanEnd = file.pos + filelines_plain_lines(file.buffer.data() + file.pos, file.buffer.size() - file.pos, stop);
}

#if defined(FILES_DIGEST_AVX2) && XXH_VERSION_NUMBER == 801
// The digest's loop in its AVX2 form (the library's own, as its x86
// dispatcher builds it).
FILES_DIGEST_AVX2 void filelines_digest_avx2(XXH3_state_t* state, const void* bytes, size_t size) {
  XXH3_update(state, static_cast<const xxh_u8*>(bytes), size, XXH3_accumulate_512_avx2, XXH3_scrambleAcc_avx2);
}
// Adds bytes to the digest state in the fastest form the machine runs.
void filelines_digest_update(XXH3_state_t* state, const void* bytes, size_t size) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    filelines_digest_avx2(state, bytes, size);
  } else {
    XXH3_128bits_update(state, bytes, size);
  }
}
#else
// Adds bytes to the digest state.
void filelines_digest_update(XXH3_state_t* state, const void* bytes, size_t size) {
  XXH3_128bits_update(state, bytes, size);
}
#endif

// The digest of a line's text, added in pieces as the line reader hands
// them over (the same digest however the text is cut).
struct LineDigester {
  XXH3_state_t state;
  bool started = false;
  // Adds the next bytes of the text.
  void Add(std::string_view bytes) {
    if (!started) {
      XXH3_128bits_reset(&state);
      started = true;
    }
    filelines_digest_update(&state, bytes.data(), bytes.size());
  }
  // The digest of the text added, of length bytes.
  LineDigest Result(long long length) {
    if (!started) Add({});
    const XXH128_hash_t hash = XXH3_128bits_digest(&state);
    return {hash.low64, hash.high64, length};
  }
};

// Takes the next line, handing its text to sink in runs (the line end is not
// handed over); error 62 past the end. Counts the line's irregular places.
// This is the rule of line ends: a CR ends the line, and an LF right after it
// belongs to that end; an LF that ends no line stays in it, and so does a CR
// right after such an LF.
// With direct, a long line whose string has room reserved reads on straight
// into it (the sink appends to direct).
template <typename Sink>
void filelines_take_line(InputFile& file, Sink&& sink, std::string* direct = nullptr) {
  if (filelines_peek(file) < 0) RaiseError(err::kPastEnd, "cannot read past the end of " + ShownPath(file.path));
  file.afterLoneLf = false;
  // A line that starts in the clean part of the buffer is its bytes up to the CR.
  if (file.cleanKnown && file.pos < file.cleanEnd) {
    const char* at = file.buffer.data() + file.pos;
    const char* cr = static_cast<const char*>(std::memchr(at, '\r', file.cleanEnd - file.pos));
    if (cr > at) sink(std::string_view(at, static_cast<size_t>(cr - at)));
    file.pos += static_cast<size_t>(cr - at) + 2;
    return;
  }
  while (true) {
    if (file.pos >= file.buffer.size() && direct != nullptr && filelines_read_direct(file, *direct)) continue;
    if (file.pos >= file.buffer.size() && filelines_peek(file) < 0) break;
    // Take a run of ordinary bytes at once.
    size_t run = filelines_next_special(file);
    if (run > file.pos) {
      sink(std::string_view(file.buffer.data() + file.pos, run - file.pos));
      file.pos = run;
      file.afterLoneLf = false;
      continue;
    }
    int c = filelines_peek(file);  // skips NUL, stops at Ctrl-Z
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
      if (filelines_peek(file) == '\n') {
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

// Clears what a file holds of its last position.
void filelines_reset(InputFile& file, long long offset) {
  file.buffer.clear();
  file.pos = 0;
  file.chunkStart = offset;
  file.physicalEnd = file.ended = file.afterLoneLf = false;
  file.cleanKnown = false;
  file.cleanEnd = 0;
}

// Reads the text at offset into chunk (at most most bytes); how many of its
// bytes were read.
size_t filelines_read_at(InputFile& file, long long offset, ReadBuffer& chunk, size_t most = SIZE_MAX) {
  ssize_t n;
  do {
    n = sys.pread(file.fd, chunk.data(), std::min(chunk.size(), most), offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseHostError(errno, "cannot read", file.path);
  return static_cast<size_t>(n);
}

// The quick form of RangeIsVerbatim: true when the text from offset from on
// is plain lines only (up to the physical end or a Ctrl-Z at a line's start);
// end is its end. False says nothing: the line reader decides.
bool filelines_plain_range(InputFile& file, long long from, long long& end) {
  ReadBuffer chunk;
  chunk.resize(kScanChunk);
  long long offset = from;
  while (true) {
    size_t size = filelines_read_at(file, offset, chunk);
    if (size == 0) break;  // the physical end, right after a line end
    size_t stop = 0;
    size_t plain = filelines_plain_lines(chunk.data(), size, stop);
    if (stop < size && chunk[stop] == kEndOfTextByte && stop == plain) {
      offset += static_cast<long long>(plain);
      break;  // a Ctrl-Z where a line would start ends the text
    }
    if (stop < size || plain == 0) return false;  // irregular, or a line longer than the chunk
    offset += static_cast<long long>(plain);
  }
  end = offset;
  return true;
}

}  // namespace

ReadBuffer::~ReadBuffer() { std::free(bytes); }

void ReadBuffer::resize(size_t n) {
  constexpr size_t kPage = 4096;
  if (n > room) {
    size_t newRoom = (n + kPage - 1) / kPage * kPage;
    auto* grown = static_cast<char*>(std::aligned_alloc(kPage, newRoom));
    if (grown == nullptr) throw std::bad_alloc();
    if (length > 0) std::memcpy(grown, bytes, length);
    std::free(bytes);
    bytes = grown;
    room = newRoom;
  }
  length = n;
}

void ReadBuffer::release() {
  std::free(bytes);
  bytes = nullptr;
  length = room = 0;
}

InputFile::~InputFile() {
  if (fd >= 0) ::close(fd);
}

OutputFile::~OutputFile() {
  if (fd >= 0) ::close(fd);
}

void OpenForReading(InputFile& file, const std::string& path) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.path = path;
  filelines_reset(file, 0);
  file.irregular = 0;
  // The path is followed name by name under the link rule; a FIFO, a device
  // or a folder is refused before it is opened (opening a FIFO waits for a
  // writer). The open takes the name found (no link left to follow) and must
  // give the file found: O_NONBLOCK and the second look close the gap.
  FollowedPath walk;
  FollowPath(path, walk);
  if (walk.fd < 0) RaiseHostError(walk.hostErrno, "cannot read", path);
  struct stat found, st;
  if (::fstat(walk.fd, &found) != 0) RaiseHostError(errno, "cannot read", path);
  if (!S_ISREG(found.st_mode)) RaiseError(kNotRegular, "cannot read " + ShownPath(path) + ": it is no regular file");
  const std::string& name = walk.linked ? walk.real : path;
  int fd;
  while (true) {
    fd = sys.open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0 || errno != EINTR) break;
    if (file.stopChecks) SignalsCheckStop();
  }
  if (fd < 0) RaiseHostError(errno, "cannot read", path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != found.st_dev || st.st_ino != found.st_ino) {
    ::close(fd);
    RaiseError(kNotRegular, "cannot read " + ShownPath(path) +
                                (S_ISREG(st.st_mode) ? ": it changed while it was opened" : ": it is no regular file"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
}

bool AtEndOfFile(InputFile& file) { return filelines_peek(file) < 0; }

void ReserveRoom(std::string& text, size_t size) {
  if (size <= text.capacity()) return;
  std::string room;
  room.reserve(size);
  if (size >= kDirectFrom) {
    filelines_advise(room.data(), size, MADV_HUGEPAGE);
    filelines_advise(room.data(), size, MADV_POPULATE_WRITE);
  }
  room.assign(text);
  text.swap(room);
}

void ReadLineInto(InputFile& file, std::string& line) {
  line.clear();
  filelines_take_line(
      file, [&line](std::string_view bytes) { line.append(bytes); }, &line);
}

LineScan ScanLine(InputFile& file, size_t keep, std::string& head, std::string_view pattern, LineDigest* digest) {
  head.clear();
  LineScan scan;
  scan.found = pattern.empty();
  if (scan.found) scan.at = 0;
  std::string carry;  // the last pattern.size() - 1 bytes of the line so far
  LineDigester digester;
  filelines_take_line(file, [&](std::string_view bytes) {
    if (digest != nullptr && head.size() + bytes.size() > keep) {
      // A line longer than head holds: its digest, from its first byte on.
      if (!digester.started) digester.Add(head);
      digester.Add(bytes);
    }
    const size_t before = scan.length;
    scan.length += bytes.size();
    if (head.size() < keep) head.append(bytes.substr(0, keep - head.size()));
    if (scan.found) return;
    size_t tail = pattern.size() - 1;
    std::string joint = carry;
    joint.append(bytes.substr(0, tail));
    size_t hit = joint.find(pattern);
    if (hit != std::string::npos) {
      scan.at = before - carry.size() + hit;
    } else if ((hit = bytes.find(pattern)) != std::string_view::npos) {
      scan.at = before + hit;
    }
    if (hit != std::string::npos) {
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
  scan.whole = scan.length <= keep;
  if (digest != nullptr && !scan.whole) *digest = digester.Result(scan.length);
  return scan;
}

bool NextLineHasDigest(InputFile& file, const LineDigest& expected) {
  LineDigester digester;
  long long length = 0;
  filelines_take_line(file, [&](std::string_view bytes) {
    length += static_cast<long long>(bytes.size());
    if (length <= expected.length) digester.Add(bytes);
  });
  return length == expected.length && digester.Result(length) == expected;
}

namespace {

// One piece of a checked line's text: digested whole, then written past the
// first `skip` bytes of the line (skip counts down), its last byte noted.
template <class Write>
void filelines_copy_piece(LineDigester& digester, std::string_view piece, size_t& skip, char& last, Write write) {
  if (piece.empty()) return;
  digester.Add(piece);
  const size_t drop = std::min(skip, piece.size());
  skip -= drop;
  piece.remove_prefix(drop);
  if (piece.empty()) return;
  write(piece);
  last = piece.back();
}

}  // namespace

bool CopyLineChecked(InputFile& in, OutputFile& out, size_t skip, const LineDigest& expected) {
  LineDigester digester;
  long long length = 0;
  char last = 0;
  filelines_take_line(in, [&](std::string_view bytes) {
    length += static_cast<long long>(bytes.size());
    if (length > expected.length) return;  // not the line read: nothing more is written
    filelines_copy_piece(digester, bytes, skip, last, [&](std::string_view kept) { WriteBytes(out, kept); });
  });
  if (length != expected.length || !(digester.Result(length) == expected)) return false;
  if (last == '\n') WriteBytes(out, "\r");
  WriteBytes(out, "\r\n");
  return true;
}

bool CopyPlainLineChecked(InputFile& in, long long from, OutputFile& out, size_t skip, const LineDigest& expected) {
  constexpr std::string_view kLineEnd = "\r\n";
  const long long text = expected.length, total = text + static_cast<long long>(kLineEnd.size());
  ReadBuffer chunk;
  chunk.resize(kReadChunk);
  LineDigester digester;
  std::string end;  // the bytes after the text
  char last = 0;
  FlushOutput(out);
  for (long long done = 0; done < total;) {
    const size_t want = static_cast<size_t>(std::min<long long>(static_cast<long long>(chunk.size()), total - done));
    const size_t n = filelines_read_at(in, from + done, chunk, want);
    if (n == 0) return false;  // shorter than the line read
    std::string_view bytes(chunk.data(), n);
    const size_t ofText = static_cast<size_t>(std::clamp<long long>(text - done, 0, static_cast<long long>(n)));
    std::string_view part = bytes.substr(0, ofText);
    end.append(bytes.substr(ofText));
    done += static_cast<long long>(n);
    filelines_copy_piece(digester, part, skip, last, [&](std::string_view kept) { WriteThrough(out, kept); });
  }
  if (end != kLineEnd || !(digester.Result(text) == expected)) return false;
  if (last == '\n') WriteBytes(out, "\r");
  WriteBytes(out, kLineEnd);
  return true;
}

bool SkipLinesUntil(InputFile& file, size_t keep, bool (*starts)(std::string_view head), std::string_view word,
                    long& count) {
  std::string head;
  while (!AtEndOfFile(file)) {
    if (!file.cleanKnown) {
      // Most of a long file goes here, in one pass over each read.
      file.pos = filelines_skip_plain_blocks(reinterpret_cast<const unsigned char*>(file.buffer.data()), file.pos,
                                             file.buffer.size(), word, count);
      filelines_find_clean(file);
    }
    // Plain lines of this buffer: each one is its bytes up to the next CR. A
    // stretch without the word holds no line that starts.
    const char* data = file.buffer.data();
    size_t at = file.pos;
    while (at < file.cleanEnd) {
      size_t hit = FindWordAnyCase(std::string_view(data + at, file.cleanEnd - at), word);
      size_t lineStart = file.cleanEnd;
      if (hit != std::string_view::npos) {
        const void* lf = ::memrchr(data + at, '\n', hit);
        lineStart = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) + 1 : at;
      }
      count += CountByte(std::string_view(data + at, lineStart - at), '\n');
      at = lineStart;
      if (at >= file.cleanEnd) break;
      const char* cr = static_cast<const char*>(std::memchr(data + at, '\r', file.cleanEnd - at));
      size_t length = static_cast<size_t>(cr - (data + at));
      if (starts(std::string_view(data + at, std::min(length, keep)))) {
        file.pos = at;
        return true;
      }
      ++count;
      at += length + 2;
    }
    file.pos = at;
    // A plain line cut by the buffer's end is read on in one piece.
    size_t rest = file.buffer.size() - file.pos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (rest > 0 && rest <= kTailRoom && !file.physicalEnd &&
        filelines_first_irregular(bytes, file.pos, file.buffer.size()) == file.buffer.size() &&
        filelines_fill(file, true))
      continue;
    if (AtEndOfFile(file)) continue;
    // A line whose first keep bytes are plain is judged by them, without
    // reading it to its end (which may be a gigabyte away).
    if (file.buffer.size() - file.pos < keep && !file.physicalEnd && file.buffer.size() - file.pos <= kTailRoom &&
        filelines_fill(file, true))
      continue;
    if (filelines_next_special(file) - file.pos >= keep &&
        starts(std::string_view(file.buffer.data() + file.pos, keep)))
      return true;
    // Any other line, the long way.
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

bool NextLineIs(InputFile& file, std::string_view head, std::string_view rest) {
  const size_t total = head.size() + rest.size();
  size_t at = 0;  // the bytes of the line compared so far
  bool same = true;
  filelines_take_line(file, [&](std::string_view bytes) {
    if (!same || bytes.size() > total - at) {
      same = false;
      return;
    }
    if (at < head.size()) {
      size_t part = std::min(bytes.size(), head.size() - at);
      same = bytes.substr(0, part) == head.substr(at, part);
      at += part;
      bytes.remove_prefix(part);
    }
    if (same && !bytes.empty()) same = bytes == rest.substr(at - head.size(), bytes.size());
    at += bytes.size();
  });
  return same && at == total;
}

void CopyLine(InputFile& in, OutputFile& out) {
  char last = 0;
  filelines_take_line(in, [&](std::string_view bytes) {
    WriteBytes(out, bytes);
    last = bytes.back();
  });
  // A line read from a file holds a CR only right after an LF, which WriteLine
  // keeps as it is; only a last line ending in an LF needs the CR added.
  if (last == '\n') WriteBytes(out, "\r");
  WriteBytes(out, "\r\n");
}

long long FilePosition(const InputFile& file) { return file.chunkStart + static_cast<long long>(file.pos); }

void SeekFile(InputFile& file, long long offset) {
  if (::lseek(file.fd, offset, SEEK_SET) < 0) RaiseHostError(errno, "cannot read", file.path);
  filelines_reset(file, offset);
}

bool RangeIsVerbatim(InputFile& file, long long from, long long& end) {
  if (filelines_plain_range(file, from, end)) return true;
  // The line reader decides: the bytes are verbatim when reading them as
  // lines meets no irregular place. It stops at a Ctrl-Z or the physical end.
  SeekFile(file, from);
  long long irregular = file.irregular;
  while (!AtEndOfFile(file) && file.irregular == irregular) filelines_take_line(file, [](std::string_view) {});
  bool verbatim = file.irregular == irregular;
  while (!AtEndOfFile(file)) filelines_take_line(file, [](std::string_view) {});
  end = FilePosition(file);
  return verbatim;
}

void CopyRange(InputFile& file, long long from, long long to, OutputFile& out) {
  FlushOutput(out);
  loff_t offset = from;
  bool kernel = true;
  ReadBuffer chunk;
  while (offset < to) {
    size_t want = static_cast<size_t>(to - offset);
    ssize_t n = -1;
    if (kernel) {
      n = sys.copy_file_range(file.fd, &offset, out.fd, nullptr, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        kernel = false;  // no kernel copy between these files: through our buffer
        continue;
      }
    } else {
      chunk.resize(std::min(want, kReadChunk));
      n = sys.pread(file.fd, chunk.data(), chunk.size(), offset);
      if (n > 0) {
        WriteThrough(out, std::string_view(chunk.data(), static_cast<size_t>(n)));
        offset += n;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseHostError(errno, "cannot write", out.path);
    if (n == 0)
      RaiseError(err::kPastEnd, "cannot copy " + ShownPath(file.path) + ": it got shorter while it was copied");
  }
}

void CopyLines(InputFile& file, long long from, OutputFile& out) {
  ReadBuffer chunk;
  chunk.resize(kScanChunk);
  long long offset = from;
  while (true) {
    // Plain lines are read, checked and written as bytes in one pass.
    size_t size = filelines_read_at(file, offset, chunk);
    if (size == 0) return;  // the physical end, right after a line end
    size_t stop = 0;
    size_t plain = filelines_plain_lines(chunk.data(), size, stop);
    if (plain > 0) WriteThrough(out, std::string_view(chunk.data(), plain));
    offset += static_cast<long long>(plain);
    if (plain > 0 && stop == size) continue;  // the rest, if any, a line cut by the chunk's end
    // Here starts a line that is not plain (or longer than the chunk), or
    // the text ends (a Ctrl-Z at a line's start): that line goes by the rules.
    SeekFile(file, offset);
    if (AtEndOfFile(file)) return;
    CopyLine(file, out);
    offset = FilePosition(file);
  }
}

void CloseFile(InputFile& file) {
  if (file.fd < 0) return;
  int fd = file.fd;
  file.fd = -1;
  file.buffer.release();
  CloseDescriptor(fd, file.path);
}

void FlushOutput(OutputFile& file) {
  std::string_view pending = file.buffer;
  size_t done = 0;
  while (done < pending.size()) {
    ssize_t n = sys.write(file.fd, pending.data() + done, pending.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      file.buffer.erase(0, done);
      RaiseHostError(err, "cannot write", file.path);
    }
    done += static_cast<size_t>(n);
  }
  file.buffer.clear();
}

void WriteThrough(OutputFile& file, std::string_view bytes) {
  FlushOutput(file);
  while (!bytes.empty()) {
    // The host takes a long text several times faster in pieces of a
    // megabyte than in one write.
    ssize_t n = sys.write(file.fd, bytes.data(), std::min(bytes.size(), kWritePiece));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseHostError(errno, "cannot write", file.path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void WriteLineStart(OutputFile& file, std::string_view text) {
  // The reader keeps a CR in the line only right after an LF, and the CR LF
  // of the line end would stay in the line after a last LF. So that the text
  // reads back as one line and no byte of it is lost, a CR without an LF
  // before it gets one, and a text that ends in an LF gets a CR. (Lines read
  // from a file never need either, but for the file's last line ending in LF.)
  for (size_t from = 0; from < text.size();) {
    size_t cr = text.find('\r', from);
    if (cr == std::string_view::npos) cr = text.size();
    WriteBytes(file, text.substr(from, cr - from));
    if (cr == text.size()) break;
    if (cr == 0 || text[cr - 1] != '\n') WriteBytes(file, "\n");
    WriteBytes(file, "\r");
    from = cr + 1;
  }
}

void WriteLine(OutputFile& file, std::string_view text) {
  WriteLineStart(file, text);
  if (!text.empty() && text.back() == '\n') WriteBytes(file, "\r");
  WriteBytes(file, "\r\n");
}

void WriteBytes(OutputFile& file, std::string_view bytes) {
  // Pieces larger than the buffer go straight to the host, so that memory
  // never holds a second copy of a long line.
  if (bytes.size() >= kReadChunk) {
    WriteThrough(file, bytes);
    return;
  }
  file.buffer.append(bytes);
  if (file.buffer.size() >= kReadChunk) FlushOutput(file);
}

void SyncFile(OutputFile& file) {
  FlushOutput(file);
  if (sys.fsync(file.fd) != 0) RaiseHostError(errno, "cannot write", file.path);
}

void CloseFile(OutputFile& file) {
  if (file.fd < 0) return;
  try {
    FlushOutput(file);
  } catch (...) {
    ::close(file.fd);
    file.fd = -1;
    throw;
  }
  int fd = file.fd;
  file.fd = -1;
  CloseDescriptor(fd, file.path);
}

void CloseFileQuietly(OutputFile& file) {
  try {
    CloseFile(file);
  } catch (const QvError&) {}
}

void CloseDescriptor(int fd, const std::string& path) {
  if (sys.close(fd) != 0 && errno != EINTR) RaiseHostError(errno, "cannot close", path);
}

namespace {

// FindWordAnyCase, built for the machine (see FILES_VECTOR_CLONES).
FILES_VECTOR_CLONES size_t filelines_find_word(std::string_view text, std::string_view word) {
  if (word.empty()) return 0;
  if (text.size() < word.size()) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto first = static_cast<unsigned char>(word.front() | kLowerCaseBit);
  const auto last = static_cast<unsigned char>(word.back() | kLowerCaseBit);
  // A candidate may start at 0..lastStart; blocks without one are passed over whole.
  const size_t lastStart = text.size() - word.size();
  for (size_t at = 0; at <= lastStart;) {
    size_t block = std::min(kBlockBytes, lastStart + 1 - at);
    if (block == kBlockBytes && at + kBlockBytes + word.size() <= text.size() &&
        !filelines_block_may_have(bytes + at, first, last, word.size())) {
      at += block;
      continue;
    }
    for (size_t i = at; i < at + block; ++i) {
      size_t k = 0;
      while (k < word.size() && (bytes[i + k] | kLowerCaseBit) == static_cast<unsigned char>(word[k] | kLowerCaseBit))
        ++k;
      if (k == word.size()) return i;
    }
    at += block;
  }
  return std::string_view::npos;
}

// CountByte, built for the machine: a block's count fits in a byte.
FILES_VECTOR_CLONES size_t filelines_count_byte(std::string_view text, char byte) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto wanted = static_cast<unsigned char>(byte);
  size_t total = 0, at = 0;
  for (; at + kBlockBytes <= text.size(); at += kBlockBytes) {
    unsigned char count = 0;
    for (size_t i = 0; i < kBlockBytes; ++i) count = static_cast<unsigned char>(count + (bytes[at + i] == wanted));
    total += count;
  }
  for (; at < text.size(); ++at) total += static_cast<size_t>(bytes[at] == wanted);
  return total;
}

}  // namespace

size_t FindWordAnyCase(std::string_view text, std::string_view word) { return filelines_find_word(text, word); }

size_t CountByte(std::string_view text, char byte) { return filelines_count_byte(text, byte); }
