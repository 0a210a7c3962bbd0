// DetectDisplay: the toolkit's adapter detection code reduced to a colour
// flag, a screen mode number and the video memory in KB.
#include <array>
#include <cstdint>

#include "platform/toolkit.h"
#include "screen/screen.h"

namespace {

// What an adapter kind (the code's low byte) means for the results.
struct DisplayKind {
  int mode;          // screenMode; -1: leave the caller's value
  bool monochrome;   // the kind always shows monochrome (the Hercules family)
  int colorMode;     // for EGA: mode on a colour display (mode is used otherwise)
};

constexpr std::array<DisplayKind, 10> kDisplayKinds = {{
    {-1, false, -1},  // 0 unknown
    {0, false, -1},   // 1 MDA
    {2, false, -1},   // 2 CGA
    {3, true, -1},    // 3 Hercules
    {3, true, -1},    // 4 Hercules Plus
    {3, true, -1},    // 5 Hercules InColor
    {10, false, 9},   // 6 EGA: 9 in colour, 10 monochrome
    {13, false, -1},  // 7 PGA
    {13, false, -1},  // 8 VGA
    {13, false, -1},  // 9 MCGA
}};

}  // namespace

// Asks DetectAdapter once and writes the three results.
void DetectDisplay(int& colorFlag, int& screenMode, int& videoMemoryKB) {
  uint16_t code = DetectAdapter();
  int high = code / 256;
  int low = code % 256;
  colorFlag = -1;
  if (high > 127) {
    colorFlag = 0;
    high -= 128;
  }
  videoMemoryKB = high * 16;
  if (low < 1 || low >= static_cast<int>(kDisplayKinds.size())) return;
  const DisplayKind& kind = kDisplayKinds[static_cast<size_t>(low)];
  if (kind.monochrome) colorFlag = 0;
  screenMode = (kind.colorMode >= 0 && colorFlag != 0) ? kind.colorMode : kind.mode;
}
