// The colour editor: the key binding table that ties F1..F10 and
// Alt+F1..Alt+F10 to the ten colour slots, the colour step, and the loop that
// pages through the four preview screens and steps the slots until Esc.
#pragma once

#include <array>
#include <cstdint>

#include "main/state.h"

// One row of the key binding table: a key's scan code, the slot it steps,
// whether it steps the background (-1) or the foreground (0), and for screens
// 1..4 whether the screen accepts it (-1) or refuses it (0).
struct KeyBindingRow {
  int16_t scanCode;
  int16_t slot;
  int16_t background;
  std::array<int16_t, 4> validOn;
};

// F1..F10 (scan codes 59..68) step the foregrounds of slots 1..10,
// Alt+F1..Alt+F10 (104..113) their backgrounds. Searched from the first row.
extern const std::array<KeyBindingRow, 20> KeyBindingTable;

// Steps one half of slots[slot] through 0..15 and back to 0: the background
// when background is non-zero, else the foreground; the other half stays.
void StepColor(ColorSlotArray& slots, int slot, int background);

// Runs the editor on screen 1 until Esc, with the cursor hidden. slots is the
// program's ColorSlots (the painters take their colours from there); on
// return indices 1..10 hold the edited values, page 0 is drawn and page 1 shown.
void ColorEditor(ColorSlotArray& slots);
