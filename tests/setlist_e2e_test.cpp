// The colour sets managed from the list, through the real program in a
// terminal: Ins copies a set and saves the copy as a new set, F2 renames, Del
// deletes, Space makes a set the active one. Each action is checked on a
// QV.CFG of CR LF lines with an active set, lines before and after the block
// and a Ctrl-Z at its end: the file byte for byte as the action must leave
// it, QV-CFG.BAK as the file was before the run, the list read again with the
// bar on the same set. Then the refusals (the active set, the only set, "Add
// New Color"), another program's lock and another program's change (error
// 75, nothing written), the row under the list on 26 rows, and the actions
// under other terminal types and inside GNU screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/gnu_screen.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using program_texts::kDone;
using program_texts::kEditor;
using program_texts::kError;
using program_texts::kPrompt;
using program_texts::kTitle;
using program_texts::kUnchanged;

const char* const kNameField = "Enter Name for Colors: ";
const char* const kSavedLine = "qv-color: QV.CFG saved; the previous file is QV-CFG.BAK.";
const char* const kKeys = "Ins copy  F2 rename  Del delete  Space use";

// The fixture: three sets, the second active, between other lines; the file
// ends in a Ctrl-Z and bytes after it, which the reading rules never take in.
const std::string kHead = "; reader setup\r\nUsername      Jo Doe\r\n";
const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
const std::string kNight = "% Colors     1   2   3   4   5   6   7   8   9   10  Night Watch";
const std::string kTail = "; end of schemes\r\nAreafile      AREAS.BBS\r\n";
const std::string kEnd =
    "\x1a"
    "after the end\r\n";
const std::string kCfg = kHead + kPlain + "\r\n" + kHarbour + "\r\n" + kNight + "\r\n" + kTail + kEnd;

// The file a write leaves with these block lines: the lines around the block
// as they were, up to the Ctrl-Z where the file ends.
std::string FileWith(const std::vector<std::string>& block) {
  std::string file = kHead;
  for (const std::string& line : block) file += line + "\r\n";
  return file + kTail;
}

// A line with its first two characters (the mark) replaced.
std::string Marked(const std::string& line, const char* mark) { return mark + line.substr(2); }

// The text of the list row under the bar (yellow on black), trimmed; "" when none.
std::string BarText(Pty& pty) {
  constexpr int kYellow = 14, kBlack = 0;
  for (int row = 10; row <= 18; ++row) {
    int col = 1;
    while (col <= 80 && !(pty.Fg(row, col) == kYellow && pty.Bg(row, col) == kBlack && pty.Glyph(row, col) != " "))
      ++col;
    if (col > 80) continue;
    int start = col;
    while (start > 1 && pty.Bg(row, start - 1) == kBlack) --start;
    std::string text;
    for (int c = start; c <= 80 && pty.Bg(row, c) == kBlack; ++c) {
      const std::string glyph = pty.Glyph(row, c);
      if (glyph == "↑" || glyph == "↓") break;
      text += glyph;
    }
    const size_t first = text.find_first_not_of(' ');
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
  }
  return "";
}

// Waits for the list and for the program to have drawn it whole.
void WaitList(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.WaitQuiet();
}

// Sends keys, waiting for quiet after each (a list read again comes between).
void Press(Pty& pty, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    pty.Key(k);
    pty.WaitQuiet();
  }
}

// One step of a run: keys, then a text to wait for ("" for none).
struct Step {
  std::vector<std::string> keys;
  std::string waitFor;
};

// Runs the steps, each after the last one's text showed.
void RunSteps(Pty& pty, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    Press(pty, s.keys);
    if (!s.waitFor.empty()) {
      ASSERT_TRUE(pty.WaitText(s.waitFor)) << s.waitFor << "\n" << pty.ScreenText();
    }
    pty.WaitQuiet();
  }
}

// Each action of the list that goes back to it, and what it leaves.
struct ListCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> block;   // the block in the file afterwards
  std::string bar;                  // the entry under the bar in the list read again
  std::vector<std::string> listed;  // texts the list shows then
};

