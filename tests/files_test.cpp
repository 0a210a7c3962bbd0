// The file services: the line-reading rules on small byte fixtures, writing
// with CR LF, the pieces-wise line scan and copy, the verbatim test and the
// kernel copy, files that are no regular files, the host error table,
// temporary files and the fault seam.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/error_of.h"
#include "console/error.h"
#include "files/files.h"
#include "tests/support/file_helpers.h"
#include "tests/support/file_faults.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

// All lines of the file path, read with the file services.
std::vector<std::string> ReadAllLines(const std::string& path) {
  InputFile file;
  OpenForReading(file, path);
  std::vector<std::string> lines;
  while (!AtEndOfFile(file)) lines.push_back(ReadLine(file));
  CloseFile(file);
  return lines;
}


// Lines shown with their control bytes visible, for failure messages.
std::string Show(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += '[';
    for (char c : line) {
      if (c == '\r') text += "<CR>";
      else if (c == '\n') text += "<LF>";
      else text += c;
    }
    text += ']';
  }
  return text;
}

struct FilesTest : ::testing::Test {
  TempFolder folder;
  void TearDown() override { ClearFileFaults(); }
};

TEST_F(FilesTest, LinesFollowTheReadingRules) {
  // The bytes of a file and the lines read from it.
  const TableCase<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\n", {"a", ""}},
      {"a\nb", {"a\nb"}},                   // a lone LF stays in the line
      {"a\n", {"a\n"}},
      {"a\n\rb\r\n", {"a\n\rb"}},           // and so does the CR right after it
      {"a\n\r\rb", {"a\n\r", "b"}},         // the next CR ends the line again
      {"\n\r\n", {"\n\r\n"}},
      {"a\r\n\nb\r\n", {"a", "\nb"}},       // an LF at the start of a line is lone
      {"a\0b\0\r\n"s, {"ab"}},              // NUL dropped
      {"a\r\0\nb"s, {"a", "b"}},            // even between CR and LF
      {"\0\0"s, {}},
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}},   // Ctrl-Z ends the file
      {"\x1a" "abc\r\n", {}},
      {"abc\r\n\x1a", {"abc"}},
      {"a\tb \r\n", {"a\tb "}},
  };
  for (const auto& c : cases) {
    WriteFileBytes("in.txt", c.input);
    ExpectCase(c, ReadAllLines("in.txt"));
  }
}

TEST_F(FilesTest, LineEndsAcrossTheReadBuffer) {
  // CR and LF on both sides of every chunk boundary near 64 KiB.
  for (size_t length = 65530; length <= 65540; ++length) {
    WriteFileBytes("in.txt", std::string(length, 'x') + "\r\n" + "y\n\r" + "\r\n");
    std::vector<std::string> expected = {std::string(length, 'x'), "y\n\r"};
    EXPECT_EQ(ReadAllLines("in.txt"), expected) << "length " << length;
  }
}

