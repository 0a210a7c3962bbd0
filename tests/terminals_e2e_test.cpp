// The whole program in the terminals users have: keys that terminfo does not
// list or that carry Alt never end a dialog, sizes from 80 x 24 up (the spare
// row of each preview screen, the centred picture with its mouse), keys typed
// under the size notice, and a terminal that cannot place the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using namespace program_texts;

PtyOptions Options(const std::string& term = "xterm-256color", int rows = 25, int cols = 80) {
  PtyOptions o;
  o.files = {{"QV.CFG", kCfg}};
  o.term = term;
  o.rows = rows;
  o.cols = cols;
  return o;
}

// Opens "Plain Grey" (the second entry) in the editor.
void OpenPlainGrey(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.WaitQuiet();
}

// Leaves the editor without saving and ends the run from the list.
void DeclineAndQuit(Pty& pty) {
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("n");
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Leaves the editor, saves and waits for the end of the run.
void SaveAndQuit(Pty& pty) {
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("y");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(TerminalsE2E, AltLettersInTheEditorGiveTheToneAndChangeNothing) {
  Pty pty(Options());
  OpenPlainGrey(pty);
  int border = pty.Attr(1, 1);
  for (const char* key : {"Alt+y", "Alt+e", "Alt+f", "Alt+Y"}) {
    SCOPED_TRACE(key);
    int bells = pty.Bells();
    pty.Key(key);
    pty.WaitQuiet();
    EXPECT_EQ(pty.Bells(), bells + 1) << "the refused key's tone";
    EXPECT_TRUE(pty.Contains("Area-Description")) << "the editor stays";
    EXPECT_FALSE(pty.Contains(kPrompt));
  }
  EXPECT_EQ(pty.Attr(1, 1), border);
  DeclineAndQuit(pty);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  EXPECT_FALSE(pty.FileExists("QV-CFG.BAK"));
}

// Alt+F1 as GNU screen and tmux pass it on, though their entries do not list it.
TEST(TerminalsE2E, ModifiedFunctionKeysTheEntryDoesNotListStepTheirSlot) {
  for (const char* term : {"screen", "screen-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    Pty pty(Options(term));
    OpenPlainGrey(pty);
    EXPECT_EQ(pty.Bg(1, 1), 0);
    pty.Send("\x1b[1;3P");  // Alt+F1: slot 1's background one step on
    pty.WaitQuiet();
    EXPECT_EQ(pty.Bg(1, 1), 1);
    EXPECT_TRUE(pty.Contains("Area-Description"));
    // Ctrl+F1, Ctrl+F6, Shift+F6, Ctrl+Left, Alt+Up, Ctrl+PgDn: refused, each with the tone.
    const int bells = pty.Bells();
    pty.Send("\x1b[1;5P\x1b[17;5~\x1b[17;2~\x1b[1;5D\x1b[1;3A\x1b[6;5~");
    pty.WaitQuiet();
    EXPECT_TRUE(pty.Contains("Area-Description")) << "refused keys leave the editor open";
    EXPECT_EQ(pty.Bells(), bells + 6);
    EXPECT_EQ(pty.Bg(1, 1), 1);
    pty.Send("\x7f");  // Backspace: the step of Alt+F1 undone
    pty.WaitQuiet();
    EXPECT_EQ(pty.Bg(1, 1), 0);
    DeclineAndQuit(pty);
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

// On 26 rows the note under the picture belongs to the editor: it goes with it.
TEST(TerminalsE2E, TheRowUnderThePictureShowsOnlyInTheListAndTheEditor) {
  Pty pty(Options("xterm-256color", 26));
  ASSERT_TRUE(pty.WaitText(kTitle));
  EXPECT_EQ(pty.RowText(26), std::string(33, ' ') + "Ins copy  F2 rename  Del delete  Space use");
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText("F-key / Alt+F-key step  Backspace undo  Ctrl-Y redo"));
  pty.Keys({"F4", "F4", "Backspace"});  // slot 4, light cyan on black, on to light red, light magenta, back
  ASSERT_TRUE(pty.WaitText("Undone: F4 List text back to Light red on Black (12)"));
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.WaitQuiet();
  EXPECT_EQ(pty.RowText(26), "");
  pty.Key("y");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_NE(pty.ReadFile("QV.CFG").find("Colors     7  15 112  12  48"), std::string::npos);
}

// Home and End as tmux sends them under TERM=xterm-256color (not the entry's own strings).
TEST(TerminalsE2E, HomeAndEndOfOtherTerminalsMoveInTheNameField) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("My New Entry"));
  pty.Key("Ctrl+End");  // the field starts with nothing typed: clear the default to be sure
  pty.Type("abc");
  pty.Send("\x1b[1~");
  pty.Type("X");
  pty.Send("\x1b[4~");
  pty.Type("Y");
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  SaveAndQuit(pty);
  std::string saved = pty.ReadFile("QV.CFG");
  // The field overwrites: X replaces the a at the start, Y comes after the end.
  EXPECT_NE(saved.find("XbcY"), std::string::npos) << saved;
}

TEST(TerminalsE2E, UnknownSequencesInTheListLeaveTheBarWhereItWas) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Down");
  pty.WaitQuiet();
  int barAttr = pty.Attr(11, 23);
  for (const char* bytes : {"\x1b[99;5z", "\x1bOZ", "\x1b[11^", "\x1b[[A", "\x1b\x1b[C", "\x1bx", "\x1b[24;8~"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    pty.Send(bytes);
    pty.WaitQuiet();
    EXPECT_TRUE(pty.Contains(kTitle)) << "the list stays";
    EXPECT_EQ(pty.Attr(11, 23), barAttr) << "the bar stays on Plain Grey";
  }
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  DeclineAndQuit(pty);
}

// On 80 x 24 each preview screen leaves out its spare row: the rows above it
// stand where they are, the rows below one row higher, the bottom line on row 24.
TEST(TerminalsE2E, EachPreviewScreenFitsTwentyFourRows) {
  struct ScreenCase {
    const char* marker;     // a text of the screen's key-help box
    int spare;              // the row it leaves out
    std::string spareText;  // the beginning of that row, which is not on view
    std::string nextText;   // the beginning of the row after it, now on row spare
    std::string bottom;     // the beginning of row 25, now on row 24
  };
  const ScreenCase cases[] = {
      {"═ MAIN ═", 11, "│ Local chatter", "│ Local file announcements", " Quorvan │Alt-F=Areafix"},
      {"═ READ ═", 8, "", "TH>> Has anybody", "F1│E=New│R=Rep"},
      {"═ READ/LIST ═", 9, "│  360", "│  361", "└──────"},
      {"═ HELP ═", 7, "││A, Esc", "││B, Ctrl-R", "╘═╡ F=Find"},
  };
  Pty pty(Options("xterm-256color", 24, 80));
  OpenPlainGrey(pty);
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.marker);
    ASSERT_TRUE(pty.WaitText(c.marker));
    pty.WaitQuiet();
    if (!c.spareText.empty()) {
      EXPECT_FALSE(pty.Contains(c.spareText));
    }
    EXPECT_EQ(pty.RowText(c.spare).substr(0, c.nextText.size()), c.nextText);
    EXPECT_EQ(pty.RowText(24).substr(0, c.bottom.size()), c.bottom);
    EXPECT_TRUE(pty.Contains("Esc - Done")) << "the key-help box is whole";
    EXPECT_TRUE(pty.Contains("PgUp - Previous"));
    pty.Key("PgDn");
  }
  DeclineAndQuit(pty);
}

