// The colour editor loop on scripted keys: paging through the ring of
// screens, the key binding table and the keys each screen accepts and
// refuses, the ASCII aliases of the function keys, the colour step, the
// history that Backspace undoes and Ctrl-Y redoes, the note under the picture,
// and which keys print the screen text again and which only repaint the
// attributes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/keycodes.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/preview_screens.h"
#include "main/state.h"
#include "tests/support/error_of.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

// A character that no preview screen has at the poked cell.
constexpr uint8_t kPoke = 0x01;
constexpr int kPokeRow = 24;
constexpr int kPokeCol = 2;

// What the editor showed while it waited for a key.
struct Snapshot {
  int screen = 0;              // the screen on view, 0 when none matches
  bool textReprinted = false;  // page 0 was printed again since the previous wait
  bool shownIsDrawn = false;   // the shown page holds exactly what page 0 holds
  bool cursorVisible = true;
  ColorSlotArray slots{};
  size_t tones = 0;
  Page shown{};
  std::string rowBelow;  // the row under the picture, its trailing blanks cut
};

// The text of the console's row under the picture, its trailing blanks cut.
std::string RowBelowText() {
  std::string text;
  for (const Cell& c : Console().rowBelow) text += static_cast<char>(c.ch);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The scripted device, taking a snapshot at every wait for a key and then
// poking a character into page 0: a text reprint before the next wait wipes it.
struct RecordingDevice : ScriptDevice {
  std::vector<Snapshot> snapshots;

  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (timeoutMs < 0) {
      const ConsoleState& console = Console();
      Snapshot s;
      s.shown = console.pages[console.shownPage];
      for (int i = 0; i < kPreviewScreenCount; ++i)
        if (RowText(console.shownPage, 12) == PreviewScreens()[i][11]) s.screen = i + 1;
      s.textReprinted = ConsoleCell(0, kPokeRow, kPokeCol).ch != kPoke;
      s.shownIsDrawn = console.shownPage == 1 && console.pages[1] == console.pages[0];
      s.cursorVisible = console.cursor.visible;
      s.slots = ColorSlots;
      s.tones = tones.size();
      s.rowBelow = RowBelowText();
      snapshots.push_back(s);
      ConsoleCell(0, kPokeRow, kPokeCol).ch = kPoke;
    }
    return ScriptDevice::ReadInput(out, timeoutMs);
  }
};

constexpr ColorSlotArray kNewSet{static_cast<int16_t>(kColorSegment), 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

struct EditorTest : ::testing::Test {
  RecordingDevice device;
  void SetUp() override {
    ConsoleReset();
    ResetProgramState();
    ColorSlots = kNewSet;
  }
  // Runs the editor on the keys and then Esc. Snapshot 0 is the first screen,
  // snapshot i what key i left on view.
  const std::vector<Snapshot>& Run(std::initializer_list<int> keys) {
    device.snapshots.clear();
    ConsoleCell(0, kPokeRow, kPokeCol).ch = kPoke;
    device.Keys(keys).Keys({key::kEsc});
    ColorEditor();
    EXPECT_TRUE(device.script.empty());
    return device.snapshots;
  }
  // Runs the keys after paging from screen 1 to the given screen.
  const std::vector<Snapshot>& RunOn(int screen, std::initializer_list<int> keys) {
    for (int i = 1; i < screen; ++i) device.Keys({key::kPgDn});
    return Run(keys);
  }
};

// Each paging key, in turn, and the screen it leads to.
TEST_F(EditorTest, PagingGoesRoundTheRingOfFourScreens) {
  const TableCase<int, int> steps[] = {{key::kPgDn, 2}, {key::kRight, 3}, {key::kPgDn, 4}, {key::kRight, 1},
                                       {key::kPgUp, 4}, {key::kLeft, 3},  {key::kLeft, 2}, {key::kPgUp, 1},
                                       {key::kLeft, 4}, {key::kPgDn, 1}};
  for (const auto& s : steps) device.Keys({s.input});
  const auto& shots = Run({});
  EXPECT_EQ(Console().spareRow, kRows) << "the editor leaves no spare row behind";
  ASSERT_EQ(shots.size(), std::size(steps) + 1);
  EXPECT_EQ(shots[0].screen, 1);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const Snapshot& after = shots[i + 1];
    ExpectCase(steps[i], after.screen);
    EXPECT_TRUE(after.textReprinted);
    EXPECT_TRUE(after.shownIsDrawn);
    EXPECT_EQ(after.slots, kNewSet);
  }
  EXPECT_TRUE(device.tones.empty());
}