TEST_F(FilesTest, AVeryLongLineIsOneLine) {
  std::string longLine(5'000'000, 'a');
  longLine[1'234'567] = '\n';
  WriteFileBytes("in.txt", longLine + "\rend");
  std::vector<std::string> lines = ReadAllLines("in.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0] == longLine);
  EXPECT_EQ(lines[1], "end");
}

TEST_F(FilesTest, ReadingPastTheEndIsError62) {
  WriteFileBytes("in.txt", "only\r\n");
  InputFile file;
  OpenForReading(file, "in.txt");
  EXPECT_EQ(ReadLine(file), "only");
  EXPECT_TRUE(AtEndOfFile(file));
  EXPECT_EQ(ErrorOf([&] { ReadLine(file); }), err::kPastEnd);
}

TEST_F(FilesTest, MemoryStaysFlatWhileReadingALargeFile) {
  // 64 MiB in four million lines, written and read through the services.
  {
    OutputFile out;
    CreateForWriting(out, "big.txt");
    std::string line(14, 'z');
    for (int i = 0; i < 4'000'000; ++i) WriteLine(out, line);
    CloseFile(out);
  }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  InputFile file;
  OpenForReading(file, "big.txt");
  long count = 0;
  while (!AtEndOfFile(file)) count += ReadLine(file).size() == 14;
  CloseFile(file);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(count, 4'000'000);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes grown";
}

TEST_F(FilesTest, WrittenLinesEndWithCrLf) {
  WriteFileBytes("out.txt", "old content that is longer");
  OutputFile out;
  CreateForWriting(out, "out.txt");
  WriteLine(out, "one");
  WriteLine(out, "");
  WriteLine(out, "a\nb");
  CloseFile(out);
  EXPECT_EQ(ReadFileBytes("out.txt"), "one\r\n\r\na\nb\r\n");
}

TEST_F(FilesTest, HostErrorTable) {
  // A host errno and the error number it becomes.
  const TableCase<int, int> cases[] = {
      {ENOENT, 53}, {EACCES, 70},      {EPERM, 70},  {ENOSPC, 61},  {EFBIG, 61},
      {EDQUOT, 61}, {EMFILE, 67},      {ENFILE, 67}, {ENAMETOOLONG, 64}, {EINVAL, 64},
      {EIO, 57},    {EXDEV, 74},       {EEXIST, 58}, {ENOMEM, 7},   {EISDIR, 75},
      {ENOTDIR, 75}, {EROFS, 75},      {ELOOP, 75},  {ECHILD, kOtherFileError},
  };
  for (const auto& c : cases) ExpectCase(c, HostErrorNumber(c.input, "QV.CFG"));
  EXPECT_EQ(HostErrorNumber(ENOENT, "no-such-folder/QV.CFG"), 76);
}

TEST_F(FilesTest, OpeningFailuresCarryTheirNumbers) {
  ::mkdir("folder", 0755);
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "missing.txt"); }), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "no-such-folder/x.txt"); }), err::kPathNotFound);
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "folder"); }), err::kPathAccess);
  EXPECT_EQ(ErrorOf([] { OutputFile f; CreateForWriting(f, "no-such-folder/x.txt"); }), err::kPathNotFound);
  EXPECT_EQ(ErrorOf([] { DeleteFile("missing.txt"); }), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([] { RenameFile("missing.txt", "other.txt"); }), err::kFileNotFound);
}

TEST_F(FilesTest, ATemporaryFileIsUnnamedUntilCompleteAndTakesTheOldMode) {
  // Where the file system makes unnamed files, and where it does not.
  for (bool unnamedFiles : {true, false}) {
    SCOPED_TRACE(unnamedFiles ? "unnamed files" : "no unnamed files");
    ClearFileFaults();
    if (!unnamedFiles) InjectFileFault(FileStep::Unnamed, 0, EOPNOTSUPP);
    ::mkdir("sub", 0755);
    WriteFileBytes("old.cfg", "old\r\n");
    ::chmod("old.cfg", 0640);
    InputFile like;
    OpenForReading(like, "old.cfg");
    mode_t oldMask = ::umask(077);
    OutputFile out;
    CreateTempLike(out, "sub", "QV.CFG", like, "QV.CFG");
    ::umask(oldMask);
    EXPECT_EQ(out.path.rfind(std::string("sub/QV.CFG") + kTempMark, 0), 0u) << out.path;
    EXPECT_EQ(out.path.size(), std::string("sub/QV.CFG").size() + std::string(kTempMark).size() + 8) << out.path;
    EXPECT_EQ(FolderListing("sub"), unnamedFiles ? "" : out.path.substr(4)) << "a name only where needed";
    WriteLine(out, "x");
    SyncFile(out);
    NameTempFile(out);
    EXPECT_EQ(FolderListing("sub"), out.path.substr(4));
    EXPECT_EQ(FilePermissions(out.path), 0640u);
    CloseFile(out);
    EXPECT_EQ(ReadFileBytes(out.path), "x\r\n");
    ::unlink(out.path.c_str());
  }
}

