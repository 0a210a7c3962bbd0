// The program flow: read the colour-set block, then passes of list, open or
// add, edit and confirm, until the list is cancelled or a set is saved. Every
// failure (a QvError, or any other std::exception) of the reading phase goes
// to the start-up error trap, every later one to the main error trap; both
// show their screen and end the run. The ends that are no failure pass by the traps: the
// missing colour block (ProgramEnd) ends the reading phase, a lost terminal or
// a stop signal (TerminalLost, StopRequest) the whole run. The run then says in
// one line whether QV.CFG was saved, left alone, or why the run failed (the
// error number, the step, the file and the system's reason); after a failed
// save it hands over the set's line, and where this user cannot save QV.CFG
// it says so under the list (on a terminal with a row to spare) and at the end.
#include "main/program.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "entry/entry.h"
#include "files/files.h"
#include "main/colorset.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/state.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* kTitle = "Current Colors Defined";
constexpr const char* kNewEntry = "Add New Color";
constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?  Y/N ";
constexpr const char* kFarewell = "Kind regards, Pellorin & Ruvaske";
constexpr const char* kErrorMessage = "An unexpected error occurred. Error Nr: ";
constexpr const char* kStartupMessage = "Sorry,  can't find QV.CFG";

// The lines of the start-up trap's screen, each at kStartupColumn of its row
// and ended with a line end; the cursor is left at the start of kStartupEndRow.
struct TrapLine {
  int row;
  const char* text;
};
constexpr TrapLine kStartupLines[] = {
    {3, kStartupMessage},
    {5, "Place this QBasic program in"},
    {6, "the same directory where you"},
    {7, "put the file QV.CFG"},
};
constexpr int kStartupColumn = 20;
constexpr int kStartupEndRow = 10;

constexpr int kTrapWaitSeconds = 3;      // a trap's screen stays this long, or until a key
constexpr int kFarewellWaitSeconds = 1;
constexpr int kPromptRow = 20, kPromptColumn = 10;
constexpr int kFarewellRow = 24, kFarewellColumn = 20;
constexpr int kNewSetChoice = 0;  // the list's "Add New Color"
constexpr int kWriteNoteAttr = color::kYellow;  // the note of a QV.CFG this user cannot save

// The run's view of the save: what this user may not write (looked at before
// each list), and whether the save has begun (a failure then is the save's).
struct SaveView {
  WriteObstacle obstacle;
  bool begun = false;
};
SaveView saveView;

// The note under the list of a QV.CFG this user cannot save; "" for none.
std::string program_write_note(const WriteObstacle& obstacle) {
  if (obstacle.what.empty()) return "";
  return "You may not write " + obstacle.what + " (" + obstacle.reason + "): a save fails.";
}

// Adds the shell's note of a QV.CFG this user cannot save to end, if any.
void program_add_write_line(RunOutcome& end) {
  const WriteObstacle& o = saveView.obstacle;
  if (o.what.empty()) return;
  end.notes.push_back("qv-color: QV.CFG cannot be saved by this user: " + o.what + " (" + o.path +
                      ") may not be written: " + o.reason);
}

// The set being edited as its line in QV.CFG would be, for the shell after a
// failed save; a value too wide for its four columns (error 5) takes more,
// with a blank of its own before it.
std::vector<std::string> program_unsaved_lines() {
  constexpr size_t kValueWidth = 4;
  std::string line;
  try {
    line = ComposeColorSetLine(ColorSlots, setName);
  } catch (const QvError&) {
    line = "  Colors  ";
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      std::string value = NumberText(ColorSlots[slot]);
      if (slot == kSlotCount || value.size() > kValueWidth || value.front() != ' ') line += ' ';
      line += std::string(kValueWidth - std::min(kValueWidth, value.size()), ' ') + value;
    }
    line += "  " + setName;
  }
  return {kUnsavedLine, line};
}

