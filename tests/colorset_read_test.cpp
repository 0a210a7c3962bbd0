// Reading the colour-set block of QV.CFG into the table, and taking a stored
// set apart into setName and the colour slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "files/syscalls.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

// A colour-set line in the layout: two blanks or "% ", the values, the name.
std::string SetLine(bool active, const std::string& name, int first = 7) {
  ColorSlotArray slots{};
  for (int i = 1; i <= 10; ++i) slots[i] = static_cast<int16_t>(first + i);
  std::string line = ComposeColorSetLine(slots, name);
  if (!active) line.replace(0, 2, "% ");
  return line;
}

struct ColorSetReadTest : ::testing::Test {
  TempFolder folder;
  void SetUp() override {
    ResetProgramState();
    ConsoleReset();
  }
  // Writes lines (CR LF after each, none after the last when open) and reads the block.
  void Read(const std::vector<std::string>& lines, bool openEnd = false) {
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i)
      bytes += lines[i] + (openEnd && i + 1 == lines.size() ? "" : "\r\n");
    WriteFileBytes("QV.CFG", bytes);
    ReadColorSetBlock();
  }
};

TEST_F(ColorSetReadTest, TypicalFileFillsTheTable) {
  std::string active = SetLine(true, "Quiet Night");
  std::string inactive = SetLine(false, "Sunrise", 20);
  Read({"; Quorvan configuration", "Origin My Point", active, inactive, "Editor vi"});
  const ColorSetTable& t = colorSetTable;
  EXPECT_EQ(t.linesBeforeBlock, 2);
  EXPECT_EQ(t.setCount, 2);
  EXPECT_EQ(t.activeIndex, 1);
  EXPECT_EQ(t.lineText[1], active);
  EXPECT_EQ(t.lineText[2], inactive);
  std::string room;
  EXPECT_EQ(ColorSetDisplayName(t, 1, room), "** Quiet Night **");
  EXPECT_EQ(ColorSetDisplayName(t, 2, room), "Sunrise");
  EXPECT_EQ(RowText(0, 1, 20, 36), "Reading QV.CFG...");
}

// A file's lines, read as the block finder reads them.
struct BlockFile {
  const char* what;
  std::vector<std::string> lines;
  bool openEnd;
};

// Names the file in a failure message.
std::ostream& operator<<(std::ostream& os, const BlockFile& f) { return os << '"' << f.what << '"'; }

// What the table holds after the read.
struct BlockFound {
  long linesBefore;
  std::vector<std::string> names;  // displayName 1..setCount
  int activeIndex;
  bool operator==(const BlockFound&) const = default;
};

// Prints the table's part in a failure message.
std::ostream& operator<<(std::ostream& os, const BlockFound& f) {
  return os << "{lines before " << f.linesBefore << ", names " << ::testing::PrintToString(f.names)
            << ", active " << f.activeIndex << "}";
}

TEST_F(ColorSetReadTest, BlockFindingCases) {
  std::string a = SetLine(true, "A"), b = SetLine(false, "B"), c = SetLine(true, "C");
  const TableCase<BlockFile, BlockFound> cases[] = {
      {{"capital COLORS starts an empty block", {"x", "COLORS 7 7 7", a}, false}, {1, {}, 0}},
      {{"a comment that starts the block", {"; colour sets:", "; color sets:", a, b}, false}, {1, {}, 0}},
      {{"a comment with Colors is a block line", {"; Colors:", a, b}, false}, {0, {"", "** A **", "B"}, 2}},
      {{"a line after the block that mentions Colors", {a, b, "; more Colors later", "Editor"}, false},
       {0, {"** A **", "B", ""}, 1}},
      {{"two active lines are both framed", {a, b, c}, false}, {0, {"** A **", "B", "** C **"}, 3}},
      {{"no active line", {b, b}, false}, {0, {"B", "B"}, 0}},
      {{"short lines have empty names", {"  Colors  7", "% Colors"}, false}, {0, {"**  **", ""}, 1}},
      {{"a block at the end without a line end", {"x", "y", a, b}, true}, {2, {"** A **", "B"}, 1}},
      {{"Colors late in a line does not start the block", {"Name: Colors", a}, false}, {1, {"** A **"}, 1}},
      {{"leading blanks and any case are recognised", {"  cOLORS 1 Colors", "      % cOLORS Colors"}, false},
       {0, {"**  **", ""}, 1}},
      {{"the block line must hold COLOR in its first eight characters", {"    cOLORS Colors", a}, false},
       {1, {"** A **"}, 1}},
  };
  for (const auto& k : cases) {
    ResetProgramState();
    Read(k.input.lines, k.input.openEnd);
    const ColorSetTable& t = colorSetTable;
    std::vector<std::string> names;
    std::string room;
    for (int i = 1; i <= t.setCount; ++i) names.emplace_back(ColorSetDisplayName(t, i, room));
    ExpectCase(k, BlockFound{t.linesBeforeBlock, names, t.activeIndex});
  }
}

