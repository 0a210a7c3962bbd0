// LineEntryField on the in-memory console: a table of key sequences with the
// text, the cursor position and the exit code they end with; what the field
// shows (scrolling, masking, colours) and its cursor shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

// The adapter detection for this test program, so that the CGA cursor lines
// can be tested too. (Defining it here keeps platform/adapter.cpp out of the link.)
namespace {
uint16_t adapterCode = 0x1008;  // VGA colour, 256 KB
}  // namespace
uint16_t DetectAdapter() { return adapterCode; }

namespace {

// A script device that keeps the field's row and the cursor at each wait.
struct CaptureDevice : ScriptDevice {
  struct Shot {
    std::string row;  // row 10 of the shown page
    CursorState cursor;
    Page page;
  };
  std::vector<Shot> waits;
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (timeoutMs != 0)
      waits.push_back({RowText(Console().shownPage, 10), Console().cursor, Console().pages[Console().shownPage]});
    return ScriptDevice::ReadInput(out, timeoutMs);
  }
};

constexpr int kColumn = 28;  // "Enter Name for Colors: " at row 10, column 5 leaves the cursor here

struct LineEntryTest : ::testing::Test {
  CaptureDevice device;
  void SetUp() override {
    ConsoleReset();
    adapterCode = 0x1008;
    MoveCursor(10, 5);
    PrintText("Enter Name for Colors: ", false);
  }
};

struct EntryCase {
  const char* name;
  int width, visible;
  std::string defaultText, allowed;
  int mask, exitCodeIn;
  std::vector<int> keys;  // the last one ends the field
  std::string text;       // returned (trailing blanks added up to width)
  int exitCode;
  int pos;                // cursor position before the last key
  int bells;
};

const int kE = key::kEnter;

const EntryCase kCases[] = {
    {"default", 30, 30, "My New Entry", "", 0, 0, {kE}, "My New Entry", 0, 1, 0},
    {"Esc restores the default", 30, 30, "My New Entry", "", 0, 0, {'X', 'y', key::kEsc}, "My New Entry", 1, 3, 0},
    {"incoming 1: Enter restores the default too", 30, 30, "abc", "", 0, 1, {'X', kE}, "abc", 1, 2, 0},
    {"incoming 13: Enter is the extra key", 30, 30, "abc", "", 0, 13, {'X', kE}, "Xbc", 7, 2, 0},
    {"incoming F5 is the extra key", 30, 30, "abc", "", 0, key::F(5), {key::F(5)}, "abc", 7, 1, 0},
    {"F2", 30, 30, "", "", 0, 0, {key::F(2)}, "", 2, 1, 0},
    {"Up", 30, 30, "", "", 0, 0, {key::kUp}, "", 3, 1, 0},
    {"Shift-Tab", 30, 30, "", "", 0, 0, {key::kShiftTab}, "", 3, 1, 0},
    {"Down", 30, 30, "", "", 0, 0, {key::kDown}, "", 4, 1, 0},
    {"Tab", 30, 30, "", "", 0, 0, {key::kTab}, "", 4, 1, 0},
    {"PgUp", 30, 30, "", "", 0, 0, {key::kPgUp}, "", 5, 1, 0},
    {"PgDn", 30, 30, "", "", 0, 0, {key::kPgDn}, "", 6, 1, 0},
    {"End behind the last character", 30, 30, "abc", "", 0, 0, {key::kEnd, kE}, "abc", 0, 4, 0},
    {"End on a blank text", 30, 30, "", "", 0, 0, {key::kRight, key::kEnd, kE}, "", 0, 1, 0},
    {"End on a full text", 5, 0, "abcde", "", 0, 0, {key::kEnd, kE}, "abcde", 0, 5, 0},
    {"Home", 30, 30, "abc", "", 0, 0, {key::kEnd, key::kHome, kE}, "abc", 0, 1, 0},
    {"Left and Right stop at the ends without a beep", 3, 0, "", "", 0, 0,
     {key::kLeft, key::kRight, key::kRight, key::kRight, kE}, "", 0, 3, 0},
    {"Backspace blanks the character before", 30, 30, "abc", "", 0, 0, {key::kEnd, key::kBackspace, kE}, "ab", 0, 3, 0},
    {"Backspace leaves the rest in place", 30, 30, "abc", "", 0, 0, {key::kRight, key::kRight, key::kBackspace, kE}, "a c", 0, 2, 0},
    {"Backspace at position 1 beeps", 30, 30, "abc", "", 0, 0, {key::kBackspace, kE}, "abc", 0, 1, 1},
    {"Delete pulls the rest left", 30, 30, "abc", "", 0, 0, {key::kDel, kE}, "bc", 0, 1, 0},
    {"Delete at the last position", 3, 0, "abc", "", 0, 0, {key::kEnd, key::kDel, kE}, "ab", 0, 3, 0},
    {"Ctrl-End blanks to the end", 30, 30, "abcdef", "", 0, 0, {key::kRight, key::kRight, key::kCtrlEnd, kE}, "ab", 0, 3, 0},
    {"overwrite", 30, 30, "abc", "", 0, 0, {'X', 'Y', kE}, "XYc", 0, 3, 0},
    {"overwrite at the last position stays there", 3, 0, "", "", 0, 0, {'a', 'b', 'c', 'd', kE}, "abd", 0, 3, 0},
    {"insert elsewhere pushes the last character out", 5, 0, "abcde", "", 0, 0, {key::kIns, 'X', kE}, "Xabcd", 0, 2, 0},
    {"insert at the last position replaces it", 5, 0, "abcde", "", 0, 0, {key::kIns, key::kEnd, 'X', kE}, "abcdX", 0, 5, 0},
    {"Insert twice is overwrite again", 5, 0, "abcde", "", 0, 0, {key::kIns, key::kIns, 'X', kE}, "Xbcde", 0, 2, 0},
    {"filter refuses letters with a beep", 30, 30, "", " 0123456789 ", 0, 0, {'1', 'a', '2', 'B', kE}, "12", 0, 3, 2},
    {"filter compares case", 30, 30, "", "abc", 0, 0, {'A', 'a', kE}, "a", 0, 2, 1},
    {"a blank filter accepts everything", 30, 30, "", " ", 0, 0, {'Q', 0xB0, kE}, "Q\xB0", 0, 3, 0},
    {"an unknown key beeps", 30, 30, "abc", "", 0, 0, {key::F(3), key::kAltF1, 7, kE}, "abc", 0, 1, 3},
    {"default longer than width is cut", 4, 0, "abcdefg", "", 0, 0, {kE}, "abcd", 0, 1, 0},
};

