// The whole program with input that is easy to misread: two Escs together,
// control strings and long or 8-bit sequences typed into a dialog, the keypad
// under every terminal type, the mouse reported only where a dialog takes it,
// and a mouse release that never came (a stop, the size notice, a key).
#include <gtest/gtest.h>
#include <vterm.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"

namespace {

using sample::DeclineAndQuit;
using sample::kCfg;
using sample::kEditor;
using sample::kPrompt;
using sample::kTitle;
using sample::OpenPlainGrey;

const char* kField = "My New Entry";
constexpr int kBarColumn = 26;  // a column of the entries' text
constexpr int kHighlight = 14;  // the bar: yellow on black
const std::string E = "\x1b";

PtyOptions Options(const std::string& term = "xterm-256color") {
  PtyOptions o;
  o.files = {{"QV.CFG", kCfg}, {"TOPIC.HLP", "a help topic\r\n"}};
  o.env["HELP"] = ".";
  o.term = term;
  return o;
}

// Opens the name field of a new set and empties it.
void OpenNameField(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kField));
  pty.Key("Ctrl+End");
  ASSERT_TRUE(pty.WaitGone(kField));
  pty.WaitQuiet();
}

// The text of row 10 from the name field's first column (28), trailing blanks cut.
std::string FieldText(Pty& pty) {
  std::string row = pty.RowText(10);
  return row.size() > 27 ? row.substr(27) : "";
}

TEST(InputE2E, TwoEscsTogetherEndNoDialog) {
  // In the editor: the tone, and the editor stays.
  {
    Pty pty(Options());
    OpenPlainGrey(pty);
    std::string before = pty.Snapshot();
    int bells = pty.Bells();
    pty.Send(E + E);
    pty.WaitQuiet(300);
    EXPECT_EQ(pty.Bells(), bells + 1) << "one refused key";
    EXPECT_FALSE(pty.Contains(kPrompt));
    EXPECT_EQ(pty.Snapshot(), before);
    // Esc Esc z: Alt+Esc, then z (no key of the editor either).
    pty.Send(E + E + "z");
    pty.WaitQuiet(300);
    EXPECT_EQ(pty.Bells(), bells + 3);
    EXPECT_FALSE(pty.Contains(kPrompt));
    DeclineAndQuit(pty);
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
  // In the name field: the field stays; Esc Esc x types the x.
  {
    Pty pty(Options());
    OpenNameField(pty);
    pty.Send(E + E);
    pty.WaitQuiet(300);
    EXPECT_TRUE(pty.Contains("Enter Name for Colors"));
    EXPECT_FALSE(pty.Contains(kPrompt));
    EXPECT_FALSE(pty.Contains(kEditor));
    pty.Send(E + E + "x");
    ASSERT_TRUE(pty.WaitText("Enter Name for Colors: x"));
    // In the help list: the list stays, and the field does not end under it.
    pty.Key("F1");
    ASSERT_TRUE(pty.WaitText("TOPIC"));
    pty.WaitQuiet();
    std::string help = pty.ScreenText();
    pty.Send(E + E);
    pty.WaitQuiet(300);
    EXPECT_EQ(pty.ScreenText(), help);
    pty.Key("Esc");
    ASSERT_TRUE(pty.WaitText("Enter Name for Colors: x"));
    pty.Key("Enter");
    ASSERT_TRUE(pty.WaitText(kEditor));
    DeclineAndQuit(pty);
  }
}

// Replies and strings that terminals send, and sequences longer than any key's.
struct NotAKey {
  const char* name;
  std::string bytes;
};
const NotAKey kNotKeys[] = {
    {"OSC ending in BEL", E + "]11;rgb:0000/0000/0000\a"},
    {"OSC ending in ST", E + "]11;rgb:0000/0000/0000" + E + "\\"},
    {"DCS", E + "P1$r0;1m" + E + "\\"},
    {"APC", E + "_Gi=1;OK" + E + "\\"},
    {"PM and SOS", E + "^privacy" + E + "\\" + E + "Xstart" + E + "\\"},
    {"a CSI of 200 bytes", E + "[" + std::string(196, '1') + ";5~"},
};

TEST(InputE2E, ControlStringsAndLongSequencesTypeNothing) {
  Pty pty(Options());
  OpenPlainGrey(pty);
  std::string editor = pty.Snapshot();
  for (const NotAKey& k : kNotKeys) {
    SCOPED_TRACE(k.name);
    pty.Send(k.bytes);
    pty.WaitQuiet(200);
    EXPECT_EQ(pty.Snapshot(), editor) << "no colour stepped";
  }
  DeclineAndQuit(pty);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);

  Pty field(Options());
  OpenNameField(field);
  field.Type("Harbour");
  for (const NotAKey& k : kNotKeys) {
    SCOPED_TRACE(k.name);
    int bells = field.Bells();
    field.Send(k.bytes);
    field.WaitQuiet(200);
    EXPECT_EQ(FieldText(field), "Harbour");
    EXPECT_LE(field.Bells(), bells + 2) << "a beep for each string at most";
  }
  field.Key("Esc");
  ASSERT_TRUE(field.WaitText(kEditor));
  DeclineAndQuit(field);
}