TEST_F(FilesTest, SymbolicLinkResolvesToItsTarget) {
  ::mkdir("real", 0755);
  WriteFileBytes("real/target.cfg", "x");
  ASSERT_EQ(::symlink("real/target.cfg", "link.cfg"), 0);
  EXPECT_TRUE(IsSymbolicLink("link.cfg"));
  EXPECT_FALSE(IsSymbolicLink("real/target.cfg"));
  std::string real = std::filesystem::canonical(folder.path).string();
  EXPECT_EQ(ResolveLinkTarget("link.cfg"), real + "/real/target.cfg");
  EXPECT_EQ(FolderOf(ResolveLinkTarget("link.cfg")), real + "/real");
  EXPECT_EQ(FolderOf("QV.CFG"), ".");
  EXPECT_EQ(FolderOf("/QV.CFG"), "/");
}

TEST_F(FilesTest, InjectedFaultFailsTheNthOperationOnce) {
  WriteFileBytes("in.txt", "x\r\n");
  InjectFileFault(FileStep::Open, 2, EIO);
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "in.txt"); }), 0);
  EXPECT_FALSE(FileFaultFired());
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "in.txt"); }), err::kDeviceIo);
  EXPECT_TRUE(FileFaultFired());
  EXPECT_EQ(ErrorOf([] { InputFile f; OpenForReading(f, "in.txt"); }), 0);
  EXPECT_EQ(FileStepCount(FileStep::Open), 3);

  ClearFileFaults();
  InjectFileFault(FileStep::Write, 1, ENOSPC);
  EXPECT_EQ(ErrorOf([] {
              OutputFile f;
              CreateForWriting(f, "out.txt");
              WriteLine(f, "x");
              CloseFile(f);
            }),
            err::kDiskFull);
  InjectFileFault(FileStep::Read, 0, EIO);
  EXPECT_EQ(ErrorOf([] { ReadAllLines("in.txt"); }), err::kDeviceIo);
  EXPECT_EQ(ErrorOf([] { ReadAllLines("in.txt"); }), err::kDeviceIo) << "nth 0 fails every time";
}

// Copies the lines of in.txt to out.txt in four ways and returns the bytes:
// what WriteLine writes for each line read, what CopyLine writes, what
// CopyLines writes, and (when RangeIsVerbatim says the bytes may be copied)
// what CopyRange copies.
struct FourCopies {
  std::string written, copied, ranged, lines;
  bool verbatim = false;
};
FourCopies CopyFourWays(const std::string& bytes) {
  WriteFileBytes("in.txt", bytes);
  FourCopies result;
  {
    OutputFile out;
    CreateForWriting(out, "out.txt");
    for (const std::string& line : ReadAllLines("in.txt")) WriteLine(out, line);
    CloseFile(out);
    result.written = ReadFileBytes("out.txt");
  }
  {
    InputFile in;
    OpenForReading(in, "in.txt");
    OutputFile out;
    CreateForWriting(out, "out.txt");
    while (!AtEndOfFile(in)) CopyLine(in, out);
    CloseFile(out);
    result.copied = ReadFileBytes("out.txt");
    CreateForWriting(out, "out.txt");
    CopyLines(in, 0, out);
    CloseFile(out);
    result.lines = ReadFileBytes("out.txt");
    long long end = 0;
    result.verbatim = RangeIsVerbatim(in, 0, end);
    if (result.verbatim) {
      CreateForWriting(out, "out.txt");
      CopyRange(in, 0, end, out);
      CloseFile(out);
      result.ranged = ReadFileBytes("out.txt");
    }
  }
  return result;
}

// The bytes of a file, printed by their end when long.
struct FileBytes {
  std::string bytes;
};

// Shows the bytes (the last 20 of a long file) in a failure message.
std::ostream& operator<<(std::ostream& os, const FileBytes& f) {
  const size_t kShownWhole = 40, kShownTail = 20;
  const std::string& b = f.bytes;
  return os << Show({b.size() > kShownWhole ? "..." + b.substr(b.size() - kShownTail) : b});
}

