// What the whole program leaves behind on every terminal type and for every
// way of ending: the shell's line on a row of its own with the prompt below
// it, the user's own cursor shape; and the size notice on a narrow terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"

namespace {

using sample::kCfg;
using sample::kTitle;
using sample::kUnchanged;
using sample::OpenPlainGrey;
using sample::RowHolding;

const sample::RunEnd kEnds[] = {
    {"Esc in the list", true,
     [](Pty& pty) {
       ASSERT_TRUE(pty.WaitText(kTitle));
       pty.WaitQuiet();
       pty.Key("Esc");
     },
     kUnchanged},
    {"Ctrl-C in the editor", true, sample::CtrlCInTheEditor, kUnchanged},
    {"SIGTERM in the editor", true,
     [](Pty& pty) {
       OpenPlainGrey(pty);
       pty.Signal(SIGTERM);
     },
     kUnchanged},
    {"the start-up trap", false, sample::StartupTrapEndedByAKey, sample::kStartupLine},
};

TEST(EndsE2E, TheShellsLineStandsOnARowOfItsOwnWithThePromptBelow) {
  for (const char* term : {"linux", "vt100", "vt220", "ansi", "screen", "xterm-256color"}) {
    for (const sample::RunEnd& c : kEnds) {
      SCOPED_TRACE(std::string(term) + ", " + c.name);
      PtyOptions o;
      o.term = term;
      if (c.withConfig) o.files = {{"QV.CFG", kCfg}};
      Pty pty(o);
      c.end(pty);
      EXPECT_EQ(pty.WaitExit(), 0);
      int row = RowHolding(pty, c.line);
      ASSERT_NE(row, 0) << "the line alone on a row:\n" << pty.ScreenText();
      EXPECT_EQ(pty.CursorRow(), row + 1) << pty.ScreenText();
      EXPECT_EQ(pty.CursorCol(), 1);
      EXPECT_EQ(pty.RowText(row + 1), "") << "the prompt's row is blank";
    }
  }
}

TEST(EndsE2E, TheTerminalsOwnCursorShapeIsBackAfterTheEnd) {
  // xterm's entry sets shapes with DECSCUSR; its reset string would leave a steady block.
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("My New Entry"));
  pty.Key("Ins");  // a block cursor for insert mode
  pty.WaitQuiet();
  pty.StartCapture();
  pty.Signal(SIGTERM);
  EXPECT_EQ(pty.WaitExit(), 0);
  std::string out = pty.Captured();
  EXPECT_NE(out.find("\x1b[0 q"), std::string::npos) << "the terminal's configured shape";
  EXPECT_EQ(out.find("\x1b[2 q"), std::string::npos) << "not the entry's steady block";
  EXPECT_TRUE(pty.CursorVisible());
}

TEST(EndsE2E, TheSizeNoticeWrapsToTheWidth) {
  Pty pty({.files = {{"QV.CFG", kCfg}}});
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Resize(6, 20);
  ASSERT_TRUE(pty.WaitText("Ctrl-C quits."));
  pty.WaitQuiet();
  const std::vector<std::string> rows = {"qv-color needs a", "terminal of at least", "80 x 24.",
                                         "This one is 20 x 6.", "Ctrl-C quits.", ""};
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(pty.RowText(static_cast<int>(r) + 1), rows[r]) << r + 1;
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

}  // namespace
