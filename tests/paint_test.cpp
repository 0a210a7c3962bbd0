// Painting the preview screens: every character and every attribute of the
// shown page after PaintScreenText and PaintRegions with ten distinct slot
// values, compared with the golden captures (tests/golden/screenN.txt: the 25
// rows of text in UTF-8, a blank line, then one character per cell naming its
// slot, "0" for slot 10 and "#" for the key-help box); the golden text is the
// one copy of the screens beside their source. Then the rules behind the
// colours: the key-help box, uncovered cells, overlaps, the low 8 bits, the pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/error.h"
#include "main/preview.h"
#include "main/preview_screens.h"
#include "main/state.h"
#include "tests/support/error_of.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// Ten slot values whose low 8 bits differ from each other and from 112;
// slot 3 is 300, which reaches the screen as 44.
constexpr ColorSlotArray kDistinctSlots{static_cast<int16_t>(kColorSegment), 31, 46, 300, 77, 92,
                                        107, 122, 137, 152, 167};

struct PaintTest : ::testing::Test {
  ScriptDevice device;
  void SetUp() override {
    ConsoleReset();
    ResetProgramState();
    ColorSlots = kDistinctSlots;
  }
  void Paint(int screen) {
    PaintScreenText(screen);
    PaintRegions(screen);
  }
};

// The character that names the slot whose colour a cell shows.
char SlotName(uint8_t attr) {
  if (attr == 112) return '#';
  for (int s = 1; s <= 10; ++s)
    if ((ColorSlots[s] & 0xFF) == attr) return static_cast<char>('0' + s % 10);
  return '?';
}

// One row of the shown page as a colour map.
std::string ColourRow(int row) {
  std::string map;
  for (int c = 1; c <= kCols; ++c) map += SlotName(ConsoleCell(1, row, c).attr);
  return map;
}

// The shown page as text (UTF-8) and as a colour map, 25 lines each.
std::string Capture() {
  std::string text, map;
  for (int r = 1; r <= kRows; ++r) {
    text += Cp437ToUtf8(RowText(1, r)) + "\n";
    map += ColourRow(r) + "\n";
  }
  return text + "\n" + map;
}

std::string GoldenPath(int screen) {
  return std::string(QV_SOURCE_DIR) + "/tests/golden/screen" + std::to_string(screen) + ".txt";
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Each screen painted with the distinct slots matches its golden capture: every
// row byte for byte in CP437, then every cell's colour. QV_UPDATE_GOLDEN=1
// writes the captures instead (review them).
TEST_F(PaintTest, EveryCellMatchesTheGoldenCapture) {
  constexpr size_t kGoldenLines = 2 * kRows + 1;  // the text, a blank line, the colour map
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    SCOPED_TRACE("screen " + std::to_string(s));
    Paint(s);
    if (std::getenv("QV_UPDATE_GOLDEN")) {
      std::ofstream(GoldenPath(s), std::ios::binary) << Capture();
      continue;
    }
    const std::vector<std::string> want = Lines(ReadFileBytes(GoldenPath(s)));
    ASSERT_EQ(want.size(), kGoldenLines) << GoldenPath(s);
    for (int r = 1; r <= kRows; ++r)
      EXPECT_EQ(RowText(1, r), Cp437FromUtf8(want[r - 1])) << "text row " << r;
    EXPECT_EQ(want[kRows], "");
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(ColourRow(r), want[kRows + r]) << "colour row " << r;
  }
}

// A stretch of one row of a screen: {screen, row, from, to}.
struct Stretch {
  int screen, row, from, to;
};

std::ostream& operator<<(std::ostream& out, const Stretch& s) {
  return out << "screen " << s.screen << " row " << s.row << " columns " << s.from << ".." << s.to;
}

// The slot whose colour an attribute is, 0 for none (the slots are distinct).
int SlotOf(uint8_t attr) {
  for (int s = 1; s <= kSlotCount; ++s)
    if ((ColorSlots[s] & 0xFF) == attr) return s;
  return 0;
}

