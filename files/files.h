// File services: text files read line by line and written line by line
// (files/filelines.cpp), the steps of a safe rewrite: new files made
// beside the old one, kernel copies of byte ranges, locks, identity checks,
// links, atomic renames, removal of an earlier run's leftovers
// (files/rewrite.cpp), the metadata a new file takes over
// (files/filemeta.cpp), and the mapping of host errors onto the program's
// error numbers (files/fileerrors.cpp). Every system call goes through the
// table of files/syscalls.h, which tests replace to make a step fail.
// Every failure is raised with RaiseError, with what failed as its detail.
//
// Reading rules: a line ends at CR, and an LF directly after that CR belongs to
// the line end; an LF without a CR before it stays in the line, and so does a
// CR directly after such an LF. NUL bytes are dropped before any other rule
// applies. Byte 26 (Ctrl-Z) or the physical end ends the file; a last line
// without a line end is still a line. Lines have no length limit. Reading is
// buffered: memory does not grow with the size of the file, and ScanLine and
// CopyLine do not hold a line either. Only regular files are read; a read
// ends the run through SignalsCheckStop when a stop was requested (unless the file's
// stopChecks is off).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>

#include "console/error.h"

// The bytes of one read of the line reader, and of one read of the verbatim test.
inline constexpr size_t kReadChunk = 128 * 1024;
inline constexpr size_t kScanChunk = 1024 * 1024;

// Bytes read from a file, in memory that starts on a page boundary: the host
// copies into such memory several times faster than into memory that does not.
struct ReadBuffer {
  ReadBuffer() = default;
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  ~ReadBuffer();
  char* data() { return bytes; }
  const char* data() const { return bytes; }
  size_t size() const { return length; }
  char operator[](size_t i) const { return bytes[i]; }
  operator std::string_view() const { return {bytes, length}; }
  // Makes the size n, keeping the bytes up to the smaller of both sizes.
  void resize(size_t n);
  void clear() { length = 0; }
  // Gives the memory back.
  void release();

 private:
  char* bytes = nullptr;
  size_t length = 0;
  size_t room = 0;
};

// A text file open for reading.
struct InputFile {
  int fd = -1;
  std::string path;
  ReadBuffer buffer;         // bytes read from the file and not yet used
  size_t pos = 0;            // next unused byte of buffer
  bool physicalEnd = false;  // the host reported the end of the file
  bool ended = false;        // Ctrl-Z seen or the physical end reached
  bool afterLoneLf = false;  // the last byte taken was an LF that ended no line
  long long chunkStart = 0;  // the file offset of buffer[0]
  // Places where a line as written back would differ from its bytes in the
  // file: a NUL dropped, a CR line end without its LF, a last line without a
  // line end. While it stays the same, the bytes read are exactly what
  // writing the lines back would give.
  long long irregular = 0;
  bool stopChecks = true;  // reads end the run through SignalsCheckStop on a stop request
  // Lines of plain CR LF ends only (no NUL, Ctrl-Z or lone LF) fill buffer
  // up to cleanEnd, once cleanKnown; SkipLinesUntil takes them at speed.
  bool cleanKnown = false;
  size_t cleanEnd = 0;

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();  // closes quietly when still open
};

// A file open for writing; lines are gathered in a buffer and written in blocks.
struct OutputFile {
  int fd = -1;
  std::string path;  // a temporary file's name (the one it gets, while unnamed)
  std::string buffer;
  // A temporary file: made unnamed (O_TMPFILE) until NameTempFile, in folder
  // for base.
  bool unnamed = false;
  std::string folder, base;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes quietly when still open, unwritten bytes are lost
};

// Opens path for reading (error 53 when missing, 76 when its folder is, 75
// when it is no regular file: a FIFO, a device or a folder is never opened
// for reading, so nothing blocks or runs on without end; 70 for a link on
// the way that FollowPath refuses).
void OpenForReading(InputFile& file, const std::string& path);
// The file offset of the next byte not yet taken.
long long FilePosition(const InputFile& file);
// Goes on reading at the file offset offset (the start of a line).
void SeekFile(InputFile& file, long long offset);

