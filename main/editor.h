// The colour editor: the key binding table that ties F1..F10, Alt+F1..Alt+F10,
// Shift+F1..Shift+F10 and Ctrl+F1..Ctrl+F10 to the ten colour slots, the
// colour step both ways, the line that names the colours of the slot last
// stepped, and the loop that pages through the four preview screens and steps
// the slots until Esc.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "main/preview.h"
#include "main/state.h"

// The flags of the key binding table: -1 for true, 0 for false.
constexpr int16_t kFlagTrue = -1;
constexpr int16_t kFlagFalse = 0;

// The direction of a colour step: on through 0..15 and round to 0, or back
// through 15..0 and round to 15.
constexpr int16_t kStepForward = 1;
constexpr int16_t kStepBack = -1;

// One row of the key binding table: a key's scan code, the slot it steps,
// whether it steps the background (kFlagTrue) or the foreground (kFlagFalse),
// for screens 1..4 whether the screen accepts it (kFlagTrue) or refuses it
// (kFlagFalse), and the direction of its step.
struct KeyBindingRow {
  int16_t scanCode;
  int16_t slot;
  int16_t background;
  std::array<int16_t, kPreviewScreenCount> validOn;
  int16_t step;
};

// F1..F10 (scan codes 59..68) step the foregrounds of slots 1..10 on,
// Alt+F1..Alt+F10 (104..113) their backgrounds; Shift+F1..Shift+F10 (84..93)
// step the foregrounds back, Ctrl+F1..Ctrl+F10 (94..103) the backgrounds.
// Each key is valid on the screens of its slot. Searched from the first row.
constexpr int kKeyBindingRows = 4 * kSlotCount;
extern const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable;

// Steps one half of slots[slot], the background when background is non-zero,
// else the foreground; the other half stays. Forward: up by one, and past 15
// round to 0. Back: down by one, and a result outside 0..15 (below 0, or a
// background still above 15 from a value past 255) becomes 15. For values
// 0..255 each direction undoes the other.
void StepColor(ColorSlotArray& slots, int slot, int background, int step = kStepForward);

// The line under the preview on a terminal with a row to spare: before any
// step the keys that step back, after one the slot last stepped, as screen's
// key-help box names it, with its colours and value:
// "F3 Bottom line: Yellow on Blue (30)".
std::string EditorNoteText(int screen, int lastSlot, int value);
// The note before any step (lastSlot 0).
constexpr int kNoSlotYet = 0;

// Runs the editor on the program's ColorSlots, from screen 1 until Esc, with
// the cursor hidden: its keys step the slots that the painters show. On return
// indices 1..10 hold the edited values, page 0 is drawn and page 1 shown.
void ColorEditor();
