// The colour editor: the key binding table, the colour step and the editor
// loop with its repaint rule. The screen text is printed again only when the
// screen or slot 1 changes; every other key repaints the attributes only.
#include "main/editor.h"

#include <cstdlib>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/preview.h"
#include "platform/toolkit.h"

namespace {
constexpr int16_t T = -1;  // true
constexpr int16_t F = 0;   // false
}  // namespace

// clang-format off
constinit const std::array<KeyBindingRow, 20> KeyBindingTable{{
    // scan  slot  back  screen 1..4
    {  59,    1,   F,   {T, T, T, T}},  // F1
    {  60,    2,   F,   {T, T, T, T}},  // F2
    {  61,    3,   F,   {T, T, T, F}},  // F3
    {  62,    4,   F,   {T, T, T, T}},  // F4
    {  63,    5,   F,   {T, F, F, T}},  // F5
    {  64,    6,   F,   {F, F, F, T}},  // F6
    {  65,    7,   F,   {F, F, F, T}},  // F7
    {  66,    8,   F,   {F, T, T, F}},  // F8
    {  67,    9,   F,   {F, F, T, F}},  // F9
    {  68,   10,   F,   {F, T, F, F}},  // F10
    { 104,    1,   T,   {T, T, T, T}},  // Alt+F1
    { 105,    2,   T,   {T, T, T, T}},  // Alt+F2
    { 106,    3,   T,   {T, T, T, F}},  // Alt+F3
    { 107,    4,   T,   {T, T, T, T}},  // Alt+F4
    { 108,    5,   T,   {T, F, F, T}},  // Alt+F5
    { 109,    6,   T,   {F, F, F, T}},  // Alt+F6
    { 110,    7,   T,   {F, F, F, T}},  // Alt+F7
    { 111,    8,   T,   {F, T, T, F}},  // Alt+F8
    { 112,    9,   T,   {F, F, T, F}},  // Alt+F9
    { 113,   10,   T,   {F, T, F, F}},  // Alt+F10
}};
// clang-format on

namespace {

// The keys that page through the ring of screens, and their direction.
struct EditorPageKey {
  int16_t code;
  int delta;
};
constexpr EditorPageKey editor_page_keys[] = {
    {key::kPgUp, -1}, {key::kLeft, -1}, {key::kPgDn, +1}, {key::kRight, +1}};

// The tone of a refused key: 350 Hz for half a clock tick.
constexpr double kRefusedHertz = 350;
constexpr double kRefusedTicks = 0.5;

// Searches the table from its first row for a row whose scan code equals the
// absolute value of k, so that ";" (59) acts as F1 and "h" (104) as Alt+F1.
// Sets last to the last row read (row 20 when nothing matched) and returns
// whether that row matched and the screen accepts it.
bool editor_lookup(int k, int screen, KeyBindingRow& last) {
  bool found = false;
  for (const KeyBindingRow& row : KeyBindingTable) {
    last = row;
    if (std::abs(k) == row.scanCode) {
      found = true;
      break;
    }
  }
  if (last.validOn[screen - 1] != -1) found = false;
  return found;
}

// The direction of a paging key, 0 for any other key.
int editor_page_delta(int k) {
  for (const EditorPageKey& p : editor_page_keys)
    if (p.code == k) return p.delta;
  return 0;
}

}  // namespace

void StepColor(ColorSlotArray& slots, int slot, int background) {
  int fg = slots[slot] % 16;  // truncating: the remainder takes the sign of the value
  int bg = slots[slot] / 16;
  if (background != 0) {
    if (++bg > 15) bg = 0;
  } else {
    if (++fg > 15) fg = 0;
  }
  slots[slot] = static_cast<int16_t>(bg * 16 + fg);
}

void ColorEditor(ColorSlotArray& slots) {
  // The screens say which row a short terminal leaves out; after them, none.
  struct SpareRowReset {
    ~SpareRowReset() { SetSpareRow(kRows); }
  } spareRowReset;
  MoveCursor(std::nullopt, std::nullopt, 0);
  int screen = 1;
  KeyBindingRow last{};  // the last table row read; its slot decides the repaint
  for (;;) {
    PaintScreenText(screen);
    bool reprintText = false;
    while (!reprintText) {
      PaintRegions(screen);
      const int k = WaitKey();
      if (k == key::kEsc) return;
      if (int delta = editor_page_delta(k)) {
        screen = (screen - 1 + delta + kPreviewScreenCount) % kPreviewScreenCount + 1;
        reprintText = true;
        continue;
      }
      if (editor_lookup(k, screen, last))
        StepColor(slots, last.slot, last.background);
      else
        PlayTone(kRefusedHertz, kRefusedTicks);
      reprintText = last.slot == 1;
    }
  }
}