TEST(InputE2E, EightBitIntroducersInASingleByteLocaleAreSequences) {
  PtyOptions o = Options();
  o.env["LC_ALL"] = "C";
  Pty pty(o);
  OpenNameField(pty);
  pty.Type("ab");
  pty.Send("\x9b" "D");  // 8-bit CSI D: Left
  pty.Type("X");
  pty.Send("\x9d" "11;rgb:0000/0000/0000\x9c");  // an OSC reply, 8-bit
  pty.Send("\x9b" + std::string(100, '2') + "~");
  pty.Type("Y");
  ASSERT_TRUE(pty.WaitText("Enter Name for Colors: aXY"));
  pty.WaitQuiet();
  EXPECT_EQ(FieldText(pty), "aXY");
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kEditor));
  DeclineAndQuit(pty);
}

// The keypad in application mode, whichever terminal type is in use.
TEST(InputE2E, TheKeypadTypesTheSameCharactersUnderEveryTerminal) {
  const std::string keypad = E + "Oq" + E + "Or" + E + "Os" + E + "On" + E + "Ot" + E + "Ok" + E + "Om" + E + "Oj" +
                             E + "Oo" + E + "Op" + E + "Ow" + E + "Oy";
  for (const char* term : {"xterm-256color", "rxvt-unicode", "vt100", "linux", "screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    Pty pty(Options(term));
    pty.StartCapture();
    OpenNameField(pty);
    pty.Send(keypad);
    ASSERT_TRUE(pty.WaitText("Enter Name for Colors: 123.4+-*/079")) << pty.RowText(10);
    pty.WaitQuiet();
    EXPECT_TRUE(pty.Contains("Enter Name for Colors")) << "the field is still open";
    // Plain digits as the keypad sends them outside application mode.
    pty.Type("56");
    ASSERT_TRUE(pty.WaitText("Enter Name for Colors: 123.4+-*/07956"));
    pty.Key("Enter");
    ASSERT_TRUE(pty.WaitText(kEditor));
    std::string out = pty.Captured();
    EXPECT_EQ(out.find(E + "="), std::string::npos) << "the keypad is not switched to application mode";
    EXPECT_EQ(out.find(E + "[?1h"), std::string::npos) << "nor the cursor keys";
    DeclineAndQuit(pty);
  }
}

TEST(InputE2E, TheMouseIsReportedOnlyWhileTheListWaits) {
  // Each step: a key (none at the start), the text that then shows (and
  // the one that goes), and whether the mouse is reported there.
  struct Step {
    const char* key;
    const char* shows;
    const char* goes;
    bool reported;
  };
  const Step steps[] = {
      {nullptr, kTitle, nullptr, true},  {"Enter", kField, nullptr, false},  {"F1", "TOPIC", nullptr, false},
      {"Esc", kField, "TOPIC", false},   {"Enter", kEditor, nullptr, false}, {"Esc", kPrompt, nullptr, false},
      {"n", kTitle, nullptr, true},
  };
  Pty pty(Options());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shows);
    if (step.key) pty.Key(step.key);
    if (step.goes) {
      ASSERT_TRUE(pty.WaitGone(step.goes));
    }
    ASSERT_TRUE(pty.WaitText(step.shows)) << pty.ScreenText();
    pty.WaitQuiet();  // also keeps the next key from arriving together with this one
    EXPECT_EQ(pty.MouseMode() != VTERM_PROP_MOUSE_NONE, step.reported);
  }
  // A click still works there.
  pty.Click(11, kBarColumn);
  pty.WaitQuiet();
  EXPECT_EQ(pty.Attr(11, kBarColumn), kHighlight);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Five sets: the list shows "Add New Color" on row 10, Set A..Set E on rows