// What ScanLine found in a line.
struct LineScan {
  bool found = false;                  // the pattern stands in the line (true for an empty pattern)
  bool whole = false;                  // head holds the whole line
  size_t length = 0;                   // the bytes of the line's text
  size_t at = std::string_view::npos;  // where the pattern first stands in it
};
// The digest of a line's text (XXH3, 128 bits) and its length: what tells a
// line that is not held from any other text, byte for byte.
struct LineDigest {
  uint64_t low = 0, high = 0;
  long long length = 0;
  bool operator==(const LineDigest&) const = default;
};
// Reads past the next line, keeping at most its first keep bytes in head,
// and looks for pattern in the whole line; memory stays within keep bytes.
// With digest, a line longer than keep gets the digest of its whole text
// there, taken in the same pass (a shorter one is whole in head).
LineScan ScanLine(InputFile& file, size_t keep, std::string& head, std::string_view pattern,
                  LineDigest* digest = nullptr);
// Reads past the next line; true when its text has the digest expected.
// Memory does not grow with the line.
bool NextLineHasDigest(InputFile& file, const LineDigest& expected);
// Copies the next line to out as CopyLine does, but for the first skip bytes
// of its text (which the caller has written), and checks it against the
// digest expected in the same pass: false when the line is not the one of
// that digest (out then holds a part of it, and no line end).
bool CopyLineChecked(InputFile& in, OutputFile& out, size_t skip, const LineDigest& expected);
// The same for a line at offset from whose bytes in the file are exactly its
// text, then CR LF: read, checked and written in large pieces, without
// the line reader.
bool CopyPlainLineChecked(InputFile& in, long long from, OutputFile& out, size_t skip, const LineDigest& expected);
// Reads past whole lines as long as starts(the line's first keep characters)
// is false, adding one to count for each; stops at the start of the first
// line for which it is true (and returns true), or at the end of the file.
// A line for which starts is true holds word (letters, in any case) in its
// first keep characters: plain CR LF lines without it are passed over at
// memory speed. Memory stays within keep bytes.
bool SkipLinesUntil(InputFile& file, size_t keep, bool (*starts)(std::string_view head), std::string_view word,
                    long& count);
// The position of the first place where word (letters a to z) stands in
// text in any case, npos when nowhere.
size_t FindWordAnyCase(std::string_view text, std::string_view word);
// How many bytes of text are byte.
size_t CountByte(std::string_view text, char byte);
// Reads past the next line; true when its text is head followed by rest.
// Memory does not grow with the line.
bool NextLineIs(InputFile& file, std::string_view head, std::string_view rest);
// Copies the next line to out in pieces, written as WriteLine would write it.
void CopyLine(InputFile& in, OutputFile& out);
// True when the bytes from offset from to the end of the text (the physical
// end or a Ctrl-Z, whose offset goes to end) are exactly the lines they hold
// as WriteLine would write them, so that they can be copied as bytes.
bool RangeIsVerbatim(InputFile& file, long long from, long long& end);
// Copies the lines from offset from (a line's start) to the end of the text
// to out as CopyLine does, the plain CR LF lines as bytes, read, checked and
// written in one pass.
void CopyLines(InputFile& file, long long from, OutputFile& out);
// Appends the bytes from..to of file to out, copied by the kernel
// (copy_file_range, which clones where the file system can).
void CopyRange(InputFile& file, long long from, long long to, OutputFile& out);

// Who a file is and how it stood: the save compares it with the file read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  long long size = -1;
  timespec modified{};
  timespec changed{};
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};
// The identity of the open file.
FileIdentity IdentityOf(const InputFile& file);
// True when a and b are the same file in the same state.
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);
// The same, leaving out the status time (which a rename or a second name
// changes too): the same file with the same contents, mode and owner.
bool SameContents(const FileIdentity& a, const FileIdentity& b);
// Takes the locks of the file, waiting up to waitMs while another program
// holds one; false when it still does then. Two locks, for the two kinds
// other programs take: the exclusive flock, and a read lock of the whole file
// on the open file (F_OFD_SETLK), which waits for any program's write lock of
// lockf or fcntl. The kernel releases both when the file is closed or the
// process ends. Where the file system cannot take one of them at all, the
// other suffices; where it takes neither, nothing is locked (and the answer is
// true). A stop request ends the wait through SignalsCheckStop, whatever the file's
// stopChecks.
bool LockFile(InputFile& file, int waitMs);
// A watch on a file and on its name in its folder (inotify), kept from before
// the last read of the file until it is replaced: it sees every write, every
// change of its mode or owner, and every name put over, taken from or moved
// onto the file's name, however close to the replacement.
struct ChangeGuard {
  int fd = -1;  // -1: no watch could be set (no inotify here); the checks alone guard
  int fileWatch = -1;
  int folderWatch = -1;
  std::string name;  // the file's name in its folder
  ChangeGuard() = default;
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;
  ~ChangeGuard();
};
// Starts watching path (the file open as file); never raises.
void StartChangeGuard(ChangeGuard& guard, const std::string& path);
// True when, by what the watch saw since it started, the file may have been
// changed by another program: written, its mode, owner or times changed from
// expected, removed, or its name taken or replaced. With ownName, looks only
// at what came before the first event of that name in the folder (this run's
// own rename, which also ends the guard) and sets reachedOwn when it came.
bool GuardSawChange(ChangeGuard& guard, const InputFile& file, const FileIdentity& expected,
                    const std::string& ownName = "", bool* reachedOwn = nullptr);
