// The colour sets managed from the pick list: Ins copies the highlighted set
// and opens the copy as a new set, F2 renames it, Del deletes it, Space makes
// it the active one. Here the list asks whether a key is taken on an entry
// (the active set and the only set cannot be deleted: a tone, and a note in
// the row under the picture where the terminal has that row), the row under
// the list is drawn (the set's ten colours as swatches, and the list's keys),
// and each action works out the new block and writes it through the safe
// rewrite of QV.CFG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keycodes.h"
#include "entry/entry.h"
#include "main/colorset.h"
#include "main/state.h"

// What the list does with a key on a set.
enum class SetAction { kNone, kDuplicate, kRename, kDelete, kMakeActive };

// The list's keys of the actions.
struct SetActionKey {
  int16_t code;
  SetAction action;
};
inline constexpr std::array<SetActionKey, 4> kSetActionKeys = {{
    {key::kIns, SetAction::kDuplicate},
    {key::F(2), SetAction::kRename},
    {key::kDel, SetAction::kDelete},
    {' ', SetAction::kMakeActive},
}};

// The action of a key (kNone for a key that is none of the list's).
SetAction SetActionOf(int code);

// How an action on a set fares before anything is asked or written: done;
// refused with the tone and the note; or nothing to do, the note alone.
enum class SetVerdict { kGo, kRefused, kNothingToDo };
struct SetCheck {
  SetVerdict verdict = SetVerdict::kGo;
  std::string_view note;  // for the row under the picture
};
// The check of action on set index (1..setCount) of table.
SetCheck CheckSetAction(const ColorSetTable& table, SetAction action, int index);

// The block of table with one change, as the changes of its lines: set
// index renamed (its line's text up to the name as it was, then name),
// removed, or made the active set (and the set that was active marked
// inactive, by the save's rule). The lines they leave alone are not copied.
BlockChanges RenamedBlock(const ColorSetTable& table, int index, std::string_view name);
BlockChanges DeletedBlock(const ColorSetTable& table, int index);
BlockChanges ActivatedBlock(const ColorSetTable& table, int index);
// True when the block of table with changes, written in place of the block
// as read, reads back as a block of just these lines: the first starts the
// block and each holds the word of a block line. The lines around the block
// stay as they are, so the line after it still ends it.
bool BlockReadsBack(const ColorSetTable& table, const BlockChanges& changes);

// The list's keys as the row under its picture names them.
inline constexpr std::string_view kSetListKeysText = "Ins copy  F2 rename  Del delete  Space use";
// The row under the list's picture for entry (0: "Add New Color", no
// swatches): the set's ten colours, a few cells each in slot order, then the
// keys (or a note left by the last action).
void ShowSetRow(int entry);

// A note that stands on the row under the list in place of the swatches and
// the keys while it is set ("" for none): a QV.CFG this user cannot save.
void SetListWriteNote(std::string note);

// The pick list's additions for the cycle: the four keys on the sets, their
// check, the row under the picture, the bar starting on entry start.
PickListKeys SetListKeys(int start);

// Where an action leaves the cycle: wrote (QV.CFG was rewritten; the list is
// to be read again), edit (the copy of a set waits for the editor, as a new
// set), and the entry the bar goes back to.
struct SetActionEnd {
  bool wrote = false;
  bool edit = false;
  int bar = 0;
};
// Runs action on set index: asks what it needs (the name field, the delete
// question) and writes the new block, keeping the backup as it is with
// keepBackup. A failure of the write is raised.
SetActionEnd RunSetAction(SetAction action, int index, bool keepBackup);
