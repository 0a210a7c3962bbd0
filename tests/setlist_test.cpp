// The list's handling of the keys that manage the sets, on the in-memory
// console: which key ends the pick list on which entry (never on "Add New
// Color", only with the focus on the list, only when the caller takes it),
// where the bar starts and when the caller hears of a move; the check of each
// action on each kind of set (refused with the tone and a note, or nothing to
// do); the new blocks; the writes with the backup kept or made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "main/colorset.h"
#include "main/program.h"
#include "main/setlist.h"
#include "main/state.h"
#include "tests/support/colorset_lines.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kIns = key::kIns, kF2 = key::F(2), kDel = key::kDel, kSpace = ' ';
constexpr int kDown = key::kDown, kTab = key::kTab, kEnter = key::kEnter, kEsc = key::kEsc;

// A run of the pick list with the four keys added: the keys typed, the entry
// the bar starts on, and which keys the caller takes.
struct KeyRun {
  const char* name;
  std::vector<int> keys;
  int start = 0;
  bool taken = true;
};
std::ostream& operator<<(std::ostream& out, const KeyRun& run) { return out << run.name; }
// How it ended: the choice and the end key (0 for Enter or Esc).
struct KeyEnd {
  int choice;
  int key;
  bool operator==(const KeyEnd&) const = default;
};
std::ostream& operator<<(std::ostream& out, const KeyEnd& end) {
  return out << "choice " << end.choice << ", key " << end.key;
}

struct SetListTest : ::testing::Test {
  ScriptDevice device;
  void SetUp() override {
    ResetProgramState();
    ConsoleReset();
  }
};

TEST_F(SetListTest, TheFourKeysEndTheListOnlyOnASetWithTheFocusOnTheList) {
  const std::vector<std::string> entries = {"Add New Color", "One", "** Two **", "Three"};
  const TableCase<KeyRun, KeyEnd> cases[] = {
      {{"Ins on a set", {kDown, kIns}}, {1, kIns}},
      {{"F2 on a set", {kDown, kDown, kF2}}, {2, kF2}},
      {{"Del on a set", {kDown, kDel}}, {1, kDel}},
      {{"Space on a set", {kDown, kDown, kDown, kSpace}}, {3, kSpace}},
      {{"each key on Add New Color is ignored", {kIns, kF2, kDel, kSpace, kEnter}}, {0, 0}},
      {{"with the focus on OK they are ignored", {kDown, kTab, kIns, kF2, kDel, kSpace, kEnter}}, {1, 0}},
      {{"a key the caller does not take goes on", {kDown, kDel, kIns, kEnter}, 0, false}, {1, 0}},
      {{"the bar starts on the entry given", {kF2}, 3}, {3, kF2}},
      {{"a start past the entries is the first", {kEnter}, 9}, {0, 0}},
      {{"Esc still cancels", {kDown, kEsc}}, {-1, 0}},
      {{"another key is still ignored silently", {kDown, key::kAltF1, key::kF1, kEnter}}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CaseName(c));
    SetUp();
    for (int k : c.input.keys) device.Keys({k});
    PickListKeys keys;
    keys.endKeys = {static_cast<int16_t>(kIns), static_cast<int16_t>(kF2), static_cast<int16_t>(kDel), kSpace};
    keys.firstEntry = 1;
    keys.start = c.input.start;
    const bool taken = c.input.taken;
    keys.takes = [taken](int, int) { return taken; };
    std::string title = "Current Colors Defined";
    int attr = 0, mouse = 0, choice = -99;
    PickListDialog(choice, title, entries, attr, mouse, 0, &keys);
    ExpectCase(c, KeyEnd{choice, keys.key});
    EXPECT_EQ(device.bells, 0) << "the list never beeps by itself";
  }
}