TEST_F(LineEntryTest, KeySequences) {
  for (const EntryCase& c : kCases) {
    SetUp();
    device.waits.clear();
    device.script.clear();
    device.bells = 0;
    for (int k : c.keys) device.Keys({k});
    int visible = c.visible, exitCode = c.exitCodeIn;
    std::string allowed = c.allowed;
    std::string expected = c.text;
    expected.resize(static_cast<size_t>(c.width), ' ');
    std::string got = LineEntryField(c.width, visible, c.defaultText, allowed, 0, "", c.mask, exitCode);
    EXPECT_EQ(got, expected) << c.name;
    EXPECT_EQ(exitCode, c.exitCode) << c.name;
    ASSERT_FALSE(device.waits.empty()) << c.name;
    EXPECT_EQ(device.waits.back().cursor.col, kColumn + c.pos - 1) << c.name;
    EXPECT_EQ(device.bells, c.bells) << c.name;
  }
}

TEST_F(LineEntryTest, ShowsTheDefaultInBlackOnGreyAndEndsCleanly) {
  device.Keys({'Z', kE});
  int visible = 30, exitCode = 0;
  std::string allowed;
  LineEntryField(30, visible, "My New Entry", allowed, 0, "", 0, exitCode);
  EXPECT_EQ(visible, 0) << "visible >= width becomes 0";
  EXPECT_EQ(device.waits.front().row.substr(kColumn - 1, 30), "My New Entry" + std::string(18, ' '));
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
  std::vector<int> keys(12, key::kRight);
  keys.push_back(key::kHome);
  keys.push_back(kE);
  for (int k : keys) device.Keys({k});
  int visible = 10, exitCode = 0;
  std::string allowed;
  LineEntryField(30, visible, "abcdefghijklmnopqrstuvwxyz0123", allowed, 0, "", 0, exitCode);
  EXPECT_EQ(visible, 10);
  auto shown = [&](size_t wait) { return device.waits[wait].row.substr(kColumn - 1, 11); };
  EXPECT_EQ(shown(0), "abcdefghij ");
  EXPECT_EQ(shown(9), "abcdefghij ") << "position 10 is still in view";
  EXPECT_EQ(shown(10), "bcdefghijk ");
  EXPECT_EQ(shown(12), "defghijklm ");
  EXPECT_EQ(device.waits[12].cursor.col, kColumn + 9);
  EXPECT_EQ(shown(13), "abcdefghij ") << "Home shows the start again";
  EXPECT_EQ(RowText(0, 10, kColumn, kColumn + 9), "abcdefghij") << "the field scrolls back at the end";
}

