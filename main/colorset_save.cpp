// Composing a colour-set line and rewriting QV.CFG with the edited set as the
// active one. The rewrite never leaves a broken QV.CFG, never loses another
// run's update or another program's change, and never loses the previous
// file or the older backup: under the locks of the file (waited for up to ten
// seconds while another program holds one), watched from before the new
// file's copy until it is replaced, and only when it is still the file that
// was read, the new file is written beside it (unnamed until complete, the
// parts before and after the block copied by the kernel, the block written)
// with the old file's owner, mode and attributes, and synced; QV-CFG.BAK
// takes the previous file (a second name of it, or a synced copy) while the
// older backup stays under a temporary name; the file is checked once more,
// and one atomic step puts the new file in place: an exchange where the file
// system has one, so that a change seen after it is undone by a second.
// Every failure puts the older backup back and removes every name the save
// made. After the new file is in place nothing can fail.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "files/files.h"
#include "signals/signals.h"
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
// name has gone into place (only while it still stands for what it stood for
// when made).
struct SaveName {
  std::string path;
  FileIdentity made;
  SaveName() = default;
  SaveName(const SaveName&) = delete;
  SaveName& operator=(const SaveName&) = delete;
  ~SaveName() { DeleteMadeName(path, made); }
  // Records the name path, which now exists.
  void Made(const std::string& name) {
    path = name;
    made = NameIdentity(name);
  }
};

// The older QV-CFG.BAK, kept under a temporary name from before the backup's
// rename until the new file is in place. A save that ends before puts it back
// (or, when there was none, takes the new backup away again), so that a failed
// save leaves both files as they were.
struct KeptBackup {
  OutputFile copy;      // the older backup's copy, where it could not get a second name
  SaveName kept;        // the temporary name that holds it (none when there was no older backup)
  FileIdentity placed;  // what QV-CFG.BAK stands for once the backup's rename has put it there
  bool done = false;    // the new file is in place: the older backup may go
  KeptBackup() = default;
  KeptBackup(const KeptBackup&) = delete;
  KeptBackup& operator=(const KeptBackup&) = delete;
  ~KeptBackup();
};

KeptBackup::~KeptBackup() {
  // Before the backup's rename QV-CFG.BAK still is the older backup, and
  // once the new file is in place it may go: either way kept's name goes.
  if (done || placed.inode == 0) return;
  FileIdentity now = NameIdentity(kBackupFile);
  if (now.device != placed.device || now.inode != placed.inode) return;  // another program's since: left alone
  if (kept.path.empty()) {
    DeleteMadeName(kBackupFile, placed);
  } else {
    // (When it was a name of the same file, the rename leaves both names and kept's goes.)
    RenameFileQuietly(kept.path, kBackupFile);
  }
}

