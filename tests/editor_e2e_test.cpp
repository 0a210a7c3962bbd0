// The colour editor through the real terminal: the editor_demo tool runs it
// in a pseudo-terminal; the tests press keys as xterm sends them and read the
// colours of named cells of the preview screens. Every named cell holds a
// glyph: a blank's text colour cannot be seen, so no test reads it. The undo,
// the redo and the keys that only give the tone run the whole program under
// several terminal types, with the keys as each terminal sends them, and the
// saved QV.CFG shows what they left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/error.h"
#include "main/state.h"
#include "terminal/terminfo.h"
#include "tests/e2e/gnu_screen.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/table_case.h"

namespace {

const std::string kDemo = std::string(QV_TOOLS_DIR) + "/editor_demo";

// The note under the picture before any step.
const char* const kKeysNote = "F-key / Alt+F-key step  Backspace undo  Ctrl-Y redo";

// Slot values below 128 (no blink bit) whose attributes differ from each other and from 112.
const std::vector<std::string> kSlots = {"23", "30", "48", "31", "47", "78", "95", "12", "62", "8"};

PtyOptions DemoOptions(std::vector<std::string> slots) {
  PtyOptions o;
  o.program = kDemo;
  o.args = std::move(slots);
  return o;
}

// Waits until the cell shows the attribute; false when it did not within the harness's limits.
bool WaitAttr(Pty& pty, int row, int col, int attr) {
  for (int i = 0; i < 100; ++i) {
    if (pty.Attr(row, col) == attr) return true;
    pty.WaitQuiet(30);
  }
  return pty.Attr(row, col) == attr;
}

// A named cell of a screen.
struct NamedCell {
  const char* name;
  int row, col;
};

std::ostream& operator<<(std::ostream& out, const NamedCell& c) {
  return out << c.name << " at row " << c.row << ", column " << c.col;
}

// Each named cell shows its attribute.
void ExpectCells(Pty& pty, std::initializer_list<TableCase<NamedCell, int>> cells) {
  for (const auto& c : cells) ExpectCase(c, pty.Attr(c.input.row, c.input.col));
}

TEST(EditorE2E, TheFirstScreenShowsEachSlotInItsRegions) {
  Pty pty(DemoOptions(kSlots));
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  ASSERT_TRUE(WaitAttr(pty, 12, 51, 112));
  ExpectCells(pty, {{{"border", 1, 1}, 23},
                    {{"heading \"Area\"", 1, 3}, 30},
                    {{"area description", 2, 3}, 31},
                    {{"selected area", 7, 3}, 47},
                    {{"bottom line", 25, 2}, 48},
                    {{"key-help box", 23, 78}, 112},
                    {{"separator beside the box", 13, 50}, 23}});
  EXPECT_FALSE(pty.CursorVisible());
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("slots.txt"), "23 30 48 31 47 78 95 12 62 8\n");
}

TEST(EditorE2E, KeysStepTheColoursOfTheCellsTheyName) {
  Pty pty(DemoOptions(kSlots));
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.Key("F2");  // slot 2: yellow on blue becomes white on blue
  EXPECT_TRUE(WaitAttr(pty, 1, 3, 31));
  pty.Key("Alt+F4");  // slot 4: the background steps from blue to green
  EXPECT_TRUE(WaitAttr(pty, 2, 3, 47));
  pty.Key(";");  // acts as F1: slot 1 becomes 24
  EXPECT_TRUE(WaitAttr(pty, 1, 1, 24));

  pty.Key("PgDn");
  ASSERT_TRUE(pty.WaitText("═ READ ═"));
  ASSERT_TRUE(WaitAttr(pty, 25, 45, 12));
  ExpectCells(pty, {{{"kludge line", 21, 1}, 8},
                    {{"\" NO EXPORT \"", 25, 45}, 12},
                    {{"date of the message", 3, 44}, 24},
                    {{"quoted line", 9, 1}, 47},
                    {{"header field", 3, 8}, 31}});
  pty.Key("D");  // acts as F10: the kludge lines step from dark grey to light blue
  EXPECT_TRUE(WaitAttr(pty, 21, 1, 9));

  const int bells = pty.Bells();
  pty.Key("F5");  // refused on this screen
  pty.WaitQuiet();
  EXPECT_GT(pty.Bells(), bells);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("slots.txt"), "24 31 48 47 47 78 95 12 62 9\n");
}

