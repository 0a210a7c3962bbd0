// Fuzz target: the compose-save-read round trip. The input gives a set to
// save (an existing one or a new one), its ten values, a new set's name and
// the bytes of QV.CFG. After the save, QV-CFG.BAK must be the old file byte
// for byte, QV.CFG must hold the old lines with only the block changed, and
// reading it again must give the saved set back with the same values and name.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "main/text.h"
#include "files/files.h"
#include "tests/support/temp_folder.h"
#include "fuzz/fuzz_check.h"

namespace {

// The whole content of a file.
std::string save_roundtrip_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// The input taken apart.
struct save_roundtrip_case {
  uint8_t choice = 0;
  ColorSlotArray slots{};
  std::string name;  // of a new set: bytes 32..255, as the name field accepts them
  std::string file;
};

// Takes the input apart; false when it is too short.
bool save_roundtrip_parse(const uint8_t* data, size_t size, save_roundtrip_case& c) {
  constexpr size_t kHead = 1 + 20 + 1;
  if (size < kHead) return false;
  c.choice = data[0];
  for (int slot = 1; slot <= 10; ++slot) {
    int raw = data[2 * slot - 1] << 8 | data[2 * slot];
    c.slots[slot] = static_cast<int16_t>(raw % 1999 - 999);
  }
  size_t nameLength = std::min<size_t>(data[21] % 31, size - kHead);
  for (size_t i = 0; i < nameLength; ++i) c.name += static_cast<char>(32 + data[kHead + i] % 224);
  c.file.assign(reinterpret_cast<const char*>(data + kHead + nameLength), size - kHead - nameLength);
  return true;
}

// A line as it reads back once written: WriteLine puts an LF before a CR
// without one and a CR after a last LF, as the reading rules drop neither then.
std::string save_roundtrip_written(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' && (i == 0 || line[i - 1] != '\n')) out += '\n';
    out += line[i];
  }
  if (!line.empty() && line.back() == '\n') out += '\r';
  return out;
}

}  // namespace

int FuzzSaveRoundTrip(const uint8_t* data, size_t size) {
  save_roundtrip_case c;
  if (!save_roundtrip_parse(data, size, c)) return 0;
  ::unlink(kBackupFile);
  {
    std::ofstream out(kConfigFile, std::ios::binary | std::ios::trunc);
    out.write(c.file.data(), static_cast<std::streamsize>(c.file.size()));
  }
  ConsoleReset();
  ResetProgramState();
  try {
    ReadColorSetBlock();
  } catch (const ProgramEnd&) {
    return 0;
  }
  const ColorSetTable old = colorSetTable;
  std::vector<std::string> oldLines = ReadFileLines(kConfigFile);

  int pick = c.choice % (old.setCount + 1);
  if (pick == 0) {
    isNewSet = 1;
    chosenIndex = old.setCount + 1;
    setName = c.name;
  } else {
    chosenIndex = pick;
    LoadColorSet(pick);
  }
  ColorSlots = c.slots;
  const std::string name = setName;
  std::string composed;
  try {
    composed = ComposeColorSetLine(c.slots, name);
  } catch (const QvError& e) {
    // A value that cannot be written fails the save before any file is touched.
    FuzzCheck("save_roundtrip", e.number == err::kArgument, "composing failed with another error than 5");
    bool refused = false;
    try {
      SaveColorSet();
    } catch (const QvError& again) {
      refused = again.number == err::kArgument;
    }
    FuzzCheck("save_roundtrip", refused, "the save of a value that cannot be written did not fail with error 5");
    FuzzCheck("save_roundtrip", save_roundtrip_bytes(kConfigFile) == c.file, "QV.CFG changed by a refused save");
    FuzzCheck("save_roundtrip", ::access(kBackupFile, F_OK) != 0, "QV-CFG.BAK made by a refused save");
    return 0;
  }
  try {
    SaveColorSet();
  } catch (const QvError& e) {
    std::fprintf(stderr, "save_roundtrip: the save failed with error %d\n", e.number);
    std::abort();
  }
  FuzzCheck("save_roundtrip", save_roundtrip_bytes(kBackupFile) == c.file, "QV-CFG.BAK is not the old file");

  // The new file: the old lines with the block replaced.
  std::vector<std::string> expected(oldLines.begin(), oldLines.begin() + old.linesBeforeBlock);
  for (int i = 1; i <= old.setCount + isNewSet; ++i) {
    if (i == chosenIndex) {
      expected.push_back(composed);
    } else if (i == old.activeIndex) {
      expected.push_back("% " + TrimLeft(old.lineText[i]));
    } else {
      expected.emplace_back(TableLineText(old, i));
    }
  }
  expected.insert(expected.end(), oldLines.begin() + old.linesBeforeBlock + old.setCount, oldLines.end());
  for (std::string& line : expected) line = save_roundtrip_written(line);
  FuzzCheck("save_roundtrip", ReadFileLines(kConfigFile) == expected, "QV.CFG has other lines than expected");

  // Read again: the saved set is there as it was composed.
  int saved = chosenIndex;
  ConsoleReset();
  ResetProgramState();
  try {
    ReadColorSetBlock();
  } catch (const ProgramEnd&) {
    FuzzCheck("save_roundtrip", false, "the saved file has no block");
  }
  FuzzCheck("save_roundtrip", colorSetTable.linesBeforeBlock == old.linesBeforeBlock, "linesBeforeBlock changed");
  FuzzCheck("save_roundtrip", colorSetTable.setCount == old.setCount + (pick == 0 ? 1 : 0), "setCount");
  for (int i = 1; i <= old.setCount; ++i)
    if (i != saved && i != old.activeIndex)
      FuzzCheck("save_roundtrip", TableLineText(colorSetTable, i) == save_roundtrip_written(std::string(TableLineText(old, i))), "another set changed");
  FuzzCheck("save_roundtrip", colorSetTable.lineText[saved] == save_roundtrip_written(composed),
                       "the saved line reads back differently");
  LoadColorSet(saved);
  FuzzCheck("save_roundtrip", setName == save_roundtrip_written(composed).substr(53), "the saved name reads back differently");
  // A slot 1 of four characters (-100 and less; an opened set's slot 1 is
  // 0..255) moves the 41-character window past the tenth value's blank.
  if (c.slots[1] <= kSlotOneJoinsWindow) return 0;
  for (int slot = 1; slot <= 10; ++slot)
    FuzzCheck("save_roundtrip", ColorSlots[slot] == c.slots[slot], "a saved value reads back differently");
  return 0;
}

#ifdef QV_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSaveRoundTrip(data, size); }
#endif