const std::vector<ListCase>& ListCases() {
  static const std::vector<ListCase> cases = {
      {"F2 renames Plain Grey",
       {{{"Down", "F2"}, kNameField},
        {{"Ctrl+End"}, ""},
        {{"M", "o", "r", "n", "i", "n", "g", " ", "F", "o", "g"}, ""},
        {{"Enter"}, kTitle}},
       {kPlain.substr(0, 53) + "Morning Fog", kHarbour, kNight},
       "Morning Fog",
       {"Morning Fog", "** Harbour Lights **", "Night Watch"}},
      {"F2 renames the active set to an empty name",
       {{{"Down", "Down", "F2"}, kNameField}, {{"Ctrl+End", "Enter"}, kTitle}},
       {kPlain, kHarbour.substr(0, 53), kNight},
       "**  **",
       {"Plain Grey", "Night Watch"}},
      {"Del deletes the first set, the bar goes to the next",
       {{{"Down", "Del"}, "Delete the colour set Plain Grey ?  Y/N"}, {{"y"}, kTitle}},
       {kHarbour, kNight},
       "** Harbour Lights **",
       {"Night Watch"}},
      {"Del deletes the last set, the bar goes to the new last",
       {{{"End", "Del"}, "Delete the colour set Night Watch ?  Y/N"}, {{"Y"}, kTitle}},
       {kPlain, kHarbour},
       "** Harbour Lights **",
       {"Plain Grey"}},
      {"Space makes Night Watch active",
       {{{"End", " "}, kTitle}},
       {kPlain, Marked(kHarbour, "% "), Marked(kNight, "  ")},
       "** Night Watch **",
       {"Plain Grey", "Harbour Lights"}},
  };
  return cases;
}

TEST(SetListE2E, EachActionWritesOnlyItsLinesAndTheListComesBackReadAgain) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    Pty pty({.files = {{"QV.CFG", kCfg}}});
    WaitList(pty);
    RunSteps(pty, c.steps);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(pty.ReadFile("QV.CFG"), FileWith(c.block));
    EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg) << "the backup is the file as it was";
    EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
    EXPECT_EQ(BarText(pty), c.bar) << pty.ScreenText();
    for (const std::string& text : c.listed) EXPECT_TRUE(pty.Contains(text)) << text << "\n" << pty.ScreenText();
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_TRUE(pty.WaitText(kSavedLine)) << pty.ScreenText();
  }
}

TEST(SetListE2E, EscInTheNameFieldOrAnotherKeyAtTheQuestionWritesNothing) {
  const std::vector<Step> cases[] = {
      {{{"Down", "F2"}, kNameField}, {{"x", "Esc"}, kTitle}},
      {{{"Down", "Ins"}, kNameField}, {{"Esc"}, kTitle}},
      {{{"Down", "Del"}, "Delete the colour set Plain Grey ?"}, {{"n"}, kTitle}},
      {{{"Down", "Del"}, "Delete the colour set Plain Grey ?"}, {{"Enter"}, kTitle}},
      {{{"Down", "F2"}, kNameField}, {{"Enter"}, kTitle}},  // the same name
  };
  for (const std::vector<Step>& steps : cases) {
    SCOPED_TRACE(steps.front().keys.back() + " then " + steps.back().keys.front());
    Pty pty({.files = {{"QV.CFG", kCfg}}});
    WaitList(pty);
    RunSteps(pty, steps);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(BarText(pty), "Plain Grey") << "back on the same set";
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_TRUE(pty.WaitText(kUnchanged)) << pty.ScreenText();
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
    EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
  }
}

TEST(SetListE2E, InsCopiesASetWithItsValuesAndSavesTheCopyAsTheNewActiveSet) {
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  WaitList(pty);
  RunSteps(pty, {{{"End", "Ins"}, kNameField}});
  EXPECT_TRUE(pty.Contains(std::string(kNameField) + "Copy of Night Watch")) << pty.ScreenText();
  RunSteps(pty, {{{"Enter"}, kEditor}, {{"Esc"}, kPrompt}, {{"y"}, kDone}});
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_TRUE(pty.WaitText(kSavedLine)) << pty.ScreenText();
  const std::string copy = "  Colors     1   2   3   4   5   6   7   8   9   10  Copy of Night Watch";
  EXPECT_EQ(pty.ReadFile("QV.CFG"), FileWith({kPlain, Marked(kHarbour, "% "), kNight, copy}));
  EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
}

