// The steps of a run that end-to-end tests take again and again, on the
// QV.CFG of tests/e2e/program_texts.h: open "Plain Grey" in the editor, leave
// without saving, end a run in one of the common ways, find the row that
// holds a line alone, save the first set and give the screen the save left.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace sample {

using program_texts::kCfg;
using program_texts::kDone;
using program_texts::kEditor;
using program_texts::kPrompt;
using program_texts::kTitle;
using program_texts::kUnchanged;

// Opens "Plain Grey" (the second entry) in the editor and waits for it to be drawn.
inline void OpenPlainGrey(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.WaitQuiet();
}

// Answers no at the save question and ends the run from the list.
inline void AnswerNoAndQuit(Pty& pty) {
  pty.Key("n");
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Leaves the editor without saving and ends the run from the list.
inline void DeclineAndQuit(Pty& pty) {
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  AnswerNoAndQuit(pty);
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
inline const char* const kStartupLine = "qv-color: error 53: cannot read QV.CFG: No such file or directory";

// Opens the first set, steps slot 1, answers Y and waits for the completion
// line or the error screen; ends the run and gives the screen as it was.
inline std::string SaveFirstSet(Pty& pty) {
  if (!pty.WaitText(kTitle)) return "no list: " + pty.ScreenText();
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText(kEditor)) return "no editor: " + pty.ScreenText();
  pty.Keys({"F1", "Esc"});
  if (!pty.WaitText(kPrompt)) return "no prompt: " + pty.ScreenText();
  pty.Key("Y");
  constexpr int kSaveWaitMs = 20000, kStepMs = 50;
  for (int waited = 0; waited < kSaveWaitMs && !pty.Contains(kDone) && !pty.Contains("Error Nr:"); waited += kStepMs)
    pty.WaitOutput(kStepMs);
  std::string screen = pty.ScreenText();
  pty.Key("x");
  pty.WaitExit();
  return screen;
}

// The last row of the first 25 whose whole text is line, 0 when none is.
inline int RowHolding(Pty& pty, const std::string& line) {
  constexpr int kRowsLooked = 25;
  int row = 0;
  for (int r = 1; r <= kRowsLooked; ++r)
    if (pty.RowText(r) == line) row = r;
  return row;
}

}  // namespace sample
