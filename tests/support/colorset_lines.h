// Colour-set lines and file bytes for the tests of the rewrite.
#pragma once

#include <string>
#include <vector>

#include "main/colorset.h"
#include "main/state.h"

// Ten slot values starting at first + 1, slot 0 unused.
inline ColorSlotArray Slots(int first) {
  ColorSlotArray slots{};
  for (int i = 1; i <= 10; ++i) slots[i] = static_cast<int16_t>(first + i);
  return slots;
}

// An active colour-set line in the layout.
inline std::string Active(int first, const std::string& name) { return ComposeColorSetLine(Slots(first), name); }

// The same line marked inactive.
inline std::string Inactive(int first, const std::string& name) { return "% " + Active(first, name).substr(2); }

// Lines joined, each followed by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}
