// Reading the colour-set block of QV.CFG into the colour-set table, and taking
// one stored set apart into setName and the ten colour slots.
#include <functional>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/text.h"
#include "platform/files.h"

namespace {

// True when line, without its leading blanks, is an active set's line.
bool colorset_read_is_active(const std::string& line) {
  return UpperCase(LeftText(TrimLeft(line), 6)) == "COLORS";
}

// True when line, without its leading blanks, is an inactive set's line.
bool colorset_read_is_inactive(const std::string& line) {
  return UpperCase(LeftText(TrimLeft(line), 8)) == "% COLORS";
}

// True for the line that starts the block: "COLOR" in its first eight characters.
bool colorset_read_starts_block(std::string_view line) {
  return UpperCase(line.substr(0, 8)).find("COLOR") != std::string::npos;
}

// Adds one block line to the table as the next entry.
void colorset_read_add(ColorSetTable& table, const std::string& line) {
  int i = ++table.setCount;
  bool active = colorset_read_is_active(line);
  bool recognized = active || colorset_read_is_inactive(line);
  table.lineText.push_back(recognized ? line : std::string());
  table.readText.push_back(line);
  table.recognized.push_back(recognized);
  if (active) table.activeIndex = i;
  std::string name = MiddleText(table.lineText[i], 54);
  table.displayName.push_back(i == table.activeIndex ? "** " + name + " **" : name);
}

// The missing-block message; the program ends after it.
[[noreturn]] void colorset_read_no_block() {
  SetColor(14, 0);
  ClearScreen();
  PrintText(kNoBlockMessage, true);
  SetColor(7, 0);
  throw ProgramEnd{};
}

}  // namespace

uint64_t LineDigest(uint64_t digest, std::string_view line) {
  // The library's string hash (many bytes a step) mixed with the length and the
  // digest so far; both digests of a run come from this same program.
  uint64_t h = std::hash<std::string_view>{}(line) ^ (line.size() * 0x9E3779B97F4A7C15ull);
  digest ^= h + 0x9E3779B97F4A7C15ull + (digest << 6) + (digest >> 2);
  return digest * 1099511628211ull;
}

void ReadColorSetBlock() {
  ClearScreen();
  MoveCursor(1, 20);
  PrintText("Reading QV.CFG...", true);

  colorSetTable = ColorSetTable{};
  ColorSetTable& table = colorSetTable;
  table.beforeBlockDigest = kEmptyDigest;
  InputFile file;
  OpenForReading(file, kConfigFile);
  bool found = false;
  std::string line;
  while (!AtEndOfFile(file)) {
    ReadLineInto(file, line);
    if (colorset_read_starts_block(line)) {
      found = true;
      break;
    }
    ++table.linesBeforeBlock;
    table.beforeBlockDigest = LineDigest(table.beforeBlockDigest, line);
  }
  if (found) {
    while (TextFind(line, "Colors") > 0) {
      colorset_read_add(table, line);
      if (AtEndOfFile(file)) break;
      line = ReadLine(file);
    }
  }
  CloseFile(file);
  if (!found) colorset_read_no_block();
}

void LoadColorSet(int index) {
  CheckRange(index, 1, colorSetTable.setCount);
  const std::string& line = colorSetTable.lineText[index];
  setName = MiddleText(line, 54);
  // The window: 41 characters from the first value on (columns 11 to 51 when
  // slot 1 needs all four columns), then one blank so that the tenth value is
  // delimited too.
  std::string w = LeftText(TrimLeft(TrimRight(MiddleText(line, 9, 46))), 41) + " ";
  for (int slot = 1; slot <= 10; ++slot) {
    long p = TextFind(w, " ");
    if (p > 1) {
      ColorSlots[slot] = TextToInteger(LeftText(w, p - 1));
      w = TrimLeft(MiddleText(w, p));
    } else {
      ColorSlots[slot] = 7;
    }
  }
}
