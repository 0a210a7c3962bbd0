// Starting a new colour set: its name from the line-entry field, all ten slots plain.
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "entry/entry.h"
#include "main/colorset.h"
#include "main/text.h"

namespace {

// Where the prompt for the name stands, and the field's width.
constexpr int kPromptRow = 10, kPromptColumn = 5;
constexpr int kNameWidth = 30;

}  // namespace

void NewColorSet() {
  isNewSet = 1;
  chosenIndex = colorSetTable.setCount + 1;
  MoveCursor(kPromptRow, kPromptColumn);
  PrintText("Enter Name for Colors: ", false);
  int visible = kNameWidth;
  std::string allowed;  // every character is accepted
  int exitCode = 0;     // no extra exit key; how the field was left is not looked at
  std::string text = LineEntryField(kNameWidth, visible, "My New Entry", allowed, 0, "", 0, exitCode);
  setName = TrimRight(text);
  for (int slot = 1; slot <= kSlotCount; ++slot) ColorSlots[slot] = kPlainSlotColor;
}