// Cells that no region covers keep slot 1, and the overlaps where a later
// region row wins over an earlier one: each stretch and the slot its cells show.
const TableCase<Stretch, int> kStretches[] = {
    // Screen 1: frame lines and dividers in slot 1.
    {{1, 1, 1, 2}, 1},    {{1, 1, 7, 7}, 1},    {{1, 1, 19, 33}, 1},  {{1, 1, 79, 80}, 1},
    {{1, 5, 1, 2}, 1},    {{1, 5, 26, 80}, 1},  {{1, 9, 21, 80}, 1},  {{1, 13, 24, 50}, 1},
    {{1, 13, 79, 80}, 1}, {{1, 24, 1, 80}, 1},
    {{1, 2, 1, 1}, 1},    {{1, 2, 32, 32}, 1},  {{1, 2, 42, 42}, 1},  {{1, 2, 49, 49}, 1},
    {{1, 2, 57, 57}, 1},  {{1, 2, 76, 76}, 1},  {{1, 2, 80, 80}, 1},  {{1, 18, 80, 80}, 1},
    // Screen 1: the selected area over the area rows; the blank at column 50.
    {{1, 6, 2, 31}, 4},   {{1, 7, 2, 31}, 5},   {{1, 7, 77, 79}, 5},  {{1, 8, 58, 75}, 4},
    {{1, 12, 50, 50}, 4}, {{1, 13, 50, 50}, 1}, {{1, 14, 50, 50}, 4}, {{1, 23, 50, 50}, 4},
    {{1, 14, 79, 79}, 4}, {{1, 25, 1, 80}, 3},
    // Screens 2 and 3: date, time and address of row 3 keep slot 1.
    {{2, 3, 42, 80}, 1},  {{3, 3, 42, 80}, 1},
    // Screen 2: the separator text with both blanks, " NO EXPORT " over the bottom line.
    {{2, 6, 1, 16}, 4},   {{2, 6, 17, 71}, 1},  {{2, 25, 1, 43}, 3},  {{2, 25, 44, 57}, 8},
    {{2, 25, 58, 80}, 3}, {{2, 21, 1, 27}, 10}, {{2, 21, 28, 50}, 1}, {{2, 12, 1, 50}, 4},
    {{2, 12, 79, 80}, 4},
    // Screen 3: the leading "─" in slot 4, the blank at column 17 in slot 1; the
    // selection bar and "Your Name" over the list.
    {{3, 6, 1, 16}, 4},   {{3, 6, 17, 17}, 1},  {{3, 11, 1, 1}, 3},   {{3, 11, 2, 79}, 9},
    {{3, 11, 80, 80}, 3}, {{3, 12, 9, 28}, 8},  {{3, 12, 29, 50}, 3}, {{3, 17, 9, 28}, 3},
    {{3, 17, 29, 48}, 8}, {{3, 18, 9, 28}, 8},  {{3, 24, 9, 28}, 8},  {{3, 24, 29, 80}, 3},
    // Screen 4: the description column keeps slot 1 but for the selection bar.
    {{4, 5, 21, 78}, 1},  {{4, 8, 21, 78}, 1},  {{4, 10, 21, 78}, 1}, {{4, 24, 21, 78}, 1},
    {{4, 11, 21, 50}, 1}, {{4, 9, 1, 1}, 6},    {{4, 9, 2, 79}, 5},   {{4, 9, 80, 80}, 6},
    {{4, 3, 2, 79}, 1},   {{4, 2, 2, 2}, 1},    {{4, 2, 22, 79}, 1},  {{4, 25, 61, 70}, 6},
};

TEST_F(PaintTest, UncoveredCellsAndOverlaps) {
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    Paint(s);
    for (const auto& st : kStretches) {
      if (st.input.screen != s) continue;
      for (int c = st.input.from; c <= st.input.to; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        ExpectCase(st, SlotOf(ConsoleCell(1, st.input.row, c).attr));
      }
    }
  }
}

TEST_F(PaintTest, KeyHelpBoxIs112ExactlyOnRows12To23Columns51To78) {
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    Paint(s);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        bool inBox = r >= 12 && r <= 23 && c >= 51 && c <= 78;
        EXPECT_EQ(ConsoleCell(1, r, c).attr == 112, inBox) << "screen " << s << " row " << r << " column " << c;
      }
  }
}

TEST_F(PaintTest, OnlyTheLow8BitsOfASlotReachTheScreen) {
  Paint(1);
  EXPECT_EQ(ConsoleCell(1, 25, 1).attr, 44);  // slot 3 = 300: background 2, foreground 12
  ColorSlots[4] = -1;
  PaintRegions(1);
  EXPECT_EQ(ConsoleCell(1, 2, 2).attr, 255);
}

TEST_F(PaintTest, TextIsDrawnOnPage0AndShownOnlyByTheCopy) {
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    ConsoleReset();
    const Page before = Console().pages[1];
    PaintScreenText(s);
    EXPECT_EQ(Console().drawPage, 0);
    EXPECT_EQ(Console().shownPage, 1);
    EXPECT_EQ(Console().pages[1], before) << "screen " << s;
    for (int r = 1; r <= kRows; ++r)
      EXPECT_EQ(RowText(0, r), PreviewScreens()[s - 1][r - 1]) << "screen " << s << " row " << r;
    // The text takes slot 1's colours: 31 is white on blue.
    EXPECT_EQ(ConsoleCell(0, 25, 80).attr, 31);
    PaintRegions(s);
    EXPECT_EQ(Console().pages[1], Console().pages[0]) << "screen " << s;
  }
}

TEST_F(PaintTest, RegionsRewriteOnlyAttributes) {
  PaintScreenText(2);
  ConsoleCell(0, 7, 1).ch = '@';
  PaintRegions(2);
  EXPECT_EQ(ConsoleCell(1, 7, 1).ch, '@');
  EXPECT_EQ(RowText(1, 2), PreviewScreens()[1][1]);
}

