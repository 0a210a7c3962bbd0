// The sample configuration of two colour sets that end-to-end tests run the
// program on, the texts they wait for, and the steps of a run they take again
// and again: open "Plain Grey" in the editor, leave without saving, find the
// row that holds a line alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace sample {

inline const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
inline const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
inline const std::string kCfg = "; reader setup\r\n" + kPlain + "\r\n" + kHarbour + "\r\n; end\r\n";
inline constexpr const char* kTitle = "Current Colors Defined";
inline constexpr const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
inline constexpr const char* kEditor = "Area-Description";
inline constexpr const char* kUnchanged = "qv-color: QV.CFG not changed.";

// Opens "Plain Grey" (the second entry) in the editor and waits for it to be drawn.
inline void OpenPlainGrey(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.WaitQuiet();
}

// Leaves the editor without saving and ends the run from the list.
inline void DeclineAndQuit(Pty& pty) {
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("n");
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// A way of ending a run and the line it leaves in the shell.
struct RunEnd {
  const char* name;
  bool withConfig;  // false: no QV.CFG, the start-up trap
  void (*end)(Pty& pty);
  const char* line;
};

// Ctrl-C in the editor on "Plain Grey".
inline void CtrlCInTheEditor(Pty& pty) {
  OpenPlainGrey(pty);
  pty.Key("Ctrl+c");
}

// The start-up trap of a folder without QV.CFG, cut short by a key.
inline void StartupTrapEndedByAKey(Pty& pty) {
  ASSERT_TRUE(pty.WaitText("Place this QBasic program in"));
  pty.WaitQuiet();
  pty.Key("x");
}
inline constexpr const char* kStartupLine = "Sorry,  can't find QV.CFG";

// The last row of the first 25 whose whole text is line, 0 when none is.
inline int RowHolding(Pty& pty, const std::string& line) {
  constexpr int kRowsLooked = 25;
  int row = 0;
  for (int r = 1; r <= kRowsLooked; ++r)
    if (pty.RowText(r) == line) row = r;
  return row;
}

}  // namespace sample