// The glyphs of count cells of a row from col on.
std::string Cells(Pty& pty, int row, int col, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) s += pty.Glyph(row, c);
  return s;
}

// Outside the editor nothing stands on row 25, so 24 rows show all of it.
TEST(TerminalsE2E, TheListAndThePromptFitTwentyFourRows) {
  Pty pty(Options("xterm-256color", 24, 80));
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  EXPECT_EQ(Cells(pty, 7, 29, 22), kTitle);
  EXPECT_EQ(Cells(pty, 12, 23, 20), "** Harbour Lights **");
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText("Kind regards"));
  EXPECT_EQ(Cells(pty, 24, 20, 12), "Kind regards");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// On a larger terminal the picture is centred and clicks are taken where it is.
TEST(TerminalsE2E, ALargeTerminalShowsThePictureCentredAndTakesClicksThere) {
  constexpr int kTop = 3, kLeft = 10;  // (31 - 25) / 2, (100 - 80) / 2
  Pty pty(Options("xterm-256color", 31, 100));
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  EXPECT_EQ(Cells(pty, 7 + kTop, 29 + kLeft, 22), kTitle);
  EXPECT_EQ(pty.RowText(1), "");
  // A double click on "Plain Grey" (page row 11, column 23) opens it.
  pty.Click(11 + kTop, 25 + kLeft);
  pty.Click(11 + kTop, 25 + kLeft);
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.WaitQuiet();
  EXPECT_EQ(pty.Glyph(1 + kTop, 1 + kLeft), "┌");
  EXPECT_EQ(Cells(pty, 25 + kTop, 2 + kLeft, 7), "Quorvan");
  EXPECT_EQ(pty.Glyph(1 + kTop, kLeft), " ") << "nothing left of the picture";
  DeclineAndQuit(pty);
}

