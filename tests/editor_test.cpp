// The colour editor loop on scripted keys: paging through the ring of
// screens, the keys each screen accepts and refuses, the ASCII aliases of the
// function keys, the colour step both ways, the note under the picture, and
// which keys print the screen text again and which only repaint the attributes.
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
  int screen = 0;             // the screen on view, 0 when none matches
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
    // The steps back: 7 is light grey on black, its foreground goes back to
    // brown (6), its background round from black to white (15 * 16 + 7).
    {{"Shift+F1 on screen 3", 3, key::ShiftF(1)}, {1, 6, false, true}},
    {{"Ctrl+F1 on screen 4", 4, key::CtrlF(1)}, {1, 247, false, true}},
    {{"Shift+F2 on screen 1", 1, key::ShiftF(2)}, {2, 6, false, false}},
    {{"Ctrl+F5 on screen 4", 4, key::CtrlF(5)}, {5, 247, false, false}},
    {{"Shift+F10 on screen 2", 2, key::ShiftF(10)}, {10, 6, false, false}},
    {{"Ctrl+F9 on screen 3", 3, key::CtrlF(9)}, {9, 247, false, false}},
    {{"Shift+F3 refused on screen 4", 4, key::ShiftF(3)}, {0, 0, true, false}},
    {{"Ctrl+F6 refused on screen 1", 1, key::CtrlF(6)}, {0, 0, true, false}},
    {{"Shift+F5 refused on screen 2", 2, key::ShiftF(5)}, {0, 0, true, false}},
    {{"Ctrl+F10 refused on screen 3", 3, key::CtrlF(10)}, {0, 0, true, false}},
    {{"\"T\" as Shift+F1", 2, 'T'}, {1, 6, false, true}},
    {{"\"]\" as Shift+F10", 2, ']'}, {10, 6, false, false}},
    {{"\"^\" as Ctrl+F1", 1, '^'}, {1, 247, false, true}},
    {{"\"a\" as Ctrl+F4", 1, 'a'}, {4, 247, false, false}},
    {{"\"g\" as Ctrl+F10", 2, 'g'}, {10, 247, false, false}},
    {{"\"Z\" as Shift+F7 on screen 4", 4, 'Z'}, {7, 6, false, false}},
    {{"\"Z\" refused on screen 1", 1, 'Z'}, {0, 0, true, false}},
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
      EXPECT_EQ(shots.back().slots[n], 7) << "Shift+F" << n << " and Ctrl+F" << n << " on screen " << s;
      EXPECT_EQ(device.tones.size(), accepted ? 0u : 4u) << "F" << n << " on screen " << s;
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

