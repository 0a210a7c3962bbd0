// Starting a new colour set: its name from the line-entry field, all ten slots 7.
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "entry/entry.h"
#include "main/colorset.h"
#include "main/text.h"

void NewColorSet() {
  isNewSet = 1;
  chosenIndex = colorSetTable.setCount + 1;
  MoveCursor(10, 5);
  PrintText("Enter Name for Colors: ", false);
  int visible = 30;
  std::string allowed;  // every character is accepted
  int exitCode = 0;     // no extra exit key; how the field was left is not looked at
  std::string text = LineEntryField(30, visible, "My New Entry", allowed, 0, "", 0, exitCode);
  setName = TrimRight(text);
  for (int slot = 1; slot <= 10; ++slot) ColorSlots[slot] = 7;
}
