// Abuse of the whole program through the real terminal: hostile QV.CFG files
// (binary bytes, a 100 MB line, NUL and Ctrl-Z in the block, control bytes in
// names, 10,000 sets, values far beyond 16 bits), saves that cannot finish
// (a QV-CFG.BAK that is a folder) or go through a symbolic link, and the
// terminal taken away: signals, a hang-up and a too small window in the list,
// the editor and the name field. The terminal must come back in order and
// QV.CFG must be the old or the complete new file.
#include <gtest/gtest.h>
#include <vterm.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
const std::string kGreen = "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen";
const std::string kHead = "; reader setup\r\nUsername      Jo Doe\r\n";
const std::string kTail = "; end of schemes\r\nAreafile      AREAS.BBS\r\n";
const std::string kCfg = kHead + kPlain + "\r\n" + kHarbour + "\r\n" + kGreen + "\r\n" + kTail;

const char* kTitle = "Current Colors Defined";
const char* kPrompt = "Do you want to write the new values to QV.CFG ?";
const char* kDone = "Done. The old QV.CFG file is renamed to QV-CFG.BAK";
const char* kEditor = "Area-Description";
const char* kNameField = "Enter Name for Colors: ";

// The colour-set line of ten values and a name, in the file's layout.
std::string SetLine(bool active, const std::vector<int>& v, const std::string& name) {
  std::string line = active ? "  Colors  " : "% Colors  ";
  for (size_t i = 0; i < v.size(); ++i) {
    std::string n = (v[i] < 0 ? "" : " ") + std::to_string(v[i]);
    line += (i == 9 ? " " : "") + std::string(4 - n.size(), ' ') + n;
  }
  return line + "  " + name;
}

// The terminal as the program must leave it.
void ExpectRestored(Pty& pty, const std::string& how) {
  EXPECT_FALSE(pty.AltScreen()) << how;
  EXPECT_EQ(pty.MouseMode(), VTERM_PROP_MOUSE_NONE) << how;
  EXPECT_TRUE(pty.CursorVisible()) << how;
}

// Bytes of a seeded random generator, none of them in `banned`.
std::string RandomBytes(size_t n, unsigned seed, const std::string& banned) {
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) {
    char c = static_cast<char>(random() & 0xFF);
    if (banned.find(c) == std::string::npos) s += c;
  }
  return s;
}

// Random lines of bytes that keep to the reading rules as they stand (no NUL,
// CR, LF or Ctrl-Z inside) and never hold "COLOR" in any case, each with CR LF.
std::string BinaryLines(int count, unsigned seed) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += RandomBytes(1 + (seed * 7 + i * 13) % 90, seed + i, std::string("\0\r\n\x1a" "Cc", 6)) + "\r\n";
  return text;
}

// Sends the keys from the list to the given state.
void Reach(Pty& pty, const std::string& state) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  if (state == "editor") {
    pty.Keys({"Down", "Enter"});
    ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  } else if (state == "name field") {
    pty.Key("Enter");
    ASSERT_TRUE(pty.WaitText(kNameField)) << pty.ScreenText();
  }
  pty.WaitQuiet();
}

// Ends a run from the list: Esc and the farewell.
void LeaveFromList(Pty& pty) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.WaitQuiet();
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText("Kind regards")) << pty.ScreenText();
  pty.Key("x");
}

// Opens the set `downs` entries below "Add New Color", leaves the editor after
// `keys` and answers Y.
void OpenAndSave(Pty& pty, int downs, const std::vector<std::string>& keys = {}) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  for (int i = 0; i < downs; ++i) pty.Key("Down");
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  for (const std::string& k : keys) pty.Key(k);
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  pty.Key("Y");
}

// ---- hostile files ----------------------------------------------------------

struct InputCase {
  const char* name;
  std::function<std::string()> file;   // QV.CFG
  int downs;                           // the set to open and save; -1: none
  std::vector<std::string> keys;       // in the editor
  std::function<void(Pty&)> inList;    // checks of the pick list
  std::function<std::string(const std::string&)> saved;  // QV.CFG after the run, from the old one
  std::string endText;                 // text the last screen shows
  bool editorOpens = true;             // false: opening the set fails
};

const std::string kNulBlock = "  Co" + std::string(1, '\0') + "lors    30  31 112  27  79  23  48  14 113    8  Har" +
                              std::string(2, '\0') + "bour\r\n" + kPlain + "\r\n\x1a" + kGreen + "\r\n" + kTail;
const std::string kEscName = "\x1b[2J\x1b[31mRED\x07\x1b]0;t\x07\x08\x0e\x0f\x9b""5n";
// The same name as the terminal must show it: the CP437 picture of each byte.
const std::string kEscGlyphs = "←[2J←[31mRED•←]0;t•◘♫☼¢5n";

