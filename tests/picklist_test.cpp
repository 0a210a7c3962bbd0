// PickListDialog on the in-memory console, driven by scripted keys and mouse
// events: what it shows, where the bar and the thumb go, the focus ring, the
// in/out arguments, the mouse hot zones and the paced repeat of the arrows,
// the keys that move the bar further (Home, End, PgUp, PgDn, a letter or a
// digit) and the wheel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "toolkit/poll.h"
#include "toolkit/toolkit.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

// A script device that also keeps the shown page each time the program waits.
struct CaptureDevice : ScriptDevice {
  std::vector<Page> waits;
  int mouseSwitches = 0;
  bool together = false;  // a press and the release behind it come in one read
  int timedWaits = 0;     // waits with a time limit (the repeat of a held button)
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (timeoutMs != 0) waits.push_back(Console().pages[Console().shownPage]);
    if (timeoutMs > 0) timedWaits++;
    bool got = ScriptDevice::ReadInput(out, timeoutMs);
    if (got && together && out.back().kind == InputEvent::MouseDown && !script.empty() &&
        script.front().pauseMs == 0 && script.front().event.kind == InputEvent::MouseUp) {
      out.push_back(script.front().event);
      script.pop_front();
    }
    return got;
  }
  void SetMouseReporting(bool on) override {
    mouseSwitches++;
    ScriptDevice::SetMouseReporting(on);
  }
};

// Text of rows top..bottom, columns left..right of a page, as UTF-8 lines.
std::string Picture(const Page& page, int top, int left, int bottom, int right) {
  std::string s;
  for (int r = top; r <= bottom; ++r) {
    std::string row;
    for (int c = left; c <= right; ++c) row += static_cast<char>(page[(r - 1) * kCols + c - 1].ch);
    s += Cp437ToUtf8(row) + "\n";
  }
  return s;
}

int AttrOf(const Page& page, int row, int col) { return page[(row - 1) * kCols + col - 1].attr; }

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("Entry " + std::to_string(i));
  return v;
}

// s = 12 (entries up to 12 characters): W 36, L 22, text column 27, scroll-bar
// column 40, buttons from column 44 (faces 46..51).
constexpr int kText = 27, kBarColumn = 40, kFace = 46;
// The dialog's attribute (attr 0 becomes it) and the highlight on a colour display.
constexpr int kDialogAttr = 112, kHighlight = 14;

struct PickListTest : ::testing::Test {
  CaptureDevice device;
  std::string title = "Current Colors Defined";
  int attr = 0;
  int mouse = -1;
  // Each test starts as a pass of the program does: the screen cleared, the mouse just reset.
  void SetUp() override {
    ConsoleReset();
    MouseReset();
    device.mouseSwitches = 0;
  }

  // Runs the dialog on entries with the script already queued; returns the choice.
  int Run(const std::vector<std::string>& entries, int lowerBound = 0) {
    int choice = -99;
    PickListDialog(choice, title, entries, attr, mouse, lowerBound);
    return choice;
  }
  // The screen at the last wait of the dialog.
  const Page& LastWait() const { return device.waits.back(); }
};

TEST_F(PickListTest, OneEntryLooksRightAndEnterChoosesIt) {
  const Page before = Console().pages[0];
  device.Keys({key::kDown, key::kUp, key::kEnter});
  EXPECT_EQ(Run({"Add New Color"}, 3), 3);
  const Page& shown = device.waits.front();
  // s = 13: W 37, L 22 (21.5 goes to the even neighbour).
  EXPECT_EQ(Picture(shown, 5, 22, 20, 58), R"(┌───────────── PickList ────────────┐
│                                   │
│      Current Colors Defined       │
│                                   │
│  ┌───────────────┐                │
│  │ Add New Color ↑   ┌────────┐   │
│  │               █   │   OK   │   │
│  │               ░   └────────┘   │
│  │               ░                │
│  │               ░                │
│  │               ░                │
│  │               ░   ┌────────┐   │
│  │               ░   │ Cancel │   │
│  │               ↓   └────────┘   │
│  └───────────────┘                │
└───────────────────────────────────┘
)");
  // The bar on row 10 (columns 26..40) in 14, the shadow in 8, the rest in 112.
  EXPECT_EQ(AttrOf(shown, 10, 25), kDialogAttr) << "the list box's left side is not bright";
  EXPECT_EQ(AttrOf(shown, 19, 26), 127) << "its bottom is";
  for (int c = 26; c <= 40; ++c) EXPECT_EQ(AttrOf(shown, 10, c), kHighlight) << c;
  EXPECT_EQ(AttrOf(shown, 11, 27), kDialogAttr);
  EXPECT_EQ(AttrOf(shown, 10, 41), 15) << "the up arrow";
  EXPECT_EQ(AttrOf(shown, 12, 41), kDialogAttr) << "the track";
  EXPECT_EQ(AttrOf(shown, 6, 59), 8);
  EXPECT_EQ(AttrOf(shown, 21, 23), 8);
  EXPECT_EQ(AttrOf(shown, 21, 22), 7);
  EXPECT_TRUE(Console().pages[0] == before) << "the screen under the dialog is restored";
}