TEST_F(FilesTest, CopiesLineByLineAndAsBytesGiveWhatWritingTheLinesGives) {
  const std::string mb(kScanChunk - 1, 'm');  // puts the next byte at the verbatim test's chunk edge
  // The bytes, and whether they are exactly the lines written back.
  const TableCase<FileBytes, bool> cases[] = {
      {{""}, true},
      {{"a\r\nb\r\n"}, true},
      {{"\r\n\r\n"}, true},
      {{"a\r\n\r\n"}, true},
      {{"a\nb\r\n"}, true},            // a lone LF is text
      {{"x\n\rb\r\n"}, true},          // a CR after a lone LF is text
      {{"a\n\r\nb\r\n"}, true},
      {{"a\r\nb\r\n\x1a" "after"}, true},  // Ctrl-Z ends the text
      {{"a\rb\r\n"}, false},           // a CR line end without LF
      {{"a\r\nb"}, false},              // a last line without line end
      {{"a\r\nb\n"}, false},
      {{"a\n\r\n"}, false},            // the last line is "a LF CR LF": it has no line end
      {{"a\0b\r\n"s}, false},           // a NUL is dropped
      {{"a\r\nb\x1a"}, false},
      {{"a\r"}, false},
      {{mb + "\r\nz\r\n"}, true},     // CR LF across the chunk edge
      {{mb + "\rz\r\n"}, false},
      {{mb + "\r"}, false},
      {{mb.substr(1) + "\n\r\nz\r\n"}, true},
      {{"a\r\nb\0\r\nc\r\n" + mb + "\r\nd\re\r\n"s}, false},  // plain, not, plain, not, plain
      {{"a\r\n" + mb + mb + "\r\nz\r\n"}, true},               // a line longer than the chunk
      {{"a\r\nb\r\n" + mb + "\x1a" "after"}, false},             // Ctrl-Z in a line
  };
  for (const auto& c : cases) {
    FourCopies copies = CopyFourWays(c.input.bytes);
    ExpectCase(c, copies.verbatim);
    // Every way of copying gives what writing the lines gives.
    SCOPED_TRACE(CaseName(c));
    EXPECT_EQ(copies.copied, copies.written) << "CopyLine";
    EXPECT_EQ(copies.lines, copies.written) << "CopyLines";
    if (copies.verbatim) {
      EXPECT_EQ(copies.ranged, copies.written) << "CopyRange";
    }
  }
}

// The block test of the exhaustive test: "a" at the start of the line.
bool StartsWithA(std::string_view head) { return !head.empty() && head[0] == 'a'; }

// SkipLinesUntil passes over the same lines as reading them one by one and
// stops at the start of the first one that starts with "a".
void ExpectSkipStopsWhereReadingStops(const std::string& bytes) {
  std::vector<std::string> lines = ReadAllLines("in.txt");
  size_t expected = 0;
  while (expected < lines.size() && !StartsWithA(lines[expected])) ++expected;
  InputFile in;
  OpenForReading(in, "in.txt");
  long count = 0;
  ASSERT_EQ(SkipLinesUntil(in, 8, StartsWithA, "a", count), expected < lines.size()) << Show({bytes});
  ASSERT_EQ(count, static_cast<long>(expected)) << Show({bytes});
  if (expected < lines.size()) {
    ASSERT_EQ(ReadLine(in), lines[expected]) << Show({bytes});
  }
}

