// What the end-to-end tests look for on the screen and in the files: the
// program's own texts, a small QV.CFG of two sets, and the check of the
// terminal as every end of a run must leave it. One place for them, so that a
// test of the real program names the texts it waits for the same way.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "tests/e2e/harness.h"

namespace program_texts {

inline const char* const kTitle = "Current Colors Defined";
inline const char* const kEditor = "Area-Description";  // a text of the first preview screen
inline const char* const kPrompt = "Do you want to write the new values to QV.CFG ?";
inline const char* const kWorking = "Working...";
inline const char* const kDone = "Done. The old QV.CFG file is renamed to QV-CFG.BAK";
inline const char* const kError = "An unexpected error occurred. Error Nr: ";
inline const char* const kUnchanged = "qv-color: QV.CFG not changed.";
inline constexpr int kSaveRow = 22, kMessageColumn = 10;

// A QV.CFG of two sets ("Plain Grey" inactive, "Harbour Lights" active) between other lines.
inline const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
inline const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
inline const std::string kHead = "; reader setup\r\nUsername      Jo Doe\r\n";
inline const std::string kTail = "; end of schemes\r\nAreafile      AREAS.BBS\r\n";
inline const std::string kCfg = kHead + kPlain + "\r\n" + kHarbour + "\r\n" + kTail;

// The terminal as the program must leave it.
inline void ExpectRestored(Pty& pty, const std::string& how) {
  EXPECT_FALSE(pty.AltScreen()) << how;
  EXPECT_EQ(pty.MouseMode(), VTERM_PROP_MOUSE_NONE) << how;
  EXPECT_TRUE(pty.CursorVisible()) << how;
}

}  // namespace program_texts
