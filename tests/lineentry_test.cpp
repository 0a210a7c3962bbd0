// LineEntryField on the in-memory console: a table of key sequences with the
// text, the cursor position and the exit code they end with; what the field
// shows (scrolling, masking, colours) and its cursor shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "toolkit/toolkit.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// Drives LineEntryField with scripted keys and checks the text it returns, the reference arguments
// it changes and pictures of the console taken along the way. The fixture resets the console and
// prints a prompt, so that the field starts at a known column; a test then queues keys, calls the
// field and compares. The device takes its picture before it hands over input, so waits[n] shows
// the screen after n keys, and the last one shows it just before the key that ends the field.
// Tests that loop over cases call SetUp again and clear whatever recorded device state they go on
// to read.
constexpr uint16_t kVgaColor = 0x1008;  // the detection code of a VGA colour display, 256 KB

// A script device that keeps the field's row and the cursor at each wait, and
// stands for the display adapter that the test chooses (so that the CGA
// cursor lines can be tested too).
struct CaptureDevice : ScriptDevice {
  // Holds copies, not references, because the console goes on changing after the wait.
  struct Shot {
    std::string row;  // row 10 of the shown page
    CursorState cursor;
    Page page;
  };
  // Grows over the whole test, since SetUp does not empty it; a loop that reads it by index or
  // from its end has to clear it for each case.
  std::vector<Shot> waits;
  uint16_t adapter = kVgaColor;
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    // A timeout of 0 is a mere poll and is left out; recording it would shift the indices that the
    // tests use. The picture must come before the base call, which delivers the next input.
    if (timeoutMs != 0)
      waits.push_back({RowText(Console().shownPage, 10), Console().cursor, Console().pages[Console().shownPage]});
    return ScriptDevice::ReadInput(out, timeoutMs);
  }
  std::optional<uint16_t> AdapterCode() override { return adapter; }
};

// The prompt is 23 characters long, its trailing blank included, and starts at column 5: 5 + 23 =
// 28. Change the prompt or its column in SetUp and this number has to follow.
constexpr int kColumn = 28;  // "Enter Name for Colors: " at row 10, column 5 leaves the cursor here

struct LineEntryTest : ::testing::Test {
  CaptureDevice device;
  // Also called by hand at the top of the loops over cases. It puts the adapter back to VGA but
  // leaves the device's script, waits and bell count as they are.
  void SetUp() override {
    ConsoleReset();
    InstalledHelpFolders().clear();  // F1 finds no help files the machine has installed
    device.adapter = kVgaColor;
    MoveCursor(10, 5);
    PrintText("Enter Name for Colors: ", false);
  }
};

// The field's arguments and the keys pressed; the last key ends the field.
struct EntryInput {
  const char* name = "";
  // The length of the text in characters; the returned text is filled with blanks up to it.
  int width = 0;
  // How many positions show at once. 0 stands for the whole width, and a value not below the width
  // is turned into 0 by the field.
  int visible = 0;
  std::string defaultText = "";
  std::string allowed = "";
  int mask = 0;
  // What the exit code variable holds when the field is called, which changes how keys act: with
  // 1, Enter brings the default back; with 13 or a key code such as F5, that key ends the field
  // with kLineExitExtraKey.
  int exitCodeIn = 0;
  std::vector<int> keys = {};
};

// Names the case in a failure message.
std::ostream& operator<<(std::ostream& os, const EntryInput& in) { return os << '"' << in.name << '"'; }

// How the field ended.
struct EntryResult {
  std::string text = "";  // returned (trailing blanks added up to width)
  int exitCode = 0;
  // Counted from 1, so an untouched field gives 1.
  int pos = 0;            // cursor position before the last key
  int bells = 0;
  // Compares all the members, so a member added later takes part by itself; the printer below has
  // to be extended by hand.
  bool operator==(const EntryResult&) const = default;
};

// Prints the result's fields in a failure message.
std::ostream& operator<<(std::ostream& os, const EntryResult& r) {
  return os << "{text \"" << r.text << "\", exit code " << r.exitCode << ", pos " << r.pos << ", bells " << r.bells
            << "}";
}

const int kE = key::kEnter;

