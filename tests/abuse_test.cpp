// In-process abuse cases behind what the fuzzers found: lines that the
// reading rules cannot give back as they are written (a CR without an LF
// before it, an LF at the end), and values that would run into their
// neighbour in the fixed columns of a colour-set line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "files/files.h"
#include "tests/support/file_helpers.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// Ten values, all 7 but the one of slot.
ColorSlotArray SlotsWith(int slot, int value) {
  ColorSlotArray slots{};
  for (int i = 1; i <= 10; ++i) slots[i] = 7;
  slots[slot] = static_cast<int16_t>(value);
  return slots;
}


TEST(AbuseTest, AWrittenLineReadsBackAsOneLineWithEveryByte) {
  // A text written as a line, and the line the reader gives back for it.
  const TableCase<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"inner lone\nLF", "inner lone\nLF"},
      {"LF and CR\n\rkept", "LF and CR\n\rkept"},
      {"ends in LF\n", "ends in LF\n\r"},
      {"\n", "\n\r"},
      {"\rstarts with CR", "\n\rstarts with CR"},
      {"CR in the\rmiddle", "CR in the\n\rmiddle"},
      {"two CRs\n\r\r", "two CRs\n\r\n\r"},
      {"\r", "\n\r"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    {
      OutputFile out;
      CreateForWriting(out, "lines.txt");
      WriteLine(out, "before");
      WriteLine(out, c.input);
      WriteLine(out, "after");
      CloseFile(out);
    }
    // Its neighbours come back whole too.
    SCOPED_TRACE(CaseName(c));
    EXPECT_EQ(ReadFileLines("lines.txt"), (std::vector<std::string>{"before", c.expected, "after"}));
  }
}

TEST(AbuseTest, AValueThatWouldRunIntoItsNeighbourIsError5) {
  // {slot, value} and the error number composing the line gives (0: none).
  const TableCase<std::pair<int, int>, int> cases[] = {
      {{1, -999}, 0},   {{10, -999}, 0}, {{2, -99}, 0},  {{9, 999}, 0},
      {{2, -100}, 5},   {{5, -999}, 5},  {{9, -100}, 5}, {{1, -1000}, 5},
      {{10, 1000}, 5},  {{5, 32767}, 5},
  };
  for (const auto& c : cases) {
    ColorSlotArray slots = SlotsWith(c.input.first, c.input.second);
    int number = 0;
    std::string line;
    try {
      line = ComposeColorSetLine(slots, "N");
    } catch (const QvError& e) {
      number = e.number;
    }
    ExpectCase(c, number);
    if (c.expected != 0) continue;
    // What composes reads back to the same values.
    ResetProgramState();
    colorSetTable.lineText.push_back(line);
    colorSetTable.recognized.push_back(true);
    colorSetTable.setCount = 1;
    LoadColorSet(1);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(ColorSlots[i], slots[i]) << line << " slot " << i;
  }
}

// A file whose last line, a set, ends in an LF without CR: a new set added
// after it stays a set of its own instead of joining that line's name.
TEST(AbuseTest, ANewSetAfterALastLineEndingInLfStaysASetOfItsOwn) {
  TempFolder folder;
  ResetProgramState();
  ConsoleReset();
  const std::string last = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour\n";
  WriteFileBytes("QV.CFG", "; head\r\n" + last);
  ReadColorSetBlock();
  ASSERT_EQ(colorSetTable.setCount, 1);
  isNewSet = 1;
  chosenIndex = 2;
  setName = "Fresh";
  ColorSlots = SlotsWith(1, 9);
  SaveColorSet();
  ResetProgramState();
  ReadColorSetBlock();
  ASSERT_EQ(colorSetTable.setCount, 2);
  EXPECT_EQ(TableLineText(colorSetTable, 1), "% " + last.substr(2) + "\r");
  LoadColorSet(2);
  EXPECT_EQ(setName, "Fresh");
  EXPECT_EQ(ColorSlots[1], 9);
  EXPECT_EQ(colorSetTable.activeIndex, 2);
}

}  // namespace