// One key on one screen, starting from a new set (all slots 7).
struct KeyPress {
  const char* name;
  int screen;
  int code;
};

std::ostream& operator<<(std::ostream& out, const KeyPress& k) { return out << k.name; }

// What one key did: the one slot that changed and its new value (slot 0 when
// none did, -1 when more than one did), the tone and the text reprint.
struct KeyEffect {
  int slot;
  int value;
  bool tone;
  bool reprint;
  bool operator==(const KeyEffect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEffect& e) {
  return out << "{slot " << e.slot << " = " << e.value << (e.tone ? ", tone" : ", no tone")
             << (e.reprint ? ", text printed again}" : ", attributes only}");
}

const TableCase<KeyPress, KeyEffect> kKeyCases[] = {
    {{"F1 on screen 1", 1, key::F(1)}, {1, 8, false, true}},
    {{"F1 on screen 2", 2, key::F(1)}, {1, 8, false, true}},
    {{"F1 on screen 3", 3, key::F(1)}, {1, 8, false, true}},
    {{"F1 on screen 4", 4, key::F(1)}, {1, 8, false, true}},
    {{"Alt+F1 on screen 1", 1, key::AltF(1)}, {1, 23, false, true}},
    {{"Alt+F1 on screen 2", 2, key::AltF(1)}, {1, 23, false, true}},
    {{"Alt+F1 on screen 3", 3, key::AltF(1)}, {1, 23, false, true}},
    {{"Alt+F1 on screen 4", 4, key::AltF(1)}, {1, 23, false, true}},
    {{"F2 on screen 1", 1, key::F(2)}, {2, 8, false, false}},
    {{"Alt+F10 on screen 2", 2, key::AltF(10)}, {10, 23, false, false}},
    {{"F9 on screen 3", 3, key::F(9)}, {9, 8, false, false}},
    {{"Alt+F7 on screen 4", 4, key::AltF(7)}, {7, 23, false, false}},
    {{"F6 refused on screen 1", 1, key::F(6)}, {0, 0, true, false}},
    {{"F5 refused on screen 2", 2, key::F(5)}, {0, 0, true, false}},
    {{"F5 refused on screen 3", 3, key::F(5)}, {0, 0, true, false}},
    {{"F3 refused on screen 4", 4, key::F(3)}, {0, 0, true, false}},
    {{"Alt+F8 refused on screen 1", 1, key::AltF(8)}, {0, 0, true, false}},
    {{"\";\" as F1", 3, ';'}, {1, 8, false, true}},
    {{"\"<\" as F2", 1, '<'}, {2, 8, false, false}},
    {{"\"D\" as F10", 2, 'D'}, {10, 8, false, false}},
    {{"\"h\" as Alt+F1", 4, 'h'}, {1, 23, false, true}},
    {{"\"q\" as Alt+F10", 2, 'q'}, {10, 23, false, false}},
    {{"\"A\" as F7 on screen 4", 4, 'A'}, {7, 8, false, false}},
    {{"\"A\" refused on screen 1", 1, 'A'}, {0, 0, true, false}},
    {{"\"A\" refused on screen 2", 2, 'A'}, {0, 0, true, false}},
    {{"\"A\" refused on screen 3", 3, 'A'}, {0, 0, true, false}},
    {{"Enter", 1, key::kEnter}, {0, 0, true, false}},
    {{"Tab", 2, key::kTab}, {0, 0, true, false}},
    {{"Home", 1, key::kHome}, {0, 0, true, false}},
    {{"F11", 1, key::kF11}, {0, 0, true, false}},
    // Shift+F1..F10 and Ctrl+F1..F10 and their ASCII twins match no row:
    // the tone, no change, and the text is not printed again (the last row
    // read is Alt+F10's).
    {{"Shift+F1 on screen 3", 3, key::ShiftF(1)}, {0, 0, true, false}},
    {{"Ctrl+F1 on screen 4", 4, key::CtrlF(1)}, {0, 0, true, false}},
    {{"Shift+F2 on screen 1", 1, key::ShiftF(2)}, {0, 0, true, false}},
    {{"Ctrl+F5 on screen 4", 4, key::CtrlF(5)}, {0, 0, true, false}},
    {{"Shift+F10 on screen 2", 2, key::ShiftF(10)}, {0, 0, true, false}},
    {{"Ctrl+F9 on screen 3", 3, key::CtrlF(9)}, {0, 0, true, false}},
    {{"\"T\" on screen 2", 2, 'T'}, {0, 0, true, false}},
    {{"\"]\" on screen 2", 2, ']'}, {0, 0, true, false}},
    {{"\"^\" on screen 1", 1, '^'}, {0, 0, true, false}},
    {{"\"a\" on screen 1", 1, 'a'}, {0, 0, true, false}},
    {{"\"g\" on screen 2", 2, 'g'}, {0, 0, true, false}},
    {{"\"Z\" on screen 4", 4, 'Z'}, {0, 0, true, false}},
    // Undo and redo with nothing to take back or make again.
    {{"Backspace at the first state", 1, key::kBackspace}, {0, 0, true, false}},
    {{"Ctrl-Y with nothing undone", 2, kRedoKey}, {0, 0, true, false}},
};

// The effect of the last key of a run that started from a new set.
KeyEffect EffectOf(const Snapshot& before, const Snapshot& after) {
  KeyEffect effect{0, 0, after.tones != before.tones, after.textReprinted};
  for (int s = 0; s <= kSlotCount; ++s) {
    if (after.slots[s] == kNewSet[s]) continue;
    effect.slot = effect.slot == 0 ? s : -1;
    effect.value = after.slots[s];
  }
  return effect;
}

TEST_F(EditorTest, EachKeyStepsItsSlotOrSoundsTheTone) {
  for (const auto& c : kKeyCases) {
    SCOPED_TRACE(c.input.name);
    SetUp();
    device.tones.clear();
    const auto& shots = RunOn(c.input.screen, {c.input.code});
    ASSERT_GE(shots.size(), 2u);
    const Snapshot& before = shots[shots.size() - 2];
    const Snapshot& after = shots.back();
    ExpectCase(c, EffectOf(before, after));
    EXPECT_LE(after.tones - before.tones, 1u) << "one tone at most";
    EXPECT_EQ(after.screen, c.input.screen);
    EXPECT_TRUE(after.shownIsDrawn);
  }
}

TEST_F(EditorTest, RefusedKeySoundsThreeHundredFiftyHertzForHalfATick) {
  Run({key::F(6)});
  ASSERT_EQ(device.tones.size(), 1u);
  EXPECT_EQ(device.tones[0].first, 350);
  EXPECT_NEAR(device.tones[0].second, 0.5 * 1000 / kClockTicksPerSecond, 1e-9);
}

// The keys a screen's key-help box names, as "F1".."F10".
std::set<std::string> KeysNamedInBox(int screen) {
  std::set<std::string> names;
  for (int r = 13; r <= 22; ++r) {
    std::string name = PreviewScreens()[screen - 1][r - 1].substr(51, 7);
    name.erase(0, name.find_first_not_of(' '));
    if (name.starts_with('F')) names.insert(name);
  }
  return names;
}

TEST_F(EditorTest, EachScreenAcceptsExactlyTheKeysItsBoxNames) {
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    const std::set<std::string> named = KeysNamedInBox(s);
    for (int n = 1; n <= 10; ++n) {
      SetUp();
      device.tones.clear();
      bool accepted = named.count("F" + std::to_string(n)) == 1;
      const auto& shots = RunOn(s, {key::F(n), key::AltF(n), key::ShiftF(n), key::CtrlF(n)});
      ASSERT_GE(shots.size(), 3u);
      EXPECT_EQ(shots[shots.size() - 3].slots[n], accepted ? 24 : 7)
          << "F" << n << " and Alt+F" << n << " on screen " << s;
      EXPECT_EQ(shots.back().slots[n], accepted ? 24 : 7) << "Shift+F" << n << " and Ctrl+F" << n << " on screen " << s;
      EXPECT_EQ(device.tones.size(), accepted ? 2u : 4u) << "F" << n << " on screen " << s;
    }
  }
}