// The screen of a failure while QV.CFG is read; it keeps "Reading QV.CFG..." on row 1.
void program_startup_error_trap() {
  for (const TrapLine& line : kStartupLines) {
    MoveCursor(line.row, kStartupColumn);
    PrintText(line.text, true);
  }
  MoveCursor(kStartupEndRow, 1);
  Beep();
  WaitSecondsOrKey(kTrapWaitSeconds);
}

// The screen of a failure after start-up: the error number at the top left.
void program_main_error_trap(int number) {
  SetTextMode(kColorSwitchOn);
  SelectPages(0, 0);
  SetColor(color::kLightGrey, color::kBlack);
  ClearScreen();
  PrintText(kErrorMessage, false);
  PrintText(NumberText(number) + " ", false);
  Beep();
  WaitSecondsOrKey(kTrapWaitSeconds);
}

// Start-up: reads the block, refuses a help folder behind a link that the
// link rule forbids, and builds the list of choices once.
void program_start() {
  ReadColorSetBlock();
  CheckHelpVariable();
  pickEntries.assign(1, kNewEntry);
  for (int i = 1; i <= colorSetTable.setCount; ++i) pickEntries.push_back(colorSetTable.displayName[i]);
}

// Shows the list, with the note of a QV.CFG this user cannot save under it
// (it stays until the editor's own note); returns its result (-1 for Esc or
// Cancel).
int program_pick() {
  isNewSet = 0;
  ClearScreen();
  saveView.obstacle = FindWriteObstacle(kConfigFile, kConfigFile);
  SetRowBelow(program_write_note(saveView.obstacle), kWriteNoteAttr);
  MoveCursor(std::nullopt, std::nullopt, kCursorHidden);  // no cursor behind the dialog
  int mouse = MouseReset();
  std::string title = kTitle;
  int attr = 0;
  int choice = -1;
  PickListDialog(choice, title, pickEntries, attr, mouse);
  MouseHide();
  ClearScreen();
  return choice;
}

// Opens the chosen set or starts a new one, then runs the editor on it.
void program_edit(int choice) {
  if (choice == kNewSetChoice) {
    NewColorSet();
  } else {
    chosenIndex = choice;
    LoadColorSet(chosenIndex);
  }
  EditColorSlots();
}

// Asks whether to write the values; true for Y or y.
bool program_confirm() {
  SetColor(color::kLightGrey, color::kBlack);
  MoveCursor(kPromptRow, kPromptColumn);
  SetColor(color::kYellow, color::kBlack);
  PrintText(kPrompt, false);
  int16_t k = WaitKey();
  return k == 'Y' || k == 'y';
}

// The passes of the cycle, up to the farewell; saved turns true once the new
// file is in place, before the farewell (which a stop request may cut short).
void program_cycle(bool& saved) {
  for (;;) {
    int choice = program_pick();
    if (choice < 0) {
      SetRowBelow("");
      break;
    }
    program_edit(choice);
    if (program_confirm()) {
      saveView.begun = true;
      SaveColorSet();
      saved = true;
      break;
    }
  }
  MoveCursor(kFarewellRow, kFarewellColumn);
  PrintText(kFarewell, false);
  WaitSecondsOrKey(kFarewellWaitSeconds);
}

// What each error number stands for, for a failure that says no more.
struct ErrorMeaning {
  int number;
  const char* text;
};
constexpr ErrorMeaning kErrorMeanings[] = {
    {err::kArgument, "an argument outside its range"},
    {err::kOutOfMemory, "out of memory"},
    {err::kInternal, "a failure of the program itself"},
    {err::kFileNotFound, "file not found"},
    {err::kDeviceIo, "device input/output error"},
    {err::kFileExists, "file already exists"},
    {err::kDiskFull, "disk full"},
    {err::kPastEnd, "input past the end of a file"},
    {err::kBadFileName, "bad file name"},
    {err::kTooManyFiles, "too many files open"},
    {err::kPermissionDenied, "permission denied"},
    {err::kDiskNotReady, "disk not ready"},
    {err::kMediaError, "disk-media error"},
    {err::kRenameAcrossDisks, "rename across disks"},
    {err::kPathAccess, "path or file access error"},
    {err::kPathNotFound, "path not found"},
};