TEST_F(FilesTest, EveryShortTextIsVerbatimExactlyWhenItsLinesWrittenBackGiveItsBytes) {
  // Every text of up to four bytes of CR, LF, NUL, Ctrl-Z and a letter,
  // between plain lines long enough that the fast test takes its blocks
  // across it: the fast test of plain lines and the line reader must agree
  // with what writing the lines back gives.
  const char alphabet[] = {'a', '\r', '\n', '\0', kEndOfTextByte};
  const std::string plain = "plain line of the setup, long enough for a block of the test\r\n";
  constexpr size_t kLongest = 4;
  for (size_t length = 0; length <= kLongest; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= std::size(alphabet);
    for (size_t n = 0; n < combinations; ++n) {
      std::string text;
      for (size_t i = 0, rest = n; i < length; ++i, rest /= std::size(alphabet)) text += alphabet[rest % std::size(alphabet)];
      for (const std::string& bytes : {text, plain + text + plain}) {
        FourCopies copies = CopyFourWays(bytes);
        ExpectSkipStopsWhereReadingStops(bytes);
        std::string upToEnd = bytes.substr(0, bytes.find(kEndOfTextByte));
        ASSERT_EQ(copies.verbatim, copies.written == upToEnd) << Show({bytes});
        ASSERT_EQ(copies.copied, copies.written) << Show({bytes});
        if (copies.verbatim) {
          ASSERT_EQ(copies.ranged, copies.written) << Show({bytes});
        }
      }
    }
  }
}

// A line scanned, and how much of its start is kept.
struct ScanInput {
  std::string line;
  size_t keep;
};

// Names the line by its length in a failure message.
std::ostream& operator<<(std::ostream& os, const ScanInput& s) {
  return os << "{a line of " << s.line.size() << " bytes, keep " << s.keep << "}";
}

// What the scan tells of the line.
struct ScanFound {
  bool found, whole;
  bool operator==(const ScanFound&) const = default;
};

// Prints the scan's answer in a failure message.
std::ostream& operator<<(std::ostream& os, const ScanFound& f) {
  return os << "{found " << f.found << ", whole " << f.whole << "}";
}