TEST_F(EditorTest, SixteenPressesBringASlotBack) {
  for (int16_t start : {int16_t{0}, int16_t{7}, int16_t{23}, int16_t{0x5A}, int16_t{0xF0}, int16_t{255}}) {
    for (int code : {key::F(2), key::AltF(2)}) {
      SetUp();
      ColorSlots[2] = start;
      for (int i = 0; i < 16; ++i) device.Keys({code});
      const auto& shots = Run({});
      ASSERT_EQ(shots.size(), 17u);
      for (int i = 1; i < 16; ++i) EXPECT_NE(shots[i].slots[2], start) << "start " << start << " press " << i;
      EXPECT_EQ(shots[16].slots[2], start) << "start " << start << " key " << code;
      EXPECT_TRUE(device.tones.empty());
    }
  }
}

TEST_F(EditorTest, AValueOf300StepsTo301To303Then288AndItsBackgroundTo12) {
  ColorSlots[4] = 300;
  const auto& shots = Run({key::F(4), key::F(4), key::F(4), key::F(4)});
  std::vector<int> values;
  for (const Snapshot& s : shots) values.push_back(s.slots[4]);
  EXPECT_EQ(values, (std::vector<int>{300, 301, 302, 303, 288}));

  SetUp();
  ColorSlots[4] = 300;
  EXPECT_EQ(Run({key::AltF(4)}).back().slots[4], 12);
}

