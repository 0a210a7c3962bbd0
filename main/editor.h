// The colour editor: the key binding table that ties F1..F10 and
// Alt+F1..Alt+F10 to the ten colour slots, the colour step, the history of
// steps that Backspace undoes and Ctrl-Y redoes, the line that names the
// colours of the slot last stepped, and the loop that pages through the four
// preview screens and steps the slots until Esc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/preview.h"
#include "main/state.h"

// The flags of the key binding table: -1 for true, 0 for false.
constexpr int16_t kFlagTrue = -1;
constexpr int16_t kFlagFalse = 0;

// One row of the key binding table: a key's scan code, the slot it steps,
// whether it steps the background (kFlagTrue) or the foreground (kFlagFalse),
// and for screens 1..4 whether the screen accepts it (kFlagTrue) or refuses it
// (kFlagFalse).
struct KeyBindingRow {
  int16_t scanCode;
  int16_t slot;
  int16_t background;
  std::array<int16_t, kPreviewScreenCount> validOn;
};

// F1..F10 (scan codes 59..68) step the foregrounds of slots 1..10,
// Alt+F1..Alt+F10 (104..113) their backgrounds. Each key is valid on the
// screens that accept its slot (their records, main/preview_screens.h).
// Searched from the first row; any other key matches no row.
constexpr int kKeyBindingRows = 2 * kSlotCount;
extern const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable;

// The key that steps forward again through the steps undone (Backspace undoes).
constexpr int16_t kRedoKey = 25;  // Ctrl-Y

// Steps one half of slots[slot], the background when background is non-zero,
// else the foreground, up by one and past 15 round to 0; the other half stays.
void StepColor(ColorSlotArray& slots, int slot, int background);

// One colour step as the history keeps it: the slot and its whole value
// before and after, so that an undo puts back exactly the value it had.
struct ColorStep {
  int16_t slot;
  int16_t before;
  int16_t after;
  bool operator==(const ColorStep&) const = default;
};

// The colour steps of one run of the editor: the first `done` of them are in
// effect, the rest were undone and wait for a redo until a new step is made.
struct StepHistory {
  std::vector<ColorStep> steps;
  size_t done = 0;
  // Adds a step just made; the steps undone before it can no longer be redone.
  void Record(const ColorStep& step);
  // Puts back the value before the last step in effect and returns that step;
  // nullptr, with nothing changed, at the values the run started from.
  const ColorStep* Undo(ColorSlotArray& slots);
  // Puts back the value after the first step undone and returns that step;
  // nullptr, with nothing changed, when no step waits for a redo.
  const ColorStep* Redo(ColorSlotArray& slots);
};

// What the line under the preview tells: the editor's keys (before any step),
// or the slot of the last step, undo or redo, as the screen's key-help box
// names it, with its colours and value.
enum class NoteKind { Keys, Step, Undone, Redone };
struct EditorNote {
  NoteKind kind = NoteKind::Keys;
  int slot = 0;  // the slot of the step, undo or redo
};

// The line under the preview on a terminal with a row to spare, value being
// the note's slot's value: "F-key / Alt+F-key step  Backspace undo  Ctrl-Y
// redo", "F3 Bottom line: Yellow on Blue (30)", "Undone: F3 Bottom line back to
// Yellow on Blue (30)", "Redone: F3 Bottom line to Yellow on Blue (30)".
std::string EditorNoteText(int screen, const EditorNote& note, int value);

// Runs the editor on the program's ColorSlots, from screen 1 until Esc, with
// the cursor hidden: its keys step the slots that the painters show, and undo
// and redo those steps. On return indices 1..10 hold the edited values, page 0
// is drawn and page 1 shown.
void ColorEditor();
