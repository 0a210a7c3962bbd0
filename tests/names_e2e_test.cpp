// Names from outside reach the shell's terminal escaped, through the real
// program: a folder name that holds terminal controls (a new window title,
// a cleared screen) is shown in the error line with its control bytes
// written as `ls -b` writes them, on standard error as a file and as the
// terminal shows it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using namespace program_texts;

const std::string kControlFolder = "/x\x1b]2;TITLE\a\x1b[2J";
const std::string kLine =
    "qv-color: error 76: cannot open the folder /x\\033]2;TITLE\\a\\033[2J: No such file or directory";

TEST(NamesE2E, AFolderNameWithControlsIsEscapedInTheErrorLine) {
  Pty pty({.args = {kControlFolder}, .stderrTerminal = false});
  ASSERT_TRUE(pty.WaitText("Sorry,  can't find QV.CFG")) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.StderrText(), kLine + "\n");
}

TEST(NamesE2E, TheTerminalShowsTheEscapedNameAndKeepsItsScreen) {
  Pty pty({.args = {kControlFolder}});
  ASSERT_TRUE(pty.WaitText("Sorry,  can't find QV.CFG")) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  pty.WaitQuiet();
  // The line wraps on 80 columns: its two rows together.
  std::string screen = pty.ScreenText();
  std::string joined;
  for (char c : screen)
    if (c != '\n') joined += c;
  EXPECT_NE(joined.find(kLine.substr(0, 80)), std::string::npos) << screen;
  EXPECT_NE(joined.find("\\033[2J: No such file or directory"), std::string::npos) << screen;
  EXPECT_EQ(pty.Bells(), 1) << "the start-up screen's beep, and no BEL of the name";
}

}  // namespace
