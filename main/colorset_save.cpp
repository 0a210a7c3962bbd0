// Composing a colour-set line and rewriting QV.CFG with the edited set as the
// active one. The rewrite never leaves a broken QV.CFG: the new file is
// written and synced under a temporary name beside the real file, the previous
// file becomes QV-CFG.BAK, and one atomic rename puts the new file in place.
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "platform/files.h"

namespace {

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

// Writes the new file to out, copying everything but the block from source.
// Error 75 when source no longer holds the lines before the block and the old
// block as they were read.
void colorset_save_write_new(OutputFile& out, const std::string& source,
                             const ColorSetTable& table) {
  InputFile in;
  OpenForReading(in, source);
  uint64_t digest = kEmptyDigest;
  std::string line;
  for (long n = 0; n < table.linesBeforeBlock; ++n) {
    if (AtEndOfFile(in)) RaiseError(75);
    ReadLineInto(in, line);
    digest = LineDigest(digest, line);
    WriteLine(out, line);
  }
  if (digest != table.beforeBlockDigest) RaiseError(75);
  for (int i = 1; i <= table.setCount; ++i)
    if (AtEndOfFile(in) || ReadLine(in) != table.readText[i]) RaiseError(75);
  for (int i = 1; i <= table.setCount + isNewSet; ++i)
    WriteLine(out, table.recognized[i] ? table.lineText[i] : table.readText[i]);
  while (!AtEndOfFile(in)) {
    ReadLineInto(in, line);
    WriteLine(out, line);
  }
  CloseFile(in);
}

// Gives the previous file source the name QV-CFG.BAK in the current folder,
// byte for byte, replacing an older backup in one step. A second name (hard
// link) of the file itself is made first; where the file system refuses (the
// file lives on another one, or it has no hard links) a synced byte copy is
// made instead.
void colorset_save_make_backup(const std::string& source, colorset_save_temps& temps) {
  std::string prefix = std::string(kBackupFile) + ".";
  try {
    temps.backup = LinkToTempName(source, ".", prefix);
  } catch (const QvError&) {
    OutputFile copy;
    CreateTempFile(copy, ".", prefix, FilePermissions(source));
    temps.backup = copy.path;
    CopyFileBytes(source, copy);
    SyncFile(copy);
    CloseFile(copy);
  }
  RenameFile(temps.backup, kBackupFile);
  // When QV-CFG.BAK already was a name of the same file the rename leaves both
  // names in place; the temporary one goes.
  DeleteFileQuietly(temps.backup);
  temps.backup.clear();
  SyncFolder(".");
}

// The file steps of the save.
void colorset_save_files(colorset_save_temps& temps) {
  // A link stays a link: the file it points to gets the new contents, and the
  // new file is made beside that file so that the rename stays on one file system.
  std::string target = IsSymbolicLink(kConfigFile) ? ResolveLinkTarget(kConfigFile) : kConfigFile;
  std::string folder = FolderOf(target);
  OutputFile out;
  CreateTempFile(out, folder, colorset_save_base_name(target) + ".new.", FilePermissions(target));
  temps.newFile = out.path;
  colorset_save_write_new(out, target, colorSetTable);
  SyncFile(out);
  CloseFile(out);
  colorset_save_make_backup(target, temps);
  RenameFile(temps.newFile, target);
  temps.newFile.clear();
  SyncFolder(folder);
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
    if (value.size() > 4 || joinsPrevious) RaiseError(err::kArgument);
    line += std::string(4 - value.size(), ' ') + value;
  }
  line += "  ";
  line += name;
  return line;
}

void SaveColorSet() {
  ColorSetTable& table = colorSetTable;
  CheckRange(chosenIndex, 1, table.setCount + (isNewSet ? 1 : 0));
  std::string line = ComposeColorSetLine(ColorSlots, setName);
  colorset_save_update_table(table, line);

  MoveCursor(22, 10);
  PrintText("Working...", false);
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
