// The colour sets managed from the pick list: the check of each key on a set,
// the new block of each action, the row under the list's picture, and the
// actions with what they ask (the name field, the delete question).
#include "main/setlist.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "entry/entry.h"
#include "main/colorset.h"
#include "main/text.h"
#include "toolkit/toolkit.h"

namespace {

// The name field, where the field of a new set stands, and its width there.
constexpr int kPromptRow = 10, kPromptColumn = 5;
constexpr const char* kNamePrompt = "Enter Name for Colors: ";
constexpr int kNameWidth = 30;
constexpr int kFieldColumn = kPromptColumn + 23;      // just after the prompt
constexpr int kFieldRoom = kCols - kFieldColumn + 1;  // the columns the field can show
constexpr std::string_view kCopyPrefix = "Copy of ";
// The characters of a line that tell whether it starts the block.
constexpr size_t kBlockStartLength = 8;

// The delete question, where the save's question stands and in its colours.
constexpr int kQuestionRow = 20, kQuestionColumn = 10;
constexpr std::string_view kDeleteAsk = "Delete the colour set ";
constexpr std::string_view kDeleteTail = " ?  Y/N ";

// The tone of a refused key, as the editor sounds it: 350 Hz for half a clock tick.
constexpr double kRefusedHertz = 350;
constexpr double kRefusedTicks = 0.5;

// The row under the list: a swatch of kSwatchWidth cells per slot from
// kSwatchColumn on, then the keys or a note from kKeysColumn on.
constexpr int kSwatchColumn = 2, kSwatchWidth = 3;
constexpr int kKeysColumn = kSwatchColumn + kSlotCount * kSwatchWidth + 2;
constexpr int kNoteAttr = 14;         // yellow on black
constexpr int kAttributeBits = 0xFF;  // the part of a value that reaches the screen
static_assert(kKeysColumn + static_cast<int>(kSetListKeysText.size()) - 1 <= kCols);

// The notes of the checks.
constexpr std::string_view kActiveNote = "The active set cannot be deleted.";
constexpr std::string_view kOnlyNote = "The only set cannot be deleted.";
constexpr std::string_view kNoSetNote = "This line holds no colour set to change.";
constexpr std::string_view kInUseNote = "This set is in use already.";
constexpr std::string_view kUnreadableNote = "Not done: QV.CFG would no longer read the same.";

// A note for the next drawing of the row (an action refused after the list closed).
std::string_view setlist_pending_note;

// The note that stands on the row in place of the swatches and keys.
std::string setlist_write_note;

// True when line i of the table is an active set's line.
bool setlist_is_active(const ColorSetTable& table, int i) {
  return table.recognized[i] && ColorSetLineIsActive(table.lineText[i]);
}

// The sets of the table (its recognised lines).
int setlist_set_count(const ColorSetTable& table) {
  return static_cast<int>(std::count(table.recognized.begin() + 1, table.recognized.end(), true));
}

// Sounds the tone of a refused key.
void setlist_tone() { PlayTone(kRefusedHertz, kRefusedTicks); }

// Writes note where the row under the list names the keys.
void setlist_note(std::string_view note) {
  PrintRowBelow(kKeysColumn, std::string(kCols - kKeysColumn + 1, ' '), kNormalAttribute);
  PrintRowBelow(kKeysColumn, note, kNoteAttr);
}

// The swatch of one slot: its number in the slot's own colours.
std::string setlist_swatch_label(int slot) {
  std::string label = std::to_string(slot) + " ";
  return std::string(kSwatchWidth - std::min<size_t>(label.size(), kSwatchWidth), ' ') + label;
}

// The name of set index as LoadColorSet takes it, without changing the program state.
std::string setlist_name(const ColorSetTable& table, int index) {
  return MiddleText(ColorSetText(table, index), static_cast<long>(kColorSetNameColumn));
}

// The width of the rename field: the longest name the list holds, at least a
// new set's width.
int setlist_rename_width(const ColorSetTable& table) {
  size_t longest = kNameWidth;
  const size_t head = kColorSetNameColumn - 1;
  for (int i = 1; i <= table.setCount; ++i) {
    const size_t size = ColorSetText(table, i).size();
    if (size > head) longest = std::max(longest, std::min(size - head, kDisplayNameLimit));
  }
  return static_cast<int>(longest);
}

// The name field at the place of a new set's, offering text; false after Esc.
bool setlist_ask_name(const std::string& text, int width, std::string& name) {
  MoveCursor(kPromptRow, kPromptColumn);
  PrintText(kNamePrompt, false);
  int visible = std::min(width, kFieldRoom);
  std::string allowed;  // every character is accepted
  int exitCode = 0;     // no extra exit key
  std::string typed = LineEntryField(width, visible, text, allowed, 0, "", 0, exitCode);
  if (exitCode == kLineExitEsc) return false;
  name = TrimRight(typed);
  return true;
}

// Asks the delete question for name; true for Y or y.
bool setlist_ask_delete(const std::string& name) {
  const size_t room = static_cast<size_t>(kCols - kQuestionColumn + 1) - kDeleteAsk.size() - kDeleteTail.size();
  SetColor(color::kLightGrey, color::kBlack);
  MoveCursor(kQuestionRow, kQuestionColumn);
  SetColor(color::kYellow, color::kBlack);
  PrintText(std::string(kDeleteAsk) + LeftText(name, static_cast<long>(room)) + std::string(kDeleteTail), false);
  int16_t k = WaitKey();
  return k == 'Y' || k == 'y';
}

// Ins: the copy's name, then the copy waits for the editor as a new set with
// the original's values (the backup is the save's affair then).
SetActionEnd setlist_duplicate(int index, bool) {
  SetActionEnd end{.bar = index};
  LoadColorSet(index);
  std::string name;
  if (!setlist_ask_name(LeftText(std::string(kCopyPrefix) + setName, kNameWidth), kNameWidth, name)) return end;
  isNewSet = 1;
  chosenIndex = colorSetTable.setCount + 1;
  setName = name;
  end.edit = true;
  return end;
}

// F2: the new name, written at once; nothing for Esc or the same name.
SetActionEnd setlist_rename(int index, bool keepBackup) {
  const ColorSetTable& table = colorSetTable;
  SetActionEnd end{.bar = index};
  const std::string old = setlist_name(table, index);
  std::string name;
  if (!setlist_ask_name(old, setlist_rename_width(table), name)) return end;
  if (name == old || name == TrimRight(old)) return end;
  BlockChanges block = RenamedBlock(table, index, name);
  if (!BlockReadsBack(table, block)) {
    setlist_tone();
    setlist_pending_note = kUnreadableNote;
    return end;
  }
  RewriteColorSetBlock(block, keepBackup);
  end.wrote = true;
  return end;
}

// Del: the question, then the line goes.
SetActionEnd setlist_delete(int index, bool keepBackup) {
  SetActionEnd end{.bar = index};
  if (!setlist_ask_delete(setlist_name(colorSetTable, index))) return end;
  RewriteColorSetBlock(DeletedBlock(colorSetTable, index), keepBackup);
  end.wrote = true;
  return end;
}

// Space: the set becomes the active one at once.
SetActionEnd setlist_make_active(int index, bool keepBackup) {
  RewriteColorSetBlock(ActivatedBlock(colorSetTable, index), keepBackup);
  return {.wrote = true, .bar = index};
}

// Each action and what runs it.
struct SetActionRun {
  SetAction action;
  SetActionEnd (*run)(int index, bool keepBackup);
};
constexpr SetActionRun kSetActionRuns[] = {
    {SetAction::kDuplicate, setlist_duplicate},
    {SetAction::kRename, setlist_rename},
    {SetAction::kDelete, setlist_delete},
    {SetAction::kMakeActive, setlist_make_active},
};

}  // namespace

