// Fuzz target: LoadColorSet on an arbitrary stored line. The line must open
// without failure, give the name from column 54 on and leave the table as it
// was; and where the ten values it gave can be written, the composed line of
// those values and that name must open to the very same values and name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "fuzz/fuzz_check.h"

namespace {

// Puts line into the table as its only set and opens it.
void load_colorset_open(const std::string& line) {
  ResetProgramState();
  colorSetTable.lineText.push_back(line);
  colorSetTable.recognized.push_back(true);
  colorSetTable.setCount = 1;
  LoadColorSet(1);
  FuzzCheck("load_colorset", colorSetTable.lineText[1] == line, "the stored line changed");
}

}  // namespace

int FuzzLoadColorSet(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  load_colorset_open(line);
  FuzzCheck("load_colorset", setName == (line.size() > 53 ? line.substr(53) : std::string()), "setName");

  ColorSlotArray slots = ColorSlots;
  std::string name = setName;
  bool fits = true;
  // Four columns each; slots 2..9 keep one of them as the blank before the value.
  for (int slot = 1; slot <= 10; ++slot)
    fits = fits && slots[slot] >= (slot == 1 || slot == 10 ? -999 : -99) && slots[slot] <= 999;
  std::string composed;
  try {
    composed = ComposeColorSetLine(slots, name);
    FuzzCheck("load_colorset", fits, "a value of five characters was composed");
  } catch (const QvError& e) {
    FuzzCheck("load_colorset", !fits && e.number == err::kArgument, "a value that fits was refused");
    return 0;
  }
  FuzzCheck("load_colorset", composed.size() == 53 + name.size(), "the composed line's length");
  load_colorset_open(composed);
  // A slot 1 of four characters (-100 and less; an opened set's slot 1 is
  // 0..255) moves the 41-character window past the tenth value's blank.
  if (slots[1] <= kSlotOneJoinsWindow) return 0;
  for (int slot = 1; slot <= 10; ++slot)
    FuzzCheck("load_colorset", ColorSlots[slot] == slots[slot], "a composed value reads back differently");
  FuzzCheck("load_colorset", setName == name, "a composed name reads back differently");
  return 0;
}

#ifdef QV_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzLoadColorSet(data, size); }
#endif
