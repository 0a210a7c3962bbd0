// The one error type of the program, QvError: a failure that carries its
// error number. The error traps of the program flow catch it and show the
// number. The other exception types are no errors but ends of a run: the
// terminal gone (TerminalLost), a stop signal (StopRequest), a file without a
// colour block (ProgramEnd, main/colorset.h). They derive from RunEnd, which
// is no std::exception, so no trap can mistake them for a failure.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The error numbers a failure can carry.
namespace err {
constexpr int kArgument = 5;            // an argument outside its range
constexpr int kOutOfMemory = 7;
constexpr int kInternal = 51;           // a failure of the program itself
constexpr int kFileNotFound = 53;
constexpr int kDeviceIo = 57;           // device input/output error
constexpr int kFileExists = 58;
constexpr int kDiskFull = 61;
constexpr int kPastEnd = 62;            // input past the end of a file
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kMediaError = 72;
constexpr int kRenameAcrossDisks = 74;
constexpr int kPathAccess = 75;         // path or file access error
constexpr int kPathNotFound = 76;
}  // namespace err

struct QvError : std::exception {
  int number;
  // What failed, for the line left in the shell: the step, the file and the
  // system's reason ("cannot create a file in /srv/fido: Permission denied");
  // empty where the number says it all.
  std::string detail;
  explicit QvError(int n, std::string why = {})
      : number(n), detail(std::move(why)), text("error " + std::to_string(n)) {
    if (!detail.empty()) text += ": " + detail;
  }
  const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

// The base of the ends of a run that are no failure; each says why the run
// ends, and the program ends quietly for each.
struct RunEnd {};

// The terminal has gone away (hang-up, end of input, a read error): thrown
// from the input waits.
struct TerminalLost : RunEnd {};

// The user or the system asked the run to end (Ctrl-C, SIGTERM, SIGHUP and the
// like): thrown wherever the program looks at the stop signals' note.
struct StopRequest : RunEnd {};

// Raises error n.
[[noreturn]] inline void RaiseError(int n) { throw QvError(n); }
// Raises error n with what failed, for the line left in the shell.
[[noreturn]] inline void RaiseError(int n, std::string detail) { throw QvError(n, std::move(detail)); }

// Raises the argument error unless lo <= value <= hi.
inline void CheckRange(long value, long lo, long hi) {
  if (value < lo || value > hi) RaiseError(err::kArgument);
}