// Expected members left out are 0, which means a plain Enter and no bell. The position is the one
// before the ending key, even when the text is put back: in the Esc case X and y move the cursor
// from 1 to 3, so 3 is expected beside the restored default. Insert in a full field drops the last
// character: "abcde" with X typed at position 1 becomes "Xabcd", and the cursor goes to 2.
const TableCase<EntryInput, EntryResult> kCases[] = {
    {.input = {.name = "default", .width = 30, .visible = 30, .defaultText = "My New Entry", .keys = {kE}},
     .expected = {.text = "My New Entry", .pos = 1}},
    {.input = {.name = "Esc restores the default", .width = 30, .visible = 30, .defaultText = "My New Entry",
               .keys = {'X', 'y', key::kEsc}},
     .expected = {.text = "My New Entry", .exitCode = kLineExitEsc, .pos = 3}},
    {.input = {.name = "incoming 1: Enter restores the default too", .width = 30, .visible = 30,
               .defaultText = "abc", .exitCodeIn = 1, .keys = {'X', kE}},
     .expected = {.text = "abc", .exitCode = kLineExitEsc, .pos = 2}},
    {.input = {.name = "incoming 13: Enter is the extra key", .width = 30, .visible = 30,
               .defaultText = "abc", .exitCodeIn = 13, .keys = {'X', kE}},
     .expected = {.text = "Xbc", .exitCode = kLineExitExtraKey, .pos = 2}},
    {.input = {.name = "incoming F5 is the extra key", .width = 30, .visible = 30, .defaultText = "abc",
               .exitCodeIn = key::F(5), .keys = {key::F(5)}},
     .expected = {.text = "abc", .exitCode = kLineExitExtraKey, .pos = 1}},
    {.input = {.name = "F2", .width = 30, .visible = 30, .keys = {key::F(2)}},
     .expected = {.text = "", .exitCode = kLineExitF2, .pos = 1}},
    {.input = {.name = "Up", .width = 30, .visible = 30, .keys = {key::kUp}},
     .expected = {.text = "", .exitCode = kLineExitUp, .pos = 1}},
    {.input = {.name = "Shift-Tab", .width = 30, .visible = 30, .keys = {key::kShiftTab}},
     .expected = {.text = "", .exitCode = kLineExitUp, .pos = 1}},
    {.input = {.name = "Down", .width = 30, .visible = 30, .keys = {key::kDown}},
     .expected = {.text = "", .exitCode = kLineExitDown, .pos = 1}},
    {.input = {.name = "Tab", .width = 30, .visible = 30, .keys = {key::kTab}},
     .expected = {.text = "", .exitCode = kLineExitDown, .pos = 1}},
    {.input = {.name = "PgUp", .width = 30, .visible = 30, .keys = {key::kPgUp}},
     .expected = {.text = "", .exitCode = kLineExitPgUp, .pos = 1}},
    {.input = {.name = "PgDn", .width = 30, .visible = 30, .keys = {key::kPgDn}},
     .expected = {.text = "", .exitCode = kLineExitPgDn, .pos = 1}},
    {.input = {.name = "End behind the last character", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::kEnd, kE}},
     .expected = {.text = "abc", .pos = 4}},
    {.input = {.name = "End on a blank text", .width = 30, .visible = 30,
               .keys = {key::kRight, key::kEnd, kE}},
     .expected = {.text = "", .pos = 1}},
    {.input = {.name = "End on a full text", .width = 5, .visible = 0, .defaultText = "abcde",
               .keys = {key::kEnd, kE}},
     .expected = {.text = "abcde", .pos = 5}},
    {.input = {.name = "Home", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::kEnd, key::kHome, kE}},
     .expected = {.text = "abc", .pos = 1}},
    {.input = {.name = "Left and Right stop at the ends without a beep", .width = 3, .visible = 0,
               .keys = {key::kLeft, key::kRight, key::kRight, key::kRight, kE}},
     .expected = {.text = "", .pos = 3}},
    {.input = {.name = "Backspace blanks the character before", .width = 30, .visible = 30,
               .defaultText = "abc", .keys = {key::kEnd, key::kBackspace, kE}},
     .expected = {.text = "ab", .pos = 3}},
    {.input = {.name = "Backspace leaves the rest in place", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::kRight, key::kRight, key::kBackspace, kE}},
     .expected = {.text = "a c", .pos = 2}},
    {.input = {.name = "Backspace at position 1 beeps", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::kBackspace, kE}},
     .expected = {.text = "abc", .pos = 1, .bells = 1}},
    {.input = {.name = "Delete pulls the rest left", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::kDel, kE}},
     .expected = {.text = "bc", .pos = 1}},
    {.input = {.name = "Delete at the last position", .width = 3, .visible = 0, .defaultText = "abc",
               .keys = {key::kEnd, key::kDel, kE}},
     .expected = {.text = "ab", .pos = 3}},
    {.input = {.name = "Ctrl-End blanks to the end", .width = 30, .visible = 30, .defaultText = "abcdef",
               .keys = {key::kRight, key::kRight, key::kCtrlEnd, kE}},
     .expected = {.text = "ab", .pos = 3}},
    {.input = {.name = "overwrite", .width = 30, .visible = 30, .defaultText = "abc", .keys = {'X', 'Y', kE}},
     .expected = {.text = "XYc", .pos = 3}},
    {.input = {.name = "overwrite at the last position stays there", .width = 3, .visible = 0,
               .keys = {'a', 'b', 'c', 'd', kE}},
     .expected = {.text = "abd", .pos = 3}},
    {.input = {.name = "insert elsewhere pushes the last character out", .width = 5, .visible = 0,
               .defaultText = "abcde", .keys = {key::kIns, 'X', kE}},
     .expected = {.text = "Xabcd", .pos = 2}},
    {.input = {.name = "insert at the last position replaces it", .width = 5, .visible = 0,
               .defaultText = "abcde", .keys = {key::kIns, key::kEnd, 'X', kE}},
     .expected = {.text = "abcdX", .pos = 5}},
    {.input = {.name = "Insert twice is overwrite again", .width = 5, .visible = 0, .defaultText = "abcde",
               .keys = {key::kIns, key::kIns, 'X', kE}},
     .expected = {.text = "Xbcde", .pos = 2}},
    {.input = {.name = "filter refuses letters with a beep", .width = 30, .visible = 30,
               .allowed = " 0123456789 ", .keys = {'1', 'a', '2', 'B', kE}},
     .expected = {.text = "12", .pos = 3, .bells = 2}},
    {.input = {.name = "filter compares case", .width = 30, .visible = 30, .allowed = "abc",
               .keys = {'A', 'a', kE}},
     .expected = {.text = "a", .pos = 2, .bells = 1}},
    {.input = {.name = "a blank filter accepts everything", .width = 30, .visible = 30, .allowed = " ",
               .keys = {'Q', 0xB0, kE}},
     .expected = {.text = "Q\xB0", .pos = 3}},
    {.input = {.name = "an unknown key beeps", .width = 30, .visible = 30, .defaultText = "abc",
               .keys = {key::F(3), key::kAltF1, 7, kE}},
     .expected = {.text = "abc", .pos = 1, .bells = 3}},
    {.input = {.name = "default longer than width is cut", .width = 4, .visible = 0, .defaultText = "abcdefg",
               .keys = {kE}},
     .expected = {.text = "abcd", .pos = 1}},
};