TEST_F(SetListTest, TheCallerHearsOfTheSelectionAtTheStartAndAfterEachMove) {
  std::vector<int> heard;
  PickListKeys keys;
  keys.start = 2;
  keys.shown = [&heard](int entry) { heard.push_back(entry); };
  device.Keys({kDown, key::kTab, kDown, key::kShiftTab, key::kUp, key::kHome, key::kHome, kEnter});
  std::string title = "t";
  int attr = 0, mouse = 0, choice = -1;
  PickListDialog(choice, title, {"a", "b", "c", "d"}, attr, mouse, 0, &keys);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(heard, (std::vector<int>{2, 3, 2, 0})) << "once per change, none for a key that moves nothing";
}

TEST_F(SetListTest, SetActionOfTakesTheFourKeysOnly) {
  const TableCase<int, SetAction> cases[] = {
      {kIns, SetAction::kDuplicate},     {kF2, SetAction::kRename},        {kDel, SetAction::kDelete},
      {kSpace, SetAction::kMakeActive},  {key::kF1, SetAction::kNone},     {'d', SetAction::kNone},
      {key::kCtrlIns, SetAction::kNone}, {key::kAltDel, SetAction::kNone},
  };
  for (const auto& c : cases) ExpectCase(c, SetActionOf(c.input));
}

// The table of a QV.CFG read as the program reads it.
struct SetListFileTest : SetListTest {
  TempFolder folder;
  void Read(const std::string& bytes) {
    WriteFileBytes("QV.CFG", bytes);
    ReadColorSetBlock();
  }
};

const std::string kHead = "; head\r\n";
const std::string kTail = "; tail\r\n";

