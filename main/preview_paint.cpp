// The region tables of the four preview screens and the painters: the text of
// a screen printed on page 0, its attributes written straight into text video
// memory, and page 0 copied to the shown page 1 in one step.
#include "console/console.h"
#include "console/error.h"
#include "main/preview.h"
#include "main/state.h"

namespace {

constexpr RegionRow kEnd{kRegionTableEnd, kRegionTableEnd, kRegionTableEnd, kRegionTableEnd, kRegionTableEnd};

// Screen 1, the area list: headings and group titles in slot 2, the area
// rows in slot 4, the selected area (row 7) in slot 5, the bottom line in
// slot 3. Frame lines and dividers keep slot 1.
// The tables are laid out by hand, a row of the screen a line.
// clang-format off
constexpr RegionRow kScreen1Regions[] = {
    {1, 3, 1, 6, 2},      {1, 8, 1, 18, 2},     {1, 34, 1, 38, 2},    {1, 44, 1, 47, 2},
    {1, 51, 1, 53, 2},    {1, 59, 1, 64, 2},    {1, 77, 1, 78, 2},
    {2, 2, 4, 31, 4},     {2, 33, 4, 41, 4},    {2, 43, 4, 48, 4},    {2, 50, 4, 56, 4},
    {2, 58, 4, 75, 4},    {2, 77, 4, 79, 4},
    {5, 3, 5, 25, 2},
    {6, 2, 8, 31, 4},     {6, 33, 8, 41, 4},    {6, 43, 8, 48, 4},    {6, 50, 8, 56, 4},
    {6, 58, 8, 75, 4},    {6, 77, 8, 79, 4},
    {7, 2, 7, 31, 5},     {7, 33, 7, 41, 5},    {7, 43, 7, 48, 5},    {7, 50, 7, 56, 5},
    {7, 58, 7, 75, 5},    {7, 77, 7, 79, 5},
    {9, 3, 9, 20, 2},
    {10, 2, 12, 31, 4},   {10, 33, 12, 41, 4},  {10, 43, 12, 48, 4},  {10, 50, 12, 56, 4},
    {10, 58, 12, 75, 4},  {10, 77, 12, 79, 4},
    {13, 3, 13, 23, 2},
    {14, 2, 23, 31, 4},   {14, 33, 23, 41, 4},  {14, 43, 23, 48, 4},  {14, 50, 23, 56, 4},
    {14, 58, 23, 75, 4},  {14, 77, 23, 79, 4},
    {25, 1, 25, 80, 3},
    kEnd,
};

// Screen 2, the message reader: header fields in slot 2, title, separator,
// quotes and reply in slot 4, kludge lines in slot 10, the bottom line in
// slot 3 with " NO EXPORT " in slot 8.
constexpr RegionRow kScreen2Regions[] = {
    {1, 3, 1, 28, 4},   {1, 39, 1, 41, 2},  {1, 44, 1, 54, 2},  {1, 73, 1, 79, 2},
    {2, 8, 2, 11, 2},   {2, 44, 2, 80, 2},  {3, 8, 5, 41, 2},   {5, 42, 5, 77, 2},
    {6, 1, 6, 16, 4},   {6, 72, 6, 79, 2},  {9, 1, 10, 80, 4},  {12, 1, 12, 80, 4},
    {21, 1, 22, 27, 10},
    {25, 1, 25, 80, 3}, {25, 44, 25, 57, 8},
    kEnd,
};

// Screen 3, the reader with the message list: the header as on screen 2, the
// list in slot 3, the selection bar (message 362) in slot 9 and the user's
// own name in slot 8.
constexpr RegionRow kScreen3Regions[] = {
    {1, 3, 1, 28, 4},   {1, 39, 1, 41, 2},  {1, 44, 1, 54, 2},  {1, 73, 1, 79, 2},
    {2, 8, 2, 11, 2},   {2, 44, 2, 80, 2},  {3, 8, 5, 41, 2},   {5, 42, 5, 77, 2},
    {6, 1, 6, 16, 4},   {6, 72, 6, 79, 2},
    {7, 1, 25, 80, 3},  {11, 2, 11, 79, 9},
    {12, 9, 12, 28, 8}, {17, 29, 17, 48, 8}, {18, 9, 18, 28, 8}, {24, 9, 24, 28, 8},
    kEnd,
};

// Screen 4, the help screen: frames in slot 6, the title in slot 2, the key
// column in slot 4, the command legend and its fields in slot 7, the
// selection bar (row 9) in slot 5. The description column keeps slot 1.
constexpr RegionRow kScreen4Regions[] = {
    {1, 1, 1, 80, 6},    {2, 1, 2, 1, 6},     {2, 3, 2, 21, 2},    {2, 80, 2, 80, 6},
    {3, 1, 3, 1, 6},     {3, 2, 3, 79, 1},    {3, 80, 3, 80, 6},
    {4, 1, 25, 2, 6},    {4, 2, 4, 80, 6},
    {5, 3, 24, 19, 4},   {5, 20, 24, 20, 6},
    {25, 3, 25, 3, 6},   {25, 4, 25, 51, 7},  {25, 52, 25, 55, 6}, {25, 56, 25, 60, 7},
    {25, 61, 25, 70, 6}, {25, 71, 25, 78, 7},
    {5, 79, 25, 80, 6},  {9, 2, 9, 79, 5},
    kEnd,
};
// clang-format on

constexpr int kAttributeMask = 0xFF;  // only the low 8 bits of an attribute reach the screen

}  // namespace

