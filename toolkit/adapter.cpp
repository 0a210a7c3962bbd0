// Display adapter detection. A terminal is a VGA colour display with 256 KB,
// or a monochrome VGA display when it shows no colours; a console device that
// stands for another adapter reports that adapter's code itself.
#include <optional>

#include "console/console.h"
#include "toolkit/toolkit.h"

namespace {
constexpr uint16_t kVga = 8;                  // the adapter kind, the code's low byte
constexpr uint16_t kMemory256K = 256 / 16;    // video memory in 16 KB units
constexpr uint16_t kMonochromeBit = 0x80;     // in the high byte
constexpr int kHighByteShift = 8;
}  // namespace

// The device's own code, else the terminal's VGA code.
uint16_t DetectAdapter() {
  ConsoleDevice& device = ConsoleGetDevice();
  if (std::optional<uint16_t> code = device.AdapterCode()) return *code;
  uint16_t high = kMemory256K;
  if (!device.HasColors()) high |= kMonochromeBit;
  return static_cast<uint16_t>(high << kHighByteShift | kVga);
}