TEST_F(LineEntryTest, KeySequences) {
  // Each case is taken by value because its expected text is padded below.
  for (TableCase<EntryInput, EntryResult> c : kCases) {
    SetUp();
    device.waits.clear();
    // Keys left over from a case that ended too early would otherwise be read by the next one.
    device.script.clear();
    device.bells = 0;
    const EntryInput& in = c.input;
    for (int k : in.keys) device.Keys({k});
    // The field changes these through references, so it gets local variables and the case keeps
    // its input for the failure message.
    int visible = in.visible, exitCode = in.exitCodeIn;
    std::string allowed = in.allowed;
    // The table leaves the trailing blanks out, while the field returns them: with width 30, "ab"
    // becomes "ab" and 28 blanks.
    c.expected.text.resize(static_cast<size_t>(in.width), ' ');
    std::string got = LineEntryField(in.width, visible, in.defaultText, allowed, 0, "", in.mask, exitCode);
    // back() on an empty vector is undefined, so a field that never waited must stop the test
    // here.
    ASSERT_FALSE(device.waits.empty()) << in.name;
    // Turns the screen column into a position: column 30 gives 30 - 28 + 1 = 3. This holds because
    // no case in the table has a window narrower than its field, so nothing scrolls.
    ExpectCase(c, EntryResult{got, exitCode, device.waits.back().cursor.col - kColumn + 1, device.bells});
  }
}