// A slot value and the background flag it is stepped with.
struct StepInput {
  int value;
  int background;
};

std::ostream& operator<<(std::ostream& out, const StepInput& s) {
  return out << "value " << s.value << (s.background ? ", background" : ", foreground");
}

TEST(StepColor, StepsOneHalfAndKeepsTheOther) {
  const TableCase<StepInput, int> cases[] = {
      {{7, kFlagFalse}, 8},      {{7, kFlagTrue}, 23},       {{0x0F, kFlagFalse}, 0x00}, {{0x3F, kFlagFalse}, 0x30},
      {{0xF3, kFlagTrue}, 0x03}, {{0xFF, kFlagFalse}, 0xF0}, {{0xFF, kFlagTrue}, 0x0F},  {{300, kFlagFalse}, 301},
      {{303, kFlagFalse}, 288},  {{300, kFlagTrue}, 12},     {{-1, kFlagFalse}, 0},      {{-17, kFlagTrue}, -1},
  };
  for (const auto& c : cases) {
    ColorSlotArray slots{};
    slots[5] = static_cast<int16_t>(c.input.value);
    StepColor(slots, 5, c.input.background);
    ExpectCase(c, slots[5]);
  }
}

// The note before any step.
constexpr const char* kKeysNote = "F-key / Alt+F-key step  Backspace undo  Ctrl-Y redo";

// A screen, what the note tells of, and the value of its slot.
struct NoteInput {
  int screen;
  EditorNote note;
  int value;
};

std::ostream& operator<<(std::ostream& out, const NoteInput& n) {
  constexpr const char* kKinds[] = {"keys", "step", "undone", "redone"};
  return out << "screen " << n.screen << ", " << kKinds[static_cast<int>(n.note.kind)] << " of slot " << n.note.slot
             << " = " << n.value;
}

