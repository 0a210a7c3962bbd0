// The colour editor through the real terminal: the editor_demo tool runs it
// in a pseudo-terminal; the tests press keys as xterm sends them and read the
// colours of named cells of the preview screens. Every named cell holds a
// glyph: a blank's text colour cannot be seen, so no test reads it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/error.h"
#include "tests/e2e/harness.h"
#include "tests/support/table_case.h"

namespace {

const std::string kDemo = std::string(QV_TOOLS_DIR) + "/editor_demo";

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

TEST(EditorE2E, ShiftAndCtrlFKeysStepBack) {
  Pty pty(DemoOptions(kSlots));
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.Key("Shift+F2");  // slot 2: yellow on blue goes back to light magenta on blue
  EXPECT_TRUE(WaitAttr(pty, 1, 3, 29));
  pty.Key("Ctrl+F4");  // slot 4: the background goes back from blue to black, and then round to white
  EXPECT_TRUE(WaitAttr(pty, 2, 3, 15));
  pty.Key("Ctrl+F4");
  EXPECT_TRUE(WaitAttr(pty, 2, 3, 0xFF));
  pty.Key("Shift+F1");  // slot 1 (the frame and the text): light grey on blue goes back to brown on blue
  EXPECT_TRUE(WaitAttr(pty, 1, 1, 22));
  EXPECT_EQ(pty.Glyph(1, 1), "┌") << "the text printed again in the new colours";
  pty.Key("T");  // stands in for Shift+F1
  EXPECT_TRUE(WaitAttr(pty, 1, 1, 21));
  pty.Key("a");  // stands in for Ctrl+F4
  EXPECT_TRUE(WaitAttr(pty, 2, 3, 0xEF));
  pty.Keys({"F2", "Alt+F4", "Alt+F4", "Alt+F4"});  // the steps on undo the steps back
  EXPECT_TRUE(WaitAttr(pty, 1, 3, 30));
  EXPECT_TRUE(WaitAttr(pty, 2, 3, 31));

  const int bells = pty.Bells();
  pty.Keys({"Shift+F6", "Ctrl+F9"});  // slots 6 and 9 are not on this screen
  pty.WaitQuiet();
  EXPECT_EQ(pty.Bells(), bells + 2);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("slots.txt"), "21 30 48 31 47 78 95 12 62 8\n");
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
      EXPECT_FALSE(pty.Contains("step back"));
      EXPECT_FALSE(pty.Contains("Cyan")) << "no note on a terminal without a row for it";
      pty.Key("Esc");
      EXPECT_EQ(pty.WaitExit(), 0);
      continue;
    }
    const int note = size.noteRow;
    EXPECT_TRUE(pty.WaitText("Shift+F-key / Ctrl+F-key step back"));
    EXPECT_EQ(pty.RowText(note), "Shift+F-key / Ctrl+F-key step back");
    EXPECT_EQ(pty.Attr(note, 1), 7);
    pty.Key("F3");  // slot 3, black on cyan, steps to blue on cyan
    EXPECT_TRUE(pty.WaitText("F3 Bottom line: Blue on Cyan (49)"));
    EXPECT_EQ(pty.RowText(note), "F3 Bottom line: Blue on Cyan (49)");
    pty.Key("Ctrl+F2");  // slot 2, yellow on blue: the background back to black
    EXPECT_TRUE(pty.WaitText("F2 Titles: Yellow on Black (14)"));
    pty.Key("F6");  // refused on this screen: the note stays
    pty.WaitQuiet();
    EXPECT_EQ(pty.RowText(note), "F2 Titles: Yellow on Black (14)");
    pty.Key("PgDn");  // the message reader calls slot 2 the header
    EXPECT_TRUE(pty.WaitText("F2 Header: Yellow on Black (14)"));
    EXPECT_EQ(pty.RowText(note), "F2 Header: Yellow on Black (14)");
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
    pty.Keys({"F3", "Shift+F4", "PgDn", "Ctrl+F1"});
    ASSERT_TRUE(pty.WaitText("═ READ ═"));
    ASSERT_TRUE(WaitAttr(pty, 1, 1, 0x07)) << "slot 1 back from blue to black";
    // On 26 rows the note names the last key's slot: the picture of that key
    // came in the same write, so the screen is complete once it shows.
    if (rows == 26) {
      ASSERT_TRUE(pty.WaitText("F1 Normal text: Light grey on Black (7)")) << pty.ScreenText();
      EXPECT_EQ(pty.RowText(26), "F1 Normal text: Light grey on Black (7)");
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
  ASSERT_TRUE(pty.WaitText("Shift+F-key / Ctrl+F-key step back"));
  pty.Resize(24, 80);
  ASSERT_TRUE(pty.WaitGone("step back"));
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

}  // namespace
