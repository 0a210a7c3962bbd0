// The painters of the preview screens: the text of a screen printed on page
// 0, its attributes written straight into text video memory from its region
// table, and page 0 copied to the shown page 1 in one step.
#include "console/console.h"
#include "console/error.h"
#include "main/preview.h"
#include "main/preview_screens.h"
#include "main/state.h"

namespace {

constexpr int kAttributeMask = 0xFF;  // only the low 8 bits of an attribute reach the screen

}  // namespace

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
  SetSpareRow(PreviewScreenOf(screen).spareRow);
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
  for (const RegionRow& row : PreviewScreenOf(screen).regions) {
    if (row.top == kRegionTableEnd) break;
    FillAttributeRect(row.top, row.left, row.bottom, row.right, ColorSlots[row.slot]);
  }
  FillAttributeRect(KeyHelpBox.top, KeyHelpBox.left, KeyHelpBox.bottom, KeyHelpBox.right, KeyHelpBox.attribute);
  CopyPage(0, 1);
}