TEST_F(EditorTest, OneStepBackUndoesOneStepOnThroughTheKeys) {
  ColorSlots[2] = 0x5A;
  ColorSlots[4] = 0xF0;
  const auto& shots = Run({key::F(2), key::ShiftF(2), key::AltF(4), key::CtrlF(4), key::CtrlF(4), key::AltF(4)});
  std::vector<int> slot2, slot4;
  for (const Snapshot& s : shots) slot2.push_back(s.slots[2]), slot4.push_back(s.slots[4]);
  EXPECT_EQ(slot2, (std::vector<int>{0x5A, 0x5B, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(slot4, (std::vector<int>{0xF0, 0xF0, 0xF0, 0x00, 0xF0, 0xE0, 0xF0}));
  EXPECT_TRUE(device.tones.empty());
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
      {{7, kFlagFalse}, 8},       {{7, kFlagTrue}, 23},       {{0x0F, kFlagFalse}, 0x00},
      {{0x3F, kFlagFalse}, 0x30}, {{0xF3, kFlagTrue}, 0x03},  {{0xFF, kFlagFalse}, 0xF0},
      {{0xFF, kFlagTrue}, 0x0F},  {{300, kFlagFalse}, 301},   {{303, kFlagFalse}, 288},
      {{300, kFlagTrue}, 12},     {{-1, kFlagFalse}, 0},      {{-17, kFlagTrue}, -1},
  };
  for (const auto& c : cases) {
    ColorSlotArray slots{};
    slots[5] = static_cast<int16_t>(c.input.value);
    StepColor(slots, 5, c.input.background);
    ExpectCase(c, slots[5]);
  }
}

// The value after one step of each direction, for both halves of every value
// that reaches the screen as it is.
TEST(StepColor, EachDirectionUndoesTheOtherForEveryValueOfAByte) {
  for (int value = 0; value <= 255; ++value) {
    for (int background : {kFlagFalse, kFlagTrue}) {
      for (int first : {kStepForward, kStepBack}) {
        ColorSlotArray slots{};
        slots[3] = static_cast<int16_t>(value);
        StepColor(slots, 3, background, first);
        EXPECT_GE(slots[3], 0);
        EXPECT_LE(slots[3], 255);
        EXPECT_NE(slots[3], value);
        StepColor(slots, 3, background, -first);
        EXPECT_EQ(slots[3], value) << "value " << value << (background ? ", background" : ", foreground")
                                   << (first == kStepForward ? ", on then back" : ", back then on");
      }
    }
  }
}

// The step back on values past a byte or below 0 (only a colour line of the
// file can bring them): the stepped half comes into 0..15, as 15 when one
// step down leaves that range, and the other half stays as the division left it.
TEST(StepColor, BackKeepsTheSteppedHalfWithinTheSixteenColours) {
  const TableCase<StepInput, int> cases[] = {
      {{0, kFlagFalse}, 15},          {{0, kFlagTrue}, 240},          {{0x5A, kFlagFalse}, 0x59},
      {{0x5A, kFlagTrue}, 0x4A},      {{300, kFlagFalse}, 299},       {{288, kFlagFalse}, 303},
      {{300, kFlagTrue}, 252},        {{256, kFlagTrue}, 240},        {{256, kFlagFalse}, 271},
      {{32767, kFlagTrue}, 255},      {{32767, kFlagFalse}, 32766},   {{-32768, kFlagTrue}, 240},
      {{-32768, kFlagFalse}, -32753}, {{-1, kFlagFalse}, 15},         {{-17, kFlagTrue}, 239},
      {{-20, kFlagFalse}, -1},
  };
  for (const auto& c : cases) {
    ColorSlotArray slots{};
    slots[5] = static_cast<int16_t>(c.input.value);
    StepColor(slots, 5, c.input.background, kStepBack);
    ExpectCase(c, slots[5]);
  }
}

// A screen, the slot last stepped and its value.
struct NoteInput {
  int screen, slot, value;
};

std::ostream& operator<<(std::ostream& out, const NoteInput& n) {
  return out << "screen " << n.screen << ", slot " << n.slot << " = " << n.value;
}

TEST(EditorNote, NamesTheSlotAsTheScreensBoxDoesWithItsColours) {
  const TableCase<NoteInput, std::string> cases[] = {
      {{1, kNoSlotYet, 0}, "Shift+F-key / Ctrl+F-key step back"},
      {{1, 3, 30}, "F3 Bottom line: Yellow on Blue (30)"},
      {{3, 3, 30}, "F3 List text: Yellow on Blue (30)"},
      {{4, 3, 30}, "F3: Yellow on Blue (30)"},
      {{1, 1, 7}, "F1 Border: Light grey on Black (7)"},
      {{2, 1, 0x1F}, "F1 Normal text: White on Blue (31)"},
      {{1, 5, 112}, "F5 Selection bar: Black on Light grey (112)"},
      {{2, 10, 8}, "F10 Kludge Lines: Dark grey on Black (8)"},
      {{3, 8, 0x6D}, "F8 Your Name: Light magenta on Brown (109)"},
      {{4, 7, 0x2C}, "F7 Bottom line: Light red on Green (44)"},
      {{4, 6, 0xA3}, "F6 Border: Cyan on Light green (163)"},
      {{2, 4, 0xFF}, "F4 Quotes: White on White (255)"},
      // Past a byte the screen shows the low 8 bits: 300 as 44.
      {{4, 6, 300}, "F6 Border: Light red on Green (300)"},
      {{2, 8, -1}, "F8 High Reverse: White on White (-1)"},
  };
  for (const auto& c : cases) ExpectCase(c, EditorNoteText(c.input.screen, c.input.slot, c.input.value));
}

TEST_F(EditorTest, TheRowBelowNamesTheSlotLastSteppedOnEachScreen) {
  ColorSlots[3] = 0x1D;
  const auto& shots = Run({key::F(3), key::F(6), key::kPgDn, key::kPgDn, key::kPgDn, key::CtrlF(3)});
  std::vector<std::string> notes;
  for (const Snapshot& s : shots) notes.push_back(s.rowBelow);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Shift+F-key / Ctrl+F-key step back",
                       "F3 Bottom line: Yellow on Blue (30)",
                       "F3 Bottom line: Yellow on Blue (30)",  // F6 is refused on screen 1
                       "F3 Bottom line: Yellow on Blue (30)",
                       "F3 List text: Yellow on Blue (30)",
                       "F3: Yellow on Blue (30)",  // screen 4 does not show slot 3
                       "F3: Yellow on Blue (30)",  // refused there
                   }));
  EXPECT_EQ(Console().rowBelow[0].attr, kNormalAttribute);
  EXPECT_EQ(RowBelowText(), "") << "the editor leaves the row below blank";
  EXPECT_EQ(Run({}).front().rowBelow, "Shift+F-key / Ctrl+F-key step back") << "every run starts afresh";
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
