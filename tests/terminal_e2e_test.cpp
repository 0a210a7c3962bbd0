// End-to-end tests of the terminal back end through the pseudo-terminal:
// what is drawn, and the terminal restored after every kind of end.
#include <gtest/gtest.h>
#include <vterm.h>

#include <csignal>
#include <string>

#include "tests/e2e/harness.h"

namespace {

const std::string kProbe = std::string(QV_TOOLS_DIR) + "/tty_probe";

// Starts the probe and waits for its pattern.
PtyOptions ProbeOptions(std::string term = "xterm-256color") {
  PtyOptions o;
  o.program = kProbe;
  o.term = std::move(term);
  return o;
}

// The state of a terminal that the program left in order.
void ExpectRestored(Pty& pty, const std::string& how) {
  SCOPED_TRACE(how);
  EXPECT_FALSE(pty.AltScreen());
  EXPECT_EQ(pty.MouseMode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_TRUE(pty.PenReset());
}

TEST(TerminalE2E, DrawsThePatternInDosColours) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  EXPECT_TRUE(pty.AltScreen());
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pty.Fg(2, 1 + n), n);
    EXPECT_EQ(pty.Bg(2, 1 + n), 0);
    EXPECT_EQ(pty.Bg(3, 1 + n), n);
    EXPECT_EQ(pty.Fg(3, 1 + n), 15);
    EXPECT_FALSE(pty.Bold(2, 1 + n));
    EXPECT_FALSE(pty.Blink(3, 1 + n));
  }
  EXPECT_EQ(pty.RowText(6), "┌─┐│└┘╔═╗║╚╝░▒▓█↑↓");
  EXPECT_EQ(pty.Glyph(4, 2), "☺");
  EXPECT_EQ(pty.Glyph(4, 28), "←");
  EXPECT_EQ(pty.Glyph(4, 32), "▼");
  EXPECT_EQ(pty.Glyph(4, 33), "⌂");
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, ControlBytesInCellsNeverReachTheTerminal) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  // ESC [ 2 J would have cleared the screen; the cells show as glyphs instead.
  EXPECT_EQ(pty.RowText(5), "←[2J←[31mRED•←]0;title•|");
  EXPECT_EQ(pty.Fg(5, 1), 14);
  EXPECT_EQ(pty.Bg(5, 1), 1);
  EXPECT_EQ(pty.Bells(), 0);
  EXPECT_EQ(pty.RowText(1), "tty_probe ready");
}

// Each kind of end, with the mouse reported and a block cursor at the time.
struct EndCase {
  const char* name;
  const char* key;   // a key that ends the probe, or nullptr
  int signal;        // a signal that ends it, or 0
  int status;        // the exit status (128 + n for signal n)
};
const EndCase kEnds[] = {
    {"normal end", "q", 0, 0},
    {"SIGTERM", nullptr, SIGTERM, 0},
    {"SIGHUP", nullptr, SIGHUP, 0},
    {"SIGINT", nullptr, SIGINT, 0},
    {"Ctrl-C", "Ctrl+c", 0, 0},
    {"SIGSEGV", "S", 0, 128 + SIGSEGV},
    {"SIGABRT", "A", 0, 128 + SIGABRT},
    {"uncaught exception", "U", 0, 128 + SIGABRT},
};

TEST(TerminalE2E, EveryEndRestoresTheTerminal) {
  for (const EndCase& end : kEnds) {
    SCOPED_TRACE(end.name);
    Pty pty(ProbeOptions());
    ASSERT_TRUE(pty.WaitText("tty_probe ready"));
    pty.Keys({"M", "C", "."});
    ASSERT_TRUE(pty.WaitText("group 1: 77 67 |"));
    EXPECT_NE(pty.MouseMode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_TRUE(pty.AltScreen());
    if (end.key) pty.Key(end.key);
    if (end.signal) pty.Signal(end.signal);
    EXPECT_EQ(pty.WaitExit(), end.status);
    ExpectRestored(pty, end.name);
  }
}

}  // namespace
