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
    {"uncaught exception", "U", 0, 0},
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

TEST(TerminalE2E, HangUpEndsPromptlyWithStatusZero) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.CloseMaster();
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, StandardInputNotATerminalSaysSoOnce) {
  PtyOptions o = ProbeOptions();
  o.stdinTerminal = false;
  Pty pty(o);
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ScreenText().find("qv-color: standard input and output must be a terminal\n"), 0u);
  EXPECT_EQ(pty.RowText(2), "");
  EXPECT_FALSE(pty.AltScreen());
}

TEST(TerminalE2E, StandardOutputNotATerminalSaysSoOnce) {
  PtyOptions o = ProbeOptions();
  o.stdoutTerminal = false;
  Pty pty(o);
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.RowText(1), "qv-color: standard input and output must be a terminal");
  EXPECT_EQ(pty.StdoutText(), "");
}

TEST(TerminalE2E, SmallTerminalShowsTheSizeNeededUntilLargeAgain) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.Resize(20, 70);
  ASSERT_TRUE(pty.WaitText("needs a terminal of at least 80 x 24"));
  EXPECT_TRUE(pty.WaitText("This one is 70 x 20."));
  EXPECT_FALSE(pty.Contains("tty_probe ready"));
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  EXPECT_FALSE(pty.Contains("needs a terminal"));
  EXPECT_EQ(pty.RowText(6), "┌─┐│└┘╔═╗║╚╝░▒▓█↑↓");
  EXPECT_EQ(pty.Fg(2, 15), 14);
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, MousePressAndReleaseArriveAtOnce) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("mouse available: yes"));
  pty.Key("M");
  pty.WaitQuiet();
  pty.Click(5, 10);
  ASSERT_TRUE(pty.WaitText("up 0 5,10;"));
  EXPECT_EQ(pty.RowText(12), "mouse: down 0 5,10; up 0 5,10;");
  pty.MouseDown(25, 80, 1);
  EXPECT_TRUE(pty.WaitText("down 1 25,80;"));
  pty.Keys({"m", "."});
  ASSERT_TRUE(pty.WaitText("group 1:"));
  EXPECT_EQ(pty.MouseMode(), VTERM_PROP_MOUSE_NONE);
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, CursorShapeAndVisibility) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  struct Step {
    const char* key;
    bool visible;
    int shape;
  };
  const Step steps[] = {
      {"C", true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {"c", true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {"H", false, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {"V", true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  int group = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    pty.Keys({s.key, "."});
    ASSERT_TRUE(pty.WaitText("group " + std::to_string(++group) + ":"));
    pty.WaitQuiet();
    EXPECT_EQ(pty.CursorVisible(), s.visible);
    if (s.visible) {
      EXPECT_EQ(pty.CursorShape(), s.shape);
    }
  }
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, WithoutUtf8BoxesDrawWithTheLineSetAndTheRestInAscii) {
  PtyOptions o = ProbeOptions();
  o.env["LC_ALL"] = "C";
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  // libvterm shows the DEC line-drawing set as the Unicode box characters.
  EXPECT_EQ(pty.Glyph(6, 1), "┌");
  EXPECT_EQ(pty.Glyph(6, 2), "─");
  EXPECT_EQ(pty.Glyph(6, 4), "│");
  EXPECT_EQ(pty.RowText(7), "pCueBπ");  // π from the line-drawing set
  EXPECT_EQ(pty.RowText(5), "<[2J<[31mRED·<]0;title·|");
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, MonochromeKeepsReverseAndIntensity) {
  PtyOptions o = ProbeOptions("vt100");
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  EXPECT_TRUE(pty.Reverse(8, 1));
  EXPECT_TRUE(pty.Bold(8, 5));
  EXPECT_FALSE(pty.Reverse(8, 5));
  EXPECT_FALSE(pty.Bold(1, 1));
  EXPECT_FALSE(pty.Reverse(1, 1));
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, EightColoursUseBoldAndBlink) {
  Pty pty(ProbeOptions("xterm"));
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  EXPECT_EQ(pty.Fg(2, 15), 6);  // yellow: brown made bright by bold
  EXPECT_TRUE(pty.Bold(2, 15));
  EXPECT_EQ(pty.Fg(2, 2), 1);
  EXPECT_FALSE(pty.Bold(2, 2));
  EXPECT_TRUE(pty.Blink(8, 12));
  EXPECT_EQ(pty.Bg(3, 10), 1);  // bright blue background: blue, blinking
  EXPECT_TRUE(pty.Blink(3, 10));
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, OutputOnlyWhatChanged) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  size_t before = pty.BytesWritten();
  pty.Key("x");
  ASSERT_TRUE(pty.WaitText("last: 120 count: 1"));
  pty.WaitQuiet();
  // Only row 9's new text, not a repaint of the pattern.
  EXPECT_LT(pty.BytesWritten() - before, 200u);
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, BellAndToneRingWithoutHoldingUpTheKeys) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    Pty pty(ProbeOptions(term));
    ASSERT_TRUE(pty.WaitText("tty_probe ready"));
    pty.Keys({"B", "T", "T", "x", "."});
    ASSERT_TRUE(pty.WaitText("group 1: 66 84 84 120 |"));
    EXPECT_EQ(pty.Bells(), 3);
    pty.Key("q");
    EXPECT_EQ(pty.WaitExit(), 0);
    ExpectRestored(pty, term);
  }
}

// On the Linux console a tone sets the bell's pitch and length and puts both
// back at once, so the next plain bell is the console's own again.
TEST(TerminalE2E, ToneOnTheLinuxConsolePutsTheBellBack) {
  Pty pty(ProbeOptions("linux"));
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  pty.StartCapture();
  pty.Keys({"T", "."});
  ASSERT_TRUE(pty.WaitText("group 1: 84 |"));
  std::string out = pty.Captured();
  size_t tone = out.find("\x1b[10;");
  ASSERT_NE(tone, std::string::npos) << out;
  size_t bell = out.find('\a', tone);
  ASSERT_NE(bell, std::string::npos);
  EXPECT_EQ(out.compare(bell + 1, 10, "\x1b[10]\x1b[11]"), 0) << "pitch and length reset after the tone";
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalE2E, SuspendAndResumeDrawTheScreenAgainInFull) {
  Pty pty(ProbeOptions());
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  pty.WaitQuiet();
  size_t before = pty.BytesWritten();
  // Without a job-control shell the stop itself is skipped; the terminal is
  // still given back and taken again.
  pty.Signal(SIGTSTP);
  pty.WaitQuiet();  // a SIGCONT sent at once would cancel the pending stop
  pty.Signal(SIGCONT);
  pty.WaitQuiet();
  EXPECT_GT(pty.BytesWritten() - before, before / 2);  // about the first painting again
  EXPECT_TRUE(pty.AltScreen());
  EXPECT_EQ(pty.RowText(6), "┌─┐│└┘╔═╗║╚╝░▒▓█↑↓");
  pty.Keys({"x", "."});
  EXPECT_TRUE(pty.WaitText("group 1: 120 |"));
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

}  // namespace