TEST_F(FilesTest, ScanLineKeepsTheStartAndFindsThePatternAnywhere) {
  const std::string far(200'000, 'x');
  const TableCase<ScanInput, ScanFound> cases[] = {
      {{"  Colors   1 2 3", 8}, {true, false}},
      {{"  Colors", 8}, {true, true}},
      {{"color", 8}, {false, true}},
      {{far + "Colors", 8}, {true, false}},
      {{std::string(kReadChunk - 3, 'y') + "Colors" + far, 64}, {true, false}},  // across a read chunk
      {{far + "Color\0s"s, 8}, {true, false}},  // a NUL is dropped before the test
      {{far + "Colo", 8}, {false, false}},
      {{far, 300'000}, {false, true}},
  };
  for (const auto& c : cases) {
    const ScanInput& in = c.input;
    WriteFileBytes("in.txt", in.line + "\r\nnext\r\n");
    InputFile file;
    OpenForReading(file, "in.txt");
    std::string head;
    LineScan scan = ScanLine(file, in.keep, head, "Colors");
    ExpectCase(c, ScanFound{scan.found, scan.whole});
    // The kept start is the line's, without its NULs.
    SCOPED_TRACE(CaseName(c));
    std::string clean = in.line;
    clean.erase(std::remove(clean.begin(), clean.end(), '\0'), clean.end());
    EXPECT_EQ(head, clean.substr(0, in.keep));
    EXPECT_EQ(ReadLine(file), "next") << "the scan takes the line end too";
  }
}

TEST_F(FilesTest, AHugeLineIsScannedAndCopiedWithoutBeingHeld) {
  constexpr size_t kMegabytes = 128;
  {
    OutputFile out;
    CreateForWriting(out, "huge.txt");
    std::string piece(1024 * 1024, 'h');
    for (size_t i = 0; i < kMegabytes; ++i) WriteBytes(out, piece);
    WriteBytes(out, "\r\n");
    CloseFile(out);
  }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  InputFile in;
  OpenForReading(in, "huge.txt");
  std::string head;
  LineScan scan = ScanLine(in, 8, head, "Colors");
  EXPECT_FALSE(scan.found);
  SeekFile(in, 0);
  OutputFile out;
  CreateForWriting(out, "copy.txt");
  CopyLine(in, out);
  CloseFile(out);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(head, "hhhhhhhh");
  struct stat st {};
  ASSERT_EQ(::stat("copy.txt", &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), kMegabytes * 1024 * 1024 + 2);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes grown";
}

TEST_F(FilesTest, AFifoADeviceAndAFolderAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  ::mkdir("folder", 0755);
  ASSERT_EQ(::symlink("fifo", "to-fifo"), 0);
  ASSERT_EQ(::symlink("/dev/zero", "to-zero"), 0);
  for (const char* path : {"fifo", "to-fifo", "/dev/zero", "to-zero", "/dev/null", "folder"}) {
    SCOPED_TRACE(path);
    // Opening the FIFO would wait for a writer; this returns at once.
    EXPECT_EQ(ErrorOf([&] {
                InputFile file;
                OpenForReading(file, path);
              }),
              err::kPathAccess);
  }
}

// True when path names the file that is open as file (the check the save makes).
bool NameIsOpenFile(const std::string& path, const InputFile& file) {
  FileIdentity named = NameIdentity(path), open = IdentityOf(file);
  return named.device == open.device && named.inode == open.inode;
}

TEST_F(FilesTest, TheIdentityTellsAChangedFile) {
  WriteFileBytes("a.txt", "one\r\n");
  InputFile file;
  OpenForReading(file, "a.txt");
  FileIdentity first = IdentityOf(file);
  EXPECT_TRUE(SameIdentity(first, IdentityOf(file)));
  EXPECT_TRUE(NameIsOpenFile("a.txt", file));
  WriteFileBytes("a.txt", "two\r\n");  // same size, same file, rewritten
  EXPECT_FALSE(SameIdentity(first, IdentityOf(file)));
  ASSERT_EQ(::rename("a.txt", "b.txt"), 0);
  WriteFileBytes("a.txt", "one\r\n");
  EXPECT_FALSE(NameIsOpenFile("a.txt", file));
}

// The block test of the line reader's tests: "X" at the start of the line.
bool StartsWithX(std::string_view head) { return !head.empty() && head[0] == 'X'; }

TEST_F(FilesTest, SkipLinesUntilStopsAtTheSameLineAsReadingLineByLine) {
  const std::string pad(kReadChunk - 7, 'p');  // moves what follows across the read chunk's edge
  const std::string bodies[] = {
      "a\r\nb\r\nXc\r\nd\r\n", "a\rb\r\nXc\r\n",      "a\nX\r\nXc\r\n",   "a\0\r\n\0Xc\r\n"s,
      "a\r\nb\r\n",            "a\r\nb",                   "a\n\rX\r\nX\r\n", "a\r\n\x1a" "X\r\n",
      "\r\n\r\nX",             "a\r\n" + pad + "\r\nX\r\n",
  };
  for (const std::string& body : bodies) {
    for (const std::string& lead : {std::string(), pad + "\r\n", pad.substr(3) + "\r\n"}) {
      std::string bytes = lead + body;
      SCOPED_TRACE(Show({body}) + " after " + std::to_string(lead.size()) + " bytes");
      WriteFileBytes("in.txt", bytes);
      // Line by line: the count before the first line starting with X.
      std::vector<std::string> lines = ReadAllLines("in.txt");
      long expected = 0;
      while (expected < static_cast<long>(lines.size()) && !StartsWithX(lines[static_cast<size_t>(expected)])) ++expected;
      bool expectFound = expected < static_cast<long>(lines.size());
      InputFile in;
      OpenForReading(in, "in.txt");
      long count = 0;
      EXPECT_EQ(SkipLinesUntil(in, 8, StartsWithX, "X", count), expectFound);
      EXPECT_EQ(count, expected);
      if (expectFound) {
        EXPECT_EQ(ReadLine(in), lines[static_cast<size_t>(expected)]) << "stops at that line's start";
      }
    }
  }
}

// The lines of bytes by the reading rules, worked out byte by byte.
std::vector<std::string> ModelLines(const std::string& bytes) {
  std::string text;  // NULs dropped, the end at the first Ctrl-Z
  for (char c : bytes) {
    if (c == kEndOfTextByte) break;
    if (c != 0) text += c;
  }
  std::vector<std::string> lines;
  std::string line;
  bool started = false, afterLoneLf = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    started = true;
    if (c == '\r' && !afterLoneLf) {
      lines.push_back(line);
      line.clear();
      started = false;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    afterLoneLf = c == '\n';
  }
  if (started) lines.push_back(line);
  return lines;
}

TEST_F(FilesTest, ALongLineReadIntoItsReservedRoomFollowsTheReadingRules) {
  // A line that reads straight into the room reserved for it stops at every
  // byte that the rules decide on, wherever it stands: at the start of a
  // read into the room, in its middle, at its end, past the room.
  const size_t length = 3'000'000;
  const size_t places[] = {kReadChunk - 1, kReadChunk + 1, 2 * kReadChunk, 1'000'003, 1'048'576, length - 1};
  const std::string stops[] = {"\0"s, "\n", "\n\r", "\r", "\r\n", "\x1a", "\r\0\n"s};
  for (size_t place : places)
    for (const std::string& stop : stops)
      for (const std::string& end : {"\r\nnext\r\n"s, ""s}) {
        std::string bytes(length, 'x');
        bytes.insert(place, stop);
        bytes += end;
        SCOPED_TRACE(Show({stop}) + " at " + std::to_string(place) + (end.empty() ? ", no line end" : ""));
        WriteFileBytes("in.txt", bytes);
        const std::vector<std::string> expected = ModelLines(bytes);
        for (size_t room : {length, length + 8 * kReadChunk}) {
          InputFile in;
          OpenForReading(in, "in.txt");
          std::vector<std::string> lines;
          while (!AtEndOfFile(in)) {
            std::string line;
            ReserveRoom(line, room);
            ReadLineInto(in, line);
            lines.push_back(std::move(line));
          }
          ASSERT_EQ(lines.size(), expected.size()) << "room " << room;
          for (size_t k = 0; k < lines.size(); ++k) EXPECT_TRUE(lines[k] == expected[k]) << "line " << k;
        }
      }
}

TEST_F(FilesTest, NextLineIsComparesTheWholeTextOfTheLine) {
  const std::string longText(3 * kReadChunk + 5, 'y');
  std::string longOther = longText;
  longOther.back() = 'z';
  struct Case {
    std::string file;  // the file: its first line is compared, the second read after it
    std::string head, rest;
    bool same;
  };
  const Case cases[] = {
      {"abc\r\nnext\r\n", "", "abc", true},
      {"abc\r\nnext\r\n", "a", "bc", true},
      {"abc\r\nnext\r\n", "abc", "", true},
      {"abc\r\nnext\r\n", "ab", "", false},
      {"abc\r\nnext\r\n", "ab", "cd", false},
      {"abc\r\nnext\r\n", "x", "bc", false},
      {"a\0bc\r\nnext\r\n"s, "ab", "c", true},  // as read: NUL dropped
      {"a\nb\r\nnext\r\n", "a\n", "b", true},
      {"\r\nnext\r\n", "", "", true},
      {"\r\nnext\r\n", "", "x", false},
      {longText + "\r\nnext\r\n", "yy", longText.substr(2), true},
      {longText + "\r\nnext\r\n", longText.substr(0, kReadChunk + 3), longText.substr(kReadChunk + 3), true},
      {longText + "\r\nnext\r\n", "yy", longOther.substr(2), false},
      {longText + "\r\nnext\r\n", "", longText + "y", false},
      {longText + "\r\nnext\r\n", "", longText.substr(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show({c.file.substr(0, 12), c.head.substr(0, 12)}) + " " + std::to_string(c.rest.size()));
    WriteFileBytes("in.txt", c.file);
    InputFile in;
    OpenForReading(in, "in.txt");
    EXPECT_EQ(NextLineIs(in, c.head, c.rest), c.same);
    EXPECT_EQ(ReadLine(in), "next") << "the next line follows";
  }
}

}  // namespace