// 11..15 (names long enough for the bar to reach kBarColumn).
const std::string kFive = [] {
  std::string cfg = "; five\r\n";
  for (char c = 'A'; c <= 'E'; ++c)
    cfg += "% Colors     7   7   7   7   7   7   7   7   7    7  Set " + std::string(1, c) + " of five sets\r\n";
  return cfg;
}();

// The list row that holds the bar, 0 when none does.
int BarRow(Pty& pty) {
  for (int row = 10; row <= 18; ++row)
    if (pty.Attr(row, kBarColumn) == kHighlight) return row;
  return 0;
}

// Starts on the five sets and presses on Set B, which moves the bar there.
void PressOnSetB(Pty& pty) {
  ASSERT_TRUE(pty.WaitText("Set E"));
  pty.WaitQuiet();
  pty.MouseDown(12, kBarColumn);
  pty.WaitQuiet();
  ASSERT_EQ(BarRow(pty), 12) << "the press moved the bar to Set B";
}

// The options of a run on the five sets.
PtyOptions FiveSets() {
  PtyOptions o = Options();
  o.files = {{"QV.CFG", kFive}};
  return o;
}

// A press on Set B whose release never comes, then what loses the release.
struct LostRelease {
  const char* name;
  void (*lose)(Pty& pty);
};
const LostRelease kLostReleases[] = {
    {"a stop and resume",
     [](Pty& pty) {
       pty.Signal(SIGTSTP);  // without job control the stop is skipped; the terminal is given back and taken again
       pty.WaitQuiet();
       pty.Signal(SIGCONT);
       pty.WaitQuiet();
       pty.LoseMouseUp(12, kBarColumn);  // let go while stopped
     }},
    {"the size notice",
     [](Pty& pty) {
       pty.Resize(20, 70);
       ASSERT_TRUE(pty.WaitText("needs a terminal"));
       pty.MouseUp(12, kBarColumn);  // comes while the notice shows
       pty.WaitQuiet();
       pty.Resize(25, 80);
       ASSERT_TRUE(pty.WaitText(kTitle));
       pty.WaitQuiet();
     }},
};

TEST(InputE2E, ALostReleaseDoesNotFreezeTheList) {
  for (const LostRelease& c : kLostReleases) {
    SCOPED_TRACE(c.name);
    Pty pty(FiveSets());
    PressOnSetB(pty);
    c.lose(pty);
    // The next click is a click of its own: it moves the bar.
    pty.Click(14, kBarColumn);
    pty.WaitQuiet();
    EXPECT_EQ(BarRow(pty), 14);
    pty.Key("Down");
    pty.WaitQuiet();
    EXPECT_EQ(BarRow(pty), 15);
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
}

TEST(InputE2E, AKeyWhileAPressIsOutstandingCountsAsItsRelease) {
  Pty pty(FiveSets());
  PressOnSetB(pty);
  pty.LoseMouseUp(12, kBarColumn);
  pty.Key("Down");
  pty.WaitQuiet();
  EXPECT_EQ(BarRow(pty), 13);
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.Key("F1");
  pty.WaitQuiet();
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.Key("y");
  EXPECT_EQ(pty.WaitExit(), 0);
  std::string saved = pty.ReadFile("QV.CFG");
  size_t setC = saved.find("Set C of five sets\r\n");
  ASSERT_NE(setC, std::string::npos) << saved;
  size_t line = saved.rfind("\r\n", setC) + 2;
  EXPECT_EQ(saved.compare(line, 8, "  Colors"), 0) << "Set C, the one the key chose, is saved active:\n" << saved;
  EXPECT_EQ(saved.find("  Colors", saved.find("\r\n") + 2), line) << "and no other:\n" << saved;
}

}  // namespace