// The mark of the program's temporary names: "<base>~qv-color~XXXXXXXX".
inline constexpr const char* kTempMark = "~qv-color~";
// Removes the temporary files of base in folder that an earlier run left
// behind, and only what is certainly such a leftover: a regular file with the
// mark and eight random letters that is either a second name of the file open
// as mine or of the file named alsoOf (whoever owns it: only a name goes), or
// a file of one name that no running save holds locked and that belongs to
// the running user (as root: to root or to the owner of mine, whom root's
// saves give their files; never to a third user). A folder that cannot be
// listed is left alone. True when a name of mine went (which changes its
// status time).
bool RemoveLeftovers(const std::string& folder, const std::string& base, const InputFile& mine,
                     const std::string& alsoOf = "");
// True when the file holds no further line.
bool AtEndOfFile(InputFile& file);
// The same into line, reusing its room (for loops over many lines). Room
// reserved for a long line is filled by reads straight into it.
void ReadLineInto(InputFile& file, std::string& line);
// Makes room for size bytes in text, keeping its bytes: for a long text at
// once, in large pages where the system has them, rather than by a fault per
// page as it is filled.
void ReserveRoom(std::string& text, size_t size);
// Closes the file.
void CloseFile(InputFile& file);

// Writes text followed by CR LF, so that it reads back as one line: a CR in
// text without an LF before it gets one, and a text that ends in an LF gets a
// CR (the reading rules would otherwise end the line early or not see its end).
void WriteLine(OutputFile& file, std::string_view text);
// Writes text as the start of a line, as WriteLine writes its text, without
// the line end (CopyLineChecked writes the rest and the end).
void WriteLineStart(OutputFile& file, std::string_view text);
// Writes bytes as they stand.
void WriteBytes(OutputFile& file, std::string_view bytes);
// Creates a new file in folder for base with the metadata of like (see
// CopyMetadata; shownName names it in a failure): unnamed where the file
// system can (a killed run then leaves nothing), otherwise under a fresh
// temporary name, locked so that RemoveLeftovers leaves it alone.
void CreateTempLike(OutputFile& file, const std::string& folder, const std::string& base, const InputFile& like,
                    const std::string& shownName, mode_t dropBits = 0);
// Gives a complete unnamed file its temporary name (file.path), ready for the
// rename that puts it in place; a named one keeps its name.
void NameTempFile(OutputFile& file);
// Gives the new file fd the owner and group of the file open as like (error
// 70, "cannot change the owner of <shownName>: ...", where they cannot be
// kept), its extended attributes as far as the system lets us set them
// (POSIX ACLs and security labels among them), and its mode less dropBits
// (and then no access ACL).
void CopyMetadata(const InputFile& like, int fd, const std::string& shownName, mode_t dropBits);
// Error 70 unless the user may write the file open as file: for root, a file
// without any write bit; for others, the kernel's answer for the file.
void CheckMayReplace(const InputFile& file, const std::string& shownName);
// What the running user may not write and a save needs: the file, the
// folder the new file is made in, or the folder that keeps the backup.
struct WriteObstacle {
  std::string what;    // "QV.CFG", "the folder of QV.CFG", "the backup's folder"; empty when none
  std::string path;    // the file or folder, as messages show it
  std::string reason;  // "Permission denied", "read-only, mode 0444"
};
// The first obstacle that can be seen before a save of the file path (named
// name in what) with its backup in the current folder: the file itself as
// CheckMayReplace judges it, its folder, then the current folder, each as
// the kernel answers for the running user (a read-only file system, an
// immutable file, missing permission). None when path cannot be followed:
// reading it fails first.
WriteObstacle FindWriteObstacle(const std::string& path, const std::string& name);
// The group and other bits that the folders on the way to path keep from
// the file's group and from others, leaving out the folders that lead to
// besideFolder too: a file of path copied into besideFolder must drop them.
mode_t BitsShutOutOnTheWay(const std::string& path, const std::string& besideFolder);
// A path followed one name at a time (FollowPath).
struct FollowedPath {
  int fd = -1;          // an O_PATH descriptor of what the path names; -1 when the walk stopped short
  std::string real;     // its absolute path, free of links
  int hostErrno = 0;    // why the walk stopped short
  bool linked = false;  // a link was followed on the way
  FollowedPath() = default;
  FollowedPath(const FollowedPath&) = delete;
  FollowedPath& operator=(const FollowedPath&) = delete;
  ~FollowedPath();  // closes fd
};
// Follows path one name at a time, from the current folder or "/": each
// name is opened without following it, and a link is read and its text
// followed the same way, so that the kernel follows no link and the link
// rule holds for every link of a chain and of the folders on the way: in a
// sticky folder that anybody may write, a link owned by someone who is
// neither the running user nor the folder's owner is refused with error 70,
// "cannot follow the link <link> on the way to <path>: it is another user's
// link (uid N) in a folder that anybody may write", whatever the kernel's
// fs.protected_symlinks. Any other failure (a missing name, a loop, a folder
// that may not be searched) leaves fd -1 and its errno in hostErrno.
void FollowPath(const std::string& path, FollowedPath& walk);
// Writes the buffered bytes out and forces them onto the disk (fsync).
void SyncFile(OutputFile& file);
// Writes the buffered bytes out and closes the file.
void CloseFile(OutputFile& file);
// Closes the file, ignoring every failure (after the save has succeeded).
void CloseFileQuietly(OutputFile& file);