TEST(EditorNote, NamesTheSlotAsTheScreensBoxDoesWithItsColours) {
  constexpr NoteKind kStep = NoteKind::Step, kUndone = NoteKind::Undone, kRedone = NoteKind::Redone;
  const TableCase<NoteInput, std::string> cases[] = {
      {{1, {NoteKind::Keys, 0}, 0}, kKeysNote},
      {{3, {}, 0}, kKeysNote},
      {{1, {kStep, 3}, 30}, "F3 Bottom line: Yellow on Blue (30)"},
      {{3, {kStep, 3}, 30}, "F3 List text: Yellow on Blue (30)"},
      {{4, {kStep, 3}, 30}, "F3: Yellow on Blue (30)"},
      {{1, {kStep, 1}, 7}, "F1 Border: Light grey on Black (7)"},
      {{2, {kStep, 1}, 0x1F}, "F1 Normal text: White on Blue (31)"},
      {{1, {kStep, 5}, 112}, "F5 Selection bar: Black on Light grey (112)"},
      {{2, {kStep, 10}, 8}, "F10 Kludge Lines: Dark grey on Black (8)"},
      {{3, {kStep, 8}, 0x6D}, "F8 Your Name: Light magenta on Brown (109)"},
      {{4, {kStep, 7}, 0x2C}, "F7 Bottom line: Light red on Green (44)"},
      {{4, {kStep, 6}, 0xA3}, "F6 Border: Cyan on Light green (163)"},
      {{2, {kStep, 4}, 0xFF}, "F4 Quotes: White on White (255)"},
      // Past a byte the screen shows the low 8 bits: 300 as 44.
      {{4, {kStep, 6}, 300}, "F6 Border: Light red on Green (300)"},
      {{2, {kStep, 8}, -1}, "F8 High Reverse: White on White (-1)"},
      {{1, {kUndone, 3}, 30}, "Undone: F3 Bottom line back to Yellow on Blue (30)"},
      {{4, {kUndone, 3}, 30}, "Undone: F3 back to Yellow on Blue (30)"},
      {{2, {kUndone, 10}, 300}, "Undone: F10 Kludge Lines back to Light red on Green (300)"},
      {{3, {kRedone, 9}, 0x1E}, "Redone: F9 Selection bar to Yellow on Blue (30)"},
      {{1, {kRedone, 6}, -32768}, "Redone: F6 to Black on Black (-32768)"},
  };
  for (const auto& c : cases) ExpectCase(c, EditorNoteText(c.input.screen, c.input.note, c.input.value));
}

TEST_F(EditorTest, TheRowBelowNamesTheSlotLastSteppedOnEachScreen) {
  ColorSlots[3] = 0x1D;
  const auto& shots = Run({key::F(3), key::F(6), key::kPgDn, key::kPgDn, key::kPgDn, key::CtrlF(3)});
  std::vector<std::string> notes;
  for (const Snapshot& s : shots) notes.push_back(s.rowBelow);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       kKeysNote, "F3 Bottom line: Yellow on Blue (30)",
                       "F3 Bottom line: Yellow on Blue (30)",  // F6 is refused on screen 1
                       "F3 Bottom line: Yellow on Blue (30)", "F3 List text: Yellow on Blue (30)",
                       "F3: Yellow on Blue (30)",  // screen 4 does not show slot 3
                       "F3: Yellow on Blue (30)",  // Ctrl+F3 matches no row
                   }));
  EXPECT_EQ(Console().rowBelow[0].attr, kNormalAttribute);
  EXPECT_EQ(RowBelowText(), "") << "the editor leaves the row below blank";
  EXPECT_EQ(Run({}).front().rowBelow, kKeysNote) << "every run starts afresh";
}

TEST_F(EditorTest, TheRowBelowSaysWhatWasUndoneAndRedone) {
  ColorSlots[3] = 0x1D;
  const auto& shots = Run({key::F(3), key::AltF(2), key::kBackspace, key::kPgDn, key::kBackspace, key::kBackspace,
                           kRedoKey, key::kPgUp, kRedoKey, kRedoKey});
  std::vector<std::string> notes;
  for (const Snapshot& s : shots) notes.push_back(s.rowBelow);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       kKeysNote, "F3 Bottom line: Yellow on Blue (30)", "F2 Titles: Light grey on Blue (23)",
                       "Undone: F2 Titles back to Light grey on Black (7)",
                       "Undone: F2 Header back to Light grey on Black (7)",  // paging is no step
                       "Undone: F3 Bottom line back to Light magenta on Blue (29)",
                       "Undone: F3 Bottom line back to Light magenta on Blue (29)",  // the first state: the tone
                       "Redone: F3 Bottom line to Yellow on Blue (30)", "Redone: F3 Bottom line to Yellow on Blue (30)",
                       "Redone: F2 Titles to Light grey on Blue (23)",
                       "Redone: F2 Titles to Light grey on Blue (23)",  // nothing left to redo: the tone
                   }));
  EXPECT_EQ(device.tones.size(), 2u);
}

