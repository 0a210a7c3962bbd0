// Composing a colour-set line and rewriting QV.CFG with the edited set as the
// active one. The rewrite never leaves a broken QV.CFG and never loses another
// run's update: under the lock of the file (waited for up to ten seconds while
// another program holds it), and only when it is still the file that was
// read, the new file is written beside it under a temporary name (the parts
// before and after the block copied by the kernel, the block written), takes
// over the old file's owner, mode and attributes, is synced, and one atomic
// rename puts it in place; then the previous file becomes QV-CFG.BAK.
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "platform/files.h"
#include "platform/stop.h"
#include "platform/workfolder.h"

namespace {

constexpr int kMessageColumn = 10;  // the save's lines start in this column
constexpr int kLockNoticeRow = 23;  // the line of a save waiting for the lock
constexpr const char* kLockNotice = "Another program holds QV.CFG; waiting for it. Ctrl-C gives up.";
constexpr int kLockNoticeMs = 1000;   // a save waiting this long for the lock says so
constexpr int kLockGiveUpMs = 10000;  // and this long gives up

// Temporary names of one save; whatever is still named here when the save
// fails is removed.
struct colorset_save_temps {
  std::string newFile;
  std::string backup;
};

// The name part of a path.
std::string colorset_save_base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Marks the previously active line inactive. A line in the layout has its two
// leading blanks replaced by "% "; any other active line gets "% " before its
// text without leading blanks, so that the keyword stays whole. (For a line in
// the layout both come to the same.)
std::string colorset_save_mark_inactive(const std::string& line) {
  if (LeftText(line, 2) == "  " && MiddleText(line, 3, 1) != " ") return "% " + MiddleText(line, 3);
  return "% " + TrimLeft(line);
}

// Puts the composed line and the new active mark into the table.
void colorset_save_update_table(ColorSetTable& table, const std::string& line) {
  if (chosenIndex > table.setCount) {
    table.lineText.resize(chosenIndex + 1);
    table.readText.resize(chosenIndex + 1);
    table.recognized.resize(chosenIndex + 1);
  }
  table.lineText[chosenIndex] = line;
  table.recognized[chosenIndex] = true;
  if (table.activeIndex > 0 && table.activeIndex != chosenIndex)
    table.lineText[table.activeIndex] = colorset_save_mark_inactive(table.lineText[table.activeIndex]);
}

// The prefixes of the temporary names: the new file beside the real one, the
// backup's second name in the current folder.
std::string colorset_save_new_prefix(const std::string& target) {
  return colorset_save_base_name(target) + ".new.";
}
const std::string kBackupPrefix = std::string(kBackupFile) + ".";

// Error 75 unless source is still the file that was read, in the state it was
// read, and target still names it; with block, the block's lines are read
// again and compared too.
void colorset_save_check(InputFile& source, const std::string& target, const ColorSetTable& table,
                         bool block) {
  const std::string changed =
      ShownPath(kConfigFile) + " was changed by another program while you edited it; nothing was written";
  if (!SameIdentity(IdentityOf(source), table.source) || !PathNamesFile(target, source))
    RaiseError(err::kPathAccess, changed);
  if (!block) return;
  SeekFile(source, table.blockStart);
  std::string line;
  for (int i = 1; i <= table.setCount; ++i) {
    if (AtEndOfFile(source)) RaiseError(err::kPathAccess, changed);
    ReadLineInto(source, line);
    if (line != table.readText[i]) RaiseError(err::kPathAccess, changed);
  }
}

// Writes the new file to out: the lines before the block and after it from
// source (as bytes through the kernel where writing them back line by line
// would give the same bytes, line by line otherwise), the new block between.
void colorset_save_write_new(OutputFile& out, InputFile& source, const ColorSetTable& table) {
  if (table.headVerbatim) {
    CopyRange(source, 0, table.blockStart, out);
  } else {
    SeekFile(source, 0);
    for (long n = 0; n < table.linesBeforeBlock; ++n) CopyLine(source, out);
  }
  for (int i = 1; i <= table.setCount + isNewSet; ++i)
    WriteLine(out, table.recognized[i] ? table.lineText[i] : table.readText[i]);
  long long end = 0;
  if (RangeIsVerbatim(source, table.blockEnd, end)) {
    CopyRange(source, table.blockEnd, end, out);
  } else {
    SeekFile(source, table.blockEnd);
    while (!AtEndOfFile(source)) CopyLine(source, out);
  }
}

// The backup takes its name only after the new file is in place, when
// nothing may fail any more; what would make that rename fail is found
// before anything changes: a QV-CFG.BAK that is no regular file (error 75),
// or one in a sticky folder that belongs to someone else (error 70).
void colorset_save_check_backup() {
  FileStatus backup = StatusOfLink(kBackupFile);
  if (!backup.exists) return;
  const std::string cannot = "cannot replace " + ShownPath(kBackupFile) + ": ";
  if (!backup.regular) RaiseError(err::kPathAccess, cannot + "it is no regular file; nothing was written");
  FileStatus here = StatusOfLink(".");
  if (here.sticky && !backup.mine && !here.mine)
    RaiseError(err::kPermissionDenied,
               cannot + "it belongs to another user in a folder where only owners may replace names; nothing was written");
}

// Makes a second name "QV-CFG.BAK.XXXXXX" in the current folder for the
// previous file source, byte for byte: a hard link of the file itself, or,
// where the file system refuses (the file lives on another one, or it has no
// hard links), a synced copy with the same metadata.
void colorset_save_backup_name(const std::string& target, InputFile& source, colorset_save_temps& temps) {
  try {
    temps.backup = LinkToTempName(target, ".", kBackupPrefix);
  } catch (const QvError&) {
    OutputFile copy;
    CreateTempLike(copy, ".", kBackupPrefix, source);
    temps.backup = copy.path;
    CopyRange(source, 0, IdentityOf(source).size, copy);
    SyncFile(copy);
    CloseFile(copy);
  }
}

// Takes the lock of the file. While another program holds it the save waits,
// a stop ending the run with nothing written; after a second a line says why
// and how to give up, after ten seconds the save gives up with error 75. The
// line goes again once the lock is taken.
void colorset_save_lock(InputFile& source) {
  if (LockFile(source, kLockNoticeMs)) return;
  MoveCursor(kLockNoticeRow, kMessageColumn);
  PrintText(kLockNotice, false);
  ConsolePresent();
  if (!LockFile(source, kLockGiveUpMs - kLockNoticeMs))
    RaiseError(err::kPathAccess, ShownPath(kConfigFile) + " is locked by another program; nothing was written");
  MoveCursor(kLockNoticeRow, kMessageColumn);
  PrintText(std::string(std::string_view(kLockNotice).size(), ' '), false);
}

// The file steps of the save.
void colorset_save_files(colorset_save_temps& temps) {
  const ColorSetTable& table = colorSetTable;
  // A link stays a link: the file it points to gets the new contents, and the
  // new file is made beside that file so that the rename stays on one file system.
  std::string target = IsSymbolicLink(kConfigFile) ? ResolveLinkTarget(kConfigFile) : kConfigFile;
  std::string folder = FolderOf(target);
  InputFile source;
  source.stopChecks = false;  // the save is not cut in half; its stops wait
  OpenForReading(source, target);
  colorset_save_lock(source);
  StopHold hold;
  StopCheck();  // a stop that came with the answer or since wins: nothing is written yet
  colorset_save_check(source, target, table, false);
  colorset_save_check_backup();
  RemoveLeftovers(folder, colorset_save_new_prefix(target), source);
  RemoveLeftovers(".", kBackupPrefix, source);

  OutputFile out;
  CreateTempLike(out, folder, colorset_save_new_prefix(target), source);
  temps.newFile = out.path;
  colorset_save_write_new(out, source, table);
  SyncFile(out);
  colorset_save_check(source, target, table, true);
  colorset_save_backup_name(target, source, temps);
  RenameFile(temps.newFile, target);
  temps.newFile.clear();

  // The new file is in place: the save has succeeded, and nothing after this
  // may fail. The backup takes its name; where it cannot (the checks before
  // leave only faults of the disk), the older one stays. When QV-CFG.BAK
  // already was a name of the same file the rename leaves both names in
  // place. Either way the temporary name goes.
  RenameFileQuietly(temps.backup, kBackupFile);
  DeleteFileQuietly(temps.backup);
  temps.backup.clear();
  SyncFolderQuietly(folder, out);
  if (folder != ".") SyncFolderQuietly(".", out);
  CloseFileQuietly(out);
}

}  // namespace

