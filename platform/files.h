// File services: text files read line by line and written line by line, the
// file operations a safe rewrite needs (temporary files that take over the
// old file's owner, mode and attributes, kernel copies of byte ranges, locks,
// fsync, links, atomic rename, removal of an earlier run's leftovers), the
// mapping of host errors onto the program's error numbers, and a
// fault-injection seam for tests. Every failure is raised with RaiseError.
//
// Reading rules: a line ends at CR, and an LF directly after that CR belongs to
// the line end; an LF without a CR before it stays in the line, and so does a
// CR directly after such an LF. NUL bytes are dropped before any other rule
// applies. Byte 26 (Ctrl-Z) or the physical end ends the file; a last line
// without a line end is still a line. Lines have no length limit. Reading is
// buffered: memory does not grow with the size of the file, and ScanLine and
// CopyLine do not hold a line either. Only regular files are read; a read
// ends the run through StopCheck when a stop was requested (unless the file's
// stopChecks is off).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>

#include "console/error.h"

// A text file open for reading.
struct InputFile {
  int fd = -1;
  std::string path;
  std::string buffer;   // bytes read from the file and not yet used
  size_t pos = 0;       // next unused byte of buffer
  bool physicalEnd = false;  // the host reported the end of the file
  bool ended = false;        // Ctrl-Z seen or the physical end reached
  bool afterLoneLf = false;  // the last byte taken was an LF that ended no line
  long long chunkStart = 0;  // the file offset of buffer[0]
  // Places where a line as written back would differ from its bytes in the
  // file: a NUL dropped, a CR line end without its LF, a last line without a
  // line end. While it stays the same, the bytes read are exactly what
  // writing the lines back would give.
  long long irregular = 0;
  bool stopChecks = true;  // reads end the run through StopCheck on a stop request
  // Lines of plain CR LF ends only (no NUL, Ctrl-Z or lone LF) fill buffer
  // up to cleanEnd, once cleanKnown; SkipLinesUntil takes them at speed.
  bool cleanKnown = false;
  size_t cleanEnd = 0;
  // Where CR, LF, NUL and Ctrl-Z next stand in buffer (found once per chunk and
  // byte, so that a line is found in time linear in its length).
  std::array<size_t, 4> nextSpecial{};

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();  // closes quietly when still open
};

// A file open for writing; lines are gathered in a buffer and written in blocks.
struct OutputFile {
  int fd = -1;
  std::string path;
  std::string buffer;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes quietly when still open, unwritten bytes are lost
};

// Opens path for reading (error 53 when missing, 76 when its folder is, 75
// when it is no regular file: a FIFO, a device or a folder is never opened
// for reading, so nothing blocks or runs on without end).
void OpenForReading(InputFile& file, const std::string& path);
// The file offset of the next byte not yet taken.
long long FilePosition(const InputFile& file);
// Goes on reading at the file offset offset (the start of a line).
void SeekFile(InputFile& file, long long offset);

// What ScanLine found in a line.
struct LineScan {
  bool found = false;  // the pattern stands in the line (true for an empty pattern)
  bool whole = false;  // head holds the whole line
};
// Reads past the next line, keeping at most its first keep bytes in head,
// and looks for pattern in the whole line; memory stays within keep bytes.
LineScan ScanLine(InputFile& file, size_t keep, std::string& head, std::string_view pattern);
// Reads past whole lines as long as starts(the line's first keep characters)
// is false, adding one to count for each; stops at the start of the first
// line for which it is true (and returns true), or at the end of the file.
// Memory stays within keep bytes; plain CR LF lines cost no more than the
// search for their CR.
bool SkipLinesUntil(InputFile& file, size_t keep, bool (*starts)(std::string_view head), long& count);
// Copies the next line to out in pieces, written as WriteLine would write it.
void CopyLine(InputFile& in, OutputFile& out);
// True when the bytes from offset from to the end of the text (the physical
// end or a Ctrl-Z, whose offset goes to end) are exactly the lines they hold
// as WriteLine would write them, so that they can be copied as bytes.
bool RangeIsVerbatim(InputFile& file, long long from, long long& end);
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
};
// The identity of the open file.
FileIdentity IdentityOf(const InputFile& file);
// True when a and b are the same file in the same state.
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);
// True when path (links followed) names the file that is open as file.
bool PathNamesFile(const std::string& path, const InputFile& file);
// Takes the exclusive lock of the file (flock), waiting up to waitMs while
// another holds it; false when it still does then. The kernel releases the
// lock when the file is closed or the process ends. Where the file system has
// no locks, nothing is locked (and the answer is true). A stop request ends
// the wait through StopCheck, whatever the file's stopChecks.
bool LockFile(InputFile& file, int waitMs);
// Removes the files "<prefix>XXXXXX" in folder that an earlier run left
// behind: regular files that no running save holds locked (or that are the
// file locked as mine). A folder that cannot be listed is left alone.
void RemoveLeftovers(const std::string& folder, const std::string& prefix, const InputFile& mine);
// True when the file holds no further line.
bool AtEndOfFile(InputFile& file);
// Reads the next line without its line end; error 62 past the end.
std::string ReadLine(InputFile& file);
// The same into line, reusing its room (for loops over many lines).
void ReadLineInto(InputFile& file, std::string& line);
// Closes the file.
void CloseFile(InputFile& file);