TEST_F(PickListTest, NineEntriesFillTheListAndNothingScrolls) {
  device.Keys({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown,
               key::kDown, key::kEnter});
  EXPECT_EQ(Run(Numbered(9)), 8);
  const Page& shown = LastWait();
  EXPECT_EQ(Picture(shown, 10, kText, 18, kText + 11),
            "Entry 0     \nEntry 1     \nEntry 2     \nEntry 3     \nEntry 4     \n"
            "Entry 5     \nEntry 6     \nEntry 7     \nEntry 8     \n");
  EXPECT_EQ(AttrOf(shown, 18, kText), kHighlight) << "the bar on row 18";
  EXPECT_EQ(AttrOf(shown, 17, kText), kDialogAttr);
  EXPECT_EQ(Picture(shown, 11, kBarColumn, 11, kBarColumn), "█\n") << "the thumb has not moved";
}

// The thumb's row on the scroll bar of a page.
int ThumbRow(const Page& page) {
  for (int r = 11; r <= 17; ++r)
    if (page[(r - 1) * kCols + kBarColumn - 1].ch == 0xDB) return r;
  return 0;
}

TEST_F(PickListTest, TenEntriesScrollOnTheNinthDown) {
  for (int i = 0; i < 10; ++i) device.Keys({key::kDown});
  device.Keys({key::kEnter});
  EXPECT_EQ(Run(Numbered(10)), 9);
  // Waits: the first before any key, then one after each Down.
  ASSERT_EQ(device.waits.size(), 11u);
  const Page& afterEight = device.waits[8];
  EXPECT_EQ(Picture(afterEight, 10, kText, 10, kText + 6), "Entry 0\n");
  EXPECT_EQ(AttrOf(afterEight, 18, kText), kHighlight);
  EXPECT_EQ(ThumbRow(afterEight), 11);
  const Page& afterNine = device.waits[9];
  EXPECT_EQ(Picture(afterNine, 10, kText, 10, kText + 6), "Entry 1\n");
  EXPECT_EQ(Picture(afterNine, 18, kText, 18, kText + 6), "Entry 9\n");
  EXPECT_EQ(AttrOf(afterNine, 18, kText), kHighlight);
  EXPECT_EQ(AttrOf(afterNine, 17, kText), kDialogAttr);
  EXPECT_EQ(ThumbRow(afterNine), 17);
  EXPECT_TRUE(device.waits[10] == afterNine) << "a tenth Down does nothing";
}

TEST_F(PickListTest, HundredEntriesPutTheThumbByStepFourteen) {
  for (int i = 0; i < 30; ++i) device.Keys({key::kDown});
  device.Keys({key::kUp, key::kEnter});
  EXPECT_EQ(Run(Numbered(100)), 29);
  EXPECT_EQ(ThumbRow(device.waits[30]), 13) << "D - LB = 30 after scrolling";
  EXPECT_EQ(Picture(device.waits[30], 18, kText, 18, kText + 7), "Entry 30\n");
  // Up moves the bar without scrolling: the thumb stays.
  EXPECT_EQ(ThumbRow(LastWait()), 13);
  EXPECT_EQ(AttrOf(LastWait(), 17, kText), 14);
}

// The attributes of the OK and the Cancel face; -1 for a face whose columns differ.
struct FaceAttrs {
  int ok, cancel;
  bool operator==(const FaceAttrs&) const = default;
};

