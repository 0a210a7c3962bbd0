// The program's run: start-up, the pick-edit-confirm cycle with its editor
// step, the farewell and the two error traps with their screens, and the line
// that the run leaves in the shell once the terminal is restored.
#pragma once

#include <string>
#include <vector>

#include "main/colorset.h"

// How a run ended, as the shell is told after the terminal is restored.
struct RunOutcome {
  std::string line;        // the line for the shell
  bool failure = false;    // true: on standard error (a trap, the missing block), else standard output
  bool highlight = false;  // true: in yellow where the stream has colours (the missing block)
  // Lines for standard error after it: after a failed save the set that was
  // not saved, and the note of a QV.CFG that this user cannot save.
  std::vector<std::string> notes{};
};

// The shell's lines of the ordinary ends.
inline constexpr const char* kSavedLine = "qv-color: QV.CFG saved; the previous file is QV-CFG.BAK.";
inline constexpr const char* kUnchangedLine = "qv-color: QV.CFG not changed.";
// The shell's line after changes writes of QV.CFG in one run: kUnchangedLine,
// kSavedLine, or "qv-color: 2 changes saved to QV.CFG; QV-CFG.BAK holds it as
// it was before." (the backup keeps the file as the run's first write found it).
std::string ChangesLine(int changes);
inline const std::string kNoBlockShellLine = std::string("qv-color: ") + kNoBlockMessage;
// The line before the set's own line after a failed save.
inline constexpr const char* kUnsavedLine = "qv-color: the set was not saved; its line is:";
// After that line, when the set's name was too long to be held whole.
inline constexpr const char* kUnsavedNameCut =
    "qv-color: the set's name is longer than the line above shows: only its start was held.";

// The editor step of a pass, on the set in ColorSlots: the editor set-up (the
// video segment into ColorSlots[kVideoSegmentIndex], the key legend off, 80 x
// 25, a cleared screen), ColorEditor until Esc, then back to a plain screen
// with page 0 drawn and shown. A failure of the editor leaves the display as
// the editor had it.
void EditColorSlots();

// Runs the program on the console once, from reading QV.CFG to its end, and
// says how it ended. Every end returns here; the screen as the run left it has
// been handed to the device.
RunOutcome RunProgram();
