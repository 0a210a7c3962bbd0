// Composing a colour-set line and rewriting QV.CFG with the edited set as the
// active one. The rewrite never leaves a broken QV.CFG, never loses another
// run's update and never loses the previous file: under the lock of the file
// (waited for up to ten seconds while another program holds it),
// and only when it is still the file that was read, the new file is written
// beside it (unnamed until complete, the parts before and after the block
// copied by the kernel, the block written) with the old file's owner, mode
// and attributes, and synced; QV-CFG.BAK takes the previous file (a second
// name of it, or a synced copy); the file is checked once more, and one
// atomic rename puts the new file in place. After that nothing can fail.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "files/files.h"
#include "terminal/signals.h"
#include "files/workfolder.h"

namespace {

constexpr int kMessageColumn = 10;  // the save's lines start in this column
constexpr int kMessageRow = 22;     // the line of the save's progress
constexpr size_t kValueWidth = 4;   // the characters of one value in a colour-set line
constexpr int kLockNoticeRow = 23;  // the line of a save waiting for the lock
constexpr const char* kLockNotice = "Another program holds QV.CFG; waiting for it. Ctrl-C gives up.";
constexpr int kLockNoticeMs = 1000;   // a save waiting this long for the lock says so
constexpr int kLockGiveUpMs = 10000;  // and this long gives up

// A temporary name this save made, removed when the save ends before the
// name has gone into place (only while it still names the file open as fd).
struct SaveName {
  std::string path;
  int fd = -1;
  SaveName() = default;
  SaveName(const SaveName&) = delete;
  SaveName& operator=(const SaveName&) = delete;
  ~SaveName() { DeleteOwnName(path, fd); }
};

// A block line as it was read, where the table now holds it changed: head,
// then text (the table's text of the line when null) from keptFrom on.
struct ReadLineText {
  int index = 0;  // 0: no line
  std::string head;
  const std::string* text = nullptr;
  size_t keptFrom = 0;
};
// The lines the save changes in the table (the chosen one and the one it
// marks inactive), for the check that the file still holds what was read.
std::array<ReadLineText, 2> colorset_save_changed;

// Marks the previously active line inactive. A line in the layout has its two
// leading blanks replaced by "% "; any other active line gets "% " before its
// text without leading blanks, so that the keyword stays whole. (For a line in
// the layout both come to the same.)
// The line is changed in place, so that a long one is not held twice.
// Returns how many of its first bytes (all blanks) "% " replaced.
size_t colorset_save_mark_inactive(std::string& line) {
  if (LeftText(line, 2) == "  " && MiddleText(line, 3, 1) != " ") {
    line.replace(0, 2, "% ");
    return 2;
  }
  size_t blanks = std::min(line.find_first_not_of(' '), line.size());
  line.erase(0, blanks);
  line.insert(0, "% ");
  return blanks;
}

// Puts the composed line (the values composed as head, then the name) and
// the new active mark into the table, keeping what the changed lines were.
// A chosen line whose name is the name saved keeps its room and gets the new
// values in place; any other chosen line's old text is kept whole, and the
// new one made beside it. So a long line is never copied: with the name, at
// most two copies of it exist.
void colorset_save_update_table(ColorSetTable& table, const std::string& head, const std::string& name) {
  colorset_save_changed = {};
  if (chosenIndex > table.setCount) {
    table.lineText.resize(chosenIndex + 1);
    table.unrecognizedText.resize(chosenIndex + 1);
    table.recognized.resize(chosenIndex + 1);
  }
  std::string& line = table.lineText[chosenIndex];
  ReadLineText& chosen = colorset_save_changed[0];
  bool sameName = line.size() >= head.size() && std::string_view(line).substr(head.size()) == name;
  bool inPlace = chosenIndex <= table.setCount && table.recognized[chosenIndex] && sameName;
  if (chosenIndex <= table.setCount) {
    chosen.index = chosenIndex;
    if (!table.recognized[chosenIndex]) {
      chosen.text = &table.unrecognizedText[chosenIndex];  // which stays as it is
    } else if (inPlace) {
      chosen.head = line.substr(0, head.size());
      chosen.keptFrom = head.size();
    } else {
      chosen.head = std::move(line);
      chosen.keptFrom = head.size() + name.size();  // nothing of the new line
    }
  }
  if (inPlace) {
    std::copy(head.begin(), head.end(), line.begin());
  } else {
    std::string().swap(line);
    line.reserve(head.size() + name.size());
    line.append(head).append(name);
  }
  table.recognized[chosenIndex] = true;
  if (table.activeIndex > 0 && table.activeIndex != chosenIndex) {
    size_t blanks = colorset_save_mark_inactive(table.lineText[table.activeIndex]);
    colorset_save_changed[1] = {table.activeIndex, std::string(blanks, ' '), nullptr, 2};
  }
}

// Error 75 unless source is still the file that was read, in the state it was
// read (expected), and target still names it; with block, the block's lines
// are read again and compared with what was read too.
void colorset_save_check(InputFile& source, const std::string& target, const ColorSetTable& table,
                         const FileIdentity& expected, bool block) {
  const std::string changed =
      ShownPath(kConfigFile) + " was changed by another program while you edited it; nothing was written";
  if (!SameIdentity(IdentityOf(source), expected) || !PathNamesFile(target, source))
    RaiseError(err::kPathAccess, changed);
  if (!block) return;
  SeekFile(source, table.blockStart);
  for (int i = 1; i <= table.setCount; ++i) {
    std::string_view head, rest = TableLineText(table, i);
    for (const ReadLineText& line : colorset_save_changed)
      if (line.index == i) {
        head = line.head;
        if (line.text != nullptr) rest = *line.text;
        rest.remove_prefix(std::min(line.keptFrom, rest.size()));
      }
    if (AtEndOfFile(source) || !NextLineIs(source, head, rest)) RaiseError(err::kPathAccess, changed);
  }
}

// Writes the new file to out: the lines before the block and after it from
// source (as bytes where writing them back line by line would give the same
// bytes: before the block through the kernel, after it in the pass that
// checks them; line by line otherwise), the new block between.
void colorset_save_write_new(OutputFile& out, InputFile& source, const ColorSetTable& table) {
  if (table.headVerbatim) {
    CopyRange(source, 0, table.blockStart, out);
  } else {
    SeekFile(source, 0);
    for (long n = 0; n < table.linesBeforeBlock; ++n) CopyLine(source, out);
  }
  for (int i = 1; i <= table.setCount + isNewSet; ++i)
    WriteLine(out, TableLineText(table, i));
  CopyLines(source, table.blockEnd, out);
}

// What would make the backup's rename fail is found before anything
// changes: a QV-CFG.BAK that is no regular file (error 75), or one in a
// sticky folder that belongs to someone else (error 70).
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

// Gives the previous file source a temporary name of QV-CFG.BAK in the
// current folder, byte for byte: a second name of the file itself, or, where
// that cannot be (the file lives on another file system, the file system has
// no hard links, or the folders on the way to a linked QV.CFG keep others out
// of it, which a name here would undo), a synced copy with its metadata,
// less the permission bits those folders withhold.
// True when it made a second name (which changes the file's status time).
bool colorset_save_backup(const std::string& target, InputFile& source, bool linked, OutputFile& copy,
                          SaveName& name) {
  mode_t drop = linked ? BitsShutOutOnTheWay(target, ".") & FilePermissions(target) : 0;
  if (drop == 0) {
    try {
      name.path = LinkToTempName(target, ".", kBackupFile);
      name.fd = source.fd;
      return true;
    } catch (const QvError&) {
    }
  }
  CreateTempLike(copy, ".", kBackupFile, source, kBackupFile, drop);
  name.path = copy.path;
  name.fd = copy.fd;
  CopyRange(source, 0, IdentityOf(source).size, copy);
  SyncFile(copy);
  NameTempFile(copy);
  name.path = copy.path;
  return false;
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
void colorset_save_files() {
  const ColorSetTable& table = colorSetTable;
  // A link stays a link: the file it points to gets the new contents, and the
  // new file is made beside that file so that the rename stays on one file system.
  bool linked = IsSymbolicLink(kConfigFile);
  std::string target = linked ? ResolveLinkTarget(kConfigFile) : kConfigFile;
  std::string folder = FolderOf(target);
  InputFile source;
  source.stopChecks = false;  // the save is not cut in half; its stops wait
  OpenForReading(source, target);
  colorset_save_lock(source);
  StopHold hold;
  StopCheck();  // a stop that came with the answer or since wins: nothing is written yet
  colorset_save_check(source, target, table, table.source, false);
  CheckMayReplace(source, kConfigFile);
  colorset_save_check_backup();
  // Our own second names of the file go, and with them its status time: from
  // here on the checks expect the one this run has made.
  FileIdentity expected = table.source;
  bool renamed = RemoveLeftovers(folder, BaseName(target), source);
  if (RemoveLeftovers(".", kBackupFile, source) || renamed) expected.changed = IdentityOf(source).changed;

  // The new file, complete and synced under its temporary name.
  OutputFile out;
  SaveName newName;
  CreateTempLike(out, folder, BaseName(target), source, kConfigFile);
  newName.path = out.path;
  newName.fd = out.fd;
  colorset_save_write_new(out, source, table);
  SyncFile(out);
  NameTempFile(out);
  newName.path = out.path;

  // The previous file under a temporary name of the backup (a copy made and
  // synced now, before the last check, so that the check stays close to the rename).
  OutputFile copy;
  SaveName backupName;
  colorset_save_check(source, target, table, expected, false);
  if (colorset_save_backup(target, source, linked, copy, backupName)) expected.changed = IdentityOf(source).changed;

  // The last check, then the backup takes the previous file and the new file
  // takes QV.CFG's place. (When QV-CFG.BAK already was a name of the
  // previous file, its rename leaves both names: the temporary one goes.)
  colorset_save_check(source, target, table, expected, true);
  RenameFile(backupName.path, kBackupFile);
  DeleteOwnName(backupName.path, backupName.fd);
  backupName.path.clear();
  RenameFile(newName.path, target);
  newName.path.clear();

  // The new file is in place: the save has succeeded, and nothing after this
  // may fail.
  SyncFolderQuietly(folder, out);
  if (folder != ".") SyncFolderQuietly(".", out);
  CloseFileQuietly(copy);
  CloseFileQuietly(out);
}

}  // namespace

std::string ComposeColorSetLine(const ColorSlotArray& slots, std::string_view name) {
  std::string line = "  Colors  ";
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (slot == kSlotCount) line += ' ';
    std::string value = NumberText(slots[slot]);
    // Slots 2..9 have no blank of their own before them: a value of four
    // characters there (-100 and less) would run into the one before it.
    bool joinsPrevious = slot > 1 && slot < kSlotCount && value.size() == kValueWidth && value[0] != ' ';
    if (value.size() > kValueWidth || joinsPrevious)
      RaiseError(err::kArgument, "the value " + std::to_string(slots[slot]) + " of colour slot " + std::to_string(slot) +
                                     " is too wide for a colour-set line; nothing was written");
    line += std::string(kValueWidth - value.size(), ' ') + value;
  }
  line += "  ";
  line += name;
  return line;
}

void SaveColorSet() {
  ColorSetTable& table = colorSetTable;
  CheckRange(chosenIndex, 1, table.setCount + (isNewSet ? 1L : 0L));
  colorset_save_update_table(table, ComposeColorSetLine(ColorSlots, ""), setName);

  MoveCursor(kMessageRow, kMessageColumn);
  PrintText("Working...", false);
  ConsolePresent();  // the file work has no wait of its own to show it
  colorset_save_files();
  MoveCursor(kMessageRow, kMessageColumn);
  PrintText("Done. The old QV.CFG file ", false);
  PrintText("is renamed to QV-CFG.BAK", false);
}
