// The program's run: start-up, the pick-edit-confirm cycle, the farewell and
// the two error traps with their screens, and the line that the run leaves in
// the shell once the terminal is restored.
#pragma once

#include <string>

// How a run ended, as the shell is told after the terminal is restored.
struct RunOutcome {
  std::string line;       // the line for the shell
  bool failure = false;   // true: on standard error (a trap, the missing block), else standard output
  bool highlight = false; // true: in yellow where the stream has colours (the missing block)
};

// The shell's lines of the ordinary ends.
inline constexpr const char* kSavedLine = "qv-color: QV.CFG saved; the previous file is QV-CFG.BAK.";
inline constexpr const char* kUnchangedLine = "qv-color: QV.CFG not changed.";

// Runs the program on the console once, from reading QV.CFG to its end, and
// says how it ended. Every end returns here; the screen as the run left it has
// been handed to the device.
RunOutcome RunProgram();
