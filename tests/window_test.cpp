// The toolkit's screen operations on the in-memory console: windows with
// frame and shadow on a stack, PrintAt, RecolorRect and ScrollRect.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "toolkit/toolkit.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

struct WindowTest : ::testing::Test {
  ScriptDevice device;
  void SetUp() override {
    ConsoleReset();
    // A background of letters in attribute 3, so that saved cells are told apart.
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) ConsoleCell(0, r, c) = Cell{static_cast<uint8_t>('a' + (r + c) % 26), 3};
  }
};

// Opens a window in the toolkit's frame and shadow styles.
int Open(int top, int left, int height, int width, int attr, int delay) {
  return OpenWindow(top, left, height, width, attr, kWindowFrameStyle, kWindowShadowStyle, delay);
}

std::string Text(int row, int from, int to) { return Cp437ToUtf8(RowText(Console().shownPage, row, from, to)); }
int AttrAt(int row, int col) { return ConsoleCell(Console().shownPage, row, col).attr; }

TEST_F(WindowTest, OpenDrawsFrameStyle4AndShadowThenCloseRestores) {
  const Page before = Console().pages[0];
  ASSERT_EQ(Open(5, 10, 4, 6, 112, 0), 0);
  EXPECT_EQ(Text(5, 10, 15), "╓────╖");
  EXPECT_EQ(Text(6, 10, 15), "║    ║");
  EXPECT_EQ(Text(7, 10, 15), "║    ║");
  EXPECT_EQ(Text(8, 10, 15), "╙────╜");
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 15; ++c) EXPECT_EQ(AttrAt(r, c), 112) << r << "," << c;
  // Shadow: column 16 rows 6..9 and row 9 columns 11..16 keep their characters in attribute 8.
  for (int r = 6; r <= 9; ++r) {
    EXPECT_EQ(AttrAt(r, 16), 8) << "row " << r;
    EXPECT_EQ(ConsoleCell(0, r, 16).ch, before[(r - 1) * kCols + 15].ch);
  }
  for (int c = 11; c <= 16; ++c) EXPECT_EQ(AttrAt(9, c), 8) << "column " << c;
  EXPECT_EQ(AttrAt(5, 16), 3);  // the shadow starts on the window's second row
  EXPECT_EQ(AttrAt(9, 10), 3);  // and on its second column
  CloseWindow(kDefaultDelay);
  EXPECT_TRUE(Console().pages[0] == before);
}

TEST_F(WindowTest, WindowsStackAndCloseInReverseOrder) {
  const Page before = Console().pages[0];
  ASSERT_EQ(Open(3, 3, 10, 30, 31, kDefaultDelay), 0);
  const Page withFirst = Console().pages[0];
  ASSERT_EQ(Open(6, 20, 8, 30, 112, kDefaultDelay), 0);
  CloseWindow(kDefaultDelay);
  EXPECT_TRUE(Console().pages[0] == withFirst);
  CloseWindow(kDefaultDelay);
  EXPECT_TRUE(Console().pages[0] == before);
  CloseWindow(kDefaultDelay);  // none left: nothing happens
  EXPECT_TRUE(Console().pages[0] == before);
}

TEST_F(WindowTest, WindowReachingRow25OrColumn80IsRefused) {
  const Page before = Console().pages[0];
  EXPECT_NE(Open(20, 1, 6, 10, 7, 0), 0);   // rows 20..25
  EXPECT_NE(Open(1, 71, 5, 10, 7, 0), 0);   // columns 71..80
  EXPECT_TRUE(Console().pages[0] == before);
  EXPECT_EQ(Open(20, 70, 5, 10, 7, 0), 0);  // rows 20..24, columns 70..79: the shadow fits
  CloseWindow(kDefaultDelay);
  EXPECT_TRUE(Console().pages[0] == before);
}

TEST_F(WindowTest, AWindowIsThereAtOnceWhateverTheDelay) {
  for (int delay : {kDefaultDelay, 0, 1, 50}) {  // no step of an opening is presented
    int presentsBefore = device.presents;
    ASSERT_EQ(Open(5, 10, 10, 40, 112, delay), 0);
    EXPECT_EQ(device.presents, presentsBefore) << "delay " << delay;
    CloseWindow(kDefaultDelay);
  }
}