// A block of 10,000 sets named "Set 1".."Set 10000", the second one active.
std::string TenThousandSets() {
  std::string text = kHead;
  for (int i = 1; i <= 10000; ++i) text += SetLine(i == 2, {i % 16, 7, 112, 11, 48, 7, 112, 15, 112, 8}, "Set " + std::to_string(i)) + "\r\n";
  return text + kTail;
}

const InputCase kInputs[] = {
    {"BinaryFileWithoutABlock",
     [] { return RandomBytes(200000, 1, "Cc"); },
     -1, {}, nullptr, [](const std::string& old) { return old; },
     "Sorry, can't find the Colors configuration line in QV.CFG..."},

    {"BinaryLinesAroundTheBlock",
     [] { return BinaryLines(300, 2) + kPlain + "\r\n" + kHarbour + "\r\n" + BinaryLines(300, 3); },
     1, {"F1"},
     [](Pty& pty) { EXPECT_TRUE(pty.Contains("Plain Grey")) << pty.ScreenText(); },
     [](const std::string&) {
       return BinaryLines(300, 2) + SetLine(true, {8, 15, 112, 11, 48, 7, 112, 15, 112, 8}, "Plain Grey") +
              "\r\n% Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n" + BinaryLines(300, 3);
     },
     kDone},

    {"HundredMegabyteLineBeforeTheBlock",
     [] { return std::string(100 << 20, 'x') + "\r\n" + kPlain + "\r\n" + kHarbour + "\r\n"; },
     1, {},
     [](Pty& pty) { EXPECT_TRUE(pty.Contains("** Harbour Lights **")); },
     [](const std::string&) {
       return std::string(100 << 20, 'x') + "\r\n" + "  " + kPlain.substr(2) + "\r\n% " + kHarbour.substr(2) + "\r\n";
     },
     kDone},

    {"AMegabyteNameIsCutInTheListAndSavedWhole",
     [] { return kHead + kHarbour + "\r\n" + kPlain.substr(0, 53) + std::string(1 << 20, 'n') + "\r\n"; },
     2, {"F3"},
     [](Pty& pty) {
       EXPECT_EQ(pty.RowText(12).find(std::string(36, 'n') + " "), pty.RowText(12).find('n')) << pty.ScreenText();
       EXPECT_EQ(pty.RowText(12).find(std::string(37, 'n')), std::string::npos);
     },
     [](const std::string&) {
       return kHead + "% " + kHarbour.substr(2) + "\r\n" +
              SetLine(true, {7, 15, 113, 11, 48, 7, 112, 15, 112, 8}, std::string(1 << 20, 'n')) + "\r\n";
     },
     kDone},

    {"NulAndCtrlZInTheBlock",
     [] { return kHead + kNulBlock; },
     1, {},
     [](Pty& pty) {
       EXPECT_TRUE(pty.Contains("** Harbour **")) << pty.ScreenText();
       EXPECT_TRUE(pty.Contains("Plain Grey"));
       EXPECT_FALSE(pty.Contains("Green Screen")) << "nothing after Ctrl-Z is read";
     },
     [](const std::string&) {
       return kHead + "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour\r\n" + kPlain + "\r\n";
     },
     kDone},

    {"ControlBytesInANameShowAsGlyphs",
     [] { return kHead + SetLine(false, {7, 15, 112, 11, 48, 7, 112, 15, 112, 8}, kEscName) + "\r\n" + kHarbour + "\r\n"; },
     1, {"F2"},
     [](Pty& pty) {
       EXPECT_TRUE(pty.Contains(kEscGlyphs)) << pty.ScreenText();
       EXPECT_TRUE(pty.Contains(kTitle)) << "an ESC [2J reached the terminal";
       EXPECT_EQ(pty.Bells(), 0) << "a BEL reached the terminal";
       EXPECT_TRUE(pty.AltScreen());
       EXPECT_NE(pty.MouseMode(), VTERM_PROP_MOUSE_NONE);
     },
     [](const std::string&) {
       return kHead + SetLine(true, {7, 0, 112, 11, 48, 7, 112, 15, 112, 8}, kEscName) + "\r\n% " + kHarbour.substr(2) + "\r\n";
     },
     kDone},

    {"TenThousandSetsScrollAndTheLastOneSaves",
     TenThousandSets, 10000, {"Alt+F1"},
     [](Pty& pty) { EXPECT_TRUE(pty.Contains("Set 6")) << pty.ScreenText(); },
     [](const std::string& old) {
       std::string expected = old;
       std::string active = SetLine(true, {2, 7, 112, 11, 48, 7, 112, 15, 112, 8}, "Set 2");
       expected.replace(expected.find(active), 2, "% ");
       std::string last = SetLine(false, {0, 7, 112, 11, 48, 7, 112, 15, 112, 8}, "Set 10000");
       expected.replace(expected.find(last), last.size(), SetLine(true, {16, 7, 112, 11, 48, 7, 112, 15, 112, 8}, "Set 10000"));
       return expected;
     },
     kDone},

    // Beyond -32768..32767 a value is held at the nearest end. Such a colour
    // cannot be shown: opening the set is error 5, and nothing is written.
    {"ValuesFarBeyond16BitsFailTheEditorAndLeaveTheFile",
     [] { return kHead + "  Colors  1e9 9e9 8e9 9e9 7e4 1e5 4e9 1e19 9e9 7e4   Huge\r\n" + kTail; },
     1, {}, nullptr, [](const std::string& old) { return old; },
     "An unexpected error occurred. Error Nr:  5", false},

    {"NegativeValuesFarBeyond16BitsFailTheEditorAndLeaveTheFile",
     [] { return kHead + "  Colors  -1e9 -9e9 -8e9 -7e4 -1e5 -4e9 -1e19 -&H1 -7e4 -6e4  Low\r\n" + kTail; },
     1, {}, nullptr, [](const std::string& old) { return old; },
     "An unexpected error occurred. Error Nr:  5", false},
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

struct AbuseInputs : ::testing::TestWithParam<InputCase> {};

TEST_P(AbuseInputs, ProgramCopesAndTheFileIsOldOrCompleteNew) {
  const InputCase& c = GetParam();
  const std::string old = c.file();
  PtyOptions o;
  o.files["QV.CFG"] = old;
  Pty pty(o);
  if (c.downs >= 0) {
    ASSERT_TRUE(pty.WaitText(kTitle, 60000)) << pty.ScreenText();
    pty.WaitQuiet();
    if (c.inList) c.inList(pty);
    for (int i = 0; i < c.downs; ++i) pty.Key("Down");
    if (c.downs > 7) {
      std::string last = "Set " + std::to_string(c.downs);
      ASSERT_TRUE(pty.WaitText(last, 120000)) << "the list did not scroll to the end\n" << pty.ScreenText();
    }
    pty.WaitQuiet();
    pty.Key("Enter");
    if (c.editorOpens) {
      ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
      for (const std::string& k : c.keys) pty.Key(k);
      pty.Key("Esc");
      ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
      pty.Key("Y");
    }
  }
  ASSERT_TRUE(pty.WaitText(c.endText, 60000)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(60000), 0);
  ExpectRestored(pty, c.name);
  std::string now = pty.ReadFile("QV.CFG");
  std::string expected = c.saved(old);
  EXPECT_TRUE(now == expected) << "QV.CFG has " << now.size() << " bytes, " << expected.size() << " expected";
  if (now != old) {
    EXPECT_TRUE(pty.ReadFile("QV-CFG.BAK") == old) << "the backup is not the old file";
    EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
  } else {
    EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AbuseInputs, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Control bytes of a name reach the terminal only as pictures, in a UTF-8
// locale as the CP437 glyphs and without one as their ASCII stand-ins.
TEST(AbuseNames, ControlBytesInANameNeverReachTheTerminal) {
  struct Case {
    const char* locale;
    std::string shown;
  };
  const Case cases[] = {{"C.UTF-8", kEscGlyphs}, {"C", "<[2J<[31mRED·<]0;t·"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    PtyOptions o;
    o.env["LC_ALL"] = c.locale;
    o.files["QV.CFG"] = kHead + SetLine(false, {7, 15, 112, 11, 48, 7, 112, 15, 112, 8}, kEscName) + "\r\n";
    Pty pty(o);
    ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
    pty.WaitQuiet();
    bool mouse = pty.MouseMode() != VTERM_PROP_MOUSE_NONE;
    bool cursor = pty.CursorVisible();
    EXPECT_TRUE(pty.Contains(c.shown)) << pty.ScreenText();
    EXPECT_EQ(pty.Bells(), 0);
    EXPECT_TRUE(pty.AltScreen());
    EXPECT_TRUE(mouse) << "the list reports the mouse";
    EXPECT_FALSE(cursor) << "no cursor behind the list";
    // Moving onto the entry and off again paints it twice more.
    pty.Keys({"Down", "Up"});
    pty.WaitQuiet();
    EXPECT_TRUE(pty.Contains(c.shown)) << pty.ScreenText();
    EXPECT_EQ(pty.Bells(), 0);
    EXPECT_NE(pty.MouseMode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_FALSE(pty.CursorVisible());
    LeaveFromList(pty);
    EXPECT_EQ(pty.WaitExit(), 0);
    ExpectRestored(pty, c.locale);
  }
}

// ---- saves in awkward places ------------------------------------------------

// Runs qv-color through a shell that first prepares the folder with `setup`.
PtyOptions Prepared(const std::string& setup) {
  PtyOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", setup + " && exec " + std::string(QV_BINARY)};
  o.files["QV.CFG"] = kCfg;
  return o;
}

TEST(AbuseSave, ABackupThatIsAFolderFailsTheSaveAndLosesNothing) {
  Pty pty(Prepared("mkdir QV-CFG.BAK && printf keep > QV-CFG.BAK/inside"));
  OpenAndSave(pty, 1, {"F1"});
  ASSERT_TRUE(pty.WaitText("An unexpected error occurred. Error Nr:")) << pty.ScreenText();
  EXPECT_FALSE(pty.Contains(kDone));
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  ExpectRestored(pty, "backup folder");
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  EXPECT_EQ(pty.ReadFile("QV-CFG.BAK/inside"), "keep");
  EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"})) << "a temporary file was left";
}

TEST(AbuseSave, ALinkedConfigurationStaysALinkWithTheNewFileBehindIt) {
  Pty pty(Prepared("mkdir real && mv QV.CFG real/quorvan.cfg && ln -s real/quorvan.cfg QV.CFG"));
  OpenAndSave(pty, 1, {"F1"});
  ASSERT_TRUE(pty.WaitText(kDone)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  std::string expected = kHead + SetLine(true, {8, 15, 112, 11, 48, 7, 112, 15, 112, 8}, "Plain Grey") + "\r\n% " +
                         kHarbour.substr(2) + "\r\n" + kGreen + "\r\n" + kTail;
  EXPECT_EQ(pty.ReadFile("real/quorvan.cfg"), expected);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), expected) << "read through the link";
  EXPECT_EQ(pty.ReadFile("QV-CFG.BAK"), kCfg);
  EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG", "real"}));
  EXPECT_TRUE(std::filesystem::is_symlink(pty.Dir() + "/QV.CFG"));
}

// ---- the terminal taken away ------------------------------------------------

const char* const kStates[] = {"list", "editor", "name field"};

struct EndCase {
  const char* name;
  int signal;  // 0: the terminal is closed instead
};
const EndCase kEnds[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"hang-up", 0}};

TEST(AbuseTerminal, SignalsAndHangUpEndTheRunWithTheTerminalAndFileInOrder) {
  for (const char* state : kStates) {
    for (const EndCase& end : kEnds) {
      std::string what = std::string(end.name) + " in the " + state;
      SCOPED_TRACE(what);
      PtyOptions o;
      o.files["QV.CFG"] = kCfg;
      Pty pty(o);
      Reach(pty, state);
      if (HasFatalFailure()) return;
      if (end.signal) {
        pty.Signal(end.signal);
      } else {
        pty.CloseMaster();
      }
      EXPECT_EQ(pty.WaitExit(), 0);
      if (end.signal) ExpectRestored(pty, what);
      EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
      EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
    }
  }
}

struct SizeCase {
  int rows, cols;
};
const SizeCase kSmallSizes[] = {{23, 80}, {24, 79}, {12, 40}};

TEST(AbuseTerminal, TooSmallAWindowShowsTheNoticeAndTheRunGoesOnWhenLargeAgain) {
  for (const char* state : kStates) {
    for (const SizeCase& size : kSmallSizes) {
      std::string what = std::to_string(size.cols) + " x " + std::to_string(size.rows) + " in the " + state;
      SCOPED_TRACE(what);
      PtyOptions o;
      o.files["QV.CFG"] = kCfg;
      Pty pty(o);
      Reach(pty, state);
      if (HasFatalFailure()) return;
      pty.Resize(size.rows, size.cols);
      std::string notice = "This one is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) + ".";
      ASSERT_TRUE(pty.WaitText(notice)) << pty.ScreenText();
      pty.Resize(25, 80);
      std::string back = std::string(state) == "list" ? kTitle : std::string(state) == "editor" ? kEditor : kNameField;
      ASSERT_TRUE(pty.WaitText(back)) << pty.ScreenText();
      ASSERT_TRUE(pty.WaitGone(notice)) << pty.ScreenText();
      pty.WaitQuiet();
      // The run goes on from where it was, back to the list and out.
      if (std::string(state) == "name field") {
        pty.Key("Enter");
        ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
      }
      if (std::string(state) != "list") {
        pty.Key("Esc");
        ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
        pty.Key("n");
      }
      LeaveFromList(pty);
      EXPECT_EQ(pty.WaitExit(), 0);
      ExpectRestored(pty, what);
      EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
      EXPECT_EQ(pty.Files(), std::vector<std::string>{"QV.CFG"});
    }
  }
}

}  // namespace
