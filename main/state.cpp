// The program state of the run.
#include "main/state.h"

// Defines the globals that the run shares; one function returns them all to their starting values.
ColorSetTable colorSetTable;
ColorSlotArray ColorSlots{};
std::vector<std::string> pickEntries;
int chosenIndex = 0;
int16_t isNewSet = 0;
std::string setName;
std::string workFolder;

void ResetProgramState() {
  // A fresh table, unlike cleared vectors, has the unused entry 0 again, so line indices still
  // start at 1.
  colorSetTable = ColorSetTable{};
  ColorSlots = ColorSlotArray{};
  pickEntries.clear();
  chosenIndex = 0;
  isNewSet = 0;
  setName.clear();
  workFolder.clear();
}
