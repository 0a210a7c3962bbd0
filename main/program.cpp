// The program flow: read the colour-set block, then passes of list, open or
// add, edit and confirm, until the list is cancelled or a set is saved; the
// list's own actions on the sets (copy, rename, delete, make active) write
// QV.CFG and come back to the list read again from the file. Every
// failure (a QvError, or any other std::exception) of the reading phase goes
// to the start-up error trap, every later one to the main error trap; both
// show their screen and end the run. The ends that are no failure pass by the traps: the
// missing colour block (ProgramEnd) ends the reading phase, a lost terminal or
// a stop signal (TerminalLost, StopRequest) the whole run. The run then says in
// one line whether QV.CFG was saved (and how often), left alone, or why the
// run failed (the error number, the step, the file and the system's reason);
// after a failed save it hands over the set's line, and where this user
// cannot save QV.CFG it says so under the list (on a terminal with a row to
// spare) and at the end.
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
#include "main/setlist.h"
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

constexpr int kTrapWaitSeconds = 3;  // a trap's screen stays this long, or until a key
constexpr int kFarewellWaitSeconds = 1;
constexpr int kPromptRow = 20, kPromptColumn = 10;
constexpr int kFarewellRow = 24, kFarewellColumn = 20;
constexpr int kNewSetChoice = 0;  // the list's "Add New Color"

// The run's view of the save: what this user may not write (looked at before
// each list), and whether the save has begun (a failure then is the save's).
struct SaveView {
  WriteObstacle obstacle;
  bool begun = false;
  bool done = false;  // the save of the edited set has put its file in place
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
// with a blank of its own before it. A name held only as its start gives
// only that start, and a line after says so.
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
  std::vector<std::string> lines = {kUnsavedLine, line};
  const bool nameCut = isNewSet == 0 && chosenIndex > 0 && chosenIndex <= colorSetTable.setCount &&
                       TableLinePlace(colorSetTable, chosenIndex) != nullptr;
  if (nameCut) lines.push_back(kUnsavedNameCut);
  return lines;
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

// The list of choices: "Add New Color", then the sets' display names, read
// from the table as the list shows them (no copy of them is made).
PickListEntries program_entries() {
  return {colorSetTable.setCount + 1, [](int n, std::string& room) {
            return n == 0 ? std::string_view(kNewEntry) : ColorSetDisplayName(colorSetTable, n, room);
          }};
}

// Start-up: reads the block and refuses a help folder behind a link that the
// link rule forbids.
void program_start() {
  ReadColorSetBlock();
  CheckHelpVariable();
}

// Shows the list with the bar on entry bar and the keys of the sets in keys,
// with the note of a QV.CFG this user cannot save under it; returns its
// result (-1 for Esc or Cancel).
int program_pick(PickListKeys& keys) {
  isNewSet = 0;
  ClearScreen();
  saveView.obstacle = FindWriteObstacle(kConfigFile, kConfigFile);
  SetListWriteNote(program_write_note(saveView.obstacle));
  MoveCursor(std::nullopt, std::nullopt, kCursorHidden);  // no cursor behind the dialog
  int mouse = MouseReset();
  std::string title = kTitle;
  int attr = 0;
  int choice = -1;
  PickListDialog(choice, title, program_entries(), attr, mouse, 0, &keys);
  SetRowBelow("");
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

// A list action on the set at entry choice: its questions and its write, then
// the list read again from the file as written. True when the editor is to
// run next (on a copy); bar gets the entry the list goes back to.
bool program_set_action(int key, int choice, int& changes, int& bar) {
  SetActionEnd end = RunSetAction(SetActionOf(key), choice, changes > 0);
  if (end.wrote) {
    ++changes;
    ReadColorSetBlockAgain();
  }
  bar = std::min(end.bar, colorSetTable.setCount);  // after a delete: the next set, or the new last one
  if (end.edit) EditColorSlots();
  return end.edit;
}

// The passes of the cycle, up to the farewell; changes counts the writes of
// QV.CFG, each once its new file is in place, before the farewell (which a
// stop request may cut short).
void program_cycle(int& changes) {
  int bar = 0;
  for (;;) {
    PickListKeys keys = SetListKeys(bar);
    int choice = program_pick(keys);
    if (choice < 0) break;
    bar = 0;  // a declined save shows the list from its first entry
    if (keys.key != 0) {
      if (!program_set_action(keys.key, choice, changes, bar)) continue;
    } else {
      program_edit(choice);
    }
    if (program_confirm()) {
      saveView.begun = true;
      SaveColorSet(changes > 0);
      saveView.done = true;
      ++changes;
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
  } catch (const StopRequest&) {}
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

std::string ChangesLine(int changes) {
  if (changes == 0) return kUnchangedLine;
  if (changes == 1) return kSavedLine;
  return "qv-color: " + std::to_string(changes) + " changes saved to QV.CFG; QV-CFG.BAK holds it as it was before.";
}

RunOutcome RunProgram() {
  int changes = 0;
  bool stoppedSave = false;
  saveView = SaveView{};
  try {
    try {
      program_start();
    } catch (const ProgramEnd&) {
      ConsolePresent();  // the message stays on the screen as the program ends
      return {kNoBlockShellLine, true, true};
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
      program_cycle(changes);
    } catch (const ProgramEnd&) {
      // QV.CFG read again after a change of the list has lost its block (another program changed it).
      ConsolePresent();
      return {kNoBlockShellLine, true, true};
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
    stoppedSave = saveView.begun && !saveView.done;
  }
  RunOutcome end{ChangesLine(changes), false, false};
  if (stoppedSave) end.notes = program_unsaved_lines();
  if (!saveView.done) program_add_write_line(end);
  return end;
}