// The key binding table as it must stand, row by row: scan code, slot,
// background flag, valid on screens 1..4.
TEST(KeyBindingTable, HoldsTheTwentyRowsOfTheFunctionKeys) {
  constexpr int16_t T = kFlagTrue, F = kFlagFalse;
  // clang-format off
  const std::array<std::array<int16_t, 7>, 20> want{{
      { 59,  1, F, T, T, T, T}, { 60,  2, F, T, T, T, T}, { 61,  3, F, T, T, T, F}, { 62,  4, F, T, T, T, T},
      { 63,  5, F, T, F, F, T}, { 64,  6, F, F, F, F, T}, { 65,  7, F, F, F, F, T}, { 66,  8, F, F, T, T, F},
      { 67,  9, F, F, F, T, F}, { 68, 10, F, F, T, F, F},
      {104,  1, T, T, T, T, T}, {105,  2, T, T, T, T, T}, {106,  3, T, T, T, T, F}, {107,  4, T, T, T, T, T},
      {108,  5, T, T, F, F, T}, {109,  6, T, F, F, F, T}, {110,  7, T, F, F, F, T}, {111,  8, T, F, T, T, F},
      {112,  9, T, F, F, T, F}, {113, 10, T, F, T, F, F},
  }};
  // clang-format on
  ASSERT_EQ(KeyBindingTable.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const KeyBindingRow& row = KeyBindingTable[i];
    const std::array<int16_t, 7> got{row.scanCode,   row.slot,       row.background, row.validOn[0],
                                     row.validOn[1], row.validOn[2], row.validOn[3]};
    EXPECT_EQ(got, want[i]) << "row " << i + 1;
  }
}

// Every KeyCode that the twenty rows and their ASCII twins do not hold, and
// that no other key of the editor takes (Esc, paging, undo and redo), gives
// the tone on every screen and changes nothing, the text not printed again.
TEST_F(EditorTest, EveryOtherKeyCodeGivesTheToneAndChangesNothing) {
  const std::set<int> taken = {key::kEsc, key::kPgUp, key::kLeft, key::kPgDn, key::kRight, key::kBackspace, kRedoKey};
  for (int screen = 1; screen <= kPreviewScreenCount; ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    std::vector<int> codes;
    for (int k = -255; k <= 255; ++k) {
      const int scan = k < 0 ? -k : k;
      if (taken.count(k) || (scan >= 59 && scan <= 68) || (scan >= 104 && scan <= 113)) continue;
      codes.push_back(k);
    }
    SetUp();
    device.tones.clear();
    for (int i = 1; i < screen; ++i) device.Keys({key::kPgDn});
    for (int k : codes) device.Keys({k});
    const auto& shots = Run({});
    ASSERT_EQ(shots.size(), codes.size() + static_cast<size_t>(screen));
    EXPECT_EQ(device.tones.size(), codes.size());
    for (size_t i = static_cast<size_t>(screen); i < shots.size(); ++i) {
      const int k = codes[i - static_cast<size_t>(screen)];
      EXPECT_EQ(shots[i].slots, kNewSet) << "code " << k;
      EXPECT_FALSE(shots[i].textReprinted) << "code " << k;
      EXPECT_EQ(shots[i].rowBelow, kKeysNote) << "code " << k;
    }
  }
}

// One operation on a history: a step of a slot to a new value, an undo or a redo.
struct HistoryOp {
  char op;  // 's' step, 'u' undo, 'r' redo
  int16_t slot = 0, value = 0;
};