// The meaning of an error number ("" for a number of no row).
std::string program_error_meaning_of(int number) {
  for (const ErrorMeaning& row : kErrorMeanings)
    if (row.number == number) return row.text;
  return "";
}

// A failure in flight: its error number (a QvError's own, err::kOutOfMemory
// for memory exhausted, err::kInternal for a failure of any other kind) and
// what failed, for the shell.
struct Failure {
  int number;
  std::string detail;
};
Failure program_failure_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const QvError& e) {
    return {e.number, e.detail.empty() ? program_error_meaning_of(e.number) : e.detail};
  } catch (const std::bad_alloc&) {
    return {err::kOutOfMemory, program_error_meaning_of(err::kOutOfMemory)};
  } catch (const std::exception& e) {
    return {err::kInternal, program_error_meaning_of(err::kInternal) + " (" + e.what() + ")"};
  } catch (...) {
    return {err::kInternal, program_error_meaning_of(err::kInternal)};
  }
}

// The shell's line of a failure: "qv-color: error 70: cannot create ...".
std::string program_failure_line(const Failure& f) {
  std::string line = "qv-color: error " + std::to_string(f.number);
  if (!f.detail.empty()) line += ": " + f.detail;
  return line;
}

// Shows a trap's screen; a stop request or a lost terminal only cuts its wait
// short, the shell is still told the trap's message.
template <typename Trap>
void program_show_trap(Trap trap) {
  try {
    trap();
  } catch (const TerminalLost&) {
  } catch (const StopRequest&) {
  }
}

}  // namespace

void EditColorSlots() {
  ColorSlots[kVideoSegmentIndex] = static_cast<int16_t>(DetectVideoSegment());
  HideKeyLegend();
  SetScreenSize(kCols, kRows);
  ClearScreen();
  ColorEditor();
  // Back to the plain screen: each switch of the colour switch shows page 0.
  SetTextMode(kColorSwitchOff);
  ClearScreen();
  SetTextMode(kColorSwitchOn);
}

RunOutcome RunProgram() {
  bool saved = false, stoppedSave = false;
  saveView = SaveView{};
  try {
    try {
      program_start();
    } catch (const ProgramEnd&) {
      ConsolePresent();  // the message stays on the screen as the program ends
      return {kNoBlockMessage, true, true};
    } catch (const std::exception&) {
      // Out of memory is no missing file: it gets the error screen with its number.
      Failure f = program_failure_of(std::current_exception());
      if (f.number == err::kOutOfMemory) {
        program_show_trap([&f] { program_main_error_trap(f.number); });
      } else {
        program_show_trap([] { program_startup_error_trap(); });
      }
      return {program_failure_line(f), true, false};
    }
    try {
      program_cycle(saved);
    } catch (const std::exception&) {
      Failure f = program_failure_of(std::current_exception());
      program_show_trap([&f] { program_main_error_trap(f.number); });
      RunOutcome end{program_failure_line(f), true, false};
      if (saveView.begun) end.notes = program_unsaved_lines();
      program_add_write_line(end);
      return end;
    }
  } catch (const TerminalLost&) {
    // A terminal that went away: nothing more can be shown.
  } catch (const StopRequest&) {
    // A stop request: the run ends at once. One that cut a save short (while
    // it waited for the lock, say) leaves the set to the user as a failure does.
    stoppedSave = saveView.begun && !saved;
  }
  RunOutcome end{saved ? kSavedLine : kUnchangedLine, false, false};
  if (stoppedSave) end.notes = program_unsaved_lines();
  if (!saved) program_add_write_line(end);
  return end;
}