constinit const std::array<RegionTable, kPreviewScreenCount> RegionTables{
    RegionTable(kScreen1Regions), RegionTable(kScreen2Regions), RegionTable(kScreen3Regions),
    RegionTable(kScreen4Regions)};

uint16_t DetectVideoSegment() {
  return ReadBiosDataByte(kBiosCrtPortByte) == kCrtPortMonochrome ? kMonochromeSegment : kColorSegment;
}

void FillAttributeRect(int top, int left, int bottom, int right, int attribute) {
  // The slot holds the segment as a signed 16-bit value: 0xB800 reads as -18432.
  const int segment = static_cast<uint16_t>(ColorSlots[kVideoSegmentIndex]);
  // A cell is its character byte, then its attribute byte.
  const int first = (top - 1) * kVideoRowBytes + (left - 1) * 2 + 1;
  const int last = (bottom - 1) * kVideoRowBytes + (right - 1) * 2 + 1;
  const bool inside = top <= bottom && left <= right && first >= 0 && last < kRows * kVideoRowBytes;
  if (!inside || (segment != kColorSegment && segment != kMonochromeSegment)) {
    // Byte by byte, so that a rectangle that runs off video memory fails where it leaves it.
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        WriteVideoByte(segment, (r - 1) * kVideoRowBytes + (c - 1) * 2 + 1, attribute & kAttributeMask);
    return;
  }
  // Every byte lies in video memory: the attributes go straight into the cells of page 0.
  Cell* video = &ConsoleCell(0, 1, 1);
  const auto attr = static_cast<uint8_t>(attribute & kAttributeMask);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) video[(r - 1) * kCols + (c - 1)].attr = attr;
}

void PaintScreenText(int screen) {
  CheckRange(screen, 1, kPreviewScreenCount);
  SelectPages(0, 1);
  SetColor(ColorSlots[kTextSlot] % kColorBase, ColorSlots[kTextSlot] / kColorBase);
  ClearScreen();
  SetSpareRow(kSpareRows[screen - 1]);
  const PreviewScreen& lines = PreviewScreens()[screen - 1];
  for (int i = 1; i <= kRows; ++i) {
    MoveCursor(i, 1);
    PrintText(lines[i - 1], false);
  }
}

void PaintRegions(int screen) {
  CheckRange(screen, 1, kPreviewScreenCount);
  SelectPages(0, 1);
  FillAttributeRect(1, 1, kRows, kCols, ColorSlots[kTextSlot]);
  for (const RegionRow& row : RegionTables[screen - 1]) {
    if (row.top == kRegionTableEnd) break;
    FillAttributeRect(row.top, row.left, row.bottom, row.right, ColorSlots[row.slot]);
  }
  FillAttributeRect(KeyHelpBox.top, KeyHelpBox.left, KeyHelpBox.bottom, KeyHelpBox.right,
                    KeyHelpBox.attribute);
  CopyPage(0, 1);
}