// Prints the attributes in a failure message.
std::ostream& operator<<(std::ostream& os, const FaceAttrs& f) {
  return os << "{OK " << f.ok << ", Cancel " << f.cancel << "}";
}

// The attribute of the six columns of a face on row, or -1 when they differ.
int FaceAttr(const Page& page, int row) {
  int attr = AttrOf(page, row, kFace);
  for (int c = kFace; c < kFace + 6; ++c)
    if (AttrOf(page, row, c) != attr) return -1;
  return attr;
}

TEST_F(PickListTest, FocusRingWithTabAndShiftTab) {
  const int A = kDialogAttr, H = kHighlight;
  // Each key with the faces after it, one after another from the focus on the list.
  const TableCase<int, FaceAttrs> steps[] = {
      {key::kTab, {H, A}},       // list -> OK
      {key::kTab, {A, H}},       // OK -> Cancel
      {key::kTab, {A, A}},       // Cancel -> list
      {key::kShiftTab, {A, H}},  // list -> Cancel
      {key::kShiftTab, {H, A}},  // Cancel -> OK
      {key::kShiftTab, {A, A}},  // OK -> list
  };
  for (const auto& s : steps) device.Keys({s.input});
  device.Keys({key::kDown, key::kTab, key::kEnter});
  EXPECT_EQ(Run(Numbered(3)), 1) << "Enter on OK chooses the selected entry";
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Page& page = device.waits[i + 1];
    ExpectCase(steps[i], FaceAttrs{FaceAttr(page, 11), FaceAttr(page, 17)});
    EXPECT_EQ(AttrOf(page, 10, kText), kHighlight) << "the bar stays highlighted";
  }
}

TEST_F(PickListTest, DownDoesNothingWhileAButtonHasTheFocus) {
  device.Keys({key::kTab, key::kDown, key::kShiftTab, key::kEnter});
  EXPECT_EQ(Run(Numbered(3)), 0);
}

TEST_F(PickListTest, EscAndEnterOnCancelGiveMinusOne) {
  device.Keys({key::kDown, key::kEsc});
  EXPECT_EQ(Run(Numbered(3)), -1);
  device.Keys({key::kDown, key::kShiftTab, key::kEnter});
  EXPECT_EQ(Run(Numbered(3)), -1);
  // Other keys are ignored, without sound: no entry starts with x, ! is no letter.
  device.Keys({'x', '!', key::kF1, key::kIns, key::kCtrlPgDn, key::kEnter});
  EXPECT_EQ(Run(Numbered(3)), 0);
  EXPECT_EQ(device.bells, 0);
}

// Where the dialog stands: its left column and width on row 5, and what list
// row 1 shows from the text column.
struct Geometry {
  int left, width;
  std::string row10;
  bool operator==(const Geometry&) const = default;
};

// Prints the geometry in a failure message.
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "{left " << g.left << ", width " << g.width << ", row 10 \"" << g.row10 << "\"}";
}

// The first column at or after from where row shows ch, or 0.
int ColumnOf(const Page& page, int row, int from, uint8_t ch) {
  for (int c = from; c <= kCols; ++c)
    if (page[(row - 1) * kCols + c - 1].ch == ch) return c;
  return 0;
}

TEST_F(PickListTest, GeometryForShortAndLongEntries) {
  const TableCase<std::vector<std::string>, Geometry> cases[] = {
      {{"a", "bb"}, {22, 36, "a           "}},
      {{std::string(40, 'x'), "y"}, {10, 60, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}},
      {{std::string(15, 'z')}, {20, 39, "zzzzzzzzzzzzzzz"}},  // 40 - 19.5 = 20.5 goes to 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    SetUp();
    device.waits.clear();
    device.Keys({key::kEnter});
    Run(c.input);
    const Page& page = LastWait();
    const int kTopLeft = 0xDA, kTopRight = 0xBF;  // ┌ and ┐
    int left = ColumnOf(page, 5, 1, kTopLeft);
    int right = ColumnOf(page, 5, left + 1, kTopRight);
    int s = static_cast<int>(c.expected.row10.size());
    std::string row10 = Picture(page, 10, left + 5, 10, left + 4 + s);
    row10.pop_back();  // the line end
    ExpectCase(c, Geometry{left, right - left + 1, row10});
    EXPECT_EQ(Picture(page, 5, left - 1, 5, left - 1), " \n") << "nothing left of the dialog";
    std::string bottom = "└";
    for (int i = 0; i < s + 2; ++i) bottom += "─";
    EXPECT_EQ(Picture(page, 19, left + 3, 19, left + s + 6), bottom + "┘\n") << "the list box, s + 4 wide";
  }
}

