// The dialog widgets through the real terminal: the widget_demo tool runs the
// pick list or the line-entry field in a pseudo-terminal; the tests press keys
// and click as xterm sends them and read the screen and the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string kDemo = std::string(QV_TOOLS_DIR) + "/widget_demo";

PtyOptions DemoOptions(std::vector<std::string> args) {
  PtyOptions o;
  o.program = kDemo;
  o.args = std::move(args);
  return o;
}

// The entries of a first pass: s = 13, so W = 37, L = 22, text column 27,
// scroll bar in column 41, button faces in columns 47..52.
const std::vector<std::string> kPick = {"pick", "Add New Color", "** Default **", "Blue sky"};
constexpr int kText = 27, kBarColumn = 41, kFace = 47;
// The dialog's attribute and the bar's highlight on a colour terminal.
constexpr int kDialogAttr = 112, kHighlight = 14;

constexpr int kAttrLooks = 100;   // how often WaitAttr looks at the cell
constexpr int kAttrQuietMs = 30;  // the quiet it waits for between two looks
constexpr int kHandQuietMs = 100; // the quiet after each half of a hand's click

// Waits until the cell shows the attribute; false when it did not within the harness's limits.
bool WaitAttr(Pty& pty, int row, int col, int attr) {
  for (int i = 0; i < kAttrLooks; ++i) {
    if (pty.Attr(row, col) == attr) return true;
    pty.WaitQuiet(kAttrQuietMs);
  }
  return pty.Attr(row, col) == attr;
}

// A click as a hand makes it: the program has taken in the press before the
// release comes, and the release before anything else does.
void HandClick(Pty& pty, int row, int col) {
  pty.MouseDown(row, col);
  pty.WaitQuiet(kHandQuietMs);
  pty.MouseUp(row, col);
  pty.WaitQuiet(kHandQuietMs);
}

// Ends the demo and returns what it wrote.
std::string Result(Pty& pty) {
  EXPECT_EQ(pty.WaitExit(), 0);
  return pty.ReadFile("result.txt");
}

TEST(WidgetsE2E, PickListShowsTheDialogAndAClickChoosesTheHighlightedRow) {
  Pty pty(DemoOptions(kPick));
  ASSERT_TRUE(pty.WaitText("Current Colors Defined"));
  ASSERT_TRUE(pty.WaitText("Cancel"));
  EXPECT_TRUE(pty.Contains(" PickList "));
  EXPECT_EQ(pty.Glyph(10, kBarColumn), "↑");
  EXPECT_EQ(pty.Glyph(18, kBarColumn), "↓");
  EXPECT_EQ(pty.Glyph(5, 22), "┌");
  EXPECT_EQ(pty.Attr(10, kText), kHighlight) << "the bar";
  EXPECT_EQ(pty.Attr(11, kText), kDialogAttr);
  // A click on another row moves the bar there; a click on it then chooses it.
  HandClick(pty, 12, kText);
  ASSERT_TRUE(WaitAttr(pty, 12, kText, kHighlight));
  EXPECT_EQ(pty.Attr(10, kText), kDialogAttr);
  EXPECT_TRUE(pty.Running()) << "a click on another row does not choose";
  HandClick(pty, 12, kText + 4);
  EXPECT_EQ(Result(pty), "choice 2\n");
}

TEST(WidgetsE2E, PickListClicksOnTheArrowAndOnCancel) {
  // Six entries of at most 13 characters: the geometry of kPick, rows 10..15.
  Pty pty(DemoOptions({"pick", "Add New Color", "Amber", "Blue", "Cyan", "Dusk", "Ember"}));
  ASSERT_TRUE(pty.WaitText("Cancel"));
  // A click on the arrow steps once.
  HandClick(pty, 18, kBarColumn);
  ASSERT_TRUE(WaitAttr(pty, 11, kText, kHighlight)) << "the down arrow moved the bar one row";
  EXPECT_EQ(pty.Attr(10, kText), kDialogAttr);
  EXPECT_EQ(pty.Attr(12, kText), kDialogAttr);
  // Held, it repeats down to the last entry.
  pty.MouseDown(18, kBarColumn);
  ASSERT_TRUE(WaitAttr(pty, 15, kText, kHighlight)) << "the held arrow moved the bar to the end";
  pty.MouseUp(18, kBarColumn);
  EXPECT_EQ(pty.Attr(11, kText), kDialogAttr);
  HandClick(pty, 17, kFace + 2);
  EXPECT_EQ(Result(pty), "choice -1\n");
}

