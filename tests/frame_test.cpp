// DrawFrame on the in-memory console (the line kinds, the minimum size, the
// reliefs) and DetectDisplay on a table of detection codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "toolkit/toolkit.h"
#include "screen/screen.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

// A script device that stands for the display adapter the test chooses and
// counts how often the adapter is asked.
struct AdapterDevice : ScriptDevice {
  uint16_t adapter = 0x1008;
  int adapterCalls = 0;
  std::optional<uint16_t> AdapterCode() override {
    adapterCalls++;
    return adapter;
  }
};

constexpr int kNoReliefStyle = 21;  // past the last relief: the line kind alone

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

// A box to draw.
struct Box {
  const char* name;
  int row, col, height, width, style, attr;
};

// Names the case in a failure message.
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << '"' << b.name << '"'; }

// Each box with rows row-1 .. row+height, columns col-1 .. col+width after drawing it.
const TableCase<Box, const char*> kFrameCases[] = {
    {{"3x2 single at the corner", 1, 1, 2, 3, 1, 7},
     "┌─┐.\n"
     "└─┘.\n"
     "....\n"},
    {{"height 1 draws nothing", 5, 5, 1, 10, 1, 7},
     "............\n"
     "............\n"
     "............\n"},
    {{"width 2 draws nothing", 5, 5, 4, 2, 2, 7},
     "....\n....\n....\n....\n....\n....\n"},
    {{"style 0 is a blank box", 5, 5, 3, 5, 0, 7},
     ".......\n"
     ".     .\n"
     ".     .\n"
     ".     .\n"
     ".......\n"},
    {{"double", 5, 5, 3, 5, 2, 7},
     ".......\n"
     ".╔═══╗.\n"
     ".║   ║.\n"
     ".╚═══╝.\n"
     ".......\n"},
    {{"single across, double down", 5, 5, 3, 5, 3, 7},
     ".......\n"
     ".╓───╖.\n"
     ".║   ║.\n"
     ".╙───╜.\n"
     ".......\n"},
    {{"double across, single down", 5, 5, 3, 5, 4, 7},
     ".......\n"
     ".╒═══╕.\n"
     ".│   │.\n"
     ".╘═══╛.\n"
     ".......\n"},
    {{"style 21 is single with no relief", 5, 5, 4, 5, kNoReliefStyle, 30},
     ".......\n"
     ".┌───┐.\n"
     ".│   │.\n"
     ".│   │.\n"
     ".└───┘.\n"
     ".......\n"},
};

TEST_F(FrameTest, LineKindsAndMinimumSize) {
  for (const auto& c : kFrameCases) {
    SetUp();
    const Box& b = c.input;
    DrawFrame(b.row, b.col, b.height, b.width, b.style, b.attr);
    int top = std::max(1, b.row - 1), left = std::max(1, b.col - 1);
    ExpectCase(c, Picture(top, left, b.row + std::max(b.height, 1), b.col + b.width));
    if (b.style == kNoReliefStyle) {
      for (int r = b.row; r < b.row + b.height; ++r)
        EXPECT_EQ(Attributes(r, b.col, b.col + b.width - 1), std::vector<int>(5, b.attr)) << b.name;
    }
  }
}

// A style and a box attribute.
struct StyleAttr {
  int style, attr;
};

// Prints the style and attribute in a failure message.
std::ostream& operator<<(std::ostream& os, const StyleAttr& s) {
  return os << "style " << s.style << ", attr " << s.attr;
}

TEST_F(FrameTest, ReliefAttributes) {
  const int A = 112, R = 127;  // the box attribute and its relief
  // The attributes of rows 10..12, columns 30..39 of a box drawn there.
  using Rows = std::vector<std::vector<int>>;
  const TableCase<StyleAttr, Rows> cases[] = {
      {{5, 112}, {{R, R, R, R, R, R, R, R, R, A}, {R, A, A, A, A, A, A, A, A, A}, {R, A, A, A, A, A, A, A, A, A}}},
      {{9, 112}, {{A, A, A, A, A, A, A, A, A, R}, {A, A, A, A, A, A, A, A, A, R}, {A, R, R, R, R, R, R, R, R, R}}},
      {{13, 30}, {{30, 31, 31, 31, 31, 31, 31, 31, 31, 31}, {30, 30, 30, 30, 30, 30, 30, 30, 30, 31},
                  {30, 30, 30, 30, 30, 30, 30, 30, 30, 31}}},
      {{17, 30}, {{31, 30, 30, 30, 30, 30, 30, 30, 30, 30}, {31, 30, 30, 30, 30, 30, 30, 30, 30, 30},
                  {31, 31, 31, 31, 31, 31, 31, 31, 31, 30}}},
  };
  for (const auto& c : cases) {
    SetUp();
    DrawFrame(10, 30, 3, 10, c.input.style, c.input.attr);
    ExpectCase(c, Rows{Attributes(10, 30, 39), Attributes(11, 30, 39), Attributes(12, 30, 39)});
    EXPECT_EQ(Picture(10, 30, 12, 39), "┌────────┐\n│        │\n└────────┘\n") << "style " << c.input.style;
  }
}

TEST_F(FrameTest, BoxPastTheEdgeIsCutByPrintAt) {
  DrawFrame(24, 78, 3, 4, 1, 7);
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 24, 78, 80)), "┌──");
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 25, 78, 80)), "│  ");
  // The rest of the top row continues at column 1 of the next row, as PrintAt does.
  EXPECT_EQ(Cp437ToUtf8(RowText(0, 25, 1, 1)), "┐");
}

// What DetectDisplay wrote, and how often it asked the adapter.
struct DisplayResult {
  int colorFlag, screenMode, videoMemoryKB;
  int adapterCalls = 1;
  bool operator==(const DisplayResult&) const = default;
};

// Prints the results in a failure message.
std::ostream& operator<<(std::ostream& os, const DisplayResult& r) {
  return os << "{colorFlag " << r.colorFlag << ", screenMode " << r.screenMode << ", videoMemoryKB "
            << r.videoMemoryKB << ", adapter asked " << r.adapterCalls << " times}";
}

TEST(DetectDisplayTest, DetectionCodes) {
  const int kKept = 99;  // the caller's screenMode, kept for an unknown adapter
  const TableCase<uint16_t, DisplayResult> cases[] = {
      {0x8001, {0, 0, 0}},    {0x0102, {-1, 2, 16}},   {0x1006, {-1, 9, 256}},  {0x9006, {0, 10, 256}},
      {0x9008, {0, 13, 256}}, {0x0409, {-1, 13, 64}},  {0x8403, {0, 3, 64}},    {0x0405, {0, 3, 64}},
      {0x0404, {0, 3, 64}},   {0x1007, {-1, 13, 256}}, {0x1000, {-1, kKept, 256}}, {0x900A, {0, kKept, 256}},
      {0x10FF, {-1, kKept, 256}},
  };
  AdapterDevice device;
  for (const auto& c : cases) {
    device.adapter = c.input;
    device.adapterCalls = 0;
    int colorFlag = 5, screenMode = kKept, videoMemoryKB = -3;
    DetectDisplay(colorFlag, screenMode, videoMemoryKB);
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.input);
    ExpectCase(c, DisplayResult{colorFlag, screenMode, videoMemoryKB, device.adapterCalls});
  }
}

}  // namespace