TEST_F(PickListTest, LongTitleIsCutInTheCallersStringAndAttrZeroBecomes112) {
  title = "A title that is longer than the twenty-eight";
  attr = 0;
  device.Keys({key::kEnter});
  Run(Numbered(2));
  EXPECT_EQ(title, "A title that is longer than ");
  EXPECT_EQ(attr, 112);
  // tl = 28: the caption starts at column 40 - 14 = 26.
  EXPECT_EQ(Picture(LastWait(), 7, 26, 7, 53), "A title that is longer than \n");
}

TEST_F(PickListTest, HighlightIs112OnAMonochromeDisplayWithAnotherAttr) {
  device.colors = false;
  attr = 30;
  device.Keys({key::kTab, key::kEnter});
  Run(Numbered(2));
  EXPECT_EQ(attr, 30);
  EXPECT_EQ(AttrOf(LastWait(), 10, kText), 112);
  EXPECT_EQ(AttrOf(LastWait(), 11, kFace), 112);
  EXPECT_EQ(AttrOf(LastWait(), 12, kText), 30);
}

TEST_F(PickListTest, MouseFlagZeroMakesNoMouseCall) {
  mouse = 0;
  device.Click(11, kFace + 1).Click(17, kFace + 1).Keys({key::kDown, key::kEnter});
  EXPECT_EQ(Run(Numbered(3)), 1) << "the clicks are not acted on";
  EXPECT_EQ(mouse, 0);
  EXPECT_EQ(device.mouseSwitches, 0);
}

TEST_F(PickListTest, MouseFlagTakesTheResultOfTheReset) {
  device.mouse = false;
  device.Click(11, kFace + 1).Keys({key::kEsc});
  EXPECT_EQ(Run(Numbered(3)), -1);
  EXPECT_EQ(mouse, 0);
}

// A mouse script and the entries it runs on.
struct ClickScript {
  const char* name;
  std::function<void(ScriptDevice&)> script;
  int entries;
};

// Names the case in a failure message.
std::ostream& operator<<(std::ostream& os, const ClickScript& c) { return os << '"' << c.name << '"'; }