SetAction SetActionOf(int code) {
  for (const SetActionKey& k : kSetActionKeys)
    if (k.code == code) return k.action;
  return SetAction::kNone;
}

SetCheck CheckSetAction(const ColorSetTable& table, SetAction action, int index) {
  if (index < 1 || index > table.setCount || action == SetAction::kNone) return {SetVerdict::kNothingToDo, ""};
  const bool set = table.recognized[index];
  switch (action) {
    case SetAction::kDuplicate: return {};
    case SetAction::kRename:
      if (!set) return {SetVerdict::kRefused, kNoSetNote};
      return {};
    case SetAction::kDelete:
      if (setlist_is_active(table, index)) return {SetVerdict::kRefused, kActiveNote};
      if (table.setCount == 1 || (set && setlist_set_count(table) == 1)) return {SetVerdict::kRefused, kOnlyNote};
      if (!BlockReadsBack(table, DeletedBlock(table, index))) return {SetVerdict::kRefused, kUnreadableNote};
      return {};
    case SetAction::kMakeActive:
      if (!set) return {SetVerdict::kRefused, kNoSetNote};
      if (index == table.activeIndex) return {SetVerdict::kNothingToDo, kInUseNote};
      if (!BlockReadsBack(table, ActivatedBlock(table, index))) return {SetVerdict::kRefused, kUnreadableNote};
      return {};
    case SetAction::kNone: break;
  }
  return {SetVerdict::kNothingToDo, ""};
}

BlockChanges RenamedBlock(const ColorSetTable& table, int index, std::string_view name) {
  CheckRange(index, 1, table.setCount);
  // The text up to the name as it was, blanks where the line was shorter.
  std::string line(TableLineText(table, index).substr(0, kColorSetNameColumn - 1));
  line.resize(kColorSetNameColumn - 1, ' ');
  line += name;
  return {{.index = index, .removed = false, .text = std::move(line), .keptFrom = std::string::npos}};
}

BlockChanges DeletedBlock(const ColorSetTable& table, int index) {
  CheckRange(index, 1, table.setCount);
  return {{.index = index, .removed = true, .text = {}, .keptFrom = std::string::npos}};
}