// Deletes the name path only while it names the file open as fd (a name this
// run made); never raises. True when it went.
bool DeleteOwnName(const std::string& path, int fd);
// Renames from to to; an existing to is replaced in one atomic step.
void RenameFile(const std::string& from, const std::string& to);
// Puts the file from in the place of the existing to in one atomic step:
// exchanged where the file system can (renameat2 with RENAME_EXCHANGE; from
// then names the file that was to), renamed otherwise. True when exchanged.
bool ExchangeOrRename(const std::string& from, const std::string& to);
// Renames from to to; never raises. True when done.
bool RenameFileQuietly(const std::string& from, const std::string& to);
// Exchanges the files of two names back; never raises. True when done.
bool ExchangeBack(const std::string& a, const std::string& b);
// What the name path itself stands for now (device and inode of the name,
// links not followed; zero when there is none): recorded when this run makes
// a name, so that the name can go again even on a file system that gives
// every name an inode number of its own.
FileIdentity NameIdentity(const std::string& path);
// Deletes the name path only while it stands for what made recorded (a name
// this run made); never raises. True when it went.
bool DeleteMadeName(const std::string& path, const FileIdentity& made);
// Makes a second name, a fresh temporary name of base in folder, for the
// file existing and returns it.
std::string LinkToTempName(const std::string& existing, const std::string& folder, const std::string& base);
// Forces a folder's entries onto the disk (fsync of the folder) as far as
// possible, never failing: a folder that cannot be opened (no read
// permission) is skipped after the file open as file is synced once more,
// which on a journalling file system also commits its new name.
void SyncFolderQuietly(const std::string& folder, OutputFile& file);
// True when path names a symbolic link (the link itself, not its target).
bool IsSymbolicLink(const std::string& path);
// The file a symbolic link finally points to, as an absolute path free of
// links, followed by FollowPath (error 70 for a link it refuses).
std::string ResolveLinkTarget(const std::string& path);
// The permission bits (07777) of the file path, links followed.
mode_t FilePermissions(const std::string& path);
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);
// The name part of a path.
std::string BaseName(const std::string& path);
// How a name stands in its folder (the link itself, not its target).
struct FileStatus {
  bool exists = false;
  bool regular = false;
  bool sticky = false;  // a folder where only owners may remove or replace names
  bool mine = false;    // owned by the effective user, or that user is root
};
// The byte that ends a text file wherever it stands (Ctrl-Z).
inline constexpr char kEndOfTextByte = 26;

// The status of path; never raises.
FileStatus StatusOfLink(const std::string& path);
// True when path exists (links followed); never raises.
bool FileExists(const std::string& path);

// The program's error number for a host errno value met on path (path is used
// only to tell a missing folder, 76, from a missing file, 53).
int HostErrorNumber(int hostErrno, const std::string& path = "");
// The number given to a host error that fits no row of the table.
inline constexpr int kOtherFileError = err::kPathAccess;
