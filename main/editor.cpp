// The colour editor: the key binding table, the colour step, the history of
// steps, the note under the preview and the editor loop with its repaint rule.
// The screen text is printed again only when the screen or slot 1 changes (a
// step, an undo or a redo of slot 1); every other key repaints the attributes
// only.
#include "main/editor.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/preview.h"
#include "main/preview_screens.h"
#include "toolkit/toolkit.h"

namespace {
// The columns of the key binding table, by what their flags say.
constexpr int16_t kFore = kFlagFalse;  // steps the foreground
constexpr int16_t kBack = kFlagTrue;   // steps the background

// A key of the table before the screens' flags join it: its scan code, its
// slot and the half it steps. The screens' records say where it is valid.
struct EditorKey {
  int16_t scanCode;
  int16_t slot;
  int16_t background;
};

// clang-format off
constexpr EditorKey kEditorKeys[] = {
    // scan  slot  half       key       stand-in
    {  59,    1,  kFore},  // F1        ;
    {  60,    2,  kFore},  // F2        <
    {  61,    3,  kFore},  // F3        =
    {  62,    4,  kFore},  // F4        >
    {  63,    5,  kFore},  // F5        ?
    {  64,    6,  kFore},  // F6        @
    {  65,    7,  kFore},  // F7        A
    {  66,    8,  kFore},  // F8        B
    {  67,    9,  kFore},  // F9        C
    {  68,   10,  kFore},  // F10       D
    { 104,    1,  kBack},  // Alt+F1    h
    { 105,    2,  kBack},  // Alt+F2    i
    { 106,    3,  kBack},  // Alt+F3    j
    { 107,    4,  kBack},  // Alt+F4    k
    { 108,    5,  kBack},  // Alt+F5    l
    { 109,    6,  kBack},  // Alt+F6    m
    { 110,    7,  kBack},  // Alt+F7    n
    { 111,    8,  kBack},  // Alt+F8    o
    { 112,    9,  kBack},  // Alt+F9    p
    { 113,   10,  kBack},  // Alt+F10   q
};
// clang-format on
static_assert(std::size(kEditorKeys) == kKeyBindingRows, "one row of the key binding table for each key");

// The key binding table: each key with the flags of the screens that accept its slot.
constexpr std::array<KeyBindingRow, kKeyBindingRows> editor_binding_table() {
  std::array<KeyBindingRow, kKeyBindingRows> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const EditorKey& k = kEditorKeys[i];
    table[i] = {k.scanCode, k.slot, k.background, {}};
    for (int s = 1; s <= kPreviewScreenCount; ++s)
      table[i].validOn[static_cast<size_t>(s - 1)] = PreviewScreenOf(s).slots.Has(k.slot) ? kFlagTrue : kFlagFalse;
  }
  return table;
}

}  // namespace

constinit const std::array<KeyBindingRow, kKeyBindingRows> KeyBindingTable = editor_binding_table();

namespace {

// The keys that page through the ring of screens, and their direction.
struct EditorPageKey {
  int16_t code;
  int delta;
};
constexpr EditorPageKey kPageKeys[] = {{key::kPgUp, -1}, {key::kLeft, -1}, {key::kPgDn, +1}, {key::kRight, +1}};

// The keys that move through the history of steps, and what the note then says.
struct EditorHistoryKey {
  int16_t code;
  const ColorStep* (StepHistory::*move)(ColorSlotArray&);
  NoteKind note;
};
constexpr EditorHistoryKey kHistoryKeys[] = {
    {key::kBackspace, &StepHistory::Undo, NoteKind::Undone},
    {kRedoKey, &StepHistory::Redo, NoteKind::Redone},
};

// True when no key that the editor takes for itself (Esc, paging, undo,
// redo) matches a row of the key binding table, by its absolute value as the
// lookup compares it.
constexpr bool editor_keys_apart() {
  auto matchesRow = [](int code) {
    for (const EditorKey& k : kEditorKeys)
      if ((code < 0 ? -code : code) == k.scanCode) return true;
    return false;
  };
  if (matchesRow(key::kEsc)) return false;
  for (const EditorPageKey& p : kPageKeys)
    if (matchesRow(p.code)) return false;
  for (const EditorHistoryKey& h : kHistoryKeys)
    if (matchesRow(h.code)) return false;
  return true;
}
static_assert(editor_keys_apart(), "a key of the editor's own also matches a row of the key binding table");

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
  if (last.validOn[static_cast<size_t>(screen - 1)] != kFlagTrue) found = false;
  return found;
}