TEST_F(PaintTest, Slot1OutsideAByteIsTheArgumentError) {
  for (int16_t bad : {int16_t{256}, int16_t{-1}, int16_t{300}}) {
    ColorSlots[1] = bad;
    EXPECT_EQ(ErrorOf([] { PaintScreenText(1); }), err::kArgument) << "slot 1 = " << bad;
  }
  ColorSlots[1] = 255;
  EXPECT_NO_THROW(PaintScreenText(1));
}

TEST_F(PaintTest, VideoSegmentFollowsTheCrtControllerPort) {
  EXPECT_EQ(DetectVideoSegment(), kColorSegment);
  ConsoleReset(false, true);
  EXPECT_EQ(DetectVideoSegment(), kMonochromeSegment);
  // The monochrome segment also reaches page 0.
  ColorSlots[kVideoSegmentIndex] = static_cast<int16_t>(kMonochromeSegment);
  FillAttributeRect(3, 4, 3, 4, 0x4E);
  EXPECT_EQ(ConsoleCell(0, 3, 4).attr, 0x4E);
}

TEST_F(PaintTest, FillAttributeRectWritesItsRectangleOnly) {
  FillAttributeRect(2, 3, 4, 6, 0x1234);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      bool inside = r >= 2 && r <= 4 && c >= 3 && c <= 6;
      EXPECT_EQ(ConsoleCell(0, r, c), (Cell{' ', static_cast<uint8_t>(inside ? 0x34 : 7)}))
          << "row " << r << " column " << c;
    }
  const Page before = Console().pages[0];
  FillAttributeRect(5, 1, 4, 80, 0);  // top below bottom
  FillAttributeRect(1, 9, 25, 8, 0);  // left right of right
  EXPECT_EQ(Console().pages[0], before);
}

TEST_F(PaintTest, ARectangleOffVideoMemoryFailsWhereItLeavesIt) {
  // Row 26 lies past the last byte: the cells of row 25 are written first.
  EXPECT_EQ(ErrorOf([] { FillAttributeRect(25, 79, 26, 80, 0x1E); }), err::kArgument);
  EXPECT_EQ(ConsoleCell(0, 25, 79).attr, 0x1E);
  EXPECT_EQ(ConsoleCell(0, 25, 80).attr, 0x1E);
  EXPECT_EQ(ConsoleCell(0, 25, 78).attr, 7);
  // No video memory at another segment: nothing is written.
  ColorSlots[kVideoSegmentIndex] = 0x1234;
  EXPECT_EQ(ErrorOf([] { FillAttributeRect(1, 1, 1, 1, 0x1E); }), err::kArgument);
  EXPECT_EQ(ConsoleCell(0, 1, 1).attr, 7);
}

TEST(RegionTables, RowsLieInsideTheScreenAndEndWith99) {
  // Each screen and the rows of its region table before the end row.
  const TableCase<int, size_t> rowCounts[] = {{1, 41}, {2, 15}, {3, 16}, {4, 19}};
  for (const auto& c : rowCounts) {
    const int s = c.input;
    RegionTable table = PreviewScreenOf(s).regions;
    ASSERT_FALSE(table.empty()) << "screen " << s;
    ExpectCase(c, table.size() - 1);
    const RegionRow& end = table.back();
    EXPECT_EQ((std::array{end.top, end.left, end.bottom, end.right, end.slot}),
              (std::array<int16_t, 5>{99, 99, 99, 99, 99}));
    EXPECT_EQ(end.top, kRegionTableEnd);
    for (size_t i = 0; i + 1 < table.size(); ++i) {
      const RegionRow& row = table[i];
      EXPECT_TRUE(1 <= row.top && row.top <= row.bottom && row.bottom <= 25) << "screen " << s << " row " << i + 1;
      EXPECT_TRUE(1 <= row.left && row.left <= row.right && row.right <= 80) << "screen " << s << " row " << i + 1;
      EXPECT_TRUE(1 <= row.slot && row.slot <= 10) << "screen " << s << " row " << i + 1;
    }
  }
}

// The row a 24-row terminal leaves out of each screen shows nothing of its
// own: its colours are those of the row above, cell for cell, with the slots
// all distinct, and it lies outside the key-help box and the bottom line.
TEST_F(PaintTest, SpareRowRepeatsTheColoursOfTheRowAbove) {
  for (int s = 1; s <= kPreviewScreenCount; ++s) {
    SCOPED_TRACE("screen " + std::to_string(s));
    Paint(s);
    const int spare = PreviewScreenOf(s).spareRow;
    EXPECT_EQ(Console().spareRow, spare);
    EXPECT_TRUE(spare > 1 && spare < kRows);
    EXPECT_TRUE(spare < KeyHelpBox.top || spare > KeyHelpBox.bottom);
    for (int c = 1; c <= kCols; ++c)
      EXPECT_EQ(ConsoleCell(1, spare, c).attr, ConsoleCell(1, spare - 1, c).attr) << "column " << c;
  }
}

}  // namespace