TEST_F(LineEntryTest, MaskShowsAsterisksUpToTheTextOrTheCursor) {
  device.Keys({key::kRight, key::kRight, key::kRight, key::kRight, key::kRight, kE});
  int visible = 0, exitCode = 0;
  std::string allowed;
  std::string got = LineEntryField(10, visible, "abc", allowed, 0, "", -1, exitCode);
  EXPECT_EQ(got, "abc       ");
  auto shown = [&](size_t wait) { return device.waits[wait].row.substr(kColumn - 1, 10); };
  EXPECT_EQ(shown(0), "***       ");
  EXPECT_EQ(shown(5), "*****     ") << "cursor on position 6";
  EXPECT_EQ(RowText(0, 10, kColumn, kColumn + 9), "***       ");
}

TEST_F(LineEntryTest, AllowedIsTrimmedInTheCallersString) {
  const std::pair<std::string, std::string> cases[] = {
      {" 0123456789 ", "0123456789"}, {" ", ""}, {"  a b  ", "a b"}, {"\tx ", "\tx"}};
  for (const auto& [in, out] : cases) {
    SetUp();
    device.Keys({kE});
    int visible = 0, exitCode = 0;
    std::string allowed = in;
    LineEntryField(5, visible, "", allowed, 0, "", 0, exitCode);
    EXPECT_EQ(allowed, out) << "'" << in << "'";
  }
}

struct ShapeCase {
  uint16_t adapter;
  int start, stop;  // the normal scan lines
};

TEST_F(LineEntryTest, CursorShapes) {
  const ShapeCase cases[] = {{0x1008, 11, 12}, {0x0102, 6, 7}, {0x1000, 11, 12}};
  for (const ShapeCase& c : cases) {
    SetUp();
    adapterCode = c.adapter;
    device.waits.clear();
    device.Keys({'a', key::kIns, 'b', key::kIns, kE});
    int visible = 0, exitCode = 0;
    std::string allowed;
    LineEntryField(5, visible, "", allowed, 0, "", 0, exitCode);
    SCOPED_TRACE(testing::Message() << "adapter 0x" << std::hex << c.adapter);
    ASSERT_EQ(device.waits.size(), 5u);
    EXPECT_EQ(device.waits[1].cursor.start, c.start) << "overwrite";
    EXPECT_EQ(device.waits[1].cursor.stop, c.stop);
    EXPECT_EQ(device.waits[2].cursor.start, 1) << "insert: a block down to the normal stop line";
    EXPECT_EQ(device.waits[2].cursor.stop, c.stop);
    EXPECT_EQ(device.waits[3].cursor.start, 1);
    EXPECT_EQ(device.waits[4].cursor.start, c.start) << "overwrite again";
    EXPECT_FALSE(Console().cursor.visible);
    EXPECT_EQ(Console().cursor.start, c.start);
    EXPECT_EQ(Console().cursor.stop, c.stop);
  }
}

TEST_F(LineEntryTest, F1ShowsHelpAndTheFieldGoesOn) {
  TempFolder folder;
  ::setenv("HELP", folder.path.c_str(), 1);
  const std::string screenBefore = RowText(0, 12);
  device.Keys({'Q', key::kF1, ' ', 'R', kE});
  int visible = 0, exitCode = 0;
  std::string allowed;
  std::string got = LineEntryField(10, visible, "", allowed, 0, "", 0, exitCode);
  ::unsetenv("HELP");
  EXPECT_EQ(got, "QR        ");
  // The wait inside the viewer showed its message; the next wait the field again.
  ASSERT_EQ(device.waits.size(), 5u);
  std::string message;
  for (int c = 1; c <= kCols; ++c) message += static_cast<char>(device.waits[2].page[10 * kCols + c - 1].ch);
  EXPECT_NE(message.find("There are no Help files currently available"), std::string::npos) << message;
  EXPECT_EQ(device.waits[3].row, device.waits[1].row);
  EXPECT_TRUE(device.waits[3].page == device.waits[1].page);
  EXPECT_EQ(device.waits[3].cursor.col, kColumn + 1);
  EXPECT_TRUE(device.waits[3].cursor.visible);
  EXPECT_EQ(RowText(0, 12), screenBefore);
}

}  // namespace