TEST_F(ColorSetReadTest, UnrecognisedLineIsListedEmptyButKeptAsRead) {
  Read({"; Colors of the reader", SetLine(true, "A")});
  const ColorSetTable& t = colorSetTable;
  ASSERT_EQ(t.setCount, 2);
  EXPECT_FALSE(t.recognized[1]);
  EXPECT_EQ(ColorSetText(t, 1), "");
  std::string room;
  EXPECT_EQ(ColorSetDisplayName(t, 1, room), "");
  EXPECT_EQ(TableLineText(t, 1), "; Colors of the reader");
  LoadColorSet(1);
  EXPECT_EQ(setName, "");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(ColorSlots[i], 7) << "slot " << i;
}

TEST_F(ColorSetReadTest, ABlockOfAThousandSetsIsReadWhole) {
  std::vector<std::string> lines = {"; head"};
  for (int i = 0; i < 1000; ++i) lines.push_back(SetLine(i == 500, "Set " + std::to_string(i)));
  lines.push_back("Editor vi");
  Read(lines);
  EXPECT_EQ(colorSetTable.setCount, 1000);
  EXPECT_EQ(colorSetTable.activeIndex, 501);
  std::string room;
  EXPECT_EQ(ColorSetDisplayName(colorSetTable, 1000, room), "Set 999");
  EXPECT_EQ(ColorSetDisplayName(colorSetTable, 501, room), "** Set 500 **");
}

// The bytes the table holds for its lines: the pieces' room and the views.
size_t TableBytes(const ColorSetTable& t) {
  size_t bytes = t.lineText.lines.capacity() * sizeof(std::string_view);
  for (const std::string& piece : t.lineText.pieces) bytes += piece.capacity();
  return bytes;
}

