// The colour-set block of QV.CFG: reading it into the colour-set table, taking
// a set apart or starting a new one, composing a set's line and rewriting the
// file safely with the previous one kept as QV-CFG.BAK.
#pragma once

#include "console/error.h"

#include <string>
#include <string_view>
#include <vector>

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

// How the read takes a line: an active set's line, an inactive set's line,
// the line that starts the block (the test looks at its first eight characters).
bool ColorSetLineIsActive(std::string_view line);
bool ColorSetLineIsInactive(std::string_view line);
bool ColorSetLineStartsBlock(std::string_view line);
// The word every line of the block holds, in this case.
inline constexpr std::string_view kBlockLineWord = "Colors";

// ReadColorSetBlock once more, later in the run: the folder entered by the
// first read stays the current one.
void ReadColorSetBlockAgain();

// The name of block line index as the pick list shows it: the set's name (at
// most kDisplayNameLimit bytes of it), framed "** " .. " **" for an active
// set; empty for a line that holds no set. A view into the table, or into room.
std::string_view ColorSetDisplayName(const ColorSetTable& table, int index, std::string& room);

// Sets setName and ColorSlots 1..10 from set index (see ColorSetText); the table stays as it
// is. Missing values give 7, text that is no number 0.
void LoadColorSet(int index);
// The ten values of a set's line into slots 1..10, as LoadColorSet takes them.
void ColorSetValues(std::string_view line, ColorSlotArray& slots);
// The column where a set's name begins in its line.
inline constexpr size_t kColorSetNameColumn = 54;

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
// "Working..." and the completion line on row 22. With keepBackup (a run
// that has already changed QV.CFG) an existing QV-CFG.BAK is left as it is,
// holding the file as it was before the run's first change, and the
// completion line says so (kKeptBackupDone).
void SaveColorSet(bool keepBackup = false);

// Marks an active set's line inactive as the save does for the set that was
// active before: "% " in place of its two leading blanks (or before its text).
void MarkColorSetLineInactive(std::string& line);

// The completion line of a save that left QV-CFG.BAK as it was.
inline constexpr const char* kKeptBackupDone = "Done. QV-CFG.BAK holds QV.CFG as it was before this run.";

// A change of one line of the block for RewriteColorSetBlock: line index of
// the table is left out, or becomes text followed by its own text from
// keptFrom on (npos: text alone), so that a line not held whole keeps its rest.
struct BlockChange {
  int index = 0;
  bool removed = false;
  std::string text;
  size_t keptFrom = std::string::npos;
};
// A new block: the table's lines with changes, which stand in the order of their lines.
using BlockChanges = std::vector<BlockChange>;

// Rewrites QV.CFG with the table's block changed by changes in place of the
// colour-set block as read, through the steps of SaveColorSet and with its
// promises: the lock, the check that the file is still the one read, the
// backup (kept as it is with keepBackup, as there), every failure raised with
// nothing changed. The lines no change names are written from the table as
// they stand, one at a time. The table is not changed. Shows "Working..." on row 22.
void RewriteColorSetBlock(const BlockChanges& changes, bool keepBackup);
