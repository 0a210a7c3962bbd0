// Reading the colour-set block of QV.CFG into the colour-set table, and taking
// one stored set apart into setName and the ten colour slots. Lines before the
// block are read only as far as the block test needs; the read stops at the
// block's end.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "files/files.h"
#include "files/workfolder.h"

namespace {

// The characters of a line that the block test looks at, and the word it
// looks for there.
constexpr size_t kBlockTestLength = 8;
constexpr const char* kBlockWord = "COLOR";
// The column where a set's name begins; the ten values stand in the columns
// from kValuesColumn to it, and fit in kValuesWidth characters.
constexpr size_t kNameColumn = 54;
constexpr size_t kValuesColumn = 9;
constexpr size_t kValuesLength = kNameColumn - kValuesColumn + 1;
constexpr size_t kValuesWidth = 41;
// Where the notice of the read stands.
constexpr int kReadingRow = 1, kReadingColumn = 20;
// A block line up to this length is held; of a longer one (too long to be
// worth holding: it may be a gigabyte) the table holds this much, its place
// in the file and its digest, all taken in one pass.
constexpr size_t kBlockLineKeep = 64 * 1024;

// The first length characters of line after its leading blanks, capitalised
// (the line itself is not copied: it may be long).
std::string colorset_read_lead(std::string_view line, size_t length) {
  return UpperCase(line.substr(std::min(line.find_first_not_of(' '), line.size()), length));
}

// True when line, without its leading blanks, is an active set's line.
bool colorset_read_is_active(std::string_view line) { return colorset_read_lead(line, 6) == "COLORS"; }

// True when line, without its leading blanks, is an inactive set's line.
bool colorset_read_is_inactive(std::string_view line) { return colorset_read_lead(line, 8) == "% COLORS"; }

// True for the line that starts the block: "COLOR" in its first eight
// characters, capitalised (a to z only). Called for every line before the
// block, so it allocates nothing.
bool colorset_read_starts_block(std::string_view line) {
  return FindWordAnyCase(line.substr(0, kBlockTestLength), kBlockWord) != std::string_view::npos;
}

// Adds one block line to the table as the next entry; the line's text moves
// into the table, which holds it once. A line longer than that is held as its
// start (in line) and place.
void colorset_read_add(ColorSetTable& table, std::string& line, const LinePlace* place) {
  int i = ++table.setCount;
  bool active = colorset_read_is_active(line);
  table.recognized.push_back(active || colorset_read_is_inactive(line));
  if (active) table.activeIndex = i;
  if (place != nullptr) {
    table.lineText.PushPlaced(line, *place);
  } else {
    table.lineText.PushMoved(std::move(line));
  }
  line.clear();
}

// The missing-block message; the program ends after it.
[[noreturn]] void colorset_read_no_block() {
  SetColor(color::kYellow, color::kBlack);
  ClearScreen();
  PrintText(kNoBlockMessage, true);
  SetColor(color::kLightGrey, color::kBlack);
  throw ProgramEnd{};
}

}  // namespace

void ReadColorSetBlock() {
  ClearScreen();
  MoveCursor(kReadingRow, kReadingColumn);
  PrintText("Reading QV.CFG...", true);
  ConsolePresent();  // on the screen before the read begins, however long it takes
  if (!workFolder.empty()) EnterWorkFolder(workFolder);

  colorSetTable = ColorSetTable{};
  ColorSetTable& table = colorSetTable;
  InputFile file;
  OpenForReading(file, kConfigFile);
  table.source = IdentityOf(file);
  std::string line;
  bool found = SkipLinesUntil(file, kBlockTestLength, colorset_read_starts_block, kBlockWord, table.linesBeforeBlock);
  if (found) {
    table.blockStart = FilePosition(file);
    table.headVerbatim = file.irregular == 0;
  }
  if (found) {
    // The block: its first line and every following one that holds "Colors".
    SeekFile(file, table.blockStart);
    while (true) {
      if (AtEndOfFile(file)) {
        table.blockEnd = FilePosition(file);
        break;
      }
      LinePlace place;
      place.offset = FilePosition(file);
      const long long irregular = file.irregular;
      LineScan scan = ScanLine(file, kBlockLineKeep, line, kBlockLineWord, &place.digest);
      if (!scan.found) {
        table.blockEnd = place.offset;
        break;
      }
      place.next = FilePosition(file);
      place.restFrom = line.size();
      place.wordAt = scan.at;
      place.plain = file.irregular == irregular && place.next - place.offset == static_cast<long long>(scan.length) + 2;
      colorset_read_add(table, line, scan.whole ? nullptr : &place);
    }
  }
  CloseFile(file);
  if (!found) colorset_read_no_block();
}

bool ColorSetLineIsActive(std::string_view line) { return colorset_read_is_active(line); }

bool ColorSetLineIsInactive(std::string_view line) { return colorset_read_is_inactive(line); }

bool ColorSetLineStartsBlock(std::string_view line) { return colorset_read_starts_block(line); }

void ReadColorSetBlockAgain() {
  // The folder was entered by the first read; a relative one must not be entered twice.
  struct FolderKept {
    std::string folder = std::exchange(workFolder, std::string());
    ~FolderKept() { workFolder = std::move(folder); }
  } kept;
  ReadColorSetBlock();
}

std::string_view ColorSetDisplayName(const ColorSetTable& table, int index, std::string& room) {
  const std::string_view line = ColorSetText(table, index);
  const std::string_view name = line.substr(std::min(line.size(), kNameColumn - 1), kDisplayNameLimit);
  if (!colorset_read_is_active(line)) return name;
  room.assign("** ").append(name).append(" **");
  return room;
}

void LoadColorSet(int index) {
  CheckRange(index, 1, colorSetTable.setCount);
  const std::string_view line = ColorSetText(colorSetTable, index);
  // The name from its column on (empty for a shorter line); of a line not
  // held whole, the start the table holds, which the save takes for the
  // line's own name.
  setName.assign(line.substr(std::min(line.size(), kNameColumn - 1)));
  ColorSetValues(line, ColorSlots);
}

void ColorSetValues(std::string_view line, ColorSlotArray& slots) {
  // The window: the values' columns without their outer blanks, one blank
  // appended so that the tenth value is delimited too, then kValuesWidth characters.
  // A line in the layout keeps its ten values: slot 1 of an opened set is
  // 0..255, so the window starts in column 12 or later and takes in the blank
  // after the tenth value.
  std::string w = LeftText(TrimLeft(TrimRight(MiddleText(line, kValuesColumn, kValuesLength))) + " ", kValuesWidth);
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    long p = TextFind(w, " ");
    if (p > 1) {
      slots[slot] = TextToInteger(LeftText(w, p - 1));
      w = TrimLeft(MiddleText(w, p));
    } else {
      slots[slot] = kPlainSlotColor;
    }
  }
}
