// DetectDisplay: the toolkit's adapter detection code reduced to a colour
// flag, a screen mode number and the video memory in KB.
#include <array>
#include <cstdint>

#include "toolkit/toolkit.h"
#include "screen/screen.h"

namespace {

constexpr int kKeepMode = -1;     // DisplayKind::mode of an unknown kind
constexpr int kNoColorMode = -1;  // DisplayKind::colorMode of a kind with one mode

// What an adapter kind (the code's low byte) means for the results.
struct DisplayKind {
  int mode;          // screenMode; kKeepMode: leave the caller's value
  bool monochrome;   // the kind always shows monochrome (the Hercules family)
  int colorMode;     // for EGA: mode on a colour display (mode is used otherwise); kNoColorMode
};

constexpr std::array<DisplayKind, 10> kDisplayKinds = {{
    {kKeepMode, false, kNoColorMode},   // 0 unknown
    {0, false, kNoColorMode},           // 1 MDA
    {2, false, kNoColorMode},           // 2 CGA
    {3, true, kNoColorMode},            // 3 Hercules
    {3, true, kNoColorMode},            // 4 Hercules Plus
    {3, true, kNoColorMode},            // 5 Hercules InColor
    {10, false, 9},                     // 6 EGA: 9 in colour, 10 monochrome
    {13, false, kNoColorMode},          // 7 PGA
    {13, false, kNoColorMode},          // 8 VGA
    {13, false, kNoColorMode},          // 9 MCGA
}};

constexpr int kByteValues = 256;             // the code's high byte is code / 256, its low byte code % 256
constexpr int kMonochromeBit = 128;          // bit 7 of the high byte
constexpr int kMemoryUnitKB = 16;            // the rest of the high byte counts 16 KB units
constexpr int kColor = -1, kMonochrome = 0;  // colorFlag

}  // namespace

// Asks DetectAdapter once and writes the three results.
void DetectDisplay(int& colorFlag, int& screenMode, int& videoMemoryKB) {
  uint16_t code = DetectAdapter();
  int high = code / kByteValues;
  int low = code % kByteValues;
  colorFlag = kColor;
  if (high >= kMonochromeBit) {
    colorFlag = kMonochrome;
    high -= kMonochromeBit;
  }
  videoMemoryKB = high * kMemoryUnitKB;
  if (low < 1 || low >= static_cast<int>(kDisplayKinds.size())) return;
  const DisplayKind& kind = kDisplayKinds[static_cast<size_t>(low)];
  if (kind.monochrome) colorFlag = kMonochrome;
  screenMode = (kind.colorMode != kNoColorMode && colorFlag != kMonochrome) ? kind.colorMode : kind.mode;
}
