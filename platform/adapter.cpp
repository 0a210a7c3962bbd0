// Display adapter detection: the terminal is a VGA colour display with 256 KB,
// or a monochrome VGA display when it shows no colours.
#include "console/console.h"
#include "platform/toolkit.h"

uint16_t DetectAdapter() {
  constexpr uint16_t kVga = 8;
  constexpr uint16_t kMemory256K = 256 / 16;
  uint16_t high = kMemory256K;
  if (!ConsoleGetDevice().HasColors()) high |= 0x80;
  return static_cast<uint16_t>(high << 8 | kVga);
}