// One check: the block, the action, the set, what it gives.
struct CheckCase {
  const char* name;
  std::vector<std::string> block;
  SetAction action;
  int index;
};
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }
struct CheckResult {
  SetVerdict verdict;
  std::string note;
  bool operator==(const CheckResult&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CheckResult& r) {
  return out << static_cast<int>(r.verdict) << " \"" << r.note << "\"";
}

TEST_F(SetListFileTest, EachActionIsCheckedOnEachKindOfSet) {
  const std::string a = Inactive(0, "A"), b = Active(10, "B"), c = Inactive(20, "C");
  const std::string odd = "; a Colors comment";          // holds the word: a block line, no set
  const std::string far = "    " + Inactive(30, "Far");  // its first eight characters hold no COLOR
  const SetVerdict go = SetVerdict::kGo, no = SetVerdict::kRefused, quiet = SetVerdict::kNothingToDo;
  const TableCase<CheckCase, CheckResult> cases[] = {
      {{"Ins on an inactive set", {a, b}, SetAction::kDuplicate, 1}, {go, ""}},
      {{"Ins on the active set", {a, b}, SetAction::kDuplicate, 2}, {go, ""}},
      {{"F2 on the active set", {a, b}, SetAction::kRename, 2}, {go, ""}},
      {{"F2 on a line that is no set", {a, odd, b}, SetAction::kRename, 2},
       {no, "This line holds no colour set to change."}},
      {{"Del on an inactive set", {a, b, c}, SetAction::kDelete, 3}, {go, ""}},
      {{"Del on the active set", {a, b}, SetAction::kDelete, 2}, {no, "The active set cannot be deleted."}},
      {{"Del on the only set", {a}, SetAction::kDelete, 1}, {no, "The only set cannot be deleted."}},
      {{"Del on the only set beside a line that is no set", {a, odd}, SetAction::kDelete, 1},
       {no, "The only set cannot be deleted."}},
      {{"Del on a line that is no set", {a, odd}, SetAction::kDelete, 2}, {go, ""}},
      {{"Del on the first line when the next could not start the block", {a, far, b}, SetAction::kDelete, 1},
       {no, "Not done: QV.CFG would no longer read the same."}},
      {{"Space on an inactive set", {a, b}, SetAction::kMakeActive, 1}, {go, ""}},
      {{"Space on the active set", {a, b}, SetAction::kMakeActive, 2}, {quiet, "This set is in use already."}},
      {{"Space on the earlier of two active sets", {b, a, b}, SetAction::kMakeActive, 1}, {go, ""}},
      {{"Space on a line that is no set", {a, odd}, SetAction::kMakeActive, 2},
       {no, "This line holds no colour set to change."}},
      {{"Space with no active set", {a, c}, SetAction::kMakeActive, 2}, {go, ""}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(CaseName(k));
    Read(kHead + CrLf(k.input.block) + kTail);
    ASSERT_EQ(colorSetTable.setCount, static_cast<int>(k.input.block.size()));
    SetCheck check = CheckSetAction(colorSetTable, k.input.action, k.input.index);
    ExpectCase(k, CheckResult{check.verdict, std::string(check.note)});
  }
}

// The lines of the block of table with changes, as held (a line not held
// whole with its held start).
std::vector<std::string> BlockTexts(const ColorSetTable& table, const BlockChanges& changes) {
  std::vector<std::string> lines;
  auto change = changes.begin();
  for (int i = 1; i <= table.setCount; ++i) {
    std::string line(TableLineText(table, i));
    if (change != changes.end() && change->index == i) {
      const BlockChange& c = *change++;
      if (c.removed) continue;
      line =
          c.text + (c.keptFrom == std::string::npos ? std::string() : line.substr(std::min(c.keptFrom, line.size())));
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(SetListFileTest, TheBlocksChangeOnlyTheirLines) {
  const std::string a = Inactive(0, "A"), b = Active(10, "B"), c = Inactive(20, "C");
  Read(kHead + CrLf({a, b, c}) + kTail);
  const ColorSetTable& t = colorSetTable;
  EXPECT_EQ(BlockTexts(t, RenamedBlock(t, 3, "New")), (std::vector<std::string>{a, b, c.substr(0, 53) + "New"}));
  EXPECT_EQ(BlockTexts(t, RenamedBlock(t, 2, "")), (std::vector<std::string>{a, b.substr(0, 53), c}));
  EXPECT_EQ(BlockTexts(t, DeletedBlock(t, 1)), (std::vector<std::string>{b, c}));
  EXPECT_EQ(BlockTexts(t, ActivatedBlock(t, 3)), (std::vector<std::string>{a, "% " + b.substr(2), "  " + c.substr(2)}));
  EXPECT_EQ(BlockTexts(t, ActivatedBlock(t, 1)), (std::vector<std::string>{"  " + a.substr(2), "% " + b.substr(2), c}));
  EXPECT_EQ(RenamedBlock(t, 1, "N").size(), 1u) << "only the changed line is held";
  EXPECT_THROW(DeletedBlock(t, 4), QvError);

  // A short line gets blanks up to the name; a mark after leading blanks keeps its columns.
  Read(kHead + CrLf({"% Colors 7", "   % Colors  1   2", b}) + kTail);
  EXPECT_EQ(BlockTexts(t, RenamedBlock(t, 1, "N"))[0], "% Colors 7" + std::string(43, ' ') + "N");
  EXPECT_EQ(BlockTexts(t, ActivatedBlock(t, 2))[1], "     Colors  1   2");
  // The set active before gets the mark by the save's rule: three blanks go.
  Read(kHead + CrLf({Inactive(0, "A"), "   Colors  6  C"}) + kTail);
  EXPECT_EQ(BlockTexts(t, ActivatedBlock(t, 1))[1], "% Colors  6  C");
}

TEST_F(SetListFileTest, ABlockReadsBackOnlyWhenEachLineHoldsTheWordAndTheFirstStartsIt) {
  const TableCase<std::vector<std::string>, bool> cases[] = {
      {{Active(0, "A")}, true},
      {{Active(0, "A"), "x Colors"}, true},
      {{Active(0, "A"), "x colors"}, false},
      {{"    " + Active(0, "A")}, false},
      {{"  COLORS  1 2 3  Colors"}, true},
      {{"  COLORS  1 2 3"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // The block of the case's lines: a table of as many lines, each changed into one of them.
    ResetProgramState();
    ColorSetTable& t = colorSetTable;
    BlockChanges changes;
    for (size_t i = 0; i < std::max<size_t>(c.input.size(), 1); ++i) {
      t.lineText.push_back(Active(0, "Held"));
      t.recognized.push_back(true);
      ++t.setCount;
      changes.push_back({.index = t.setCount,
                         .removed = i >= c.input.size(),
                         .text = i < c.input.size() ? c.input[i] : std::string(),
                         .keptFrom = std::string::npos});
    }
    ExpectCase(c, BlockReadsBack(t, changes));
  }
}

TEST_F(SetListFileTest, EachActionKeepsEveryByteOfALineTooLongToHold) {
  // A set whose name is far longer than a line the table holds whole: the
  // actions write its rest from QV.CFG, checked, and change only what they change.
  std::string name(200 * 1024, 'n');
  for (size_t i = 0; i < name.size(); i += 101) name[i] = static_cast<char>('a' + i % 26);
  const std::string longInactive = " " + Inactive(0, name), longActive = Active(5, name);
  const std::string b = Active(10, "B"), c = Inactive(20, "C");
  struct Case {
    const char* what;
    std::vector<std::string> block;
    BlockChanges (*change)(const ColorSetTable& table);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"Space on the long set",
       {longInactive, b, c},
       [](const ColorSetTable& t) { return ActivatedBlock(t, 1); },
       {" " + Active(0, name), "% " + b.substr(2), c}},
      {"Space on another set, the long one active",
       {longActive, c},
       [](const ColorSetTable& t) { return ActivatedBlock(t, 2); },
       {"% " + longActive.substr(2), "  " + c.substr(2)}},
      {"Del of another set",
       {longInactive, b, c},
       [](const ColorSetTable& t) { return DeletedBlock(t, 3); },
       {longInactive, b}},
      {"F2 on the long set",
       {longInactive, b},
       [](const ColorSetTable& t) { return RenamedBlock(t, 1, "Short"); },
       {longInactive.substr(0, 53) + "Short", b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Read(kHead + CrLf(k.block) + kTail);
    ASSERT_NE(TableLinePlace(colorSetTable, 1), nullptr) << "held as its start and place";
    BlockChanges changes = k.change(colorSetTable);
    EXPECT_TRUE(BlockReadsBack(colorSetTable, changes));
    RewriteColorSetBlock(changes, false);
    EXPECT_EQ(ReadFileBytes("QV.CFG"), kHead + CrLf(k.expected) + kTail);
  }
}

TEST_F(SetListFileTest, TheFirstWriteOfARunMakesTheBackupAndTheLaterOnesKeepIt) {
  const std::string a = Inactive(0, "A"), b = Active(10, "B");
  const std::string first = kHead + CrLf({a, b}) + kTail;
  Read(first);
  RewriteColorSetBlock(DeletedBlock(colorSetTable, 1), false);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kHead + CrLf({b}) + kTail);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), first);
  ReadColorSetBlockAgain();
  RewriteColorSetBlock(RenamedBlock(colorSetTable, 1, "Z"), true);
  EXPECT_EQ(ReadFileBytes("QV.CFG"), kHead + CrLf({b.substr(0, 53) + "Z"}) + kTail);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), first) << "kept as the run's first write found the file";
  // A backup gone meanwhile is made again, even when it is to be kept.
  std::remove("QV-CFG.BAK");
  const std::string third = ReadFileBytes("QV.CFG");
  ReadColorSetBlockAgain();
  RewriteColorSetBlock(RenamedBlock(colorSetTable, 1, "Y"), true);
  EXPECT_EQ(ReadFileBytes("QV-CFG.BAK"), third);
  EXPECT_EQ(FolderListing(), "QV-CFG.BAK QV.CFG");
}

TEST(SetListShell, TheShellLineSaysHowManyChangesWereSaved) {
  const TableCase<int, std::string> cases[] = {
      {0, "qv-color: QV.CFG not changed."},
      {1, "qv-color: QV.CFG saved; the previous file is QV-CFG.BAK."},
      {2, "qv-color: 2 changes saved to QV.CFG; QV-CFG.BAK holds it as it was before."},
      {12, "qv-color: 12 changes saved to QV.CFG; QV-CFG.BAK holds it as it was before."},
  };
  for (const auto& c : cases) ExpectCase(c, ChangesLine(c.input));
}

}  // namespace
