// The colour editor: the key binding table, the colour step both ways, the
// note under the preview and the editor loop with its repaint rule. The
// screen text is printed again only when the screen or slot 1 changes; every
// other key repaints the attributes only.
#include "main/editor.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/preview.h"
#include "toolkit/toolkit.h"

namespace {
// The columns of the key binding table, by what their flags say.
constexpr int16_t kFore = kFlagFalse;  // steps the foreground
constexpr int16_t kBack = kFlagTrue;   // steps the background
constexpr int16_t kYes = kFlagTrue;    // the screen accepts the key
constexpr int16_t kNo = kFlagFalse;    // the screen refuses it
constexpr int16_t kOn = kStepForward;  // steps on through 0..15
constexpr int16_t kOff = kStepBack;    // steps back through 15..0
}  // namespace

// clang-format off
constinit const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable{{
    // scan  slot  half     screen 1..4               step    key       stand-in
    {  59,    1,  kFore,  {kYes, kYes, kYes, kYes},  kOn },  // F1        ;
    {  60,    2,  kFore,  {kYes, kYes, kYes, kYes},  kOn },  // F2        <
    {  61,    3,  kFore,  {kYes, kYes, kYes, kNo },  kOn },  // F3        =
    {  62,    4,  kFore,  {kYes, kYes, kYes, kYes},  kOn },  // F4        >
    {  63,    5,  kFore,  {kYes, kNo,  kNo,  kYes},  kOn },  // F5        ?
    {  64,    6,  kFore,  {kNo,  kNo,  kNo,  kYes},  kOn },  // F6        @
    {  65,    7,  kFore,  {kNo,  kNo,  kNo,  kYes},  kOn },  // F7        A
    {  66,    8,  kFore,  {kNo,  kYes, kYes, kNo },  kOn },  // F8        B
    {  67,    9,  kFore,  {kNo,  kNo,  kYes, kNo },  kOn },  // F9        C
    {  68,   10,  kFore,  {kNo,  kYes, kNo,  kNo },  kOn },  // F10       D
    { 104,    1,  kBack,  {kYes, kYes, kYes, kYes},  kOn },  // Alt+F1    h
    { 105,    2,  kBack,  {kYes, kYes, kYes, kYes},  kOn },  // Alt+F2    i
    { 106,    3,  kBack,  {kYes, kYes, kYes, kNo },  kOn },  // Alt+F3    j
    { 107,    4,  kBack,  {kYes, kYes, kYes, kYes},  kOn },  // Alt+F4    k
    { 108,    5,  kBack,  {kYes, kNo,  kNo,  kYes},  kOn },  // Alt+F5    l
    { 109,    6,  kBack,  {kNo,  kNo,  kNo,  kYes},  kOn },  // Alt+F6    m
    { 110,    7,  kBack,  {kNo,  kNo,  kNo,  kYes},  kOn },  // Alt+F7    n
    { 111,    8,  kBack,  {kNo,  kYes, kYes, kNo },  kOn },  // Alt+F8    o
    { 112,    9,  kBack,  {kNo,  kNo,  kYes, kNo },  kOn },  // Alt+F9    p
    { 113,   10,  kBack,  {kNo,  kYes, kNo,  kNo },  kOn },  // Alt+F10   q
    {  84,    1,  kFore,  {kYes, kYes, kYes, kYes},  kOff},  // Shift+F1  T
    {  85,    2,  kFore,  {kYes, kYes, kYes, kYes},  kOff},  // Shift+F2  U
    {  86,    3,  kFore,  {kYes, kYes, kYes, kNo },  kOff},  // Shift+F3  V
    {  87,    4,  kFore,  {kYes, kYes, kYes, kYes},  kOff},  // Shift+F4  W
    {  88,    5,  kFore,  {kYes, kNo,  kNo,  kYes},  kOff},  // Shift+F5  X
    {  89,    6,  kFore,  {kNo,  kNo,  kNo,  kYes},  kOff},  // Shift+F6  Y
    {  90,    7,  kFore,  {kNo,  kNo,  kNo,  kYes},  kOff},  // Shift+F7  Z
    {  91,    8,  kFore,  {kNo,  kYes, kYes, kNo },  kOff},  // Shift+F8  [
    {  92,    9,  kFore,  {kNo,  kNo,  kYes, kNo },  kOff},  // Shift+F9  \ (backslash)
    {  93,   10,  kFore,  {kNo,  kYes, kNo,  kNo },  kOff},  // Shift+F10 ]
    {  94,    1,  kBack,  {kYes, kYes, kYes, kYes},  kOff},  // Ctrl+F1   ^
    {  95,    2,  kBack,  {kYes, kYes, kYes, kYes},  kOff},  // Ctrl+F2   _
    {  96,    3,  kBack,  {kYes, kYes, kYes, kNo },  kOff},  // Ctrl+F3   `
    {  97,    4,  kBack,  {kYes, kYes, kYes, kYes},  kOff},  // Ctrl+F4   a
    {  98,    5,  kBack,  {kYes, kNo,  kNo,  kYes},  kOff},  // Ctrl+F5   b
    {  99,    6,  kBack,  {kNo,  kNo,  kNo,  kYes},  kOff},  // Ctrl+F6   c
    { 100,    7,  kBack,  {kNo,  kNo,  kNo,  kYes},  kOff},  // Ctrl+F7   d
    { 101,    8,  kBack,  {kNo,  kYes, kYes, kNo },  kOff},  // Ctrl+F8   e
    { 102,    9,  kBack,  {kNo,  kNo,  kYes, kNo },  kOff},  // Ctrl+F9   f
    { 103,   10,  kBack,  {kNo,  kYes, kNo,  kNo },  kOff},  // Ctrl+F10  g
}};
// clang-format on