std::string ComposeColorSetLine(const ColorSlotArray& slots, std::string_view name) {
  std::string line = "  Colors  ";
  for (int slot = 1; slot <= 10; ++slot) {
    if (slot == 10) line += ' ';
    std::string value = NumberText(slots[slot]);
    // Slots 2..9 have no blank of their own before them: a value of four
    // characters there (-100 and less) would run into the one before it.
    bool joinsPrevious = slot >= 2 && slot <= 9 && value.size() == 4 && value[0] != ' ';
    if (value.size() > 4 || joinsPrevious)
      RaiseError(err::kArgument, "the value " + std::to_string(slots[slot]) + " of colour slot " + std::to_string(slot) +
                                     " is too wide for a colour-set line; nothing was written");
    line += std::string(4 - value.size(), ' ') + value;
  }
  line += "  ";
  line += name;
  return line;
}

void SaveColorSet() {
  ColorSetTable& table = colorSetTable;
  CheckRange(chosenIndex, 1, table.setCount + (isNewSet ? 1L : 0L));
  std::string line = ComposeColorSetLine(ColorSlots, setName);
  colorset_save_update_table(table, line);

  MoveCursor(22, 10);
  PrintText("Working...", false);
  ConsolePresent();  // the file work has no wait of its own to show it
  colorset_save_temps temps;
  try {
    colorset_save_files(temps);
  } catch (...) {
    DeleteFileQuietly(temps.newFile);
    DeleteFileQuietly(temps.backup);
    throw;
  }
  MoveCursor(22, 10);
  PrintText("Done. The old QV.CFG file ", false);
  PrintText("is renamed to QV-CFG.BAK", false);
}