TEST_F(WindowTest, WindowsDrawOnTheShownPage) {
  SelectPages(0, 1);
  const Page page0 = Console().pages[0];
  ASSERT_EQ(Open(5, 10, 4, 6, 112, 0), 0);
  EXPECT_EQ(Text(5, 10, 15), "╓────╖");
  EXPECT_TRUE(Console().pages[0] == page0);
  CloseWindow(kDefaultDelay);
}

TEST_F(WindowTest, PrintAtContinuesPastColumn80AndShowsControlBytes) {
  const CursorState cursor = Console().cursor;
  PrintAt(3, 78, std::string("abc\x1b\x01", 5), 30);
  EXPECT_EQ(RowText(0, 3, 78, 80), "abc");
  EXPECT_EQ(RowText(0, 4, 1, 2), "\x1b\x01");
  EXPECT_EQ(AttrAt(4, 2), 30);
  EXPECT_EQ(Console().cursor, cursor);
  PrintAt(25, 79, "xyz", 7);  // past the last cell: cut
  EXPECT_EQ(RowText(0, 25, 79, 80), "xy");
}

TEST_F(WindowTest, RecolorRectKeepsCharactersAndIsCut) {
  const Page before = Console().pages[0];
  RecolorRect(24, 79, 5, 5, 14);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      bool inside = r >= 24 && c >= 79;
      EXPECT_EQ(AttrAt(r, c), inside ? 14 : 3) << r << "," << c;
      EXPECT_EQ(ConsoleCell(0, r, c).ch, before[(r - 1) * kCols + c - 1].ch);
    }
}

// A ScrollRect call.
struct Scroll {
  const char* name;
  int direction, top, left, bottom, right, lines;
};

// Names the case in a failure message.
std::ostream& operator<<(std::ostream& os, const Scroll& s) { return os << '"' << s.name << '"'; }

TEST(ScrollRectTest, Table) {
  // Each call with rows 1..5, columns 1..4 after it.
  const TableCase<Scroll, std::string> cases[] = {
      {{"up one", 0, 1, 2, 4, 3, 1}, "1BC4\n2CD5\n3DE6\n4  7\n5678\n"},
      {{"down two", 1, 1, 2, 4, 3, 2}, "1  4\n2  5\n3AB6\n4BC7\n5678\n"},
      {{"zero lines blank all", 0, 2, 2, 3, 3, 0}, "1AB4\n2  5\n3  6\n4DE7\n5678\n"},
      {{"more lines than rows blank all", 1, 2, 2, 3, 3, 5}, "1AB4\n2  5\n3  6\n4DE7\n5678\n"},
      {{"one row: nothing", 0, 2, 2, 2, 3, 1}, "1AB4\n2BC5\n3CD6\n4DE7\n5678\n"},
      {{"one column: nothing", 0, 1, 2, 4, 2, 1}, "1AB4\n2BC5\n3CD6\n4DE7\n5678\n"},
      {{"off the screen: nothing", 0, 1, 2, 26, 3, 1}, "1AB4\n2BC5\n3CD6\n4DE7\n5678\n"},
  };
  ScriptDevice device;
  for (const auto& c : cases) {
    ConsoleReset();
    const char* grid[] = {"1AB4", "2BC5", "3CD6", "4DE7", "5678"};
    for (int r = 0; r < 5; ++r) PrintAt(r + 1, 1, grid[r], 3);
    const Scroll& s = c.input;
    ScrollRect(s.direction, s.top, s.left, s.bottom, s.right, s.lines, 30);
    std::string got;
    for (int r = 1; r <= 5; ++r) got += RowText(0, r, 1, 4) + "\n";
    ExpectCase(c, got);
    if (std::string(s.name) == "up one") {
      EXPECT_EQ(ConsoleCell(0, 4, 2).attr, 30) << "freed line in attr";
    }
  }
}

}  // namespace
