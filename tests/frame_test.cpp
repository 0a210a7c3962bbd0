// DrawFrame on the in-memory console (the line kinds, the minimum size, the
// reliefs) and DetectDisplay on a table of detection codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "platform/toolkit.h"
#include "screen/screen.h"
#include "tests/support/script_device.h"

// The adapter detection for this test program: DetectDisplay's input is set
// by the test. (Defining it here keeps platform/adapter.cpp out of the link.)
namespace {
uint16_t adapterCode = 0x1008;
int adapterCalls = 0;
}  // namespace
uint16_t DetectAdapter() {
  adapterCalls++;
  return adapterCode;
}

namespace {

struct FrameTest : ::testing::Test {
  ScriptDevice device;
  void SetUp() override {
    ConsoleReset();
    for (Cell& c : Console().pages[0]) c = Cell{'.', 3};  // a background the frame must not touch
  }
};

// The characters of rows top..bottom, columns left..right as UTF-8 lines.
std::string Picture(int top, int left, int bottom, int right) {
  std::string s;
  for (int r = top; r <= bottom; ++r) s += Cp437ToUtf8(RowText(0, r, left, right)) + "\n";
  return s;
}

// The attributes of the cells of one row, columns left..right.
std::vector<int> Attributes(int row, int left, int right) {
  std::vector<int> a;
  for (int c = left; c <= right; ++c) a.push_back(ConsoleCell(0, row, c).attr);
  return a;
}

struct FrameCase {
  const char* name;
  int row, col, height, width, style, attr;
  const char* picture;  // rows row-1 .. row+height, columns col-1 .. col+width
};

const FrameCase kFrameCases[] = {
    {"3x2 single at the corner", 1, 1, 2, 3, 1, 7,
     "┌─┐.\n"
     "└─┘.\n"
     "....\n"},
    {"height 1 draws nothing", 5, 5, 1, 10, 1, 7,
     "............\n"
     "............\n"
     "............\n"},
    {"width 2 draws nothing", 5, 5, 4, 2, 2, 7,
     "....\n....\n....\n....\n....\n....\n"},
    {"style 0 is a blank box", 5, 5, 3, 5, 0, 7,
     ".......\n"
     ".     .\n"
     ".     .\n"
     ".     .\n"
     ".......\n"},
    {"double", 5, 5, 3, 5, 2, 7,
     ".......\n"
     ".╔═══╗.\n"
     ".║   ║.\n"
     ".╚═══╝.\n"
     ".......\n"},
    {"single across, double down", 5, 5, 3, 5, 3, 7,
     ".......\n"
     ".╓───╖.\n"
     ".║   ║.\n"
     ".╙───╜.\n"
     ".......\n"},
    {"double across, single down", 5, 5, 3, 5, 4, 7,
     ".......\n"
     ".╒═══╕.\n"
     ".│   │.\n"
     ".╘═══╛.\n"
     ".......\n"},
    {"style 21 is single with no relief", 5, 5, 4, 5, 21, 30,
     ".......\n"
     ".┌───┐.\n"
     ".│   │.\n"
     ".│   │.\n"
     ".└───┘.\n"
     ".......\n"},
};

TEST_F(FrameTest, LineKindsAndMinimumSize) {
  for (const FrameCase& c : kFrameCases) {
    SetUp();
    DrawFrame(c.row, c.col, c.height, c.width, c.style, c.attr);
    int top = std::max(1, c.row - 1), left = std::max(1, c.col - 1);
    EXPECT_EQ(Picture(top, left, c.row + std::max(c.height, 1), c.col + c.width), c.picture) << c.name;
    if (c.style == 21) {
      for (int r = c.row; r < c.row + c.height; ++r)
        EXPECT_EQ(Attributes(r, c.col, c.col + c.width - 1), std::vector<int>(5, c.attr)) << c.name;
    }
  }
}

struct ReliefCase {
  int style, attr;
  std::vector<std::vector<int>> rows;  // attributes of rows 10..12, columns 30..39
};

TEST_F(FrameTest, ReliefAttributes) {
  const int A = 112, R = 127;
  const ReliefCase cases[] = {
      {5, 112, {{R, R, R, R, R, R, R, R, R, A}, {R, A, A, A, A, A, A, A, A, A}, {R, A, A, A, A, A, A, A, A, A}}},
      {9, 112, {{A, A, A, A, A, A, A, A, A, R}, {A, A, A, A, A, A, A, A, A, R}, {A, R, R, R, R, R, R, R, R, R}}},
      {13, 30, {{30, 31, 31, 31, 31, 31, 31, 31, 31, 31}, {30, 30, 30, 30, 30, 30, 30, 30, 30, 31},
                {30, 30, 30, 30, 30, 30, 30, 30, 30, 31}}},
      {17, 30, {{31, 30, 30, 30, 30, 30, 30, 30, 30, 30}, {31, 30, 30, 30, 30, 30, 30, 30, 30, 30},
                {31, 31, 31, 31, 31, 31, 31, 31, 31, 30}}},
  };
  for (const ReliefCase& c : cases) {
    SetUp();
    DrawFrame(10, 30, 3, 10, c.style, c.attr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Attributes(10 + i, 30, 39), c.rows[i]) << "style " << c.style << " row " << 10 + i;
    EXPECT_EQ(Picture(10, 30, 12, 39), "┌────────┐\n│        │\n└────────┘\n") << "style " << c.style;
  }
}

TEST_F(FrameTest, BoxPastTheEdgeIsCutByPrintAt) {
  DrawFrame(24, 78, 3, 4, 1, 7);
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 24, 78, 80)), "┌──");
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 25, 78, 80)), "│  ");
  // The rest of the top row continues at column 1 of the next row, as PrintAt does.
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 25, 1, 1)), "┐");
}

struct DisplayCase {
  uint16_t code;
  int colorFlag, screenMode, videoMemoryKB;
};

TEST(DetectDisplayTest, DetectionCodes) {
  const int kKept = 99;  // the caller's screenMode, kept for an unknown adapter
  const DisplayCase cases[] = {
      {0x8001, 0, 0, 0},    {0x0102, -1, 2, 16},   {0x1006, -1, 9, 256},  {0x9006, 0, 10, 256},
      {0x9008, 0, 13, 256}, {0x0409, -1, 13, 64},  {0x8403, 0, 3, 64},    {0x0405, 0, 3, 64},
      {0x0404, 0, 3, 64},   {0x1007, -1, 13, 256}, {0x1000, -1, kKept, 256}, {0x900A, 0, kKept, 256},
      {0x10FF, -1, kKept, 256},
  };
  for (const DisplayCase& c : cases) {
    adapterCode = c.code;
    adapterCalls = 0;
    int colorFlag = 5, screenMode = kKept, videoMemoryKB = -3;
    DetectDisplay(colorFlag, screenMode, videoMemoryKB);
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(colorFlag, c.colorFlag);
    EXPECT_EQ(screenMode, c.screenMode);
    EXPECT_EQ(videoMemoryKB, c.videoMemoryKB);
    EXPECT_EQ(adapterCalls, 1);
  }
}

}  // namespace
