// The colour-set block of QV.CFG: reading it into the colour-set table, taking
// a set apart or starting a new one, composing a set's line and rewriting the
// file safely with the previous one kept as QV-CFG.BAK.
#pragma once

#include "console/error.h"

#include <string>
#include <string_view>

#include "main/state.h"

// The configuration file and its backup, in the current folder (the work folder).
inline constexpr const char* kConfigFile = "QV.CFG";
inline constexpr const char* kBackupFile = "QV-CFG.BAK";

// Thrown by ReadColorSetBlock after the missing-block message: the program is
// to end now (terminal restored, exit status 0). It is no error: the program
// flow catches it, no error trap does.
struct ProgramEnd : RunEnd {};

// The bytes of a set's name that its entry in the pick list keeps: far more
// than a list row shows, and a name of a gigabyte is not held twice.
inline constexpr size_t kDisplayNameLimit = 4096;

// The message of a QV.CFG without a colour-set block.
inline constexpr const char* kNoBlockMessage = "Sorry, can't find the Colors configuration line in QV.CFG...";

// Writes "Reading QV.CFG..." on row 1 (shown before the read begins), enters
// workFolder when one is given (it is the current folder from then on), reads
// the colour-set block of QV.CFG into colorSetTable and closes the file. Lines
// outside the block are never held whole; the read stops after the block.
// File failures are raised with their error numbers (QV.CFG must be a regular
// file); a stop request ends the read through StopRequest; a file without a
// block shows the missing-block message and throws ProgramEnd.
void ReadColorSetBlock();

// Sets setName and ColorSlots 1..10 from lineText index; the table stays as it
// is. Missing values give 7, text that is no number 0.
void LoadColorSet(int index);

// Starts a new set: isNewSet 1, chosenIndex setCount + 1, the name asked for in
// the line-entry field on row 10, all ten slots 7.
void NewColorSet();

// The colour-set line of slots 1..10 and name: "  Colors  ", nine values of
// four columns, a blank, the tenth value, two blanks, the name. Error 5 for a
// value whose text needs more than four characters, and for one of slots 2..9
// that needs all four (-100 and less), which would run into the value before.
std::string ComposeColorSetLine(const ColorSlotArray& slots, std::string_view name);

// Writes the edited set into QV.CFG as the active set, marks the previously
// active one inactive and keeps the previous file as QV-CFG.BAK. Saves of one
// file exclude each other (a lock the kernel releases); a file changed since
// it was read is error 75 with nothing changed. QV.CFG is at every moment
// either the old file or the complete new one, which keeps the old one's
// owner, mode and attributes; on a failure it is the old one, QV-CFG.BAK is
// as it was and the error is raised. Once the new file is in place nothing
// fails any more. Stop signals are held back while the files change. Shows
// "Working..." and the completion line on row 22.
void SaveColorSet();