// Keys typed while the terminal is too small are thrown away: the hidden
// screen never acts on them.
TEST(TerminalsE2E, KeysUnderTheSizeNoticeDoNothing) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Resize(20, 70);
  ASSERT_TRUE(pty.WaitText("needs a terminal of at least 80 x 24"));
  EXPECT_TRUE(pty.Contains("Ctrl-C quits"));
  pty.Keys({"Down", "Enter", "Esc", "y", "Enter", "Esc", "y"});
  pty.WaitQuiet(300);
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  EXPECT_TRUE(pty.Running());
  EXPECT_FALSE(pty.Contains("Area-Description"));
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  EXPECT_FALSE(pty.FileExists("QV-CFG.BAK"));
}

TEST(TerminalsE2E, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsDrawn) {
  for (const char* term : {"dumb", "no-such-terminal-type"}) {
    SCOPED_TRACE(term);
    Pty pty(Options(term));
    EXPECT_EQ(pty.WaitExit(), 1);
    EXPECT_FALSE(pty.Contains(kTitle));
    EXPECT_NE(pty.RowText(1).find("qv-color: the terminal type"), std::string::npos) << pty.RowText(1);
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

// Ctrl-L draws the whole screen again and is no key of the dialog.
TEST(TerminalsE2E, CtrlLDrawsTheWholeScreenAgain) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  std::string before = pty.ScreenText();
  int bells = pty.Bells();
  pty.StartCapture();
  pty.Send("\x0c");
  pty.WaitQuiet();
  std::string redraw = pty.Captured();
  EXPECT_NE(redraw.find("\x1b[H\x1b[2J"), std::string::npos) << "the screen cleared";
  EXPECT_NE(redraw.find("Current Colors Defined"), std::string::npos) << "and the whole dialog drawn again";
  EXPECT_EQ(pty.ScreenText(), before);
  EXPECT_EQ(pty.Bells(), bells);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Under a locale without UTF-8 a pasted "ü" is two bytes the charset lacks:
// each is refused with the field's beep, and the rest of the paste arrives.
TEST(TerminalsE2E, BytesTheCharsetLacksAreRefusedAndTheRestOfAPasteArrives) {
  PtyOptions o = Options();
  o.env["LC_ALL"] = "C";
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("My New Entry"));
  pty.Key("Ctrl+End");
  int bells = pty.Bells();
  pty.Type("Gr\xc3\xbcne Welle");
  ASSERT_TRUE(pty.WaitText("Grne Welle"));
  EXPECT_EQ(pty.Bells(), bells + 2);
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  SaveAndQuit(pty);
  EXPECT_NE(pty.ReadFile("QV.CFG").find("Grne Welle"), std::string::npos);
}

// While the button is held the pointer's position is current: dragged off a
// scroll arrow, the list stops scrolling.
TEST(TerminalsE2E, DraggingOffAScrollArrowStopsTheScrolling) {
  std::string cfg = "; many sets\r\n";
  for (int i = 1; i <= 30; ++i) {
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    cfg += "% Colors     7   7   7   7   7   7   7   7   7    7  Set " + n + "\r\n";
  }
  PtyOptions o = Options();
  o.files = {{"QV.CFG", cfg}};
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  constexpr int kDownArrowRow = 18;
  int arrowCol = 0;
  for (int c = 1; c <= 80 && !arrowCol; ++c)
    if (pty.Glyph(kDownArrowRow, c) == "↓") arrowCol = c;
  ASSERT_NE(arrowCol, 0) << pty.ScreenText();
  pty.MouseDown(kDownArrowRow, arrowCol);
  ASSERT_TRUE(pty.WaitText("Set 12"));  // held: the repeat scrolls the list
  pty.MouseMove(3, 3);                  // off the arrow, outside the dialog
  pty.WaitQuiet(300);
  std::string stopped = pty.ScreenText();
  pty.WaitQuiet(800);
  EXPECT_EQ(pty.ScreenText(), stopped) << "no more steps once off the arrow";
  EXPECT_FALSE(pty.Contains("Set 30"));
  pty.MouseUp(3, 3);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

}  // namespace

// TERM=ansi in a single-byte locale: the entry draws the scroll arrows with
// control bytes, which a terminal does not print; they take their ASCII
// stand-ins and every row of the dialog keeps its width. The bottom-right
// cell, which ansi's margins cannot take without scrolling, is drawn too.
TEST(TerminalsE2E, UnderAnsiTheScrollArrowsShowAndTheBottomRightCellIsDrawn) {
  std::string cfg = "; many sets\r\n";
  for (int i = 1; i <= 30; ++i)
    cfg += "% Colors    30  31 112  27  79  23  48  14 113    8  Set " + std::to_string(i) + "\r\n";
  PtyOptions o = Options("ansi");
  o.files = {{"QV.CFG", cfg}};
  o.env["LC_ALL"] = "C";
  o.utf8Terminal = false;  // each byte one cell, as on a terminal of that charset
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  int first = 0;  // the row of the list's first entry, with the up arrow
  for (int r = 1; r <= 25 && !first; ++r)
    if (pty.RowText(r).find("Add New Color") != std::string::npos) first = r;
  ASSERT_NE(first, 0) << pty.ScreenText();
  constexpr int kArrowCol = 41, kDownArrowBelow = 8, kDialogAbove = 5, kDialogBelow = 10;
  const size_t width = pty.RowText(first).size();  // to the dialog's shadow
  EXPECT_EQ(pty.Glyph(first, kArrowCol), "^") << pty.ScreenText();
  EXPECT_EQ(pty.Glyph(first + kDownArrowBelow, kArrowCol), "v") << pty.ScreenText();
  for (int r = first - kDialogAbove; r <= first + kDialogBelow; ++r)
    EXPECT_EQ(pty.RowText(r).size(), width) << "row " << r << ": " << pty.RowText(r);
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText("Area-Description"));
  pty.WaitQuiet();
  constexpr int kStatusAttr = 0x70;  // the bottom line of the first screen: black on grey
  EXPECT_EQ(pty.Attr(25, 79), kStatusAttr);
  EXPECT_EQ(pty.Attr(25, 80), kStatusAttr) << "the bottom-right cell";
  DeclineAndQuit(pty);
}