namespace {

// The keys that page through the ring of screens, and their direction.
struct EditorPageKey {
  int16_t code;
  int delta;
};
constexpr EditorPageKey kPageKeys[] = {
    {key::kPgUp, -1}, {key::kLeft, -1}, {key::kPgDn, +1}, {key::kRight, +1}};

// The tone of a refused key: 350 Hz for half a clock tick.
constexpr double kRefusedHertz = 350;
constexpr double kRefusedTicks = 0.5;

// Searches the table from its first row for a row whose scan code equals the
// absolute value of k, so that ";" (59) acts as F1 and "h" (104) as Alt+F1.
// Sets last to the last row read (the last row when nothing matched) and returns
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

// The names of the sixteen colours, by their number.
constexpr std::string_view kColorNames[kColorBase] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",       "Magenta",       "Brown",  "Light grey",
    "Dark grey", "Light blue", "Light green", "Light cyan", "Light red", "Light magenta", "Yellow", "White"};
constexpr int kAttributeBits = 0xFF;  // the part of a value that reaches the screen

// The note before any step: the keys that step back.
constexpr std::string_view kStepBackNote = "Shift+F-key / Ctrl+F-key step back";

// The direction of a paging key, 0 for any other key.
int editor_page_delta(int k) {
  for (const EditorPageKey& p : kPageKeys)
    if (p.code == k) return p.delta;
  return 0;
}

}  // namespace

void StepColor(ColorSlotArray& slots, int slot, int background, int step) {
  int fg = slots[slot] % kColorBase;  // truncating: the remainder takes the sign of the value
  int bg = slots[slot] / kColorBase;
  int& half = background != kFlagFalse ? bg : fg;
  if (step == kStepBack) {
    if (--half < 0 || half > kColorMax) half = kColorMax;
  } else {
    if (++half > kColorMax) half = 0;
  }
  slots[slot] = static_cast<int16_t>(bg * kColorBase + fg);
}

std::string EditorNoteText(int screen, int lastSlot, int value) {
  if (lastSlot == kNoSlotYet) return std::string(kStepBackNote);
  const std::string name = KeyHelpName(screen, lastSlot);
  const int shown = value & kAttributeBits;
  return "F" + std::to_string(lastSlot) + (name.empty() ? "" : " " + name) + ": " +
         std::string(kColorNames[shown % kColorBase]) + " on " + std::string(kColorNames[shown / kColorBase]) +
         " (" + std::to_string(value) + ")";
}

void ColorEditor() {
  // The screens say which row a short terminal leaves out and what the row
  // under the picture says; after them, no row is left out and none is said.
  struct EditorRowsReset {
    ~EditorRowsReset() {
      SetSpareRow(kRows);
      SetRowBelow("");
    }
  } editorRowsReset;
  MoveCursor(std::nullopt, std::nullopt, kCursorHidden);
  int screen = 1;
  KeyBindingRow last{};  // the last table row read; its slot decides the repaint
  int stepped = kNoSlotYet;  // the slot last stepped, for the note under the picture
  for (;;) {
    PaintScreenText(screen);
    bool reprintText = false;
    while (!reprintText) {
      PaintRegions(screen);
      SetRowBelow(EditorNoteText(screen, stepped, stepped == kNoSlotYet ? 0 : ColorSlots[stepped]));
      const int k = WaitKey();
      if (k == key::kEsc) return;
      if (int delta = editor_page_delta(k)) {
        screen = (screen - 1 + delta + kPreviewScreenCount) % kPreviewScreenCount + 1;
        reprintText = true;
        continue;
      }
      if (editor_lookup(k, screen, last)) {
        StepColor(ColorSlots, last.slot, last.background, last.step);
        stepped = last.slot;
      } else {
        PlayTone(kRefusedHertz, kRefusedTicks);
      }
      reprintText = last.slot == kTextSlot;
    }
  }
}