BlockChanges ActivatedBlock(const ColorSetTable& table, int index) {
  CheckRange(index, 1, table.setCount);
  BlockChanges changes;
  // The mark "% " after the line's leading blanks becomes two blanks: the
  // keyword, the values and the name keep their columns.
  const std::string_view line = TableLineText(table, index);
  if (ColorSetLineIsInactive(line)) {
    const size_t mark = std::min(line.find_first_not_of(' '), line.size());
    changes.push_back({.index = index, .removed = false, .text = std::string(mark + 2, ' '), .keptFrom = mark + 2});
  }
  if (table.activeIndex > 0 && table.activeIndex != index) {
    // The set active before gets the mark by the save's rule, on its start:
    // its leading blanks and the character after them, all the rule looks at.
    const std::string_view active = TableLineText(table, table.activeIndex);
    const size_t blanks = std::min(active.find_first_not_of(' '), active.size());
    const size_t start = std::min(active.size(), blanks + 1);
    std::string text(active.substr(0, start));
    MarkColorSetLineInactive(text);
    changes.push_back({.index = table.activeIndex, .removed = false, .text = std::move(text), .keptFrom = start});
  }
  std::sort(changes.begin(), changes.end(),
            [](const BlockChange& a, const BlockChange& b) { return a.index < b.index; });
  return changes;
}

bool BlockReadsBack(const ColorSetTable& table, const BlockChanges& changes) {
  constexpr std::string_view kWord = kBlockLineWord;
  auto change = changes.begin();
  bool first = true;
  for (int i = 1; i <= table.setCount; ++i) {
    const std::string_view held = TableLineText(table, i);
    const LinePlace* place = TableLinePlace(table, i);
    std::string start;  // the line's first characters, as the block test takes them
    bool holdsWord = false;
    if (change != changes.end() && change->index == i) {
      const BlockChange& c = *change++;
      if (c.removed) continue;
      const std::string_view kept =
          c.keptFrom == std::string::npos ? std::string_view() : held.substr(std::min(c.keptFrom, held.size()));
      // The word in the text, in what is kept of the line, or across the two.
      std::string joint(std::string_view(c.text).substr(c.text.size() - std::min(c.text.size(), kWord.size())));
      joint.append(kept.substr(0, kWord.size()));
      holdsWord = c.text.find(kWord) != std::string::npos || kept.find(kWord) != std::string_view::npos ||
                  joint.find(kWord) != std::string::npos ||
                  (place != nullptr && c.keptFrom != std::string::npos && place->wordAt != std::string_view::npos &&
                   place->wordAt >= c.keptFrom);
      if (first) start = c.text.substr(0, kBlockStartLength) + std::string(kept.substr(0, kBlockStartLength));
    } else {
      holdsWord =
          held.find(kWord) != std::string_view::npos || (place != nullptr && place->wordAt != std::string_view::npos);
      if (first) start = held.substr(0, kBlockStartLength);
    }
    if (first && !ColorSetLineStartsBlock(start)) return false;
    first = false;
    if (!holdsWord) return false;
  }
  return !first;
}

void SetListWriteNote(std::string note) { setlist_write_note = std::move(note); }

void ShowSetRow(int entry) {
  const ColorSetTable& table = colorSetTable;
  if (setlist_pending_note.empty() && !setlist_write_note.empty()) {
    SetRowBelow(setlist_write_note, kNoteAttr);
    return;
  }
  SetRowBelow("");
  if (entry >= 1 && entry <= table.setCount) {
    ColorSlotArray slots{};
    ColorSetValues(ColorSetText(table, entry), slots);
    for (int slot = 1; slot <= kSlotCount; ++slot)
      PrintRowBelow(kSwatchColumn + (slot - 1) * kSwatchWidth, setlist_swatch_label(slot),
                    slots[slot] & kAttributeBits);
  }
  if (!setlist_pending_note.empty()) {
    setlist_note(setlist_pending_note);
    setlist_pending_note = {};
    return;
  }
  PrintRowBelow(kKeysColumn, kSetListKeysText, kNormalAttribute);
}

PickListKeys SetListKeys(int start) {
  PickListKeys keys;
  for (const SetActionKey& k : kSetActionKeys) keys.endKeys.push_back(k.code);
  keys.firstEntry = 1;  // never on "Add New Color"
  keys.start = start;
  keys.shown = ShowSetRow;
  keys.takes = [](int code, int entry) {
    SetCheck check = CheckSetAction(colorSetTable, SetActionOf(code), entry);
    if (check.verdict == SetVerdict::kRefused) setlist_tone();
    if (!check.note.empty()) setlist_note(check.note);
    return check.verdict == SetVerdict::kGo;
  };
  return keys;
}

SetActionEnd RunSetAction(SetAction action, int index, bool keepBackup) {
  CheckRange(index, 1, colorSetTable.setCount);
  for (const SetActionRun& row : kSetActionRuns)
    if (row.action == action) return row.run(index, keepBackup);
  return {.bar = index};
}