TEST_F(LineEntryTest, ShowsTheDefaultInBlackOnGreyAndEndsCleanly) {
  device.Keys({'Z', kE});
  int visible = 30, exitCode = 0;
  std::string allowed;
  LineEntryField(30, visible, "My New Entry", allowed, 0, "", 0, exitCode);
  EXPECT_EQ(visible, 0) << "visible >= width becomes 0";
  // Columns count from 1 and string indices from 0, hence the - 1. The default's 12 characters and
  // 18 blanks fill the 30 positions.
  EXPECT_EQ(device.waits.front().row.substr(kColumn - 1, 30), "My New Entry" + std::string(18, ' '));
  // Attribute 112 is 7 * 16 + 0, grey background and black text. The columns on both sides of the
  // field, 27 and 58, must keep attribute 7, which shows that the colouring stops at its edges.
  for (int c = kColumn; c < kColumn + 30; ++c) EXPECT_EQ(ConsoleCell(0, 10, c).attr, 112) << c;
  EXPECT_EQ(ConsoleCell(0, 10, kColumn - 1).attr, 7);
  EXPECT_EQ(ConsoleCell(0, 10, kColumn + 30).attr, 7);
  const CursorState& first = device.waits.front().cursor;
  EXPECT_EQ(first.row, 10);
  EXPECT_EQ(first.col, kColumn);
  EXPECT_TRUE(first.visible);
  // After the end: the cursor hidden at the field's start, normal shape, colour 7.
  EXPECT_EQ(Console().cursor, (CursorState{10, kColumn, false, 11, 12}));
  EXPECT_EQ(Console().color, 7);
  EXPECT_EQ(RowText(0, 10, kColumn, kColumn + 11), "Zy New Entry");
}

TEST_F(LineEntryTest, VisibleTenOfThirtyScrollsOnePositionPerStep) {
  // Twelve steps lead from position 1 to 13, three beyond the window of 10; Home and Enter follow,
  // which makes 14 waits with indices 0 to 13.
  std::vector<int> keys(12, key::kRight);
  keys.push_back(key::kHome);
  keys.push_back(kE);
  for (int k : keys) device.Keys({k});
  int visible = 10, exitCode = 0;
  std::string allowed;
  LineEntryField(30, visible, "abcdefghijklmnopqrstuvwxyz0123", allowed, 0, "", 0, exitCode);
  EXPECT_EQ(visible, 10);
  // Takes one column more than the window, so that a character drawn past its right edge would
  // show up in place of the blank.
  auto shown = [&](size_t wait) { return device.waits[wait].row.substr(kColumn - 1, 11); };
  EXPECT_EQ(shown(0), "abcdefghij ");
  EXPECT_EQ(shown(9), "abcdefghij ") << "position 10 is still in view";
  EXPECT_EQ(shown(10), "bcdefghijk ");
  // After 12 steps the cursor is on position 13, so the window covers positions 4 to 13, d to m,
  // and the cursor stays in its last column, 28 + 9 = 37.
  EXPECT_EQ(shown(12), "defghijklm ");
  EXPECT_EQ(device.waits[12].cursor.col, kColumn + 9);
  EXPECT_EQ(shown(13), "abcdefghij ") << "Home shows the start again";
  EXPECT_EQ(RowText(0, 10, kColumn, kColumn + 9), "abcdefghij") << "the field scrolls back at the end";
}

TEST_F(LineEntryTest, MaskShowsAsterisksUpToTheTextOrTheCursor) {
  device.Keys({key::kRight, key::kRight, key::kRight, key::kRight, key::kRight, kE});
  int visible = 0, exitCode = 0;
  std::string allowed;
  // A mask of -1 hides the text on the screen only; the returned text is still the plain one.
  std::string got = LineEntryField(10, visible, "abc", allowed, 0, "", -1, exitCode);
  EXPECT_EQ(got, "abc       ");
  auto shown = [&](size_t wait) { return device.waits[wait].row.substr(kColumn - 1, 10); };
  EXPECT_EQ(shown(0), "***       ");
  // The row of asterisks reaches the longer of the text and the positions before the cursor: 3 for
  // "abc" at the start, 5 once five steps have put the cursor on position 6.
  EXPECT_EQ(shown(5), "*****     ") << "cursor on position 6";
  EXPECT_EQ(RowText(0, 10, kColumn, kColumn + 9), "***       ");
}

TEST_F(LineEntryTest, AllowedIsTrimmedInTheCallersString) {
  // Blanks go from both ends, but a blank between characters stays, and so does a leading tab. A
  // filter of one blank becomes empty, which is the filter that accepts everything.
  const TableCase<std::string, std::string> cases[] = {
      {" 0123456789 ", "0123456789"}, {" ", ""}, {"  a b  ", "a b"}, {"\tx ", "\tx"}};
  for (const auto& c : cases) {
    SetUp();
    device.Keys({kE});
    int visible = 0, exitCode = 0;
    std::string allowed = c.input;
    // The filter is passed by reference and trimmed in place, so the result is read from the
    // variable after the call.
    LineEntryField(5, visible, "", allowed, 0, "", 0, exitCode);
    ExpectCase(c, allowed);
  }
}