// A block line as it was read, where the table now holds it changed: head,
// then text (the table's text of the line when none) from keptFrom on.
struct ReadLineText {
  int index = 0;  // 0: no line
  std::string head;
  std::optional<std::string_view> text;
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

// colorset_save_mark_inactive on line i of the table: in place where the
// line has two blanks or more before its text, else as a new start beside it
// (the rest of a line not held whole stays where it is).
size_t colorset_save_mark_table_line(ColorSetLines& lines, int i) {
  constexpr std::string_view kMark = "% ";
  const std::string_view line = lines[i];
  size_t blanks = std::min(line.find_first_not_of(' '), line.size());
  if (LeftText(line, 2) == "  " && MiddleText(line, 3, 1) != " ") blanks = kMark.size();
  if (blanks < kMark.size()) {
    std::string text;
    text.reserve(kMark.size() + line.size() - blanks);
    text.append(kMark).append(line.substr(blanks));
    lines.ReplaceStart(i, std::move(text));
    return blanks;
  }
  lines.DropFront(i, blanks - kMark.size());
  std::copy(kMark.begin(), kMark.end(), lines.Room(i));
  return blanks;
}

// Puts the composed line (the values composed as head, then the name) and
// the new active mark into the table, keeping what the changed lines were.
// A chosen line whose name is the name saved keeps its room and gets the new
// values in place; any other chosen line's old text stays where it is, and
// the new one is made beside it. So a long line is never copied: with the
// name, at most two copies of it exist. A line not held whole keeps its
// name when the name saved is the start of it that the table holds (as
// LoadColorSet took it), and its rest stays in the file.
void colorset_save_update_table(ColorSetTable& table, const std::string& head, const std::string& name) {
  colorset_save_changed = {};
  if (chosenIndex > table.setCount) {
    table.lineText.resize(chosenIndex + 1);
    table.recognized.resize(chosenIndex + 1);
  }
  const std::string_view line = table.lineText[chosenIndex];
  ReadLineText& chosen = colorset_save_changed[0];
  bool sameName = line.size() >= head.size() && line.substr(head.size()) == name;
  bool inPlace = chosenIndex <= table.setCount && table.recognized[chosenIndex] && sameName;
  if (chosenIndex <= table.setCount) {
    chosen.index = chosenIndex;
    if (inPlace) {
      chosen.head = line.substr(0, head.size());
      chosen.keptFrom = head.size();
    } else {
      chosen.text = line;  // the old text, which stays where it is
    }
  }
  if (inPlace) {
    std::copy(head.begin(), head.end(), table.lineText.Room(chosenIndex));
  } else {
    std::string text;
    text.reserve(head.size() + name.size());
    text.append(head).append(name);
    table.lineText.Replace(chosenIndex, std::move(text));
  }
  table.recognized[chosenIndex] = true;
  if (table.activeIndex > 0 && table.activeIndex != chosenIndex) {
    size_t blanks = colorset_save_mark_table_line(table.lineText, table.activeIndex);
    colorset_save_changed[1] = {table.activeIndex, std::string(blanks, ' '), std::nullopt, 2};
  }
}

// The detail of error 75 for a file changed since it was read.
std::string colorset_save_changed_text() {
  return ShownPath(kConfigFile) + " was changed by another program while you edited it; nothing was written";
}

// Error 75 unless source is still the file that was read, in the state it was
// read (expected), and target still names it (itself, no link); with block,
// the block's lines are read again and compared with what was read too, and
// with placed the lines not held whole as well, by their digests. (Those were
// checked as they were copied into the new file; while the watch guards the
// file, which it did before that copy, reading them once more tells nothing new.)
void colorset_save_check(InputFile& source, const std::string& target, const ColorSetTable& table,
                         const FileIdentity& expected, bool block, bool placed = true) {
  const std::string changed = colorset_save_changed_text();
  FileIdentity now = IdentityOf(source), named = NameIdentity(target);
  if (!SameIdentity(now, expected) || named.device != now.device || named.inode != now.inode)
    RaiseError(err::kPathAccess, changed);
  if (!block) return;
  SeekFile(source, table.blockStart);
  for (int i = 1; i <= table.setCount; ++i) {
    if (const LinePlace* place = TableLinePlace(table, i)) {
      // A line not held whole is compared by its digest, or passed over.
      if (AtEndOfFile(source)) RaiseError(err::kPathAccess, changed);
      if (!placed) {
        SeekFile(source, place->next);
        continue;
      }
      if (!NextLineHasDigest(source, place->digest)) RaiseError(err::kPathAccess, changed);
      continue;
    }
    std::string_view head, rest = TableLineText(table, i);
    for (const ReadLineText& line : colorset_save_changed)
      if (line.index == i) {
        head = line.head;
        if (line.text) rest = *line.text;
        rest.remove_prefix(std::min(line.keptFrom, rest.size()));
      }
    if (AtEndOfFile(source) || !NextLineIs(source, head, rest)) RaiseError(err::kPathAccess, changed);
  }
}

// Writes text followed by line i of the table from keptFrom on (npos: text
// alone) to out as one line. The rest of a line not held whole is copied
// from source and checked against the line's digest in the same pass: error
// 75 when it is no longer the line that was read.
void colorset_save_write_line(OutputFile& out, InputFile& source, const ColorSetTable& table, int i,
                              std::string_view text, size_t keptFrom) {
  const std::string_view held = TableLineText(table, i);
  const LinePlace* place = TableLinePlace(table, i);
  if (keptFrom == std::string::npos) {
    WriteLine(out, text);
    return;
  }
  if (place == nullptr) {
    if (text.empty() && keptFrom == 0) {
      WriteLine(out, held);
      return;
    }
    std::string line(text);
    line.append(held.substr(std::min(keptFrom, held.size())));
    WriteLine(out, line);
    return;
  }
  WriteLineStart(out, text);
  WriteLineStart(out, held.substr(std::min(keptFrom, held.size())));
  const size_t skip = place->restFrom + (keptFrom > held.size() ? keptFrom - held.size() : 0);
  bool same;
  if (place->plain) {
    same = CopyPlainLineChecked(source, place->offset, out, skip, place->digest);
  } else {
    SeekFile(source, place->offset);
    same = !AtEndOfFile(source) && CopyLineChecked(source, out, skip, place->digest);
  }
  if (!same) RaiseError(err::kPathAccess, colorset_save_changed_text());
}

// Writes the new file to out: the lines before the block and after it from
// source (as bytes where writing them back line by line would give the same
// bytes: before the block through the kernel, after it in the pass that
// checks them; line by line otherwise), the new block between: the table's
// lines with changes, or with none the table's lines as they stand.
void colorset_save_write_new(OutputFile& out, InputFile& source, const ColorSetTable& table,
                             const BlockChanges* changes) {
  if (table.headVerbatim) {
    CopyRange(source, 0, table.blockStart, out);
  } else {
    SeekFile(source, 0);
    for (long n = 0; n < table.linesBeforeBlock; ++n) CopyLine(source, out);
  }
  if (changes != nullptr) {
    auto change = changes->begin();
    for (int i = 1; i <= table.setCount; ++i) {
      if (change != changes->end() && change->index == i) {
        if (!change->removed) colorset_save_write_line(out, source, table, i, change->text, change->keptFrom);
        ++change;
      } else {
        colorset_save_write_line(out, source, table, i, {}, 0);
      }
    }
  } else {
    for (int i = 1; i <= table.setCount + isNewSet; ++i) colorset_save_write_line(out, source, table, i, {}, 0);
  }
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
    RaiseError(
        err::kPermissionDenied,
        cannot + "it belongs to another user in a folder where only owners may replace names; nothing was written");
}

// Copies the whole file source to a new file with its metadata (less
// dropBits) under a fresh temporary name of base in the current folder,
// synced, and records the name.
void colorset_save_copy(InputFile& source, const std::string& base, OutputFile& copy, SaveName& name, mode_t dropBits) {
  CreateTempLike(copy, ".", base, source, base, dropBits);
  if (!copy.unnamed) name.Made(copy.path);
  CopyRange(source, 0, IdentityOf(source).size, copy);
  SyncFile(copy);
  NameTempFile(copy);
  name.Made(copy.path);
}

// Gives the previous file source a temporary name of QV-CFG.BAK in the
// current folder, byte for byte: a second name of the file itself, or, where
// that cannot be (the file lives on another file system, the file system has
// no hard links, or the folders on the way to a linked QV.CFG keep others out
// of it, which a name here would undo), a synced copy with its metadata,
// less the permission bits those folders withhold.
// True when it made a second name (which changes the file's status time).
bool colorset_save_backup(const std::string& target, InputFile& source, bool linked, OutputFile& copy, SaveName& name) {
  mode_t drop = linked ? BitsShutOutOnTheWay(target, ".") & FilePermissions(target) : 0;
  if (drop == 0) {
    try {
      name.Made(LinkToTempName(target, ".", kBackupFile));
      return true;
    } catch (const QvError&) {}
  }
  colorset_save_copy(source, kBackupFile, copy, name, drop);
  return false;
}

// Keeps the older QV-CFG.BAK, if there is one, under a temporary name of its
// own until the new file is in place: a second name of it, or a synced copy
// where it cannot have one.
void colorset_save_keep_older(KeptBackup& older) {
  if (!StatusOfLink(kBackupFile).exists) return;
  try {
    older.kept.Made(LinkToTempName(kBackupFile, ".", kBackupFile));
    return;
  } catch (const QvError&) {}
  InputFile previous;
  previous.stopChecks = false;
  OpenForReading(previous, kBackupFile);
  colorset_save_copy(previous, kBackupFile, older.copy, older.kept, 0);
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

// Error 75 when the watch saw another program change the file since it
// started.
void colorset_save_guard(ChangeGuard& guard, const InputFile& source, const FileIdentity& expected) {
  if (GuardSawChange(guard, source, expected)) RaiseError(err::kPathAccess, colorset_save_changed_text());
}

// Puts the new file (newName) in the place of target: exchanged where the
// file system can, then undone with error 75 when the file swapped out is not
// the one read, as it was read, or the watch saw a change before the
// exchange; renamed otherwise. The old file's extra name goes.
void colorset_save_put_in_place(SaveName& newName, const std::string& target, InputFile& source, ChangeGuard& guard,
                                const FileIdentity& expected) {
  if (!ExchangeOrRename(newName.path, target)) {
    newName.path.clear();
    return;
  }
  bool reached = false, changed = true;
  std::string why = colorset_save_changed_text();
  int number = err::kPathAccess;
  FileIdentity out, now;
  try {
    changed = GuardSawChange(guard, source, expected, BaseName(newName.path), &reached);
    out = NameIdentity(newName.path);
    now = IdentityOf(source);
  } catch (const QvError& e) {
    // The watch or the file could not be read: it cannot vouch for the file.
    number = e.number;
    why = e.detail;
  }
  if (changed || out.device != now.device || out.inode != now.inode || !SameContents(now, expected)) {
    if (!ExchangeBack(newName.path, target)) {
      // The changed file keeps the temporary name: nothing may remove it.
      why = ShownPath(kConfigFile) + " was changed by another program while it was replaced; that file is now " +
            ShownPath(newName.path);
      number = err::kPathAccess;
      newName.path.clear();
    }
    RaiseError(number, why);
  }
  DeleteOwnName(newName.path, source.fd);
  newName.path.clear();
}

// The file steps of the save, with changes as colorset_save_write_new takes them.
// With keepBackup an existing QV-CFG.BAK stays as it is (it holds the file as
// an earlier change of this run found it); without one, it is made as always.
// True when it made the backup.
bool colorset_save_files(const BlockChanges* changes, bool keepBackup) {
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
  SignalsStopHold hold;
  SignalsCheckStop();  // a stop that came with the answer or since wins: nothing is written yet
  // The watch starts before the first check and the copy: from here on any
  // other program's change of the file is seen, however late it comes.
  ChangeGuard guard;
  StartChangeGuard(guard, target);
  colorset_save_check(source, target, table, table.source, false);
  CheckMayReplace(source, kConfigFile);
  const bool makeBackup = !keepBackup || !StatusOfLink(kBackupFile).exists;
  if (makeBackup) colorset_save_check_backup();
  // Our own second names of the file go, and with them its status time: from
  // here on the checks expect the one this run has made.
  FileIdentity expected = table.source;
  bool renamed = RemoveLeftovers(folder, BaseName(target), source, kBackupFile);
  if (RemoveLeftovers(".", kBackupFile, source, kBackupFile) || renamed) expected.changed = IdentityOf(source).changed;

  // The new file, complete and synced under its temporary name.
  OutputFile out;
  SaveName newName;
  CreateTempLike(out, folder, BaseName(target), source, kConfigFile);
  if (!out.unnamed) newName.Made(out.path);
  colorset_save_write_new(out, source, table, changes);
  SyncFile(out);
  NameTempFile(out);
  newName.Made(out.path);

  // The previous file under a temporary name of the backup (a copy made and
  // synced now, before the last check, so that the check stays close to the
  // rename), and the older backup under one of its own.
  OutputFile copy;
  SaveName backupName;
  colorset_save_check(source, target, table, expected, false);
  bool secondName = makeBackup && colorset_save_backup(target, source, linked, copy, backupName);
  if (secondName) expected.changed = IdentityOf(source).changed;
  KeptBackup older;
  bool sameFile = false;
  if (makeBackup) {
    colorset_save_keep_older(older);
    sameFile = older.kept.made.inode == expected.inode && older.kept.made.device == expected.device;
    if (sameFile) expected.changed = IdentityOf(source).changed;  // QV-CFG.BAK already was a name of it
  }

  // The backup takes the previous file (when QV-CFG.BAK already was a name
  // of it, its rename leaves both names: the temporary one goes); from here
  // a failure puts the older backup back. A later change of the same run
  // leaves the backup as its first change made it.
  colorset_save_check(source, target, table, expected, false);
  colorset_save_guard(guard, source, expected);
  if (makeBackup) {
    RenameFile(backupName.path, kBackupFile);
    older.placed = NameIdentity(kBackupFile);
    DeleteMadeName(backupName.path, backupName.made);
    backupName.path.clear();
    if (secondName || sameFile) expected.changed = IdentityOf(source).changed;  // a rename changes the status time too
  }

  // The last checks right before the new file takes QV.CFG's place: the
  // block read again, the file looked at once more, the watch read.
  colorset_save_check(source, target, table, expected, true, guard.fd < 0);
  colorset_save_check(source, target, table, expected, false);
  colorset_save_guard(guard, source, expected);
  colorset_save_put_in_place(newName, target, source, guard, expected);
  older.done = true;

  // The new file is in place: the save has succeeded, and nothing after this
  // may fail.
  SyncFolderQuietly(folder, out);
  if (folder != ".") SyncFolderQuietly(".", out);
  CloseFileQuietly(copy);
  CloseFileQuietly(out);
  return makeBackup;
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
      RaiseError(err::kArgument, "the value " + std::to_string(slots[slot]) + " of colour slot " +
                                     std::to_string(slot) + " is too wide for a colour-set line; nothing was written");
    line += std::string(kValueWidth - value.size(), ' ') + value;
  }
  line += "  ";
  line += name;
  return line;
}

void MarkColorSetLineInactive(std::string& line) { colorset_save_mark_inactive(line); }

void SaveColorSet(bool keepBackup) {
  ColorSetTable& table = colorSetTable;
  CheckRange(chosenIndex, 1, table.setCount + (isNewSet ? 1L : 0L));
  colorset_save_update_table(table, ComposeColorSetLine(ColorSlots, ""), setName);

  MoveCursor(kMessageRow, kMessageColumn);
  PrintText("Working...", false);
  ConsolePresent();  // the file work has no wait of its own to show it
  const bool madeBackup = colorset_save_files(nullptr, keepBackup);
  MoveCursor(kMessageRow, kMessageColumn);
  if (!madeBackup) {
    PrintText(kKeptBackupDone, false);
    return;
  }
  PrintText("Done. The old QV.CFG file ", false);
  PrintText("is renamed to QV-CFG.BAK", false);
}

void RewriteColorSetBlock(const BlockChanges& changes, bool keepBackup) {
  colorset_save_changed = {};  // the table holds the block as it was read
  MoveCursor(kMessageRow, kMessageColumn);
  PrintText("Working...", false);
  ConsolePresent();
  colorset_save_files(&changes, keepBackup);
}
