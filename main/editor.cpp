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
// The columns of the key binding table, by what their flags say.
constexpr int16_t kFore = kFlagFalse;  // steps the foreground
constexpr int16_t kBack = kFlagTrue;   // steps the background
constexpr int16_t kYes = kFlagTrue;    // the screen accepts the key
constexpr int16_t kNo = kFlagFalse;    // the screen refuses it
}  // namespace

// clang-format off
constinit const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable{{
    // scan  slot  step     screen 1..4
    {  59,    1,  kFore,  {kYes, kYes, kYes, kYes}},  // F1
    {  60,    2,  kFore,  {kYes, kYes, kYes, kYes}},  // F2
    {  61,    3,  kFore,  {kYes, kYes, kYes, kNo }},  // F3
    {  62,    4,  kFore,  {kYes, kYes, kYes, kYes}},  // F4
    {  63,    5,  kFore,  {kYes, kNo,  kNo,  kYes}},  // F5
    {  64,    6,  kFore,  {kNo,  kNo,  kNo,  kYes}},  // F6
    {  65,    7,  kFore,  {kNo,  kNo,  kNo,  kYes}},  // F7
    {  66,    8,  kFore,  {kNo,  kYes, kYes, kNo }},  // F8
    {  67,    9,  kFore,  {kNo,  kNo,  kYes, kNo }},  // F9
    {  68,   10,  kFore,  {kNo,  kYes, kNo,  kNo }},  // F10
    { 104,    1,  kBack,  {kYes, kYes, kYes, kYes}},  // Alt+F1
    { 105,    2,  kBack,  {kYes, kYes, kYes, kYes}},  // Alt+F2
    { 106,    3,  kBack,  {kYes, kYes, kYes, kNo }},  // Alt+F3
    { 107,    4,  kBack,  {kYes, kYes, kYes, kYes}},  // Alt+F4
    { 108,    5,  kBack,  {kYes, kNo,  kNo,  kYes}},  // Alt+F5
    { 109,    6,  kBack,  {kNo,  kNo,  kNo,  kYes}},  // Alt+F6
    { 110,    7,  kBack,  {kNo,  kNo,  kNo,  kYes}},  // Alt+F7
    { 111,    8,  kBack,  {kNo,  kYes, kYes, kNo }},  // Alt+F8
    { 112,    9,  kBack,  {kNo,  kNo,  kYes, kNo }},  // Alt+F9
    { 113,   10,  kBack,  {kNo,  kYes, kNo,  kNo }},  // Alt+F10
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
  if (last.validOn[screen - 1] != kFlagTrue) found = false;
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
  int fg = slots[slot] % kColorBase;  // truncating: the remainder takes the sign of the value
  int bg = slots[slot] / kColorBase;
  if (background != kFlagFalse) {
    if (++bg > kColorMax) bg = 0;
  } else {
    if (++fg > kColorMax) fg = 0;
  }
  slots[slot] = static_cast<int16_t>(bg * kColorBase + fg);
}

void ColorEditor() {
  // The screens say which row a short terminal leaves out; after them, none.
  struct SpareRowReset {
    ~SpareRowReset() { SetSpareRow(kRows); }
  } spareRowReset;
  MoveCursor(std::nullopt, std::nullopt, kCursorHidden);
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
        StepColor(ColorSlots, last.slot, last.background);
      else
        PlayTone(kRefusedHertz, kRefusedTicks);
      reprintText = last.slot == kTextSlot;
    }
  }
}