TEST(SetListE2E, TheCopysNameIsCutToTheField) {
  const std::string longName = "A name of exactly thirty chars";
  std::string cfg = kHead + kHarbour.substr(0, 53) + longName + "\r\n" + kTail;
  Pty pty({.files = {{"QV.CFG", cfg}}});
  WaitList(pty);
  RunSteps(pty, {{{"Down", "Ins"}, kNameField}, {{"Enter"}, kEditor}, {{"Esc"}, kPrompt}, {{"y"}, kDone}});
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_NE(pty.ReadFile("QV.CFG").find("   8  Copy of A name of exactly thir\r\n"), std::string::npos)
      << pty.ReadFile("QV.CFG");
}

TEST(SetListE2E, ARunOfSeveralChangesKeepsTheFirstBackupAndSaysHowManyInTheShell) {
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  WaitList(pty);
  RunSteps(pty, {{{"End", " "}, kTitle},  // Night Watch active
                 {{"Up", "F2"}, kNameField},
                 {{"Ctrl+End", "X", "Enter"}, kTitle},  // Harbour Lights -> X
                 {{"Up", "Del"}, "Delete the colour set Plain Grey ?"},
                 {{"y"}, kTitle}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(BarText(pty), "X");
  const std::vector<std::string> block = {Marked(kHarbour, "% ").substr(0, 53) + "X", Marked(kNight, "  ")};
  EXPECT_EQ(pty.ReadFile("QV.CFG"), FileWith(block));
  // Then an edited set saved: the backup still holds the file before the run.
  RunSteps(pty, {{{"Enter"}, kEditor},
                 {{"F1", "Esc"}, kPrompt},
                 {{"y"}, "Done. QV-CFG.BAK holds QV.CFG as it was before this run."}});
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_TRUE(pty.WaitText("qv-color: 4 changes saved to QV.CFG; QV-CFG.BAK holds it as it was before."))
      << pty.ScreenText();
  const std::string edited = "  Colors    31  31 112  27  79  23  48  14 113    8  X";
  EXPECT_EQ(pty.ReadFile("QV.CFG"), FileWith({edited, Marked(kNight, "% ")}));
  EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
  EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
}

TEST(SetListE2E, TheRenameFieldIsAsLongAsTheLongestNameTheListShows) {
  const std::string longName(40, 'L');
  const std::string cfg = kHead + kPlain + "\r\n" + kHarbour.substr(0, 53) + longName + "\r\n" + kTail;
  Pty pty({.files = {{"QV.CFG", cfg}}});
  WaitList(pty);
  RunSteps(pty, {{{"Down", "F2"}, kNameField}});
  constexpr int kFieldColumn = 28, kGrey = 7;
  for (int col = kFieldColumn; col < kFieldColumn + 40; ++col) EXPECT_EQ(pty.Bg(10, col), kGrey) << col;
  EXPECT_NE(pty.Bg(10, kFieldColumn + 40), kGrey) << "the field ends after 40 columns";
  RunSteps(pty, {{{"End"}, ""}});
  for (int i = 0; i < 30; ++i) pty.Key("x");
  RunSteps(pty, {{{"Enter"}, kTitle}});
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kHead + kPlain.substr(0, 53) + "Plain Grey" + std::string(30, 'x') + "\r\n" +
                                        kHarbour.substr(0, 53) + longName + "\r\n" + kTail);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(SetListE2E, ControlBytesOfANameInTheDeleteQuestionShowAsGlyphs) {
  const std::string cfg = kHead + kPlain.substr(0, 53) +
                          "Bell\x07"
                          "Esc\x1b[2J" +
                          "\r\n" + kHarbour + "\r\n" + kTail;
  Pty pty({.files = {{"QV.CFG", cfg}}});
  WaitList(pty);
  RunSteps(pty, {{{"Down", "Del"}, "Delete the colour set Bell"}});
  EXPECT_TRUE(pty.Contains("Delete the colour set Bell•Esc←[2J ?  Y/N")) << pty.ScreenText();
  EXPECT_EQ(pty.Bells(), 0) << "no BEL reached the terminal";
  RunSteps(pty, {{{"y"}, kTitle}});
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kHead + kHarbour + "\r\n" + kTail);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// A key on an entry that does nothing: the list stays, nothing is written.
struct Refusal {
  const char* name;
  std::string cfg;
  std::vector<std::string> keys;  // the last one is refused
  bool tone;
};

TEST(SetListE2E, RefusedKeysLeaveTheListAndTheFile) {
  const std::string oneSet = kHead + Marked(kPlain, "  ") + "\r\n" + kTail;
  const std::string onlyInactive = kHead + kPlain + "\r\n" + kTail;
  const Refusal cases[] = {
      {"Del on the active set", kCfg, {"Down", "Down", "Del"}, true},
      {"Del on the only set, active", oneSet, {"Down", "Del"}, true},
      {"Del on the only set, inactive", onlyInactive, {"Down", "Del"}, true},
      {"Space on the active set", kCfg, {"Down", "Down", " "}, false},
      {"Ins on Add New Color", kCfg, {"Ins"}, false},
      {"F2 on Add New Color", kCfg, {"F2"}, false},
      {"Del on Add New Color", kCfg, {"Del"}, false},
      {"Space on Add New Color", kCfg, {" "}, false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty({.files = {{"QV.CFG", c.cfg}}});
    WaitList(pty);
    Press(pty, std::vector<std::string>(c.keys.begin(), c.keys.end() - 1));
    const std::string screen = pty.ScreenText();
    const int bells = pty.Bells();
    Press(pty, {c.keys.back()});
    EXPECT_EQ(pty.Bells() > bells, c.tone);
    EXPECT_EQ(pty.ScreenText(), screen) << "the list stays as it was";
    pty.Key("Enter");  // the list still takes its keys: the entry opens
    ASSERT_TRUE(pty.WaitText(c.keys.size() == 1 ? kNameField : kEditor)) << pty.ScreenText();
    pty.Send("\x03");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_TRUE(pty.WaitText(kUnchanged)) << pty.ScreenText();
    EXPECT_EQ(pty.ReadFile("QV.CFG"), c.cfg);
    EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
  }
}

// The row under the picture of a terminal of 26 rows: swatches and keys.
TEST(SetListE2E, On26RowsTheRowUnderTheListShowsTheSetsColoursAndTheKeys) {
  Pty pty({.files = {{"QV.CFG", kCfg}}, .rows = 26});
  WaitList(pty);
  EXPECT_EQ(pty.RowText(26), std::string(33, ' ') + kKeys) << "no swatches on Add New Color";
  Press(pty, {"Down", "Down"});
  const int values[] = {30, 31, 112, 27, 79, 23, 48, 14, 113, 8};
  EXPECT_EQ(pty.RowText(26), "  1  2  3  4  5  6  7  8  9 10   " + std::string(kKeys));
  // Each slot on three cells of its background, its number in its foreground.
  for (int slot = 1; slot <= 10; ++slot) {
    const int first = 2 + 3 * (slot - 1);
    for (int cell = 0; cell < 3; ++cell) EXPECT_EQ(pty.Bg(26, first + cell), values[slot - 1] / 16) << "slot " << slot;
    EXPECT_EQ(pty.Fg(26, first + 1), values[slot - 1] % 16) << "slot " << slot;
  }
  Press(pty, {"Del"});
  EXPECT_EQ(pty.RowText(26).substr(33), "The active set cannot be deleted.");
  EXPECT_EQ(pty.Fg(26, 34), 14);
  Press(pty, {"Up"});
  EXPECT_EQ(pty.RowText(26).substr(33), kKeys) << "the note goes with the next move";
  EXPECT_EQ(pty.Attr(26, 3), 7) << "Plain Grey's slot 1";
  EXPECT_EQ(pty.Attr(26, 6), 15) << "and its slot 2";
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(SetListE2E, On25RowsTheListLooksAsOn26WithoutTheRowUnder) {
  std::vector<std::string> texts, colors;
  for (int rows : {25, 26}) {
    Pty pty({.files = {{"QV.CFG", kCfg}}, .rows = rows});
    WaitList(pty);
    Press(pty, {"Down"});
    std::string text;
    for (int r = 1; r <= 25; ++r) text += pty.RowText(r) + "\n";
    texts.push_back(text);
    std::string map = pty.ColorMap();
    colors.push_back(map.substr(0, 25 * 161));
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(colors[0], colors[1]);
}

// Another program's lock on a file of the run's folder, held until the end.
struct OtherLock {
  int fd = -1;
  explicit OtherLock(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot lock " << path;
  }
  ~OtherLock() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(SetListE2E, ALockHeldByAnotherProgramEndsTheActionWithError75AndNothingWritten) {
  constexpr int kGiveUpLimitMs = 30000;
  Pty pty({.files = {{"QV.CFG", kCfg}}, .stderrTerminal = false});
  OtherLock lock(pty.Dir() + "/QV.CFG");
  WaitList(pty);
  Press(pty, {"End", " "});
  ASSERT_TRUE(pty.WaitText("Another program holds QV.CFG")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitText(std::string(kError) + " 75", kGiveUpLimitMs)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.StderrText(), "qv-color: error 75: QV.CFG is locked by another program; nothing was written\n");
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
}

TEST(SetListE2E, AFileChangedByAnotherProgramDuringTheListIsError75AndNothingWritten) {
  const std::string theirs = kHead + kPlain + "\r\n" + kHarbour + "\r\n" + kTail;
  const std::vector<Step> actions[] = {
      {{{"End", " "}, ""}},
      {{{"Down", "Del"}, "Delete the colour set"}, {{"y"}, ""}},
      {{{"Down", "F2"}, kNameField}, {{"Z", "Enter"}, ""}},
  };
  for (const std::vector<Step>& steps : actions) {
    SCOPED_TRACE(steps.front().keys.back());
    Pty pty({.files = {{"QV.CFG", kCfg}}, .stderrTerminal = false});
    WaitList(pty);
    std::ofstream(pty.Dir() + "/QV.CFG", std::ios::binary | std::ios::trunc) << theirs;
    RunSteps(pty, steps);
    ASSERT_TRUE(pty.WaitText(std::string(kError) + " 75")) << pty.ScreenText();
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_EQ(pty.StderrText(),
              "qv-color: error 75: QV.CFG was changed by another program while you edited it; nothing was written\n");
    EXPECT_EQ(pty.ReadFile("QV.CFG"), theirs);
    EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
  }
}

// All four actions in one run: Space, F2, Del, then Ins and the copy saved.
const std::vector<Step> kFourActions = {
    {{"End", " "}, "** Night Watch **"},
    {{"Up", "F2"}, kNameField},
    {{"Ctrl+End", "X", "Enter"}, kTitle},
    {{"Up", "Del"}, "Delete the colour set Plain Grey ?"},
    {{"y"}, kTitle},
    {{"Ins"}, std::string(kNameField) + "Copy of X"},
    {{"Enter"}, kEditor},
    {{"Esc"}, kPrompt},
    {{"y"}, "Done. QV-CFG.BAK holds QV.CFG as it was before this run."},
};
const std::string kAfterFour = FileWith({Marked(kHarbour, "% ").substr(0, 53) + "X", kNight,
                                         "  Colors    30  31 112  27  79  23  48  14 113    8  Copy of X"});

TEST(SetListE2E, TheFourActionsWorkUnderEachTerminalType) {
  for (const char* term : {"xterm-256color", "screen-256color", "linux"}) {
    SCOPED_TRACE(term);
    Pty pty({.files = {{"QV.CFG", kCfg}}, .term = term});
    WaitList(pty);
    RunSteps(pty, kFourActions);
    if (HasFatalFailure()) return;
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_TRUE(pty.WaitText("qv-color: 4 changes saved to QV.CFG; QV-CFG.BAK holds it as it was before."))
        << pty.ScreenText();
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kAfterFour);
    EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
  }
}

TEST(SetListE2E, TheFourActionsWorkInsideGnuScreen) {
  ASSERT_EQ(access(kScreenBinary, X_OK), 0) << "the tests need GNU screen";
  ScreenDir dir;
  PtyOptions o = InScreen(dir, "exec timeout --foreground 120 \"$0\"");
  o.files = {{"QV.CFG", kCfg}};
  {
    Pty pty(o);
    WaitList(pty);
    RunSteps(pty, kFourActions);
    if (!HasFatalFailure()) {
      pty.Key("x");
      EXPECT_EQ(pty.WaitExit(), 0);
      EXPECT_EQ(pty.ReadFile("QV.CFG"), kAfterFour);
      EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
    }
  }
}

}  // namespace