TEST(EditorE2E, PagingReachesTheHelpScreenBackwards) {
  Pty pty(DemoOptions(kSlots));
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.Key("Left");
  ASSERT_TRUE(pty.WaitText("Message reader keys"));
  ASSERT_TRUE(WaitAttr(pty, 9, 2, 47));
  ExpectCells(pty, {{{"top frame", 1, 1}, 78},
                    {{"key column", 5, 3}, 31},
                    {{"description column", 5, 22}, 23},
                    {{"command legend", 25, 5}, 95},
                    {{"selection bar", 9, 40}, 47}});
  pty.Key("F7");  // slot 7 is accepted here: the foreground of the legend wraps from 15 to 0
  EXPECT_TRUE(WaitAttr(pty, 25, 5, 80));
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// The rows of the screen from..to, each ending in '\n'.
std::string Rows(const std::string& screen, int from, int to) {
  std::string out;
  size_t at = 0;
  for (int r = 1; r <= to && at < screen.size(); ++r) {
    size_t end = screen.find('\n', at);
    if (r >= from) out += screen.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

// The note under the picture, on the terminal sizes that have a row for it and on those that do not.
struct NoteSize {
  int rows;
  int pictureTop;  // the terminal row of the picture's row 1
  int noteRow;     // 0: no row for the note
};

std::ostream& operator<<(std::ostream& out, const NoteSize& s) { return out << "80 x " << s.rows; }

TEST(EditorE2E, TheRowUnderThePictureNamesTheSlotLastStepped) {
  const NoteSize sizes[] = {{26, 1, 26}, {30, 3, 28}, {25, 1, 0}, {24, 1, 0}};
  for (const NoteSize& size : sizes) {
    SCOPED_TRACE(size);
    PtyOptions o = DemoOptions(kSlots);
    o.rows = size.rows;
    Pty pty(o);
    ASSERT_TRUE(pty.WaitText("Area-Description"));
    ASSERT_TRUE(WaitAttr(pty, size.pictureTop, 1, 23));
    if (size.noteRow == 0) {
      pty.Key("F3");
      ASSERT_TRUE(WaitAttr(pty, size.rows, 2, 49)) << "the bottom line stepped";
      EXPECT_FALSE(pty.Contains("Backspace undo"));
      EXPECT_FALSE(pty.Contains("Cyan")) << "no note on a terminal without a row for it";
      pty.Key("Esc");
      EXPECT_EQ(pty.WaitExit(), 0);
      continue;
    }
    const int note = size.noteRow;
    EXPECT_TRUE(pty.WaitText(kKeysNote));
    EXPECT_EQ(pty.RowText(note), kKeysNote);
    EXPECT_EQ(pty.Attr(note, 1), 7);
    pty.Key("F3");  // slot 3, black on cyan, steps to blue on cyan
    EXPECT_TRUE(pty.WaitText("F3 Bottom line: Blue on Cyan (49)"));
    EXPECT_EQ(pty.RowText(note), "F3 Bottom line: Blue on Cyan (49)");
    pty.Key("Alt+F2");  // slot 2, yellow on blue: the background on to green
    EXPECT_TRUE(pty.WaitText("F2 Titles: Yellow on Green (46)"));
    pty.Key("F6");  // refused on this screen: the note stays
    pty.WaitQuiet();
    EXPECT_EQ(pty.RowText(note), "F2 Titles: Yellow on Green (46)");
    pty.Key("Backspace");
    EXPECT_TRUE(pty.WaitText("Undone: F2 Titles back to Yellow on Blue (30)"));
    EXPECT_EQ(pty.RowText(note), "Undone: F2 Titles back to Yellow on Blue (30)");
    pty.Key("PgDn");  // the message reader calls slot 2 the header
    EXPECT_TRUE(pty.WaitText("Undone: F2 Header back to Yellow on Blue (30)"));
    EXPECT_EQ(pty.RowText(note), "Undone: F2 Header back to Yellow on Blue (30)");
    pty.Key("Ctrl+y");
    EXPECT_TRUE(pty.WaitText("Redone: F2 Header to Yellow on Green (46)"));
    EXPECT_EQ(pty.RowText(note), "Redone: F2 Header to Yellow on Green (46)");
    for (int r = 1; r <= size.rows; ++r) {
      if (r < size.pictureTop || r > note) {
        EXPECT_EQ(pty.RowText(r), "") << "row " << r;
      }
    }
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
}

TEST(EditorE2E, ThePictureAboveTheNoteIsThePictureOfTwentyFiveRows) {
  std::string screens[2], colors[2];
  for (int rows : {25, 26}) {
    PtyOptions o = DemoOptions(kSlots);
    o.rows = rows;
    Pty pty(o);
    ASSERT_TRUE(pty.WaitText("Area-Description"));
    pty.Keys({"F3", "F4", "Backspace", "PgDn", "Alt+F1"});
    ASSERT_TRUE(pty.WaitText("═ READ ═"));
    ASSERT_TRUE(WaitAttr(pty, 1, 1, 0x27)) << "slot 1 on from blue to green";
    // On 26 rows the note names the last key's slot: the picture of that key
    // came in the same write, so the screen is complete once it shows.
    if (rows == 26) {
      ASSERT_TRUE(pty.WaitText("F1 Normal text: Light grey on Green (39)")) << pty.ScreenText();
      EXPECT_EQ(pty.RowText(26), "F1 Normal text: Light grey on Green (39)");
    }
    pty.WaitQuiet();
    screens[rows - 25] = Rows(pty.ScreenText(), 1, 25);
    // The visible colours: a blank's text colour cannot be seen, and the
    // writer may leave any there, as the keys happened to arrive.
    colors[rows - 25] = Rows(pty.Snapshot(), 1, 25);
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_EQ(colors[1], colors[0]);
}

TEST(EditorE2E, TheNoteFollowsAResizeOfTheTerminal) {
  PtyOptions o = DemoOptions(kSlots);
  o.rows = 26;
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kKeysNote));
  pty.Resize(24, 80);
  ASSERT_TRUE(pty.WaitGone("Backspace undo"));
  EXPECT_TRUE(pty.Contains("Area-Description"));
  pty.Key("Alt+F5");  // slot 5 (the selected area): white on green steps to white on cyan
  pty.WaitQuiet();
  EXPECT_FALSE(pty.Contains("Selection bar:"));
  pty.Resize(27, 80);  // the picture on rows 2..26, the note under it
  ASSERT_TRUE(pty.WaitText("F5 Selection bar: White on Cyan (63)"));
  EXPECT_EQ(pty.RowText(27), "F5 Selection bar: White on Cyan (63)");
  EXPECT_EQ(pty.RowText(1), "");
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(EditorE2E, ASlot1OutsideAByteEndsWithTheArgumentError) {
  std::vector<std::string> slots = kSlots;
  slots[0] = "256";
  Pty pty(DemoOptions(slots));
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("slots.txt"), "error " + std::to_string(err::kArgument) + "\n");
  EXPECT_FALSE(pty.AltScreen());
}

// ---- The whole program: undo, redo and the keys that only give the tone ----

using program_texts::kCfg;
using program_texts::kHarbour;
using program_texts::kPrompt;
using program_texts::kTitle;

// The terminal types the tests below run under.
const char* const kTerms[] = {"xterm-256color", "screen-256color", "linux"};

// The string of a capability of a terminal type, "" when it lacks it.
std::string CapOf(const std::string& termName, const std::string& cap) {
  TermStrings strings;
  std::string value;
  TermStringsLoad(termName.c_str(), strings, [&](const TermLookup& look) {
    if (const char* v = look(cap.c_str())) value = v;
  });
  return value;
}

// The bytes a terminal type sends for the editor's keys, from its terminfo
// entry: the F-keys, Alt with them as Esc before the key (the Linux console
// keeps Alt+F-keys for itself: there the stand-ins h..q), Backspace, PgDn.
struct TermKeys {
  std::string f[kSlotCount + 1];
  std::string altF[kSlotCount + 1];
  std::string backspace, pgDn;
};

TermKeys KeysOf(const std::string& term) {
  TermKeys keys;
  for (int n = 1; n <= kSlotCount; ++n) {
    keys.f[n] = CapOf(term, "kf" + std::to_string(n));
    keys.altF[n] = term == "linux" ? std::string(1, static_cast<char>('h' + n - 1)) : "\x1b" + keys.f[n];
  }
  keys.backspace = CapOf(term, "kbs");
  keys.pgDn = CapOf(term, "knp");
  return keys;
}

// Every slot, foreground and background, stepped once on the first screen
// that shows it (slots 1..5 on the area list, 8 and 10 on the message reader,
// 9 with the message list, 6 and 7 on the help screen), and PgDn after each
// screen, back to the first: twenty steps.
constexpr int kStepsOfEverySlot = 2 * kSlotCount;
std::string StepEverySlot(const TermKeys& keys) {
  const std::vector<std::vector<int>> slotsByScreen = {{1, 2, 3, 4, 5}, {8, 10}, {9}, {6, 7}};
  std::string bytes;
  for (const std::vector<int>& slots : slotsByScreen) {
    for (int n : slots) bytes += keys.f[n] + keys.altF[n];
    bytes += keys.pgDn;
  }
  return bytes;
}

// The program on the sample file, 26 rows (a row for the note), under a terminal type.
PtyOptions ProgramOptions(const std::string& term) {
  PtyOptions o;
  o.files = {{"QV.CFG", kCfg}};
  o.term = term;
  o.rows = 26;
  return o;
}

// Opens "Harbour Lights", the active set (30 31 112 27 79 23 48 14 113 8), in the editor.
void OpenHarbourLights(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kKeysNote));
}

// Esc, then Y: the set is saved and the run ends.
void SaveAndEnd(Pty& pty) {
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("y");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Waits until the program has rung the bell this often.
bool WaitBells(Pty& pty, int bells) {
  for (int i = 0; i < 100 && pty.Bells() < bells; ++i) pty.WaitQuiet(30);
  pty.WaitQuiet();
  return pty.Bells() == bells;
}

// Twenty steps, then as many Backspaces: every slot is back where it was
// opened and the saved line is the line as read; one Backspace more gives
// the tone. With the redos after them, the saved line holds every step.
TEST(EditorE2E, UndoAndRedoOverEverySlotAndBothHalvesAsTheSavedFileShows) {
  // Harbour Lights with both halves of every slot one step on.
  const std::string stepped = "  Colors    47  32 129  44  80  40  65  31 130   25  Harbour Lights";
  for (const char* term : kTerms) {
    for (bool redo : {false, true}) {
      SCOPED_TRACE(std::string(term) + (redo ? ", undo and redo" : ", undo"));
      const TermKeys keys = KeysOf(term);
      ASSERT_FALSE(keys.f[10].empty() || keys.backspace.empty() || keys.pgDn.empty());
      Pty pty(ProgramOptions(term));
      OpenHarbourLights(pty);
      pty.Send(StepEverySlot(keys));
      // The last step, Alt+F7 (black on cyan to blue on red), named on the area list, which does not show slot 7.
      ASSERT_TRUE(pty.WaitText("F7: Blue on Red (65)")) << pty.ScreenText();
      // The backgrounds (the Linux console shows a light foreground as bold):
      // the border, slot 1, blue stepped to green; the selected area, slot 5, red to magenta.
      EXPECT_EQ(pty.Bg(1, 1), 2);
      EXPECT_EQ(pty.Bg(7, 3), 5);
      const int bells = pty.Bells();
      for (int i = 0; i < kStepsOfEverySlot; ++i) pty.Send(keys.backspace);
      ASSERT_TRUE(pty.WaitText("Undone: F1 Border back to Yellow on Blue (30)")) << pty.ScreenText();
      pty.WaitQuiet();
      EXPECT_EQ(pty.Bg(1, 1), 1);
      EXPECT_EQ(pty.Bg(7, 3), 4);
      EXPECT_EQ(pty.Bells(), bells);
      pty.Send(keys.backspace);  // nothing left to undo
      EXPECT_TRUE(WaitBells(pty, bells + 1));
      EXPECT_EQ(pty.RowText(26), "Undone: F1 Border back to Yellow on Blue (30)");
      if (redo) {
        for (int i = 0; i < kStepsOfEverySlot; ++i) pty.Send("\x19");  // Ctrl-Y
        ASSERT_TRUE(pty.WaitText("Redone: F7 to Blue on Red (65)")) << pty.ScreenText();
        pty.WaitQuiet();
        EXPECT_EQ(pty.Bg(1, 1), 2);
        pty.Send("\x19");  // nothing left to redo
        EXPECT_TRUE(WaitBells(pty, bells + 2));
      }
      SaveAndEnd(pty);
      const std::string line = redo ? stepped : kHarbour;
      EXPECT_EQ(pty.ReadFile("QV.CFG"),
                program_texts::kHead + program_texts::kPlain + "\r\n" + line + "\r\n" + program_texts::kTail);
      EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
    }
  }
}

// The terminfo numbers of Shift+F1 and Ctrl+F1 (kf13: Shift+F1), 0 where an
// entry lists none; the nine keys after each follow in order.
struct ModifiedFKeys {
  const char* term;
  int shiftF1, ctrlF1;
};
constexpr ModifiedFKeys kModifiedFKeys[] = {{"xterm-256color", 13, 25}, {"screen-256color", 0, 0}, {"linux", 11, 0}};

const ModifiedFKeys& ModifiedFKeysOf(const std::string& term) {
  for (const ModifiedFKeys& m : kModifiedFKeys)
    if (term == m.term) return m;
  throw std::invalid_argument("no modified F-keys for " + term);
}

// Shift+F1..F10 and Ctrl+F1..F10, their stand-ins T..] and ^..g, Enter and
// Tab match no row of the editor's table: each gives the tone and changes
// nothing, so the saved set keeps the values it was opened with.
TEST(EditorE2E, TheKeysThatMatchNoRowGiveTheToneAndTheSetIsSavedUnchanged) {
  for (const char* term : kTerms) {
    SCOPED_TRACE(term);
    Pty pty(ProgramOptions(term));
    OpenHarbourLights(pty);
    std::vector<std::string> presses = {"\r", "\t"};
    for (char c : std::string("TUVWXYZ[\\]^_`abcdefg")) presses.push_back(std::string(1, c));
    // Shift+F1..F10 and Ctrl+F1..F10 as the terminal type sends them where its entry lists them.
    const ModifiedFKeys& caps = ModifiedFKeysOf(term);
    for (int first : {caps.shiftF1, caps.ctrlF1})
      for (int n = 0; first != 0 && n < kSlotCount; ++n)
        presses.push_back(CapOf(term, "kf" + std::to_string(first + n)));
    const int bells = pty.Bells();
    for (const std::string& bytes : presses) pty.Send(bytes);
    // And as xterm sends them, which the program reads under every terminal type.
    for (int n = 1; n <= kSlotCount; ++n) pty.Keys({"Shift+F" + std::to_string(n), "Ctrl+F" + std::to_string(n)});
    const int tones = static_cast<int>(presses.size()) + 2 * kSlotCount;
    EXPECT_TRUE(WaitBells(pty, bells + tones)) << pty.Bells() - bells << " tones of " << tones;
    EXPECT_EQ(pty.RowText(26), kKeysNote) << "no step was made";
    EXPECT_EQ(pty.Bg(1, 1), 1);
    SaveAndEnd(pty);
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

// Inside GNU screen (its default settings), which passes Backspace and Ctrl-Y
// on as they are: two steps of slot 1 and one of slot 2, two undos and a
// redo leave slot 1 one step on, as the saved line shows.
TEST(EditorE2E, UndoAndRedoInsideGnuScreen) {
  ASSERT_EQ(access(kScreenBinary, X_OK), 0) << "the tests need GNU screen";
  ScreenDir dir;
  PtyOptions o = InScreen(dir, "exec timeout --foreground 120 \"$0\"");
  o.files = {{"QV.CFG", kCfg}};
  {
    Pty pty(o);
    ASSERT_TRUE(pty.WaitText(kTitle));
    pty.WaitQuiet();
    pty.Keys({"Down", "Enter"});  // Plain Grey: 7 15 112 11 48 7 112 15 112 8
    ASSERT_TRUE(pty.WaitText("Area-Description"));
    pty.Keys({"F1", "F1", "Alt+F2", "Backspace", "Backspace", "Ctrl+y"});
    pty.WaitQuiet();
    EXPECT_EQ(pty.Fg(1, 1), 9) << "slot 1, light grey stepped to light blue";
    SaveAndEnd(pty);
    EXPECT_NE(pty.ReadFile("QV.CFG").find("  Colors     9  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"),
              std::string::npos)
        << pty.ReadFile("QV.CFG");
  }
}

}  // namespace