// What an operation gave: the step it returned (slot 0 when none) and the slots after it.
struct HistoryResult {
  int16_t slot;
  std::array<int16_t, 4> slots;  // slots 1..3 of the array, and how many steps are in effect
  bool operator==(const HistoryResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HistoryOp& o) {
  return out << o.op << " slot " << o.slot << " = " << o.value;
}
std::ostream& operator<<(std::ostream& out, const HistoryResult& r) {
  return out << "{returned slot " << r.slot << ", slots " << r.slots[0] << " " << r.slots[1] << " " << r.slots[2]
             << ", " << r.slots[3] << " done}";
}

// A run of operations on one history, from slots 1..3 = 10, 20, 300.
TEST(StepHistory, UndoAndRedoWalkTheStepsAndANewStepDropsTheRedos) {
  const TableCase<HistoryOp, HistoryResult> ops[] = {
      {{'u'}, {0, {10, 20, 300, 0}}},  // nothing to undo
      {{'r'}, {0, {10, 20, 300, 0}}},  // nothing to redo
      {{'s', 1, 11}, {1, {11, 20, 300, 1}}},
      {{'s', 3, 12}, {3, {11, 20, 12, 2}}},  // 300's background step gives 12
      {{'s', 1, 27}, {1, {27, 20, 12, 3}}},
      {{'u'}, {1, {11, 20, 12, 2}}},
      {{'u'}, {3, {11, 20, 300, 1}}},  // back to 300 exactly, not a step of 12
      {{'r'}, {3, {11, 20, 12, 2}}},
      {{'u'}, {3, {11, 20, 300, 1}}},
      {{'u'}, {1, {10, 20, 300, 0}}},
      {{'u'}, {0, {10, 20, 300, 0}}},  // the values the run started from
      {{'r'}, {1, {11, 20, 300, 1}}},
      {{'s', 2, 36}, {2, {11, 36, 300, 2}}},  // a new step: the two undone steps are gone
      {{'r'}, {0, {11, 36, 300, 2}}},
      {{'u'}, {2, {11, 20, 300, 1}}},
      {{'r'}, {2, {11, 36, 300, 2}}},
  };
  StepHistory history;
  ColorSlotArray slots{0, 10, 20, 300};
  for (const auto& c : ops) {
    const ColorStep* step = nullptr;
    if (c.input.op == 's') {
      const int16_t before = slots[c.input.slot];
      slots[c.input.slot] = c.input.value;
      history.Record({c.input.slot, before, c.input.value});
      step = &history.steps.back();
    } else {
      step = c.input.op == 'u' ? history.Undo(slots) : history.Redo(slots);
    }
    ExpectCase(c, HistoryResult{step ? step->slot : int16_t{0},
                                {slots[1], slots[2], slots[3], static_cast<int16_t>(history.done)}});
  }
}

// Steps of every slot, both halves, then as many undos: the slots come back
// to the values they were opened with, values outside 0..255 included, and
// as many redos give the stepped values again.
TEST_F(EditorTest, UndoTakesEveryStepBackToTheOpenedValuesAndRedoMakesThemAgain) {
  const ColorSlotArray opened{
      static_cast<int16_t>(kColorSegment), 7, 300, -1, 0x5F, 255, -32768, 32767, 0xF0, 16, 1000};
  // On each screen the keys of the slots it accepts, F and Alt+F, then PgDn:
  // paging is no step, so the undos and redos pass over it.
  std::vector<int> keys;
  size_t m = 0;  // the steps among them
  for (int screen = 1; screen <= kPreviewScreenCount; ++screen) {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      if (!PreviewScreenOf(screen).slots.Has(slot)) continue;
      keys.push_back(key::F(slot));
      keys.push_back(key::AltF(slot));
      m += 2;
    }
    keys.push_back(key::kPgDn);
  }
  ColorSlots = opened;
  for (int k : keys) device.Keys({k});
  for (size_t i = 0; i <= m; ++i) device.Keys({key::kBackspace});  // one more than there are steps
  for (size_t i = 0; i < m; ++i) device.Keys({kRedoKey});
  const auto& shots = Run({kRedoKey});
  const size_t n = keys.size();
  ASSERT_EQ(shots.size(), n + 2 * m + 3);
  // The slots after each step, from the values opened with.
  std::vector<ColorSlotArray> afterStep{opened};
  for (size_t i = 1; i <= n; ++i)
    if (shots[i].slots != afterStep.back()) afterStep.push_back(shots[i].slots);
  ASSERT_EQ(afterStep.size(), m + 1) << "every key of a slot the screen accepts is a step";
  for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_NE(afterStep[m][slot], opened[slot]) << "slot " << slot;
  for (size_t j = 1; j <= m; ++j) EXPECT_EQ(shots[n + j].slots, afterStep[m - j]) << "undo " << j;
  EXPECT_EQ(shots[n + m].slots, opened) << "every step undone";
  EXPECT_EQ(shots[n + m + 1].slots, opened) << "Backspace at the first state";
  for (size_t j = 1; j <= m; ++j) EXPECT_EQ(shots[n + m + 1 + j].slots, afterStep[j]) << "redo " << j;
  EXPECT_EQ(ColorSlots, afterStep[m]) << "every step redone";
  EXPECT_EQ(device.tones.size(), 2u) << "the tone at the first state and with nothing left to redo";
  EXPECT_EQ(shots.back().screen, 1);
}