TEST_F(PickListTest, Clicks) {
  // Each script with the choice it ends with.
  const TableCase<ClickScript, int> cases[] = {
      {{"on the highlighted row: chosen once released",
        [](ScriptDevice& d) { d.Press(10, kText).Pause(200).Release(10, kText); }, 3}, 0},
      {{"on another row: the bar moves there",
        [](ScriptDevice& d) { d.Click(12, kText + 3).Keys({key::kEnter}); }, 3}, 2},
      {{"on another row, then on it again", [](ScriptDevice& d) { d.Click(13, kText).Click(13, kText); }, 5}, 3},
      {{"on the list's left edge column", [](ScriptDevice& d) { d.Click(11, 24).Keys({key::kEnter}); }, 3}, 1},
      {{"left of the list's zone", [](ScriptDevice& d) { d.Click(11, 23).Keys({key::kEnter}); }, 3}, 0},
      {{"below the last entry: only the focus",
        [](ScriptDevice& d) { d.Keys({key::kTab}).Click(15, kText).Keys({key::kEnter}); }, 3}, 0},
      {{"on OK", [](ScriptDevice& d) { d.Keys({key::kDown}).Click(11, kFace); }, 3}, 1},
      {{"on OK's frame: nothing", [](ScriptDevice& d) { d.Click(10, kFace).Keys({key::kEsc}); }, 3}, -1},
      {{"on Cancel", [](ScriptDevice& d) { d.Keys({key::kDown}).Click(17, kFace + 5); }, 3}, -1},
      {{"with the right button: nothing",
        [](ScriptDevice& d) { d.Press(11, kFace, 1).Release(11, kFace, 1).Keys({key::kEnter}); }, 3}, 0},
      {{"on the down arrow", [](ScriptDevice& d) { d.Click(18, kBarColumn).Keys({key::kEnter}); }, 3}, 1},
      {{"on the up arrow",
        [](ScriptDevice& d) { d.Keys({key::kDown, key::kDown}).Click(10, kBarColumn).Keys({key::kEnter}); }, 3}, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    device.script.clear();
    c.input.script(device);
    ExpectCase(c, Run(Numbered(c.input.entries)));
  }
}

TEST_F(PickListTest, ClicksWhosePressAndReleaseComeTogether) {
  device.together = true;
  device.Click(12, kText).Click(12, kText);
  EXPECT_EQ(Run(Numbered(4)), 2) << "the first click moves the bar, the second chooses";
  device.Click(18, kBarColumn).Click(17, kFace);
  EXPECT_EQ(Run(Numbered(4)), -1);
  EXPECT_EQ(AttrOf(LastWait(), 11, kText), 14) << "the arrow moved the bar one step";
}

TEST_F(PickListTest, ClickOnAnotherRowGivesTheListTheFocus) {
  device.Keys({key::kTab}).Click(12, kText).Keys({key::kEnter});
  EXPECT_EQ(Run(Numbered(4)), 2);
  const Page& page = LastWait();
  EXPECT_EQ(AttrOf(page, 11, kFace), kDialogAttr) << "the OK face is back in attr";
  EXPECT_EQ(AttrOf(page, 12, kText), kHighlight);
  EXPECT_EQ(AttrOf(page, 10, kText), kDialogAttr);
}

TEST_F(PickListTest, HeldArrowStepsOnThePressThenRepeatsAfterADelay) {
  // How long the down arrow is held, and the choice it leaves: one step on
  // the press, the first repeat kRepeatDelayMs later, then one every
  // kRepeatMs while still held.
  const TableCase<int, int> cases[] = {
      {kRepeatMs, 1},
      {kRepeatDelayMs - 1, 1},
      {kRepeatDelayMs + 1, 2},
      {kRepeatDelayMs + 120, 4},  // repeats after 400, 450 and 500 ms
      {kRepeatDelayMs + 10 * kRepeatMs + 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.input) + " ms");
    SetUp();
    device.script.clear();
    device.waits.clear();
    device.Press(18, kBarColumn).Pause(c.input).Release(18, kBarColumn).Keys({key::kEnter});
    ExpectCase(c, Run(Numbered(30)));
    EXPECT_LT(device.waits.size(), 20u) << "the loop waited between polls instead of spinning";
  }
}

TEST_F(PickListTest, HeldArrowStopsRepeatingAtTheEndOfTheList) {
  const int last = 4;
  device.Press(18, kBarColumn).Pause(kRepeatDelayMs + 20 * kRepeatMs).Release(18, kBarColumn).Keys({key::kEnter});
  EXPECT_EQ(Run(Numbered(last + 1)), last) << "the bar stops on the last entry";
  EXPECT_EQ(device.timedWaits, last - 1) << "one timed wait before each repeated step, none once nothing can change";
}

// Holds where nothing can change: no wait of the dialog has a time limit.
TEST_F(PickListTest, AButtonHeldWhereNothingCanChangeWakesNothing) {
  struct HeldCase {
    const char* where;
    int row, col;
  };
  const HeldCase cases[] = {{"outside the dialog", 2, 2},
                            {"on the up arrow at the first entry", 10, kBarColumn},
                            {"on the list's frame", 9, kText}};
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.where);
    SetUp();
    device.script.clear();
    device.timedWaits = 0;
    device.Press(c.row, c.col).Pause(2000).Release(c.row, c.col).Keys({key::kEnter});
    EXPECT_EQ(Run(Numbered(30)), 0);
    EXPECT_EQ(device.timedWaits, 0);
  }
}

