// The edges of a run through the real program in a pseudo-terminal: the one
// line left in the shell after each kind of end, the exit status of a start
// without a terminal, the missing-block message in yellow, the help files of
// an installed copy, a too-wide help line wrapped, and one step for a click
// on a scroll arrow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string kCfg =
    "; reader setup\r\n"
    "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n"
    "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen\r\n"
    "; end of schemes\r\n";
const char* kPrompt = "Do you want to write the new values to QV.CFG ?  Y/N";
const char* kSaved = "qv-color: QV.CFG saved; the previous file is QV-CFG.BAK.";
const char* kUnchanged = "qv-color: QV.CFG not changed.";
const char* kNoBlock = "qv-color: Sorry, can't find the Colors configuration line in QV.CFG...";
const char* kTooWide =
    "qv-color: error 5: the value 1000 of colour slot 10 is too wide for a colour-set line; nothing was written";

// The pick list of kCfg: item width 20, entries from row 10 at column 23,
// the scroll bar in column 44 (arrows on rows 10 and 18).
constexpr int kText = 23, kBarColumn = 44, kDownArrowRow = 18;
constexpr int kYellow = 14;

// The rows of the screen that hold text, trailing blank rows left out.
std::vector<std::string> ShownRows(Pty& pty) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(pty.RowText(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A line as an 80-column terminal shows it: wrapped into rows, trailing blanks cut.
std::vector<std::string> Wrapped(const std::string& line) {
  constexpr size_t kColumns = 80;
  std::vector<std::string> rows;
  for (size_t at = 0; at < line.size(); at += kColumns) {
    std::string row = line.substr(at, kColumns);
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

// The glyphs of n cells of a row from col on.
std::string Cells(Pty& pty, int row, int col, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += pty.Glyph(row, col + static_cast<int>(i));
  return s;
}

// One way of ending a run and the one line the shell then shows (after a
// failed save, the set that was not saved after it).
struct EndCase {
  const char* name;
  std::string cfg;
  std::function<void(Pty&)> session;  // from the start to the program's end
  std::string line;
  std::vector<std::string> unsaved{};
};
const std::vector<std::string> kTooWideSet = {"qv-color: the set was not saved; its line is:",
                                              "  Colors     7  15 112  11  48   7 112  15 112  1000  Too Wide"};

// Waits for the pick list, then types the keys.
void ListThen(Pty& pty, std::initializer_list<std::string_view> keys) {
  ASSERT_TRUE(pty.WaitText("Current Colors Defined"));
  pty.Keys(keys);
}

// Opens the first set, answers Y, and at the error screen of the failed save types key.
void FailedSaveThen(Pty& pty, std::string_view key) {
  ListThen(pty, {"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText("An unexpected error occurred."));
  pty.Key(key);
}

TEST(AroundE2E, EveryEndLeavesOneLineInTheShell) {
  const EndCase cases[] = {
      {"save", kCfg,
       [](Pty& pty) {
         ListThen(pty, {"Down", "Enter"});
         ASSERT_TRUE(pty.WaitText("Area-Description"));
         pty.Keys({"F2", "Esc"});
         ASSERT_TRUE(pty.WaitText(kPrompt));
         pty.Key("Y");
       },
       kSaved},
      {"cancel in the list", kCfg, [](Pty& pty) { ListThen(pty, {"Esc"}); }, kUnchanged},
      {"save declined, then cancel", kCfg,
       [](Pty& pty) {
         ListThen(pty, {"Enter"});
         ASSERT_TRUE(pty.WaitText("Enter Name for Colors"));
         pty.Key("Enter");
         ASSERT_TRUE(pty.WaitText("Area-Description"));
         pty.Key("Esc");
         ASSERT_TRUE(pty.WaitText(kPrompt));
         pty.Key("n");
         ListThen(pty, {"Esc"});
       },
       kUnchanged},
      {"Ctrl-C in the list", kCfg, [](Pty& pty) { ListThen(pty, {"Ctrl+c"}); }, kUnchanged},
      {"no QV.CFG", "", [](Pty& pty) { ASSERT_TRUE(pty.WaitText("put the file QV.CFG")); pty.Key("x"); },
       "qv-color: error 53: cannot read QV.CFG: No such file or directory"},
      {"a value that cannot be written",
       "  Colors     7  15 112  11  48   7 112  15 112 1000  Too Wide\r\n",
       [](Pty& pty) { FailedSaveThen(pty, "x"); },
       kTooWide, kTooWideSet},
      {"Ctrl-C on the error screen",
       "  Colors     7  15 112  11  48   7 112  15 112 1000  Too Wide\r\n",
       [](Pty& pty) { FailedSaveThen(pty, "Ctrl+c"); },
       kTooWide, kTooWideSet},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions o;
    if (!c.cfg.empty()) o.files = {{"QV.CFG", c.cfg}};
    Pty pty(o);
    c.session(pty);
    EXPECT_EQ(pty.WaitExit(), 0);
    pty.WaitQuiet();
    EXPECT_FALSE(pty.AltScreen());
    std::vector<std::string> rows = Wrapped(c.line);
    rows.insert(rows.end(), c.unsaved.begin(), c.unsaved.end());
    EXPECT_EQ(ShownRows(pty), rows) << "one line (and the set not saved), and nothing else";
    EXPECT_EQ(pty.Fg(1, 1), 7) << "in the terminal's own colour";
  }
}

TEST(AroundE2E, TheMissingBlockMessageIsRepeatedInYellow) {
  Pty pty({.files = {{"QV.CFG", "; no colour lines at all\r\n"}}});
  EXPECT_EQ(pty.WaitExit(), 0);
  pty.WaitQuiet();
  EXPECT_FALSE(pty.AltScreen());
  EXPECT_EQ(ShownRows(pty), std::vector<std::string>{kNoBlock});
  const int length = static_cast<int>(std::string(kNoBlock).size());
  for (int col : {1, length / 2, length}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(pty.Fg(1, col), kYellow);
  }
  EXPECT_TRUE(pty.PenReset()) << "the colour is switched off after the line";
}

TEST(AroundE2E, TheMissingBlockMessageIsPlainOnATerminalWithoutColours) {
  Pty pty({.files = {{"QV.CFG", "; no colour lines at all\r\n"}}, .term = "vt100"});
  EXPECT_EQ(pty.WaitExit(), 0);
  pty.WaitQuiet();
  // The terminal keeps no screen of its own for the program: the repeated line is the lowest one.
  int row = 25;
  while (row > 1 && pty.RowText(row).find(kNoBlock) == std::string::npos) --row;
  ASSERT_EQ(pty.RowText(row), kNoBlock);
  EXPECT_EQ(pty.Fg(row, 1), 7);
  EXPECT_FALSE(pty.Bold(row, 1));
}

// A start that cannot happen ends with status 1 after its one line.
TEST(AroundE2E, NoTerminalToRunInEndsWithStatusOne) {
  struct NoStart {
    const char* name;
    bool stdinTerminal, stdoutTerminal;
  };
  const NoStart cases[] = {{"standard input not a terminal", false, true},
                           {"standard output not a terminal", true, false}};
  for (const NoStart& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty({.files = {{"QV.CFG", kCfg}}, .stdinTerminal = c.stdinTerminal, .stdoutTerminal = c.stdoutTerminal});
    EXPECT_EQ(pty.WaitExit(), 1);
    pty.WaitQuiet();
    std::vector<std::string> rows = ShownRows(pty);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind("qv-color: ", 0), 0u) << rows[0];
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

// Installs the built program under a scratch prefix, as `make install` does.
struct ScratchInstall {
  fs::path prefix;
  ScratchInstall() {
    prefix = fs::temp_directory_path() / ("qv-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    std::string command = "cmake --install '" + fs::path(QV_BINARY).parent_path().string() + "' --prefix '" +
                          prefix.string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  ~ScratchInstall() {
    std::error_code ec;
    fs::remove_all(prefix, ec);
  }
};

// F1 in the name field of a new set.
void OpenHelp(Pty& pty) {
  ASSERT_TRUE(pty.WaitText("Current Colors Defined"));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("Enter Name for Colors"));
  pty.Key("F1");
}

TEST(AroundE2E, AnInstalledCopyFindsItsHelpFiles) {
  ScratchInstall install;
  ASSERT_TRUE(fs::exists(install.prefix / "share/qv-color/HELP/QVCOLOR.HLP"));
  ASSERT_TRUE(fs::exists(install.prefix / "share/man/man1/qv-color.1"));
  // No HELP variable and no HELP folder beside QV.CFG.
  Pty pty({.program = (install.prefix / "bin/qv-color").string(), .files = {{"QV.CFG", kCfg}},
           .env = {{"HELP", ""}}});
  OpenHelp(pty);
  ASSERT_TRUE(pty.WaitText("Information is available on the following topics"));
  ASSERT_TRUE(pty.WaitText("QVCOLOR"));
  pty.Key("Enter");
  EXPECT_TRUE(pty.WaitText("QV-COLOR KEYS"));
  EXPECT_TRUE(pty.WaitText("Tab             move the focus on"));
}

TEST(AroundE2E, TheHelpFolderBesideQvCfgComesBeforeTheInstalledOne) {
  ScratchInstall install;
  Pty pty({.program = (install.prefix / "bin/qv-color").string(),
           .files = {{"QV.CFG", kCfg}, {"LOCAL.HLP", "the local topic\r\n"}},
           .env = {{"HELP", ""}}});
  fs::create_directory(pty.Dir() + "/HELP");
  fs::rename(pty.Dir() + "/LOCAL.HLP", pty.Dir() + "/HELP/LOCAL.HLP");
  OpenHelp(pty);
  ASSERT_TRUE(pty.WaitText("Information is available on the following topics"));
  ASSERT_TRUE(pty.WaitText("LOCAL"));
  pty.WaitQuiet();
  EXPECT_FALSE(pty.Contains("QVCOLOR"));
}

TEST(AroundE2E, AHelpLineWiderThanTheWindowWrapsAtABlank) {
  // 70 characters, a blank, then a word that reaches past the window's 73 columns.
  const std::string head = "  " + std::string(68, 'x');
  Pty pty({.files = {{"QV.CFG", kCfg}, {"WIDE.HLP", "first line\r\n" + head + " overflowing words\r\nlast\r\n"}},
           .env = {{"HELP", "."}}});
  OpenHelp(pty);
  ASSERT_TRUE(pty.WaitText("WIDE"));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("last"));
  // The topic's text starts in column 4 of row 3.
  const int column = 4;
  EXPECT_EQ(Cells(pty, 3, column, 10), "first line");
  EXPECT_EQ(Cells(pty, 4, column, head.size() + 1), head + " ");
  EXPECT_EQ(pty.RowText(4).find("overflowing"), std::string::npos) << "no part of the word is cut off";
  EXPECT_EQ(Cells(pty, 5, column, 20), "  overflowing words ") << "the rest on the next row, indented";
  EXPECT_EQ(Cells(pty, 6, column, 5), "last ");
}

TEST(AroundE2E, AClickOnAScrollArrowMovesTheBarOneRow) {
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  ASSERT_TRUE(pty.WaitText("Green Screen"));
  pty.WaitQuiet();
  ASSERT_EQ(pty.Attr(10, kText), kYellow);
  pty.MouseDown(kDownArrowRow, kBarColumn);
  pty.WaitQuiet(100);
  pty.MouseUp(kDownArrowRow, kBarColumn);
  pty.WaitQuiet(300);
  EXPECT_EQ(pty.Attr(11, kText), kYellow) << "the bar on the next row";
  EXPECT_NE(pty.Attr(10, kText), kYellow);
  EXPECT_NE(pty.Attr(12, kText), kYellow) << "and no further";
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

}  // namespace