// The names of the sixteen colours, by their number.
constexpr std::string_view kColorNames[kColorBase] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",       "Magenta",       "Brown",  "Light grey",
    "Dark grey", "Light blue", "Light green", "Light cyan", "Light red", "Light magenta", "Yellow", "White"};
constexpr int kAttributeBits = 0xFF;  // the part of a value that reaches the screen

// The note before any step: the keys that step, undo and redo.
constexpr std::string_view kKeysNote = "F-key / Alt+F-key step  Backspace undo  Ctrl-Y redo";

// How a note about a slot reads: what comes before the slot, and what
// between the slot and its colours.
struct NoteForm {
  NoteKind kind;
  std::string_view lead;
  std::string_view link;
};
constexpr NoteForm kNoteForms[] = {
    {NoteKind::Step, "", ": "},
    {NoteKind::Undone, "Undone: ", " back to "},
    {NoteKind::Redone, "Redone: ", " to "},
};

// The direction of a paging key, 0 for any other key.
int editor_page_delta(int k) {
  for (const EditorPageKey& p : kPageKeys)
    if (p.code == k) return p.delta;
  return 0;
}

// The key of the history that k is, nullptr for any other key.
const EditorHistoryKey* editor_history_key(int k) {
  for (const EditorHistoryKey& h : kHistoryKeys)
    if (h.code == k) return &h;
  return nullptr;
}

}  // namespace

void StepColor(ColorSlotArray& slots, int slot, int background) {
  int fg = slots[slot] % kColorBase;  // truncating: the remainder takes the sign of the value
  int bg = slots[slot] / kColorBase;
  int& half = background != kFlagFalse ? bg : fg;
  if (++half > kColorMax) half = 0;
  slots[slot] = static_cast<int16_t>(bg * kColorBase + fg);
}

void StepHistory::Record(const ColorStep& step) {
  steps.resize(done);
  steps.push_back(step);
  done = steps.size();
}

const ColorStep* StepHistory::Undo(ColorSlotArray& slots) {
  if (done == 0) return nullptr;
  const ColorStep& step = steps[--done];
  slots[step.slot] = step.before;
  return &step;
}

const ColorStep* StepHistory::Redo(ColorSlotArray& slots) {
  if (done == steps.size()) return nullptr;
  const ColorStep& step = steps[done++];
  slots[step.slot] = step.after;
  return &step;
}

std::string EditorNoteText(int screen, const EditorNote& note, int value) {
  for (const NoteForm& form : kNoteForms) {
    if (form.kind != note.kind) continue;
    const std::string name = KeyHelpName(screen, note.slot);
    const int shown = value & kAttributeBits;
    return std::string(form.lead) + "F" + std::to_string(note.slot) + (name.empty() ? "" : " " + name) +
           std::string(form.link) + std::string(kColorNames[shown % kColorBase]) + " on " +
           std::string(kColorNames[shown / kColorBase]) + " (" + std::to_string(value) + ")";
  }
  return std::string(kKeysNote);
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
  StepHistory history;   // the steps of this run, for undo and redo
  EditorNote note;       // what the row under the picture tells
  for (;;) {
    PaintScreenText(screen);
    bool reprintText = false;
    while (!reprintText) {
      PaintRegions(screen);
      SetRowBelow(EditorNoteText(screen, note, note.kind == NoteKind::Keys ? 0 : ColorSlots[note.slot]));
      const int k = WaitKey();
      if (k == key::kEsc) return;
      if (int delta = editor_page_delta(k)) {
        screen = (screen - 1 + delta + kPreviewScreenCount) % kPreviewScreenCount + 1;
        reprintText = true;
        continue;
      }
      if (const EditorHistoryKey* h = editor_history_key(k)) {
        // An undo or a redo repaints as the step it takes back or makes again.
        if (const ColorStep* step = (history.*h->move)(ColorSlots)) {
          note = {h->note, step->slot};
          reprintText = step->slot == kTextSlot;
        } else {
          PlayTone(kRefusedHertz, kRefusedTicks);
        }
        continue;
      }
      if (editor_lookup(k, screen, last)) {
        const int16_t before = ColorSlots[last.slot];
        StepColor(ColorSlots, last.slot, last.background);
        history.Record({last.slot, before, ColorSlots[last.slot]});
        note = {NoteKind::Step, last.slot};
      } else {
        PlayTone(kRefusedHertz, kRefusedTicks);
      }
      reprintText = last.slot == kTextSlot;
    }
  }
}