// Where the dialog stands after a run of keys: the selection it returns, the
// list row of the bar, the entry on the first list row and the thumb's row.
struct ListView {
  int chosen, barRow;
  std::string firstRow;
  int thumbRow;
  bool operator==(const ListView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ListView& v) {
  return os << "{chosen " << v.chosen << ", bar on list row " << v.barRow << ", first row \"" << v.firstRow
            << "\", thumb on row " << v.thumbRow << "}";
}

// Keys on a number of entries.
struct KeyRun {
  const char* name;
  std::vector<int> keys;
  int entries;
};

std::ostream& operator<<(std::ostream& os, const KeyRun& k) { return os << '"' << k.name << '"'; }

// The list row (0..8) whose text is highlighted, -1 when none is.
int BarRow(const Page& page) {
  for (int r = 0; r < 9; ++r)
    if (AttrOf(page, 10 + r, kText) == kHighlight) return r;
  return -1;
}

// The name on a list row, its trailing blanks cut.
std::string ListRowText(const Page& page, int row) {
  std::string text = Picture(page, row, kText, row, kText + 11);
  text.pop_back();  // the line end
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST_F(PickListTest, HomeEndPgUpAndPgDnMoveTheBarAndTheThumbFollows) {
  using K = std::vector<int>;
  const int Dn = key::kDown, PgDn = key::kPgDn, PgUp = key::kPgUp, Home = key::kHome, End = key::kEnd;
  // 100 entries: the thumb row is min(17, D / 14 + 11); 9 entries: min(17, D + 11);
  // fewer than 7 have no thumb step: the thumb stays on row 11.
  const TableCase<KeyRun, ListView> cases[] = {
      {{"End", {End}, 100}, {99, 8, "Entry 91", 17}},
      {{"End, Home", {End, Home}, 100}, {0, 0, "Entry 0", 11}},
      {{"Home on the first entry", {Home}, 100}, {0, 0, "Entry 0", 11}},
      {{"PgDn", {PgDn}, 100}, {9, 0, "Entry 9", 11}},
      {{"PgDn three times", {PgDn, PgDn, PgDn}, 100}, {27, 0, "Entry 27", 12}},
      {{"Down three times, PgDn: the bar keeps its row", {Dn, Dn, Dn, PgDn}, 100}, {12, 3, "Entry 9", 11}},
      {{"End, PgUp", {End, PgUp}, 100}, {90, 8, "Entry 82", 17}},
      {{"PgDn to the end", K(11, PgDn), 100}, {99, 8, "Entry 91", 17}},
      {{"PgDn past the end", K(13, PgDn), 100}, {99, 8, "Entry 91", 17}},
      {{"Down four times, PgUp", {Dn, Dn, Dn, Dn, PgUp}, 100}, {0, 0, "Entry 0", 11}},
      {{"PgDn, Down, PgUp", {PgDn, Dn, PgUp}, 100}, {1, 1, "Entry 0", 11}},
      {{"End on nine entries", {End}, 9}, {8, 8, "Entry 0", 17}},
      {{"End, PgUp on nine entries", {End, PgUp}, 9}, {0, 0, "Entry 0", 11}},
      {{"End on five entries", {End}, 5}, {4, 4, "Entry 0", 11}},
      {{"PgDn on five entries", {PgDn}, 5}, {4, 4, "Entry 0", 11}},
      {{"Tab, End: OK has the focus", {key::kTab, End}, 100}, {0, 0, "Entry 0", 11}},
      {{"Shift-Tab, PgDn: Cancel has the focus", {key::kShiftTab, PgDn, key::kTab}, 100},
       {0, 0, "Entry 0", 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CaseName(c));
    SetUp();
    device.waits.clear();
    for (int k : c.input.keys) device.Keys({k});
    device.Keys({key::kEnter});
    int chosen = Run(Numbered(c.input.entries));
    const Page& page = LastWait();
    ExpectCase(c, ListView{chosen, BarRow(page), ListRowText(page, 10), ThumbRow(page)});
    EXPECT_EQ(device.bells, 0);
  }
}

TEST_F(PickListTest, TheListShowsTheEntriesAfterAJump) {
  device.Keys({key::kEnd, key::kEnter});
  EXPECT_EQ(Run(Numbered(30)), 29);
  EXPECT_EQ(Picture(LastWait(), 10, kText, 18, kText + 11),
            "Entry 21    \nEntry 22    \nEntry 23    \nEntry 24    \nEntry 25    \n"
            "Entry 26    \nEntry 27    \nEntry 28    \nEntry 29    \n");
  for (int r = 10; r <= 17; ++r) EXPECT_EQ(AttrOf(LastWait(), r, kText), kDialogAttr) << "row " << r;
  EXPECT_EQ(Picture(LastWait(), 11, kBarColumn, 17, kBarColumn), "░\n░\n░\n░\n░\n░\n█\n") << "one thumb";
}

TEST_F(PickListTest, ALetterOrDigitMovesTheBarToTheNextEntryStartingWithIt) {
  const std::vector<std::string> names = {"Add New Color", "** Default **", "Blue sky", "bright", "Dusk",
                                          "2nd try",       "amber",         "*Odd",     ""};
  // Each key in turn, from the first entry, and the entry it leaves selected.
  const TableCase<int, int> steps[] = {
      {'d', 1},  // the active set's frame is looked past
      {'D', 4},  {'d', 1},  // round again
      {'b', 2},  {'B', 3},  {'b', 2},  {'a', 6},  {'A', 0},  {'2', 5},
      {'z', 5},  // no entry starts with z
      {'*', 5},  // no letter or digit
      {'o', 5},  // a frame is only the active set's "** "
      {'5', 5},  {' ', 5},  {0x82, 5},  // é is no letter here
  };
  for (const auto& s : steps) device.Keys({s.input});
  device.Keys({key::kEnter});
  Run(names);
  ASSERT_EQ(device.waits.size(), std::size(steps) + 1);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Page& page = device.waits[i + 1];
    ExpectCase(steps[i], BarRow(page));
  }
  EXPECT_EQ(device.bells, 0);
}

TEST_F(PickListTest, ALetterBringsAnEntryOutOfViewIntoTheList) {
  std::vector<std::string> names;
  for (char letter : {'a', 'b', 'c'})
    for (int i = 0; i < 10; ++i) names.push_back(std::string(1, letter) + " entry " + std::to_string(i));
  device.Keys({'C', 'c', key::kEnter});
  EXPECT_EQ(Run(names), 21);
  // 'C' took the bar from a0 on row 0 to c0, shown on row 0 now; the next c is one row further.
  EXPECT_EQ(ListRowText(device.waits[1], 10), "c entry 0");
  EXPECT_EQ(BarRow(device.waits[1]), 0);
  EXPECT_EQ(ThumbRow(device.waits[1]), 16) << "20 / 4 + 11";
  EXPECT_EQ(ListRowText(LastWait(), 10), "c entry 0");
  EXPECT_EQ(BarRow(LastWait()), 1);
  EXPECT_EQ(ListRowText(LastWait(), 18), "c entry 8");
}

TEST_F(PickListTest, TheWheelMovesTheBarARowANotchAndGivesTheListTheFocus) {
  const TableCase<ClickScript, int> cases[] = {
      {{"three notches down", [](ScriptDevice& d) { d.Wheel(+1).Wheel(+1).Wheel(+1); }, 12}, 3},
      {{"down and up", [](ScriptDevice& d) { d.Wheel(+1).Wheel(+1).Wheel(-1); }, 12}, 1},
      {{"up at the first entry", [](ScriptDevice& d) { d.Wheel(-1); }, 12}, 0},
      {{"down past the last entry", [](ScriptDevice& d) { for (int i = 0; i < 5; ++i) d.Wheel(+1); }, 3}, 2},
      {{"on Cancel's focus: the list takes it",
        [](ScriptDevice& d) { d.Keys({key::kShiftTab}).Wheel(+1); }, 12}, 1},
      {{"anywhere on the screen", [](ScriptDevice& d) { d.Wheel(+1, 2, 2).Wheel(+1, 24, 79); }, 12}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CaseName(c));
    SetUp();
    device.waits.clear();
    c.input.script(device);
    device.Keys({key::kEnter});
    ExpectCase(c, Run(Numbered(c.input.entries)));
    EXPECT_EQ(FaceAttr(LastWait(), 17), kDialogAttr);
  }
}

TEST_F(PickListTest, TheWheelScrollsTheListAsDownDoes) {
  for (int i = 0; i < 10; ++i) device.Wheel(+1);
  device.Keys({key::kEnter});
  EXPECT_EQ(Run(Numbered(12)), 10);
  EXPECT_EQ(ListRowText(LastWait(), 10), "Entry 2");
  EXPECT_EQ(BarRow(LastWait()), 8);
  EXPECT_EQ(ThumbRow(LastWait()), 17);
}

TEST_F(PickListTest, TheWheelDoesNothingWithoutTheMouse) {
  mouse = 0;
  device.Wheel(+1).Wheel(+1).Keys({key::kEnter});
  EXPECT_EQ(Run(Numbered(5)), 0);
}

}  // namespace