// The normal cursor lines of an adapter: start and stop scan line.
struct CursorLines {
  int start, stop;
  bool operator==(const CursorLines&) const = default;
};

// Prints the lines in a failure message.
std::ostream& operator<<(std::ostream& os, const CursorLines& l) {
  return os << "lines " << l.start << " to " << l.stop;
}

TEST_F(LineEntryTest, CursorShapes) {
  const int kInsertStart = 1;  // insert mode: a block from scan line 1
  // The unknown adapter is expected to get the same lines as VGA, 11 to 12.
  const TableCase<uint16_t, CursorLines> cases[] = {
      {kVgaColor, {11, 12}}, {0x0102, {6, 7}}, {0x1000, {11, 12}}};  // VGA, CGA, an unknown adapter
  for (const auto& c : cases) {
    SetUp();
    // Has to come after SetUp, which sets the adapter back to VGA.
    device.adapter = c.input;
    device.waits.clear();
    // The waits by index: 0 at the start, 1 after a in overwrite mode, 2 after Insert, 3 after b
    // with insert still on, 4 after the second Insert.
    device.Keys({'a', key::kIns, 'b', key::kIns, kE});
    int visible = 0, exitCode = 0;
    std::string allowed;
    LineEntryField(5, visible, "", allowed, 0, "", 0, exitCode);
    SCOPED_TRACE(testing::Message() << "adapter 0x" << std::hex << c.input);
    ASSERT_EQ(device.waits.size(), 5u);
    const CursorState& overwrite = device.waits[1].cursor;
    ExpectCase(c, CursorLines{overwrite.start, overwrite.stop});
    // Only the start line moves in insert mode: VGA goes from 11-12 to 1-12, CGA from 6-7 to 1-7.
    EXPECT_EQ(device.waits[2].cursor.start, kInsertStart) << "insert: a block down to the normal stop line";
    EXPECT_EQ(device.waits[2].cursor.stop, c.expected.stop);
    EXPECT_EQ(device.waits[3].cursor.start, kInsertStart);
    const CursorState& overwriteAgain = device.waits[4].cursor;
    ExpectCase(c, CursorLines{overwriteAgain.start, overwriteAgain.stop});
    // Leaving the field hides the cursor but must also leave it in the adapter's normal shape.
    EXPECT_FALSE(Console().cursor.visible);
    ExpectCase(c, CursorLines{Console().cursor.start, Console().cursor.stop});
  }
}

TEST_F(LineEntryTest, F1ShowsHelpAndTheFieldGoesOn) {
  // HELP points to this empty folder and SetUp has cleared the installed folders, so the viewer
  // finds no help file and shows its message instead.
  TempFolder folder;
  ::setenv("HELP", folder.path.c_str(), 1);
  const std::string screenBefore = RowText(0, 12);
  // The blank is taken by the viewer as the key that closes it and never reaches the field, which
  // is why the result is "QR" and not "Q R". Wait 1 comes after Q, wait 2 is inside the viewer,
  // and wait 3 is back in the field.
  device.Keys({'Q', key::kF1, ' ', 'R', kE});
  int visible = 0, exitCode = 0;
  std::string allowed;
  // HELP is unset straight after the call and before the assertions, because a failing ASSERT
  // returns at once and would leave it set for later tests.
  std::string got = LineEntryField(10, visible, "", allowed, 0, "", 0, exitCode);
  ::unsetenv("HELP");
  EXPECT_EQ(got, "QR        ");
  // The wait inside the viewer showed its message; the next wait the field again.
  ASSERT_EQ(device.waits.size(), 5u);
  std::string message;
  // Reads the eleventh row of the page as it was during the viewer's wait; the live console has
  // already been put back by now.
  for (int c = 1; c <= kCols; ++c) message += static_cast<char>(device.waits[2].page[10 * kCols + c - 1].ch);
  EXPECT_NE(message.find("There are no Help files currently available"), std::string::npos) << message;
  EXPECT_EQ(device.waits[3].row, device.waits[1].row);
  // Compares the whole page, since the viewer draws outside the field's row too.
  EXPECT_TRUE(device.waits[3].page == device.waits[1].page);
  EXPECT_EQ(device.waits[3].cursor.col, kColumn + 1);
  EXPECT_TRUE(device.waits[3].cursor.visible);
  EXPECT_EQ(RowText(0, 12), screenBefore);
}

}  // namespace
