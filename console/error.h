// The one exception type of the program: a failure that carries its error
// number (5 argument out of range, 7 out of memory, 53 file not found, ...).
// Only the error traps of the program flow catch it.
#pragma once

#include <exception>
#include <string>

struct QvError : std::exception {
  int number;
  explicit QvError(int n) : number(n), text("error " + std::to_string(n)) {}
  const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

// Thrown from the input waits when the terminal has gone away (hang-up, end of
// input, a read error). It is not an error of the run: the program ends quietly.
struct TerminalLost : std::exception {
  const char* what() const noexcept override { return "terminal lost"; }
};

// Raises error n.
[[noreturn]] inline void RaiseError(int n) { throw QvError(n); }

// Raises error 5 (argument out of range) unless lo <= value <= hi.
inline void CheckRange(long value, long lo, long hi) {
  if (value < lo || value > hi) RaiseError(5);
}
