// Composing a colour-set line and rewriting QV.CFG: each case compares the new
// QV.CFG and QV-CFG.BAK byte for byte with the expected files.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/colorset_lines.h"
#include "tests/support/error_of.h"
#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "files/files.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

// The order of calls matters: Start fills the table, Open or New picks the set and its values, and
// SaveAndExpect saves and checks. The test body can change the globals between the last two steps,
// since SaveColorSet takes its input from them.
struct ColorSetSaveTest : ::testing::Test {
  TempFolder folder;
  std::string old;  // QV.CFG as it was before the save

  // The table, the chosen index, the slots and the name are globals, so what an earlier test left
  // in them would leak into this one without the reset.
  void SetUp() override {
    ResetProgramState();
    ConsoleReset();
  }
  // Writes QV.CFG, runs before (a change to the file that the read sees),
  // and reads its block as the program does at start.
  void Start(const std::string& bytes, const std::function<void()>& before = [] {}) {
    // The backup is later compared with these bytes, so the before step may change the file's mode
    // or links but not its contents.
    old = bytes;
    WriteFileBytes("QV.CFG", bytes);
    before();
    ReadColorSetBlock();
  }
  // Opens set index with the given values, as the editor leaves them.
  void Open(int index, int first) {
    chosenIndex = index;
    // Loading fills both setName and ColorSlots, so the new values have to be set after it; the
    // other way round the load would overwrite them.
    LoadColorSet(index);
    ColorSlots = Slots(first);
  }
  // Starts a new set named name with the given values.
  void New(const std::string& name, int first) {
    isNewSet = 1;
    // One past the last stored set: 3 for a block of two, 1 for an empty block.
    chosenIndex = colorSetTable.setCount + 1;
    setName = name;
    ColorSlots = Slots(first);
  }
  // Saves and compares both files; the folder holds nothing else.
  void SaveAndExpect(const std::string& expected) {
    SaveColorSet();
    EXPECT_EQ(ReadFileBytes("QV.CFG"), expected);
    EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), old);
    // The exact listing also shows that the save leaves no temporary file behind.
    EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  }
};

TEST_F(ColorSetSaveTest, ComposedLineLayout) {
  // Element 0 is not composed; the line starts with slot 1, here 7.
  ColorSlotArray slots = {0, 7, 112, -5, 0, 15, 999, -99, 1, 10, 100};
  EXPECT_EQ(ComposeColorSetLine(slots, "Night  "),
            "  Colors     7 112  -5   0  15 999 -99   1  10  100  Night  ");
  // 8 columns of keyword, 6 for slot 1, 4 each for slots 2 to 9, 5 for slot 10 and 2 blanks make
  // 53, so the name starts in column 54, where LoadColorSet looks for it.
  EXPECT_EQ(ComposeColorSetLine(slots, "").size(), 53u);
}

TEST_F(ColorSetSaveTest, ValueThatCannotBeComposedIsError5) {
  // 1000 and -1000 lie just outside the range of three digits; the other two are the ends of
  // int16_t.
  for (int bad : {1000, -1000, 32767, -32768}) {
    ColorSlotArray slots = Slots(0);
    slots[10] = static_cast<int16_t>(bad);
    try {
      ComposeColorSetLine(slots, "x");
      // Unlike FAIL, this does not leave the test, so the remaining values are still tried.
      ADD_FAILURE() << bad << " was composed";
    } catch (const QvError& e) {
      EXPECT_EQ(e.number, err::kArgument) << bad;
    }
  }
}