TEST(WidgetsE2E, PickListByKeys) {
  Pty pty(DemoOptions(kPick));
  ASSERT_TRUE(pty.WaitText("Cancel"));
  pty.Keys({"Down", "Tab"});
  ASSERT_TRUE(WaitAttr(pty, 11, kFace, kHighlight)) << "OK has the focus";
  pty.Key("Enter");
  EXPECT_EQ(Result(pty), "choice 1\n");
}

// Thirty entries of at most 13 characters (the geometry of kPick): "Add New
// Color", the active "** Default **", then "Set 02" .. "Set 29" but for
// "Harbour" at 20 and "Mist" at 25. The thumb steps by 30 / 7 = 4 entries.
std::vector<std::string> ThirtySets() {
  std::vector<std::string> args = {"pick", "Add New Color", "** Default **"};
  for (int i = 2; i < 30; ++i)
    args.push_back(i == 20 ? "Harbour" : i == 25 ? "Mist" : (i < 10 ? "Set 0" : "Set ") + std::to_string(i));
  return args;
}

// The entry a list row shows, its trailing blanks cut.
std::string ListText(Pty& pty, int row) {
  std::string text;
  for (int c = kText; c < kBarColumn - 1; ++c) text += pty.Glyph(row, c);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Waits until the list shows last (out of view before) and the bar is on row,
// then checks first and last on the list's first and last rows.
void ExpectList(Pty& pty, int row, const std::string& first, const std::string& last) {
  ASSERT_TRUE(pty.WaitText(last));
  ASSERT_TRUE(WaitAttr(pty, row, kText, kHighlight)) << "the bar on row " << row;
  EXPECT_EQ(ListText(pty, 10), first);
  EXPECT_EQ(ListText(pty, 18), last);
}

// The row of the scroll bar's thumb, 0 when none shows.
int ThumbRow(Pty& pty) {
  for (int r = 11; r <= 17; ++r)
    if (pty.Glyph(r, kBarColumn) == "█") return r;
  return 0;
}

TEST(WidgetsE2E, PickListHomeEndPageKeysAndLetters) {
  Pty pty(DemoOptions(ThirtySets()));
  ASSERT_TRUE(pty.WaitText("Cancel"));
  pty.Key("End");
  ExpectList(pty, 18, "Set 21", "Set 29");
  EXPECT_EQ(ThumbRow(pty), 17);
  pty.Key("Home");
  ASSERT_TRUE(WaitAttr(pty, 10, kText, kHighlight));
  EXPECT_TRUE(pty.WaitText("Add New Color"));
  EXPECT_EQ(ThumbRow(pty), 11);
  pty.Key("PgDn");  // nine rows on: entry 9 on the first row
  ASSERT_TRUE(pty.WaitText("Set 09"));
  EXPECT_EQ(pty.Attr(10, kText), kHighlight);
  EXPECT_EQ(ListText(pty, 10), "Set 09");
  EXPECT_EQ(ThumbRow(pty), 13) << "9 / 4 + 11";
  pty.Key("h");  // "Harbour", out of view, comes onto the bar's row
  ASSERT_TRUE(pty.WaitText("Harbour"));
  pty.WaitQuiet();
  EXPECT_EQ(ListText(pty, 10), "Harbour");
  EXPECT_EQ(pty.Attr(10, kText), kHighlight);
  EXPECT_EQ(ThumbRow(pty), 16) << "20 / 4 + 11";
  pty.Key("M");  // "Mist" is in view: only the bar moves
  ASSERT_TRUE(WaitAttr(pty, 15, kText, kHighlight));
  EXPECT_EQ(ListText(pty, 10), "Harbour");
  pty.Key("d");  // round to "** Default **", looked at without its frame; the list shows it from the top
  ASSERT_TRUE(pty.WaitText("** Default **"));
  ASSERT_TRUE(WaitAttr(pty, 11, kText, kHighlight));
  EXPECT_EQ(ListText(pty, 10), "Add New Color");
  EXPECT_EQ(ListText(pty, 11), "** Default **");
  EXPECT_EQ(ThumbRow(pty), 11);
  pty.Key("PgUp");  // to the first entry
  ASSERT_TRUE(pty.WaitText("Add New Color"));
  pty.Keys({"End", "PgUp"});  // nine rows back from the last entry, the bar on its row
  ExpectList(pty, 18, "Set 12", "Harbour");
  pty.Key("Enter");
  EXPECT_EQ(Result(pty), "choice 20\n");
}

TEST(WidgetsE2E, PickListWheelMovesTheBarARowANotch) {
  Pty pty(DemoOptions(ThirtySets()));
  ASSERT_TRUE(pty.WaitText("Cancel"));
  pty.Wheel(14, kText, +3);
  ASSERT_TRUE(WaitAttr(pty, 13, kText, kHighlight)) << "three notches down";
  pty.Wheel(14, kText, -1);
  ASSERT_TRUE(WaitAttr(pty, 12, kText, kHighlight)) << "one up";
  pty.Key("Tab");
  ASSERT_TRUE(WaitAttr(pty, 11, kFace + 2, kHighlight)) << "OK has the focus";
  pty.Wheel(3, 3, +1);  // anywhere on the screen: the list takes the focus back
  ASSERT_TRUE(WaitAttr(pty, 13, kText, kHighlight));
  EXPECT_EQ(pty.Attr(11, kFace + 2), kDialogAttr);
  pty.Wheel(14, kText, +7);  // to the last row and on: the list scrolls
  ExpectList(pty, 18, "Set 02", "Set 10");
  pty.Key("Enter");
  EXPECT_EQ(Result(pty), "choice 10\n");
}

TEST(WidgetsE2E, LineEntryEditsAndShowsTheInsertCursor) {
  Pty pty(DemoOptions({"line", "30", "30", "My New Entry"}));
  ASSERT_TRUE(pty.WaitText("Enter Name for Colors: My New Entry"));
  EXPECT_EQ(pty.Attr(10, 28), kDialogAttr);
  EXPECT_EQ(pty.CursorRow(), 10);
  EXPECT_EQ(pty.CursorCol(), 28);
  pty.Keys({"Ctrl+End", "B", "l", "u", "e", "Home", "Ins"});
  ASSERT_TRUE(pty.WaitText("Enter Name for Colors: Blue"));
  pty.Type("Sky ");
  ASSERT_TRUE(pty.WaitText("Sky Blue"));
  EXPECT_EQ(pty.CursorShape(), 1) << "insert mode shows a block";
  EXPECT_EQ(pty.CursorCol(), 32);
  pty.Key("Enter");
  EXPECT_EQ(Result(pty), "text [Sky Blue" + std::string(22, ' ') + "] exit 0\n");
}

TEST(WidgetsE2E, LineEntryEscBringsTheDefaultBack) {
  Pty pty(DemoOptions({"line", "30", "10", "My New Entry"}));
  ASSERT_TRUE(pty.WaitText("Enter Name for Colors: My New Ent"));
  pty.Type("xyz");
  ASSERT_TRUE(pty.WaitText("xyzNew Ent"));
  pty.Key("Esc");
  EXPECT_EQ(Result(pty), "text [My New Entry" + std::string(18, ' ') + "] exit 1\n");
}

}  // namespace
