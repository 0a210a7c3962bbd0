// The colour editor: the key binding table that ties F1..F10 and
// Alt+F1..Alt+F10 to the ten colour slots, the colour step, and the loop that
// pages through the four preview screens and steps the slots until Esc.
#pragma once

#include <array>
#include <cstdint>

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
// Alt+F1..Alt+F10 (104..113) their backgrounds. Searched from the first row.
constexpr int kKeyBindingRows = 2 * kSlotCount;
extern const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable;

// Steps one half of slots[slot] through 0..15 and back to 0: the background
// when background is non-zero, else the foreground; the other half stays.
void StepColor(ColorSlotArray& slots, int slot, int background);

// Runs the editor on the program's ColorSlots, from screen 1 until Esc, with
// the cursor hidden: its keys step the slots that the painters show. On return
// indices 1..10 hold the edited values, page 0 is drawn and page 1 shown.
void ColorEditor();