TEST_F(ColorSetSaveTest, SavingTheActiveSetChangesOnlyItsLine) {
  Start(CrLf({"; head", Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi"}));
  Open(1, 100);
  SaveAndExpect(CrLf({"; head", Active(100, "Alpha"), Inactive(10, "Beta"), "Editor vi"}));
  // The message has 50 characters, columns 10 to 59, which is why the cursor must end in column
  // 60.
  EXPECT_EQ(RowText(0, 22, 10, 59), "Done. The old QV.CFG file is renamed to QV-CFG.BAK");
  EXPECT_EQ(CursorRow(), 22);
  EXPECT_EQ(CursorColumn(), 60);
}

TEST_F(ColorSetSaveTest, SavingAnInactiveSetMarksThePreviouslyActiveOne) {
  Start(CrLf({Active(0, "Alpha"), Inactive(10, "Beta"), "Editor vi"}));
  Open(2, 20);
  // The old active line changes only its marker and keeps its own values; the new values go to
  // Beta alone.
  SaveAndExpect(CrLf({Inactive(0, "Alpha"), Active(20, "Beta"), "Editor vi"}));
}

TEST_F(ColorSetSaveTest, ANewSetFollowsTheBlocksLastLine) {
  Start(CrLf({"x", Inactive(10, "Beta"), Active(0, "Alpha"), "Editor vi", "tail"}));
  New("Gamma", 30);
  SaveAndExpect(CrLf({"x", Inactive(10, "Beta"), Inactive(0, "Alpha"), Active(30, "Gamma"),
                      "Editor vi", "tail"}));
  // The table in memory must follow the file, with the new set at index 3 after the two that were
  // read.
  EXPECT_EQ(colorSetTable.lineText[3], Active(30, "Gamma"));
}

TEST_F(ColorSetSaveTest, NoActiveLineChangesOnlyTheSavedLine) {
  // With no active line activeIndex is 0, which must not be taken for a line to mark.
  Start(CrLf({Inactive(0, "Alpha"), Inactive(10, "Beta")}));
  Open(1, 40);
  SaveAndExpect(CrLf({Active(40, "Alpha"), Inactive(10, "Beta")}));
}

TEST_F(ColorSetSaveTest, OfTwoActiveLinesOnlyTheLaterIsMarked) {
  Start(CrLf({Active(0, "One"), Inactive(10, "Two"), Active(20, "Three")}));
  Open(2, 50);
  SaveAndExpect(CrLf({Active(0, "One"), Active(50, "Two"), Inactive(20, "Three")}));
}

TEST_F(ColorSetSaveTest, AnEmptyBlockGetsTheNewLineBeforeItsStartingLine) {
  Start(CrLf({"head", "COLORS 1 2 3", "tail"}));
  ASSERT_EQ(colorSetTable.setCount, 0);
  New("First", 60);
  // The capital COLORS line ends the search but is not counted as a set, so it is kept and moves
  // down below the new line.
  SaveAndExpect(CrLf({"head", Active(60, "First"), "COLORS 1 2 3", "tail"}));
}

TEST_F(ColorSetSaveTest, ABlockThatEndsTheFileWithoutALineEnd) {
  Start("head\r\n" + Active(0, "Alpha") + "\r\n" + Inactive(10, "Beta"));
  New("New", 70);
  // Beta had no line end, so one has to be written before the new set or the two would run
  // together.
  SaveAndExpect(CrLf({"head", Inactive(0, "Alpha"), Inactive(10, "Beta"), Active(70, "New")}));
}

TEST_F(ColorSetSaveTest, LineEndsBecomeCrLfAndDroppedBytesStayInTheBackup) {
  // A CR ends a line, a lone LF stays inside it, and so does a CR right after an LF. The NUL is
  // dropped, and Ctrl-Z ends the file, so "after" is not copied. The s suffix is needed to keep
  // the bytes behind the NUL in the literal.
  Start("a\rb\nc\r\n\0d\r\n"s + Active(0, "Alpha") + "\n\rq\r" + "last" + "\x1a" + "after\r\n");
  ASSERT_EQ(colorSetTable.setCount, 1);
  Open(1, 80);
  EXPECT_EQ(setName, "Alpha\n\rq");
  SaveAndExpect("a\r\nb\nc\r\nd\r\n"s + Active(80, "Alpha\n\rq") + "\r\nlast\r\n");
}

TEST_F(ColorSetSaveTest, EachSideOfTheBlockIsCopiedAsBytesOrLineByLineAsItNeeds) {
  // Parts that are plain CR LF lines are copied as bytes, the others line by
  // line; the result is the same as writing every line. Long lines put the
  // irregular places across the read and scan chunks.
  struct Case {
    const char* what;
    std::string head, tail;     // as in the file
    std::string newHead, newTail;  // as written
  };
  const std::string wide(1024 * 1024 + 5, 'w');
  const Case cases[] = {
      {"both plain", "h1\r\n" + wide + "\r\n", "t1\r\n" + wide + "\r\n", "h1\r\n" + wide + "\r\n",
       "t1\r\n" + wide + "\r\n"},
      {"a CR line end before, plain after", wide + "\rh2\r\n", "t1\r\n", wide + "\r\nh2\r\n", "t1\r\n"},
      {"plain before, a NUL after", "h1\r\n", wide + "\0t\r\n"s, "h1\r\n", wide + "t\r\n"},
      {"plain before, no last line end", "h1\r\n", "t1\r\n" + wide, "h1\r\n", "t1\r\n" + wide + "\r\n"},
      {"plain before, a lone LF before the last CR LF", "h1\r\n", "t1\n\r\n", "h1\r\n", "t1\n\r\n\r\r\n"},
      {"a lone LF in a line before, Ctrl-Z after", "h\n1\r\n", "t1\r\n\x1a" "gone", "h\n1\r\n", "t1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp ran only once for the whole loop, so the previous case's table must be cleared here.
    ResetProgramState();
    ConsoleReset();
    Start(c.head + Active(0, "Alpha") + "\r\n" + c.tail);
    ASSERT_EQ(colorSetTable.setCount, 1);
    Open(1, 5);
    // The folder is shared by the cases, so from the second one on the save also has to replace an
    // existing backup.
    SaveAndExpect(c.newHead + Active(5, "Alpha") + "\r\n" + c.newTail);
  }
}

TEST_F(ColorSetSaveTest, ALoadedNameKeepsItsTrailingBlanks) {
  Start(CrLf({Active(0, "Alpha"), Inactive(10, "Beta   ")}));
  Open(2, 10);
  // A name typed for a new set loses its trailing blanks, but a loaded one must pass through
  // unchanged.
  SaveAndExpect(CrLf({Inactive(0, "Alpha"), Active(10, "Beta   ")}));
}

TEST_F(ColorSetSaveTest, AnActiveLineWithItsKeywordInColumn1KeepsItWhole) {
  Start(CrLf({Inactive(10, "Beta"), "Colors 7 Top"}));
  ASSERT_EQ(colorSetTable.activeIndex, 2);
  Open(1, 10);
  // The marker is put in front here; writing it over the first two characters, as would do for a
  // line with two leading blanks, would give "% lors 7 Top".
  SaveAndExpect(CrLf({Active(10, "Beta"), "% Colors 7 Top"}));
}

TEST_F(ColorSetSaveTest, AnActiveLineWithMoreLeadingBlanksLosesThem) {
  Start(CrLf({Inactive(10, "Beta"), "     COLORS Colors Deep"}));
  ASSERT_EQ(colorSetTable.activeIndex, 2);
  Open(1, 10);
  SaveAndExpect(CrLf({Active(10, "Beta"), "% COLORS Colors Deep"}));
}

TEST_F(ColorSetSaveTest, AnUnrecognisedBlockLineIsWrittenBackAsRead) {
  // The table keeps an empty lineText for an unrecognised line, so the save has to take its text
  // from unrecognizedText, down to the trailing tab.
  Start(CrLf({"; Colors of the reader", Active(0, "Alpha"), "; old Colors  tab\t", "tail"}));
  ASSERT_EQ(colorSetTable.setCount, 3);
  New("New", 5);
  SaveAndExpect(CrLf({"; Colors of the reader", Inactive(0, "Alpha"), "; old Colors  tab\t",
                      Active(5, "New"), "tail"}));
}

TEST_F(ColorSetSaveTest, SavingAnUnrecognisedLineReplacesIt) {
  Start(CrLf({"; Colors:", Active(0, "Alpha")}));
  Open(1, 5);
  // Loading an unrecognised line gives an empty name, so the test supplies one.
  setName = "Fixed";
  SaveAndExpect(CrLf({Active(5, "Fixed"), Inactive(0, "Alpha")}));
}

TEST_F(ColorSetSaveTest, Value1000IsError5BeforeAnyFileIsTouched) {
  Start(CrLf({Active(0, "Alpha")}));
  WriteFileBytes("QV-CFG.BAK", "older backup");
  Open(1, 0);
  // All composing has to come before the first file operation, otherwise this error would leave
  // the older backup already replaced.
  ColorSlots[4] = 1000;
  try {
    SaveColorSet();
    FAIL() << "no error";
  } catch (const QvError& e) {
    EXPECT_EQ(e.number, err::kArgument);
  }
  EXPECT_EQ(ReadFileBytes("QV.CFG"), old);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), "older backup");
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
  // These columns would hold the start of the "Done." message after a successful save.
  EXPECT_EQ(RowText(0, 22, 10, 19), std::string(10, ' '));
}

TEST_F(ColorSetSaveTest, ASecondSaveKeepsTheFirstSavesFileAsBackup) {
  Start(CrLf({Active(0, "Alpha"), Inactive(10, "Beta")}));
  WriteFileBytes("QV-CFG.BAK", "older backup");
  Open(2, 20);
  SaveAndExpect(CrLf({Inactive(0, "Alpha"), Active(20, "Beta")}));

  ResetProgramState();
  // The first save's result becomes the expected backup, and Beta, now active, is the line to be
  // marked.
  Start(ReadFileBytes("QV.CFG"));
  Open(1, 30);
  SaveAndExpect(CrLf({Active(30, "Alpha"), Inactive(20, "Beta")}));
}

TEST_F(ColorSetSaveTest, PermissionBitsOfTheOldFileAreKept) {
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a mode that
  // was not carried over would show.
  Start(CrLf({Active(0, "Alpha")}), [] { ::chmod("QV.CFG", 0640); });
  Open(1, 1);
  SaveAndExpect(CrLf({Active(1, "Alpha")}));
  struct stat st {};
  ASSERT_EQ(::stat("QV.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat("QV-CFG.BAK", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Both names are one file here. On POSIX, rename does nothing when source and target are links to
// the same file, and link fails when the target exists, so neither result may upset the save.
TEST_F(ColorSetSaveTest, ABackupThatIsAlreadyTheSameFileIsHandled) {
  // Left behind by a run that ended between its last two renames.
  Start(CrLf({Active(0, "Alpha")}), [] { ASSERT_EQ(::link("QV.CFG", "QV-CFG.BAK"), 0); });
  Open(1, 2);
  SaveAndExpect(CrLf({Active(2, "Alpha")}));
}

TEST_F(ColorSetSaveTest, ALargeFileIsCopiedWhole) {
  std::string head;
  // The numbered lines come to about 2.5 million bytes on each side of the block, and since no two
  // in a side are alike, a lost or repeated piece would show.
  for (int i = 0; i < 200'000; ++i) head += "Line " + std::to_string(i) + "\r\n";
  std::string block = CrLf({Active(0, "Alpha"), Inactive(10, "Beta")});
  Start(head + block + head);
  Open(2, 3);
  SaveAndExpect(head + CrLf({Inactive(0, "Alpha"), Active(3, "Beta")}) + head);
}


// The identity of the file at path now.
FileIdentity IdentityNow(const std::string& path) {
  InputFile file;
  OpenForReading(file, path);
  return IdentityOf(file);
}

TEST_F(ColorSetSaveTest, TheLastCheckComparesEveryBlockLineWithWhatWasRead) {
  // Another program's change of the same size that the file's times do not
  // show (a file system with coarse times): the block's lines are compared
  // with the table's text, which the save has changed in the chosen line (in
  // place, for a long one) and in the line it marks inactive. Each part of
  // those lines is changed in turn; unchanged, the save goes ahead.
  const std::string longName(300'000, 'n');
  const std::string chosen = Inactive(10, longName), active = Active(0, "Alpha");
  const std::string spaced = " " + Active(0, "Spaced");  // an active line with three blanks before its keyword
  struct Case {
    const char* what;
    bool spacedActive;        // the active line is spaced, after the chosen one
    std::string changedLine;  // "" for no change
    size_t line;              // the block line changed (0-based)
  };
  const Case cases[] = {
      {"nothing changed", false, "", 0},
      {"a value of the chosen line", false, Inactive(11, longName), 1},
      {"the name of the chosen long line", false, Inactive(10, longName.substr(1) + "m"), 1},
      {"the mark of the chosen line", false, "  " + chosen.substr(2), 1},
      {"the leading blanks of the line marked inactive", false, " Colors " + active.substr(8), 0},
      {"a value of the line marked inactive", false, Active(1, "Alpha"), 0},
      {"a line the save leaves as it is", false, Inactive(6, "Other"), 2},
      {"nothing changed, a spaced line marked inactive", true, "", 0},
      {"the blanks of a spaced line marked inactive", true, "x" + spaced.substr(1), 2},
      {"the text of a spaced line marked inactive", true, " " + Active(1, "Spaced"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder caseFolder;
    ResetProgramState();
    std::vector<std::string> lines = {c.spacedActive ? Inactive(0, "Alpha") : active, chosen,
                                      c.spacedActive ? spaced : Inactive(5, "Other")};
    std::string bytes = CrLf(lines) + "tail\r\n";
    Start(bytes);
    ASSERT_EQ(colorSetTable.activeIndex, c.spacedActive ? 3 : 1);
    Open(2, 20);
    if (c.changedLine.empty()) {
      colorSetTable.source = IdentityNow("QV.CFG");
      EXPECT_EQ(ErrorOf([] { SaveColorSet(); }), 0);
      EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), bytes);
      continue;
    }
    ASSERT_EQ(c.changedLine.size(), lines[c.line].size());
    lines[c.line] = c.changedLine;
    std::string changed = CrLf(lines) + "tail\r\n";
    WriteFileBytes("QV.CFG", changed);
    colorSetTable.source = IdentityNow("QV.CFG");
    EXPECT_EQ(ErrorOf([] { SaveColorSet(); }), err::kPathAccess);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), changed);
    EXPECT_EQ(FolderListing(), "QV.CFG");
  }
}

TEST_F(ColorSetSaveTest, ALongChosenLineGetsItsValuesInPlaceAndIsNotCopied) {
  const std::string name(3'000'000, 'q');
  Start(CrLf({Active(0, "Alpha"), Inactive(10, name)}));
  Open(2, 30);
  const char* room = colorSetTable.lineText[2].data();
  SaveAndExpect(CrLf({Inactive(0, "Alpha"), Active(30, name)}));
  EXPECT_EQ(colorSetTable.lineText[2].data(), room) << "the line keeps its room";
}

}  // namespace