// Creates path, or empties it when it exists, for writing (mode 0666 less umask).
void CreateForWriting(OutputFile& file, const std::string& path);
// Creates a new file of a fresh name "<prefix>XXXXXX" in folder with O_EXCL,
// then gives it the permission bits mode (only the bits 07777 are used).
void CreateTempFile(OutputFile& file, const std::string& folder, const std::string& prefix,
                    mode_t mode);
// Writes text followed by CR LF, so that it reads back as one line: a CR in
// text without an LF before it gets one, and a text that ends in an LF gets a
// CR (the reading rules would otherwise end the line early or not see its end).
void WriteLine(OutputFile& file, std::string_view text);
// Writes bytes as they stand.
void WriteBytes(OutputFile& file, std::string_view bytes);
// Appends every byte of the file from to file, exactly as it stands.
void CopyFileBytes(const std::string& from, OutputFile& file);
// Creates a new file "<prefix>XXXXXX" in folder like CreateTempFile, locked
// (so that RemoveLeftovers leaves it alone), with the owner, group, extended
// attributes (POSIX ACLs and a security label among them) and mode of like,
// as far as the system lets us set them. Where the owner or the group cannot
// be kept, the set-id bits are cleared.
void CreateTempLike(OutputFile& file, const std::string& folder, const std::string& prefix,
                    const InputFile& like);
// Writes the buffered bytes out and forces them onto the disk (fsync).
void SyncFile(OutputFile& file);
// Writes the buffered bytes out and closes the file.
void CloseFile(OutputFile& file);
// Closes the file, ignoring every failure (after the save has succeeded).
void CloseFileQuietly(OutputFile& file);

// Deletes a file.
void DeleteFile(const std::string& path);
// Deletes a file, ignoring every failure (cleaning up after a failure).
void DeleteFileQuietly(const std::string& path);
// Renames from to to; an existing to is replaced in one atomic step.
void RenameFile(const std::string& from, const std::string& to);
// The same; false in place of an error.
bool RenameFileQuietly(const std::string& from, const std::string& to);
// Makes a second name "<prefix>XXXXXX" in folder for the file existing and
// returns it.
std::string LinkToTempName(const std::string& existing, const std::string& folder,
                           const std::string& prefix);
// Forces a folder's entries onto the disk (fsync of the folder).
void SyncFolder(const std::string& folder);
// The same as far as possible, never failing: a folder that cannot be opened
// (no read permission) is skipped after the file open as file is synced once
// more, which on a journalling file system also commits its new name.
void SyncFolderQuietly(const std::string& folder, OutputFile& file);
// True when path names a symbolic link (the link itself, not its target).
bool IsSymbolicLink(const std::string& path);
// The file a symbolic link finally points to, as an absolute path.
std::string ResolveLinkTarget(const std::string& path);
// The permission bits (07777) of the file path, links followed.
mode_t FilePermissions(const std::string& path);
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);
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

// The kinds of file operation that the fault seam can make fail.
enum class FileStep {
  Open,        // opening for reading
  Create,      // creating or emptying for writing, temporary files included
  Read,        // one read from the host
  Write,       // one write to the host
  Sync,        // fsync of a file
  SyncFolder,  // fsync of a folder
  Close,       // closing a file
  Delete,      // deleting a file
  Rename,      // renaming a file
  Link,        // making a second name for a file
  Chmod,       // setting permission bits
  Lock,        // taking a file's lock
  Copy,        // one kernel copy of a byte range
  Count        // the number of kinds
};

// Makes the nth operation (from 1) of kind step fail as if the host had
// answered hostErrno; nth 0 makes every operation of that kind fail. Faults
// add up until ClearFileFaults; a fault for one nth fires once.
void InjectFileFault(FileStep step, int nth, int hostErrno);
// Removes every fault and resets the counts.
void ClearFileFaults();
// True when an injected fault has fired.
bool FileFaultFired();
// How many operations of kind step ran since the last ClearFileFaults (for
// tests that fail each step in turn).
int FileStepCount(FileStep step);