// Undo prints the text again exactly where the step it undoes did: after a
// step of slot 1, and also after an undo or a redo of one; another slot
// repaints only the attributes.
TEST_F(EditorTest, UndoAndRedoRepaintAsTheStepTheyTakeBack) {
  const auto& shots = Run({key::F(1), key::F(2), key::kBackspace, key::kBackspace, key::kBackspace, kRedoKey, kRedoKey,
                           kRedoKey, key::AltF(4), key::kBackspace});
  std::vector<bool> reprinted;
  for (const Snapshot& s : shots) reprinted.push_back(s.textReprinted);
  EXPECT_EQ(reprinted, (std::vector<bool>{true, true, false, false, true, false, true, false, false, false, false}));
  for (const Snapshot& s : shots) EXPECT_TRUE(s.shownIsDrawn);
  EXPECT_EQ(shots[9].slots[4], 23);
  EXPECT_EQ(shots.back().slots, (ColorSlotArray{kNewSet[0], 8, 8, 7, 7, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(device.tones.size(), 2u);
}

TEST_F(EditorTest, StepsAppearInTheAttributesOfTheShownPage) {
  // F2 on screen 1 recolours the headings (slot 2) without printing the text.
  const auto& shots = Run({key::F(2), key::AltF(2)});
  EXPECT_EQ(shots[1].shown[0 * kCols + 2].attr, 8);  // row 1, column 3: "A" of "Area"
  EXPECT_EQ(shots[2].shown[0 * kCols + 2].attr, 24);
  EXPECT_EQ(shots[2].shown[0 * kCols + 0].attr, 7);  // the frame keeps slot 1
}

TEST_F(EditorTest, EveryRunStartsOnScreen1WithTheCursorHidden) {
  Run({key::kPgDn, key::kPgDn});
  const auto& shots = Run({});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].screen, 1);
  EXPECT_FALSE(shots[0].cursorVisible);
  EXPECT_EQ(Console().drawPage, 0);
  EXPECT_EQ(Console().shownPage, 1);
}

TEST_F(EditorTest, Slot1OutsideAByteEndsTheEditorWithTheArgumentError) {
  for (int16_t bad : {int16_t{256}, int16_t{-1}}) {
    SCOPED_TRACE("slot 1 = " + std::to_string(bad));
    SetUp();
    ColorSlots[1] = bad;
    const int waitsBefore = device.blockingWaits;
    device.Keys({key::kEsc});
    EXPECT_EQ(ErrorOf([] { ColorEditor(); }), err::kArgument);
    EXPECT_EQ(device.blockingWaits, waitsBefore) << "no key was waited for";
    device.script.clear();
  }
}

}  // namespace