TEST_F(ColorSetReadTest, ManySetsCostLittleMoreThanTheirBytes) {
  std::vector<std::string> lines;
  size_t blockBytes = 0;
  for (int i = 0; i < 200'000; ++i) {
    lines.push_back(SetLine(i == 0, "Scheme " + std::to_string(i)));
    blockBytes += lines.back().size() + 2;
  }
  Read(lines);
  ASSERT_EQ(colorSetTable.setCount, 200'000);
  // A string of its own per line costs 32 bytes and a heap block beside the
  // text: more than twice the bytes of a short line.
  EXPECT_LE(TableBytes(colorSetTable), blockBytes * 3 / 2);
  for (int i : {1, 2, 100'000, 200'000})
    EXPECT_EQ(TableLineText(colorSetTable, i), lines[static_cast<size_t>(i - 1)]) << "line " << i;
}

TEST_F(ColorSetReadTest, ALongBlockLineIsHeldAsItsStartAndWhereItStands) {
  const std::string name(8'000'000, 'n');
  Read({SetLine(true, "A"), SetLine(false, name), SetLine(false, "B")});
  const ColorSetTable& t = colorSetTable;
  ASSERT_EQ(t.setCount, 3);
  const std::string line = SetLine(false, name);
  const LinePlace* place = TableLinePlace(t, 2);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(TableLineText(t, 2), line.substr(0, TableLineText(t, 2).size()));
  EXPECT_EQ(place->restFrom, TableLineText(t, 2).size());
  EXPECT_EQ(place->digest.length, static_cast<long long>(line.size()));
  EXPECT_EQ(place->next - place->offset, static_cast<long long>(line.size() + 2));
  EXPECT_EQ(place->wordAt, line.find("Colors"));
  EXPECT_EQ(TableLinePlace(t, 3), nullptr);
  EXPECT_EQ(TableLineText(t, 3), SetLine(false, "B"));
  // One piece shared by all three lines' held bytes.
  EXPECT_LE(TableBytes(t), (size_t{1} << 20) + 4096) << "the long line is not held";
  std::string room;
  EXPECT_EQ(ColorSetDisplayName(t, 2, room), name.substr(0, kDisplayNameLimit));
}

// The bytes the reads of the file services have taken since the count began.
size_t readBytes = 0;
ssize_t CountingRead(int fd, void* buffer, size_t size) {
  ssize_t n = kHostCalls.read(fd, buffer, size);
  if (n > 0) readBytes += static_cast<size_t>(n);
  return n;
}
ssize_t CountingPread(int fd, void* buffer, size_t size, off_t offset) {
  ssize_t n = kHostCalls.pread(fd, buffer, size, offset);
  if (n > 0) readBytes += static_cast<size_t>(n);
  return n;
}

TEST_F(ColorSetReadTest, ALongFirstLineOfTheBlockIsReadOnce) {
  // The block's first line, 8 MB long: the search for the block judges it by
  // its first characters, and the table takes it, digest and all, in one pass.
  const std::string name(8'000'000, 'n');
  const std::string bytes = "; head\r\n" + SetLine(false, name) + "\r\n" + SetLine(true, "B") + "\r\n; tail\r\n";
  WriteFileBytes("QV.CFG", bytes);
  readBytes = 0;
  sys.read = CountingRead;
  sys.pread = CountingPread;
  ReadColorSetBlock();
  sys = kHostCalls;
  EXPECT_EQ(colorSetTable.setCount, 2);
  EXPECT_NE(TableLinePlace(colorSetTable, 1), nullptr);
  EXPECT_LE(readBytes, bytes.size() + 256 * 1024) << "the file is read once, but for a chunk";
}

TEST(ColorSetLinesTest, ACopyHoldsItsOwnBytesAndAChangeKeepsTheOldOnes) {
  ColorSetLines lines;
  std::vector<std::string> texts;
  for (int i = 0; i < 50'000; ++i) {
    texts.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x'));
    lines.push_back(texts.back());
  }
  lines.push_back("");
  ColorSetLines copy = lines;
  const std::string_view old = lines[7];
  lines.Replace(7, "a new text");
  lines.Room(8)[0] = 'L';
  lines.DropFront(9, 2);
  EXPECT_EQ(old, texts[6]) << "the replaced text stays where it was";
  EXPECT_EQ(lines[7], "a new text");
  EXPECT_EQ(lines[8], "L" + texts[7].substr(1));
  EXPECT_EQ(lines[9], texts[8].substr(2));
  lines = ColorSetLines{};  // the copy's views must not lead into these pieces
  ASSERT_EQ(copy.size(), texts.size() + 2);
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(copy[i + 1], texts[i]) << "line " << i + 1;
  EXPECT_EQ(copy[texts.size() + 1], "");
}

TEST_F(ColorSetReadTest, NoBlockShowsTheMessageAndEndsTheProgram) {
  for (const std::string& bytes : {std::string(), std::string("Editor vi\r\nOrigin x\r\n")}) {
    ConsoleReset();
    WriteFileBytes("QV.CFG", bytes);
    EXPECT_THROW(ReadColorSetBlock(), ProgramEnd) << "[" << bytes << "]";
    std::string message = "Sorry, can't find the Colors configuration line in QV.CFG...";
    EXPECT_EQ(RowText(0, 1, 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(ConsoleCell(0, 1, 1).attr, 14);
    EXPECT_EQ(RowText(0, 1, 62, 80), std::string(19, ' ')) << "the screen was cleared";
    EXPECT_EQ(Console().color, 7);
  }
}

TEST_F(ColorSetReadTest, MissingFileIsError53AfterTheReadingMessage) {
  try {
    ReadColorSetBlock();
    FAIL() << "no error";
  } catch (const QvError& e) {
    EXPECT_EQ(e.number, err::kFileNotFound);
  }
  EXPECT_EQ(RowText(0, 1, 20, 36), "Reading QV.CFG...");
  EXPECT_EQ(CursorRow(), 2);
}

// The ten slots and the name a stored line gives.
struct SlotsAndName {
  std::vector<int> slots;  // slots 1..10
  std::string name;
  bool operator==(const SlotsAndName&) const = default;
};

// Prints the values in a failure message.
std::ostream& operator<<(std::ostream& os, const SlotsAndName& v) {
  return os << "{slots " << ::testing::PrintToString(v.slots) << ", name \"" << v.name << "\"}";
}

TEST_F(ColorSetReadTest, LoadColorSetValueTexts) {
  const std::string tail40(40, '-');
  const TableCase<std::string, SlotsAndName> cases[] = {
      // The window: columns 9 to 54 without outer blanks, a blank appended,
      // then 41 characters. Here it is columns 12 to 52: the 5 in column 53
      // is outside, so slot 10 is missing.
      {"  Colors   7.5 6.5  -3 Blue &H1F   1   2   3   4   5", {{8, 6, -3, 0, 31, 1, 2, 3, 4, 7}, ""}},
      {"  Colors   7.5 6.5  -3 Blue &H1F   1   2   3   4  5", {{8, 6, -3, 0, 31, 1, 2, 3, 4, 5}, ""}},
      // The window cuts through a number: columns 11 to 51 end in "-123" of
      // "-1234" and the appended blank is cut off with the 4, so the cut
      // number has no blank after it and slot 10 is missing.
      {"  Colors  -100 999  -5   0 255 128  -1  10 100 -1234", {{-100, 999, -5, 0, 255, 128, -1, 10, 100, 7}, ""}},
      // Cut through slot 9 (columns 11 to 51 end in "123" of "12345"): both
      // slot 9 and slot 10 are missing.
      {"  Colors  -100 999  -5   0 255 128  -1  10      12345", {{-100, 999, -5, 0, 255, 128, -1, 10, 7, 7}, ""}},
      {"  Colors", {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, ""}},
      {"  Colors  1 2 3", {{1, 2, 3, 7, 7, 7, 7, 7, 7, 7}, ""}},
      {"  Colors  40000 -40000 1e9 &O777777", {{32767, -32768, 32767, 32767, 7, 7, 7, 7, 7, 7}, ""}},
      {"  Colors  \t5  6", {{5, 6, 7, 7, 7, 7, 7, 7, 7, 7}, ""}},
      {"Colors 1 2 3 4 5 6 7 8 9 10 11", {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""}},  // from column 9
      // Values past column 54 are out of the window; the name starts at column 54.
      {"  Colors  " + tail40 + "   xyzName", {{0, 7, 7, 7, 7, 7, 7, 7, 7, 7}, "xyzName"}},
  };
  for (const auto& c : cases) {
    colorSetTable = ColorSetTable{};
    colorSetTable.lineText.push_back(c.input);
    colorSetTable.recognized.push_back(true);
    colorSetTable.setCount = 1;
    LoadColorSet(1);
    ExpectCase(c, SlotsAndName{std::vector<int>(ColorSlots.begin() + 1, ColorSlots.end()), setName});
    EXPECT_EQ(colorSetTable.lineText[1], c.input) << "the stored line is unchanged";
  }
}

TEST_F(ColorSetReadTest, ComposedLineReadsBackToTheSameValuesAndName) {
  const ColorSlotArray values[] = {
      {0, 7, 14, 112, 127, 0, 1, 15, 31, 79, 30},
      {0, 255, 999, -99, 0, 255, 128, -1, 10, 100, -999},
      {0, 0, -99, -5, 0, 255, 128, -1, 10, 999, -10},
  };
  for (const ColorSlotArray& slots : values) {
    for (const std::string name : {"Quiet Night", "", "  lead and trail  ", "x"}) {
      std::string line = ComposeColorSetLine(slots, name);
      colorSetTable = ColorSetTable{};
      colorSetTable.lineText.push_back(line);
      colorSetTable.recognized.push_back(true);
      colorSetTable.setCount = 1;
      LoadColorSet(1);
      for (int i = 1; i <= 10; ++i) EXPECT_EQ(ColorSlots[i], slots[i]) << line << " slot " << i;
      EXPECT_EQ(setName, name) << line;
    }
  }
}

}  // namespace
