// Names from outside reach the shell's terminal escaped, through the real
// program: a folder name that holds terminal controls (a new window title,
// a cleared screen) is shown in the line that refuses it with its control
// bytes written as `ls -b` writes them, on standard error as a file and as
// the terminal shows it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using namespace program_texts;

const std::string kControlFolder = "/x\x1b]2;TITLE\a\x1b[2J";
const std::string kLine =
    "qv-color: '/x\\033]2;TITLE\\a\\033[2J' is neither a folder nor a file QV.CFG; name the folder that "
    "holds QV.CFG; try 'qv-color --help'";
constexpr int kUsageStatus = 2;

TEST(NamesE2E, AFolderNameWithControlsIsEscapedInTheUsageLine) {
  Pty pty({.args = {kControlFolder}, .stderrTerminal = false});
  EXPECT_EQ(pty.WaitExit(), kUsageStatus);
  EXPECT_EQ(pty.StderrText(), kLine + "\n");
}

TEST(NamesE2E, TheTerminalShowsTheEscapedNameAndKeepsItsScreen) {
  Pty pty({.args = {kControlFolder}});
  EXPECT_EQ(pty.WaitExit(), kUsageStatus);
  pty.WaitQuiet();
  // The line wraps on 80 columns: its two rows together.
  std::string screen = pty.ScreenText();
  std::string joined;
  for (char c : screen)
    if (c != '\n') joined += c;
  EXPECT_NE(joined.find("qv-color: '/x\\033]2;TITLE\\a\\033[2J' is neither a folder"), std::string::npos) << screen;
  EXPECT_EQ(pty.Bells(), 0) << "no BEL of the name";
}

TEST(NamesE2E, ATerminalTypeWithControlsIsEscapedInTheLineThatRefusesIt) {
  Pty pty({.term = "x\x1b]2;TITLE\a", .stderrTerminal = false});
  EXPECT_EQ(pty.WaitExit(), 1);
  EXPECT_EQ(pty.StderrText(), "qv-color: the terminal type \"x\\033]2;TITLE\\a\" is not known\n");
}

}  // namespace
