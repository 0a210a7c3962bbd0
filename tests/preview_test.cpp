// The preview screens as data: four screens of 25 lines of 80 CP437
// characters, the frame of the key-help box, the fixed pieces of the described
// rows and the column grids that the region tables rely on. Every row byte for
// byte is checked against the golden captures in paint_test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/cp437.h"
#include "main/preview.h"
#include "tests/support/table_case.h"

namespace {

// Columns from..to (from 1) of a row of a screen, in CP437.
std::string Cols(int screen, int row, int from, int to) {
  return PreviewScreens()[screen - 1][row - 1].substr(from - 1, to - from + 1);
}

TEST(PreviewScreens, EachScreenIs25LinesOf80Characters) {
  for (int s = 1; s <= kPreviewScreenCount; ++s)
    for (int r = 1; r <= kRows; ++r)
      EXPECT_EQ(PreviewScreens()[s - 1][r - 1].size(), size_t{kCols}) << "screen " << s << " row " << r;
}

// The frame of the key-help box on every screen, with the screen's title in
// its top line; its text is checked with the rest of the rows in paint_test.
TEST(PreviewScreens, KeyHelpBoxStandsAtRows12To23Columns51To78) {
  const char single = Cp437FromUtf8("─")[0];
  const char dual = Cp437FromUtf8("═")[0];
  constexpr size_t kTitleAt = 9;  // the double lines before the title
  const int top = KeyHelpBox.top, left = KeyHelpBox.left, bottom = KeyHelpBox.bottom, right = KeyHelpBox.right;
  const TableCase<int, std::string> titles[] = {{1, " MAIN "}, {2, " READ "}, {3, " READ/LIST "}, {4, " HELP "}};
  for (const auto& t : titles) {
    const int s = t.input;
    SCOPED_TRACE("screen " + std::to_string(s));
    EXPECT_EQ(Cols(s, top, left, left) + Cols(s, top, right, right), Cp437FromUtf8("╔╕"));
    EXPECT_EQ(Cols(s, bottom, left, left) + Cols(s, bottom, right, right), Cp437FromUtf8("╙┘"));
    EXPECT_EQ(Cols(s, bottom, left + 1, right - 1), std::string(right - left - 1, single));
    for (int r = top + 1; r < bottom; ++r)
      EXPECT_EQ(Cols(s, r, left, left) + Cols(s, r, right, right), Cp437FromUtf8("║│")) << "row " << r;
    // The top line: double lines with the title after the first few.
    const std::string line = Cols(s, top, left + 1, right - 1);
    ASSERT_GT(line.size(), kTitleAt + t.expected.size());
    const std::string title = line.substr(kTitleAt, t.expected.size());
    ExpectCase(t, title);
    EXPECT_EQ(line.substr(0, kTitleAt), std::string(kTitleAt, dual));
    EXPECT_EQ(line.substr(kTitleAt + title.size()), std::string(line.size() - kTitleAt - title.size(), dual));
  }
}

// Where a fixed piece of a described row starts: {screen, row, column}.
struct Place {
  int screen;
  int row;
  int col;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << "screen " << p.screen << " row " << p.row << " column " << p.col;
}

// Each place and the text (UTF-8) that starts there.
const TableCase<Place, const char*> kFragments[] = {
    // Screen 1: group separators.
    {{1, 5, 1}, "├─ "},
    {{1, 5, 25}, " ──────┼─────────┼──────┼──────────────────────────┼───┤"},
    {{1, 9, 1}, "├─ "},
    {{1, 9, 20}, " ───────────┼─────────┼──────┼───────┼──────────────────┼───┤"},
    {{1, 13, 1}, "├─ "},
    {{1, 13, 23}, " ────────┼─────────┼──────┼─"},
    {{1, 13, 79}, "─┤"},
    // Screen 1: the blank beside the key-help box and the right frame.
    {{1, 12, 50}, " "},
    {{1, 12, 79}, " │"},
    // Screens 2 and 3: the header line.
    {{2, 1, 1}, "── "},
    {{2, 1, 28}, " ──────────QV²──"},
    {{2, 1, 55}, "──────────────────FidoInt─"},
    {{3, 1, 1}, "── "},
    {{3, 1, 28}, " ──────────QV²──"},
    {{3, 1, 55}, "──────────────────FidoInt─"},
    // Screen 2: the message header and separator.
    {{2, 3, 1}, "From : "},
    {{2, 3, 44}, "30-Apr-95  12:17  "},
    {{2, 3, 73}, "        "},
    {{2, 4, 1}, "To   : "},
    {{2, 6, 1}, " Very happy :-) ───────────────────────────────────────────────────────"},
    {{2, 6, 80}, "─"},
    {{2, 8, 1}, "                                                                                "},
    {{2, 11, 1}, "                                                                                "},
    {{2, 24, 1}, "                                                                                "},
    {{2, 21, 1}, "SEEN-BY: "},
    {{2, 21, 28}, "                       "},
    {{2, 22, 1}, "PATH: "},
    {{2, 22, 28}, "                       "},
    // Screen 3: the same header, its separator and the message list.
    {{3, 3, 1}, "From : "},
    {{3, 3, 44}, "30-Apr-95  12:17  "},
    {{3, 6, 1}, "─ Very happy :-) ──────────────────────────────────────────────────────"},
    {{3, 6, 80}, "─"},
    {{3, 12, 9}, "Your Name           "},
    {{3, 18, 9}, "Your Name           "},
    {{3, 24, 9}, "Your Name           "},
    {{3, 17, 29}, "Your Name           "},
};

TEST(PreviewScreens, DescribedRowsKeepTheirFixedColumns) {
  for (const auto& f : kFragments) {
    const int width = static_cast<int>(Cp437FromUtf8(f.expected).size());
    ExpectCase(f, Cp437ToUtf8(Cols(f.input.screen, f.input.row, f.input.col, f.input.col + width - 1)));
  }
}

// True when text is blanks, then at least one digit, up to its end.
bool RightAligned(const std::string& text) {
  size_t digits = text.find_first_not_of(' ');
  return digits != std::string::npos && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

TEST(PreviewScreens, AreaRowsOfScreen1KeepTheColumnGrid) {
  const std::string bar = Cp437FromUtf8("│");
  for (int r : {2, 3, 4, 6, 7, 8, 10, 11}) {
    for (int c : {1, 32, 42, 49, 57, 76, 80}) EXPECT_EQ(Cols(1, r, c, c), bar) << "row " << r << " column " << c;
    for (int c : {2, 33, 48, 56, 58}) EXPECT_EQ(Cols(1, r, c, c), " ") << "row " << r << " column " << c;
    EXPECT_TRUE(RightAligned(Cols(1, r, 43, 47))) << "messages, row " << r;
    EXPECT_TRUE(RightAligned(Cols(1, r, 50, 55))) << "new messages, row " << r;
    EXPECT_TRUE(RightAligned(Cols(1, r, 77, 79))) << "size, row " << r;
  }
  for (int r : {12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
    for (int c : {1, 32, 42, 49, 80}) EXPECT_EQ(Cols(1, r, c, c), bar) << "row " << r << " column " << c;
    for (int c : {2, 33, 48, 50, 79}) EXPECT_EQ(Cols(1, r, c, c), " ") << "row " << r << " column " << c;
    EXPECT_TRUE(RightAligned(Cols(1, r, 43, 47))) << "messages, row " << r;
  }
  for (int r = 14; r <= 23; ++r) EXPECT_EQ(Cols(1, r, 33, 41), " BN      ") << "group, row " << r;
}

TEST(PreviewScreens, GroupTitlesOfScreen1HaveTheirWidths) {
  struct Title { int row, from, to; };
  for (Title t : {Title{5, 4, 24}, Title{9, 4, 19}, Title{13, 4, 22}}) {
    std::string title = Cols(1, t.row, t.from, t.to);
    EXPECT_NE(title.front(), ' ') << "row " << t.row;
    EXPECT_NE(title.back(), ' ') << "row " << t.row;
    EXPECT_EQ(title.find('\xC4'), std::string::npos) << "row " << t.row;
  }
}

TEST(PreviewScreens, MessageListOfScreen3Numbers359To375) {
  const std::string bar = Cp437FromUtf8("│");
  for (int r = 8; r <= 24; ++r) {
    EXPECT_EQ(Cols(3, r, 1, 8), bar + "  " + std::to_string(351 + r) + "  ") << "row " << r;
    EXPECT_EQ(Cols(3, r, 79, 80), " " + bar) << "row " << r;
    if (r >= 12 && r <= 23) continue;  // the key-help box covers the subject's rest and the date
    EXPECT_EQ(Cols(3, r, 69, 69), " ") << "row " << r;
    std::string date = Cols(3, r, 70, 78);
    EXPECT_TRUE(date.ends_with(" 95") && date[2] == ' ' && date[6] == ' ') << "row " << r << ": " << date;
  }
}

TEST(PreviewScreens, ScreensTwoAndThreeShareTheirHeader) {
  for (int r : {1, 3, 4, 5}) EXPECT_EQ(PreviewScreens()[1][r - 1], PreviewScreens()[2][r - 1]) << "row " << r;
}

TEST(PreviewScreens, DemoAddressesAndTagsHaveTheirWidths) {
  // The network address of row 1 and of the sender, and the echo tag of row 6.
  for (int s : {2, 3}) {
    EXPECT_EQ(Cols(s, 1, 44, 54).find_first_of(" \xC4"), std::string::npos) << "screen " << s;
    EXPECT_EQ(Cols(s, 3, 62, 72).find(' '), std::string::npos) << "screen " << s;
    EXPECT_EQ(Cols(s, 6, 72, 79).find_first_of(" \xC4"), std::string::npos) << "screen " << s;
  }
  EXPECT_NE(Cols(2, 7, 22, 22), " ");  // the greeting is 22 characters wide
  EXPECT_EQ(Cols(2, 7, 23, 80), std::string(58, ' '));
  EXPECT_NE(Cols(2, 21, 27, 27), " ");  // kludge lines fill columns 1 to 27
  EXPECT_NE(Cols(2, 22, 27, 27), " ");
  for (int r : {9, 10}) EXPECT_EQ(Cols(2, r, 3, 5), ">> ") << "row " << r;
  EXPECT_EQ(Cols(2, 12, 3, 4), "> ");
  for (int r : {16, 18}) EXPECT_EQ(Cols(2, r, 1, 50), std::string(50, ' ')) << "row " << r;
}

}  // namespace
