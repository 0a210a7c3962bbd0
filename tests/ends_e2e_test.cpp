// What the whole program leaves behind on every terminal type and for every
// way of ending: the shell's line on a row of its own with the prompt below
// it, the user's own cursor shape; and the size notice on a narrow terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
const std::string kCfg = "; reader setup\r\n" + kPlain + "\r\n" + kHarbour + "\r\n; end\r\n";
const char* kTitle = "Current Colors Defined";
const char* kEditor = "Area-Description";
const char* kUnchanged = "qv-color: QV.CFG not changed.";

// Opens "Plain Grey" in the editor.
void OpenEditor(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.WaitQuiet();
}

// A way of ending a run and the line it leaves in the shell.
struct End {
  const char* name;
  bool withConfig;  // false: no QV.CFG, the start-up trap
  void (*end)(Pty& pty);
  const char* line;
};
const End kEnds[] = {
    {"Esc in the list", true,
     [](Pty& pty) {
       ASSERT_TRUE(pty.WaitText(kTitle));
       pty.WaitQuiet();
       pty.Key("Esc");
     },
     kUnchanged},
    {"Ctrl-C in the editor", true,
     [](Pty& pty) {
       OpenEditor(pty);
       pty.Key("Ctrl+c");
     },
     kUnchanged},
    {"SIGTERM in the editor", true,
     [](Pty& pty) {
       OpenEditor(pty);
       pty.Signal(SIGTERM);
     },
     kUnchanged},
    {"the start-up trap", false,
     [](Pty& pty) {
       ASSERT_TRUE(pty.WaitText("Place this QBasic program in"));
       pty.WaitQuiet();
       pty.Key("x");
     },
     "Sorry,  can't find QV.CFG"},
};

TEST(EndsE2E, TheShellsLineStandsOnARowOfItsOwnWithThePromptBelow) {
  for (const char* term : {"linux", "vt100", "vt220", "ansi", "screen", "xterm-256color"}) {
    for (const End& c : kEnds) {
      SCOPED_TRACE(std::string(term) + ", " + c.name);
      PtyOptions o;
      o.term = term;
      if (c.withConfig) o.files = {{"QV.CFG", kCfg}};
      Pty pty(o);
      c.end(pty);
      EXPECT_EQ(pty.WaitExit(), 0);
      int row = 0;
      for (int r = 1; r <= 25; ++r)
        if (pty.RowText(r) == c.line) row = r;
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
