// The whole program through the real terminal: one table of scenarios, each
// with its QV.CFG fixture, the keys and clicks of a user, what the screen must
// show (texts, where they stand, their colours) and the files afterwards,
// byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/shared_folder.h"

namespace {

// A set line holds "Colors", ten numbers and the name. A leading '%' marks an inactive set, and
// two blanks mark the active one, which the list shows between "** **". Each of the first nine
// numbers is an attribute: background times 16 plus foreground, so 23 is foreground 7 on
// background 1.
const std::string kPlain = "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey";
const std::string kHarbour = "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights";
const std::string kGreen = "% Colors    10  14  32   2  47  10  32  15  47    8  Green Screen";
// Head and tail frame the block of sets. A save has to give them back byte for byte, CRLF
// included. Put together without a block between them, they are the fixture for a file that has no
// Colors line.
const std::string kHead = "; reader setup\r\nUsername      Jo Doe\r\nAddress       2:280/1208.14\r\n";
const std::string kTail = "; end of schemes\r\nAreafile      AREAS.BBS\r\n";

// The sample: three sets, the second one active.
std::string Cfg(const std::string& block) { return kHead + block + kTail; }
// Built at start-up from the strings above. Within one source file such objects are initialized in
// the order they are defined, so this must stay below kHead, kTail and the three set lines, and
// above kScenarios, which copies it.
const std::string kCfg = Cfg(kPlain + "\r\n" + kHarbour + "\r\n" + kGreen + "\r\n");

// One step of a user's session.
struct Step {
  // Key, Type, Wait, See and Absent use text, See and Click use row and col, and Exit uses no
  // field but the kind. See and Absent look at the screen as it stands, so a scenario puts a Wait
  // or a Click before them to let the program catch up.
  enum Kind { Key, Type, Wait, See, Absent, Click, Exit } kind;
  std::string text;
  // Left at 0 by the steps that have no place on the screen.
  int row = 0, col = 0;
  int fg = -1;  // -1: any colour
};
// These helpers keep the scenario tables short. Fields they don't name keep their defaults, so a
// step made by K, T, W or Gone has no place and no colour.
Step K(std::string key) { return {Step::Key, std::move(key)}; }
Step T(std::string text) { return {Step::Type, std::move(text)}; }
Step W(std::string text) { return {Step::Wait, std::move(text)}; }
// The text stands at (row, col), in foreground fg when given.
Step S(int row, int col, std::string text, int fg = -1) { return {Step::See, std::move(text), row, col, fg}; }
// Passes at once if the text is not there yet, so it proves something only after a Wait for a text
// of the screen that replaces the old one.
Step Gone(std::string text) { return {Step::Absent, std::move(text)}; }
Step C(int row, int col) { return {Step::Click, "", row, col}; }
// Also stands before a Wait in FileWithoutBlock: what the program left on the terminal can still
// be read after it has ended.
Step End() { return {Step::Exit, ""}; }

// The leading control byte keeps this marker apart from the contents of a real fixture. The hex
// escape ends before the 'm', which is no hex digit.
constexpr const char* kMissing = "\x01missing";

// One run of the program from start to exit. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores, as GoogleTest demands.
struct Scenario {
  const char* name;
  // File name and bytes, put in the folder before the program starts. An empty list gives the run
  // without a QV.CFG.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Step> steps;
  std::vector<std::pair<std::string, std::string>> after;  // expected files (kMissing: absent)
};

// The pick list of kCfg: item width 20, so the dialog spans columns 18..61;
// entries from row 10 at column 23; OK on row 11 and Cancel on row 17 at columns 50..55.
const std::vector<Step> kList = {W("Current Colors Defined"), S(7, 29, "Current Colors Defined"),
                                 S(10, 23, "Add New Color"), S(11, 23, "Plain Grey"),
                                 S(12, 23, "** Harbour Lights **"), S(13, 23, "Green Screen")};
// The last character is a blank. Wait cuts it off, but See compares it too: 53 characters from
// column 10 end with that blank in column 62.
const char* kPrompt = "Do you want to write the new values to QV.CFG ?  Y/N ";
// The colour tells how the run went: foreground 7 when Esc leaves the first list straight away, 14
// once an edit screen and its question have been shown.
const char* kFarewell = "Kind regards, Pellorin & Ruvaske";
// Shown after a successful save, and therefore the text to wait for before the backup is compared.
// The failing save checks that it is absent.
const char* kDone = "Done. The old QV.CFG file is renamed to QV-CFG.BAK";

// Appends the parts in the order given, so a scenario can start with the shared checks of kList
// and go on with its own steps.
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The expected numbers follow from the keys. F1 to F10 step the number of that position and Alt
// with the key adds 16 to it: F4 turns 27 into 28, Alt+F1 turns 7 into 23. The foreground wraps
// without touching the background, so F2 turns 15 into 0. In SaveAnInactiveSetMakesItActive ";"
// acts like F1 and takes 23 on to 24, F10 takes 8 to 9 and Alt+F8 takes 15 to 31. Saving also
// moves the '%': the saved set loses it and the formerly active one gets it.
const Scenario kScenarios[] = {
    {"CancelInTheFirstList",
     {{"QV.CFG", kCfg}},
     Join({kList, {K("Esc"), W(kFarewell), S(24, 20, kFarewell, 7), Gone("Current Colors"), End()}}),
     {{"QV.CFG", kCfg}, {"QV-CFG.BAK", kMissing}}},

    {"MissingConfiguration",
     {},
     {W("put the file QV.CFG"), S(1, 20, "Reading QV.CFG...", 7), S(3, 20, "Sorry,  can't find QV.CFG", 7),
      S(5, 20, "Place this QBasic program in"), S(6, 20, "the same directory where you"),
      S(7, 20, "put the file QV.CFG"), K("x"), End()},
     {{"QV.CFG", kMissing}}},

    {"FileWithoutBlock",
     {{"QV.CFG", kHead + kTail}},
     // The message is repeated on the restored terminal, where it stays.
     {End(), W("Sorry, can't find the Colors configuration line in QV.CFG...")},
     {{"QV.CFG", kHead + kTail}}},

    {"BlockOfZeroSets",
     {{"QV.CFG", kHead + "COLORS follow\r\n" + kTail}},
     {W("Add New Color"), S(10, 27, "Add New Color"), S(11, 27, "            "), K("Esc"), W(kFarewell), End()},
     {{"QV-CFG.BAK", kMissing}}},

    {"DeclinedEditLeavesTheFileAndReopensItsValues",
     {{"QV.CFG", kCfg}},
     Join({kList,
           {K("Down"), K("Enter"), W("Area-Description"), K("Alt+F1"), K("F2"), K("Esc"), W(kPrompt),
            S(20, 10, kPrompt, 14), K("n"), W("Current Colors Defined"), S(11, 23, "Plain Grey"),
            S(12, 23, "** Harbour Lights **"), K("Down"), K("Enter"), W("Area-Description"),
            K("Esc"), W(kPrompt), K("Esc"), W("Current Colors Defined"), K("Esc"), W(kFarewell),
            S(24, 20, kFarewell, 14), End()}}),
     {{"QV.CFG", kCfg}, {"QV-CFG.BAK", kMissing}}},

    {"SaveAnInactiveSetMakesItActive",
     {{"QV.CFG", kCfg}},
     Join({kList,
           {K("Down"), K("Enter"), W("Area-Description"), K("Alt+F1"), K(";"), K("F2"), K("PgDn"),
            W("═ READ ═"), K("F10"), K("Alt+F8"), K("Esc"), W(kPrompt), K("Y"), W(kFarewell),
            S(22, 10, kDone, 14), S(24, 20, kFarewell, 14), End()}}),
     {{"QV.CFG", Cfg("  Colors    24   0 112  11  48   7 112  31 112    9  Plain Grey\r\n"
                     "% Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n" +
                     kGreen + "\r\n")},
      {"QV-CFG.BAK", kCfg}}},

    {"SmallYSavesTheActiveSet",
     {{"QV.CFG", kCfg}},
     Join({kList, {K("Down"), K("Down"), K("Enter"), W("Area-Description"), K("F4"), K("Esc"), W(kPrompt),
                   K("y"), W(kDone), End()}}),
     {{"QV.CFG", Cfg(kPlain + "\r\n" + "  Colors    30  31 112  28  79  23  48  14 113    8  Harbour Lights\r\n" +
                     kGreen + "\r\n")},
      {"QV-CFG.BAK", kCfg}}},

    {"NewSetIsAddedAfterTheBlock",
     {{"QV.CFG", kCfg}},
     Join({kList,
           {K("Enter"), W("Enter Name for Colors: "), S(10, 5, "Enter Name for Colors: My New Entry"),
            K("Ctrl+End"), T("Point Blue"), K("Enter"), W("Area-Description"), K("Alt+F1"), K("Esc"),
            W(kPrompt), K("Y"), W(kDone), End()}}),
     {{"QV.CFG", Cfg(kPlain + "\r\n% Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n" +
                     kGreen + "\r\n  Colors    23   7   7   7   7   7   7   7   7    7  Point Blue\r\n")},
      {"QV-CFG.BAK", kCfg}}},

    {"EscInTheNameFieldGivesTheDefaultName",
     {{"QV.CFG", kCfg}},
     Join({kList, {K("Enter"), W("Enter Name for Colors: "), T("xyz"), K("Esc"), W("Area-Description"),
                   K("Esc"), W(kPrompt), K("Y"), W(kDone), End()}}),
     {{"QV.CFG", Cfg(kPlain + "\r\n% Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n" +
                     kGreen + "\r\n  Colors     7   7   7   7   7   7   7   7   7    7  My New Entry\r\n")}}},

    {"DeclinedNewSetLeavesNoEntry",
     {{"QV.CFG", kCfg}},
     Join({kList, {K("Enter"), W("Enter Name for Colors: "), K("Ctrl+End"), T("Ghost"), K("Enter"),
                   W("Area-Description"), K("Esc"), W(kPrompt), K("N"), W("Current Colors Defined"),
                   S(13, 23, "Green Screen"), S(14, 23, "            "), K("Esc"), W(kFarewell),
                   S(24, 20, kFarewell, 14), End()}}),
     {{"QV.CFG", kCfg}, {"QV-CFG.BAK", kMissing}}},

    {"ValueThatCannotBeWrittenFailsBeforeAnyFileChanges",
     {{"QV.CFG", Cfg("  Colors     7  15 112  11  48   7 112  15 112 1000  Too Wide\r\n")}},
     {W("Too Wide"), K("Down"), K("Enter"), W("Area-Description"), K("Esc"), W(kPrompt), K("Y"),
      W("An unexpected error occurred. Error Nr:  5 "),
      S(1, 1, "An unexpected error occurred. Error Nr:  5 ", 7), Gone(kDone), End()},
     {{"QV.CFG", Cfg("  Colors     7  15 112  11  48   7 112  15 112 1000  Too Wide\r\n")},
      {"QV-CFG.BAK", kMissing}}},

    {"MouseChoosesASetWithTwoClicks",
     {{"QV.CFG", kCfg}},
     Join({kList, {C(13, 25), S(13, 23, "Green Screen", 14), C(13, 25), W("Area-Description"), K("Esc"), W(kPrompt), K("n"),
                   W("Current Colors Defined"), C(17, 52), W(kFarewell), End()}}),
     {{"QV.CFG", kCfg}, {"QV-CFG.BAK", kMissing}}},
};

// Plays one step; the failure message names it.
void Play(Pty& pty, const Step& s, const std::string& where) {
  // A text that never shows is fatal, as the keys after it would reach the wrong screen. The other
  // checks are not, so one run can report several differences.
  switch (s.kind) {
    case Step::Key:
      pty.Key(s.text);
      break;
    case Step::Type:
      pty.Type(s.text);
      break;
    // For a text of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the wait would
    // be for an empty text. Blank areas are therefore checked with See.
    case Step::Wait:
      // The screen's rows are read without their trailing blanks.
      ASSERT_TRUE(pty.WaitText(s.text.substr(0, s.text.find_last_not_of(' ') + 1))) << where << ": \"" << s.text << "\" never showed\n" << pty.ScreenText();
      // The text can show before the rest of the screen is drawn. The See and Absent steps that
      // follow need the finished screen.
      pty.WaitQuiet(60);
      break;
    case Step::See: {
      // Columns count cells, so compare glyph by glyph.
      std::string got;
      // One byte of the text stands for one cell, so a See text must be plain ASCII. "═ READ ═",
      // whose double lines take three bytes each in UTF-8, is used in a Wait for that reason.
      for (int c = 0; c < static_cast<int>(s.text.size()); ++c) got += pty.Glyph(s.row, s.col + c);
      EXPECT_EQ(got, s.text) << where << " at row " << s.row << ", column " << s.col << "\n" << pty.ScreenText();
      if (s.fg >= 0)
        for (int c = 0; c < static_cast<int>(s.text.size()); ++c) {
          // A blank shows no foreground, so its colour says nothing and is left out of the
          // comparison.
          if (s.text[c] != ' ') {
            EXPECT_EQ(pty.Fg(s.row, s.col + c), s.fg) << where << " colour of \"" << s.text << "\"";
          }
        }
      break;
    }
    case Step::Absent:
      EXPECT_FALSE(pty.Contains(s.text)) << where << ": \"" << s.text << "\" should not show";
      break;
    case Step::Click:
      pty.Click(s.row, s.col);
      // A click may be followed directly by a See, as in MouseChoosesASetWithTwoClicks, where the
      // first click must have moved the bar to Green Screen before its colour is read.
      pty.WaitQuiet(60);
      break;
    case Step::Exit:
      // Status 0 is expected even where the run ends in a message, such as a missing QV.CFG or a
      // save that failed with an error number.
      EXPECT_EQ(pty.WaitExit(), 0) << where;
      EXPECT_FALSE(pty.AltScreen()) << where << ": the terminal was not restored";
      EXPECT_TRUE(pty.CursorVisible()) << where;
      break;
  }
}

// GoogleTest finds this through the namespace of Scenario. Without it a parameter would be printed
// as a dump of its raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Holds no state: each scenario builds its own terminal and files in the test body, so the
// scenarios don't depend on their order.
struct ProgramE2E : ::testing::TestWithParam<Scenario> {};

// Lays out the files, plays the steps and then compares the folder. Every scenario has an End
// step, so the program has exited and its writes are done when the files are read.
TEST_P(ProgramE2E, Scenario) {
  const Scenario& sc = GetParam();
  PtyOptions o;
  for (const auto& [name, bytes] : sc.files) o.files[name] = bytes;
  Pty pty(o);
  for (size_t i = 0; i < sc.steps.size(); ++i) {
    // Steps count from 1 over the joined list. kList has six, so "step 7" is the first one a
    // scenario adds after it.
    Play(pty, sc.steps[i], "step " + std::to_string(i + 1));
    // A failed ASSERT leaves Play but not this function. Without this check the remaining keys
    // would still be sent and the files compared after a broken session.
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const auto& [name, bytes] : sc.after) {
    // Compares contents, not pointers, since bytes is a std::string.
    if (bytes == kMissing) {
      EXPECT_FALSE(pty.FileExists(name)) << name << " should not exist";
    } else {
      EXPECT_EQ(pty.ReadFile(name), bytes) << name;
    }
  }
  // Nothing but the two files ever appears in the folder.
  for (const std::string& f : pty.Files()) EXPECT_TRUE(f == "QV.CFG" || f == "QV-CFG.BAK") << "stray file " << f;
}

// The last argument names each test after its scenario, giving for example
// Runs/ProgramE2E.Scenario/CancelInTheFirstList, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Runs, ProgramE2E, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the folder cannot be written, the save fails with its error number and
// QV.CFG stays as it was. Root may write anywhere, so it is tried only as a user.
// Root writes into read-only folders: the program runs as nobody then.
TEST(ProgramE2EFolder, ReadOnlyFolderFailsTheSaveAndKeepsTheFile) {
  PtyOptions o;
  // The skip leaves the test here, before a folder is made or its mode changed.
  if (!RunAsNobody(o)) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
  // A folder made beforehand, so that QV.CFG is the user's own (as root:
  // nobody's) from the start and only the folder refuses.
  SharedFolder folder;
  // Lets an account other than the owner enter the folder and read it, which the program needs
  // when it runs as nobody.
  ASSERT_EQ(::chmod(folder.path.c_str(), 0755), 0);
  folder.Write("QV.CFG", kCfg);
  // Giving a file away takes root, so an ordinary user gets nullptr and skips this; the file is
  // already that user's own.
  if (const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr) {
    ASSERT_EQ(::chown(folder.At("QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  o.folder = folder.path;
  // Keeps standard error apart from the screen, so that its exact line can be read below.
  o.stderrTerminal = false;
  Pty pty(o);
  // The list on the screen shows that QV.CFG has been read, so taking away the write permission
  // next can upset the save but not the start.
  ASSERT_TRUE(pty.WaitText("Current Colors Defined"));
  // Takes write permission from the owner too, which matters when the test runs as an ordinary
  // user. Existing files keep their own modes, but creating or renaming one changes the folder and
  // is refused.
  ASSERT_EQ(::chmod(folder.path.c_str(), 0555), 0);
  // Enter on the first entry adds a set, the second Enter accepts the name offered, and Y starts
  // the save that has to fail.
  for (Step s : {K("Enter"), W("Enter Name for Colors: "), K("Enter"), W("Area-Description"), K("Esc"),
                 W(kPrompt), K("Y"), W("An unexpected error occurred. Error Nr:  70 "), End()})
    Play(pty, s, "read-only folder");
  EXPECT_EQ(folder.Read("QV.CFG"), kCfg);
  std::string lines = pty.StderrText();
  // Compares the first line with its line end. If there is no newline, npos + 1 is 0, the cut is
  // empty and the comparison fails as it should.
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            "qv-color: error 70: cannot create a file in " + folder.path + ": Permission denied\n")
      << "the current folder is named in full";
  ::chmod(folder.path.c_str(), 0755);
}

}  // namespace

namespace {

// An unnamed namespace opened again in the same source file is the same namespace, so the tests
// below can use kCfg, kList and Play from above.
const char* kTitle = "Current Colors Defined";
const char* kNotFound = "Sorry,  can't find QV.CFG";

// The name of every file under folder, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
  // Folders are listed too, as in "HELP" followed by "HELP/HERE.HLP". The iterator's order is
  // unspecified, hence the sort; it goes by bytes, which puts capitals before small letters.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// --help and --version answer without touching the terminal.
TEST(ProgramE2EArguments, HelpAndVersionAnswerWithoutTheScreen) {
  // The text for "-h" is a different line of the help than the one for "--help", so the two cases
  // together look at more than its first line.
  struct Case { const char* arg; const char* shows; } cases[] = {
      {"--help", "Usage: qv-color [OPTION]... [FOLDER]"}, {"--version", "qv-color 1.0.0"}, {"-h", "Alt+F1 .. Alt+F10"}};
  for (const Case& c : cases) {
    PtyOptions o;
    o.args = {c.arg};
    o.files["QV.CFG"] = kCfg;
    o.rows = 60;  // the whole text stays on the screen
    Pty pty(o);
    EXPECT_EQ(pty.WaitExit(), 0) << c.arg;
    EXPECT_TRUE(pty.WaitText(c.shows)) << c.arg << "\n" << pty.ScreenText();
    // No mouse reporting switched on and no colour left behind: the shell gets its terminal back
    // as it was.
    EXPECT_EQ(pty.MouseMode(), 0) << c.arg;
    EXPECT_TRUE(pty.PenReset()) << c.arg;
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

TEST(ProgramE2EArguments, HelpEndsWithWhereToReadMore) {
  // With standard output away from the terminal the text arrives as plain bytes, so the final line
  // can be compared together with its newline.
  Pty pty({.args = {"--help"}, .stdoutTerminal = false});
  EXPECT_EQ(pty.WaitExit(), 0);
  const std::string text = pty.StdoutText();
  const std::string last = "More: 'man qv-color' (every key, file and error number); 'qv-color --version'.\n";
  // Must be fatal: for a shorter text the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(text.size(), last.size()) << text;
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

// A command line the program does not understand: one line on standard
// error, exit status 2, nothing drawn, no file touched.
TEST(ProgramE2EArguments, AWrongCommandLineSaysSoInOneLineWithStatusTwo) {
  // The cases also fix which complaint wins. An unknown option beats -h on either side of it,
  // "-hx" is taken letter by letter and blames 'x', and after "--" even "--help" counts as a
  // folder. The escape byte in a folder name must come out as the four characters \033, so that it
  // cannot act on the terminal.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--bogus"}, "qv-color: unknown option '--bogus'; try 'qv-color --help'"},
      {{"-x", "--help"}, "qv-color: unknown option '-x'; try 'qv-color --help'"},
      {{"--colour", "QV.CFG"}, "qv-color: unknown option '--colour'; try 'qv-color --help'"},
      {{"fido", "--bogus"}, "qv-color: unknown option '--bogus'; try 'qv-color --help'"},
      {{"--bogus", "-h"}, "qv-color: unknown option '--bogus'; try 'qv-color --help'"},
      {{"-h", "--bogus"}, "qv-color: unknown option '--bogus'; try 'qv-color --help'"},
      {{"--version", "-hx"}, "qv-color: unknown option '-x'; try 'qv-color --help'"},
      {{"--help=yes"}, "qv-color: the option '--help' takes no value; try 'qv-color --help'"},
      {{"nowhere"}, "qv-color: 'nowhere' is neither a folder nor a file QV.CFG; name the folder that holds QV.CFG; "
                    "try 'qv-color --help'"},
      {{"fido/NOTES.TXT"}, "qv-color: 'fido/NOTES.TXT' is neither a folder nor a file QV.CFG; name the folder that "
                           "holds QV.CFG; try 'qv-color --help'"},
      {{"nowhere/QV.CFG"}, "qv-color: 'nowhere/QV.CFG' is neither a folder nor a file QV.CFG; name the folder that "
                           "holds QV.CFG; try 'qv-color --help'"},
      {{"fido\x1b[2J"}, "qv-color: 'fido\\033[2J' is neither a folder nor a file QV.CFG; name the folder that holds "
                         "QV.CFG; try 'qv-color --help'"},
      {{"fido", "other"}, "qv-color: one folder only, and 'other' is a second one; try 'qv-color --help'"},
      {{"fido", "--", "--help"}, "qv-color: one folder only, and '--help' is a second one; try 'qv-color --help'"},
      {{""}, "qv-color: the folder name is empty; try 'qv-color --help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The folder fido exists with its own QV.CFG, so the cases that begin with it fail on the
    // argument that follows and not on fido itself.
    Pty pty({.args = c.args,
             .files = {{"QV.CFG", kCfg}, {"fido/QV.CFG", kCfg}, {"fido/NOTES.TXT", "x"}},
             .stderrTerminal = false});
    EXPECT_EQ(pty.WaitExit(), 2);
    EXPECT_EQ(pty.StderrText(), c.line + "\n");
    // Gives late output time to arrive; counting straight after the exit could miss it.
    pty.WaitQuiet(60);
    EXPECT_EQ(pty.BytesWritten(), 0u) << "nothing drawn, nothing on standard output";
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
    EXPECT_EQ(pty.ReadFile("fido/QV.CFG"), kCfg);
    // This list covers the top level; the next check looks inside fido.
    EXPECT_EQ(pty.Files(), (std::vector<std::string>{"QV.CFG", "fido"}));
    EXPECT_EQ(FilesUnder(pty.Dir() + "/fido"), (std::vector<std::string>{"NOTES.TXT", "QV.CFG"}));
  }
}

// After "--" an argument that begins with "-" is the folder.
TEST(ProgramE2EArguments, DoubleDashEndsTheOptions) {
  // The current folder has no QV.CFG, so the set names can come from -fido alone.
  Pty pty({.args = {"--", "-fido"}, .files = {{"-fido/QV.CFG", kCfg}}});
  ASSERT_TRUE(pty.WaitText("** Harbour Lights **")) << pty.ScreenText();
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// qv-color FOLDER reads and saves FOLDER/QV.CFG, keeps the backup there and
// lists FOLDER/HELP first; the current folder's files are not looked at.
TEST(ProgramE2EFolder, TheFolderArgumentIsWhereEveryFileIsReadAndWritten) {
  // A valid file with another set name: if the program read the current folder, the list would
  // show "Not This One" instead of the sets of kCfg.
  const std::string decoy = Cfg("  Colors     7   7   7   7   7   7   7   7   7    7  Not This One\r\n");
  // The two help folders hold differently named topics, so the list opened by F1 tells which of
  // them was read.
  Pty pty({.args = {"fido"},
           .files = {{"QV.CFG", decoy},
                     {"HELP/HERE.HLP", "the current folder's topic\r\n"},
                     {"fido/QV.CFG", kCfg},
                     {"fido/HELP/FIDO.HLP", "the folder's own topic\r\n"}},
           .env = {{"HELP", ""}}});
  // Esc closes the topic list and returns to the name field. Ctrl+End there clears the offered
  // name, so what is typed next becomes the whole name.
  for (Step s : Join({kList, {Gone("Not This One"), K("Enter"), W("Enter Name for Colors: "), K("F1"),
                              W("Information is available on the following topics"), W("FIDO"), Gone("HERE"),
                              K("Esc"), W("Enter Name for Colors: "), K("Ctrl+End"), T("Point Blue"),
                              K("Enter"), W("Area-Description"), K("Alt+F1"), K("Esc"), W(kPrompt), K("Y"),
                              W(kDone), End()}}))
    Play(pty, s, "qv-color fido");
  EXPECT_EQ(pty.ReadFile("fido/QV.CFG"),
            Cfg(kPlain + "\r\n% Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n" + kGreen +
                "\r\n  Colors    23   7   7   7   7   7   7   7   7    7  Point Blue\r\n"));
  EXPECT_EQ(pty.ReadFile("fido/QV-CFG.BAK"), kCfg);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), decoy);
  // The full tree shows that the backup is the one new file and that it lies in fido.
  EXPECT_EQ(FilesUnder(pty.Dir()), (std::vector<std::string>{"HELP", "HELP/HERE.HLP", "QV.CFG", "fido", "fido/HELP",
                                                             "fido/HELP/FIDO.HLP", "fido/QV-CFG.BAK", "fido/QV.CFG"}))
      << "nothing written in the current folder";
}

// A relative HELP is the folder seen from where the program was started, also
// when the program works in another folder.
TEST(ProgramE2EFolder, ARelativeHelpVariableKeepsItsMeaningWithAFolderArgument) {
  // Both places have a topics folder. MINE shows that the name was resolved from the starting
  // folder, WRONG that it was resolved from fido.
  Pty pty({.args = {"fido"},
           .files = {{"fido/QV.CFG", kCfg}, {"topics/MINE.HLP", "my own topic\r\n"},
                     {"fido/topics/WRONG.HLP", "seen from the wrong folder\r\n"}},
           .env = {{"HELP", "topics"}}});
  for (Step s : {W(kTitle), K("Enter"), W("Enter Name for Colors: "), K("F1"),
                 W("Information is available on the following topics"), W("MINE"), Gone("WRONG"), K("Esc"),
                 W("Enter Name for Colors: "), K("Esc"), W("Area-Description"), K("Esc"), W(kPrompt), K("n"),
                 W(kTitle), K("Esc"), End()})
    Play(pty, s, "HELP=topics qv-color fido");
}

// The folder is entered once: renamed while the program runs, it is still
// the folder saved into, and nothing appears under its old name.
TEST(ProgramE2EFolder, AFolderRenamedDuringTheRunIsStillTheOneSaved) {
  Pty pty({.args = {"fido"}, .files = {{"fido/QV.CFG", kCfg}}});
  // The rename must wait for the list, which shows that the program has already entered the folder
  // and read the file.
  ASSERT_TRUE(pty.WaitText(kTitle));
  std::filesystem::rename(pty.Dir() + "/fido", pty.Dir() + "/moved");
  for (Step s : {K("Down"), K("Down"), K("Enter"), W("Area-Description"), K("F4"), K("Esc"), W(kPrompt), K("y"),
                 W(kDone), End()})
    Play(pty, s, "renamed folder");
  EXPECT_EQ(pty.ReadFile("moved/QV-CFG.BAK"), kCfg);
  // F4 changes one number, so the saved file has to differ from kCfg; the exact bytes of such a
  // save are compared in SmallYSavesTheActiveSet.
  EXPECT_NE(pty.ReadFile("moved/QV.CFG"), kCfg);
  // A folder made again under the old name would show up here as "fido".
  EXPECT_EQ(pty.Files(), std::vector<std::string>{"moved"});
}

// A folder that holds no readable QV.CFG gets the start-up screen, and the
// line on standard error names the file. (A folder that is not there is a
// wrong command line.)
TEST(ProgramE2EFolder, AFolderThatHoldsNoQvCfgGetsTheStartUpScreen) {
  // A slash at the end of the argument must not be doubled in the message. The fixture
  // cfg-folder/QV.CFG/x makes QV.CFG itself a folder, which gives error 75 instead of 53, while
  // the screen shows the same text for both.
  struct Case {
    const char* folder;
    std::string line;
  } cases[] = {
      {"empty", "qv-color: error 53: cannot read empty/QV.CFG: No such file or directory"},
      {"empty/", "qv-color: error 53: cannot read empty/QV.CFG: No such file or directory"},
      {"cfg-folder", "qv-color: error 75: cannot read cfg-folder/QV.CFG: it is no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Pty pty({.args = {c.folder},
             .files = {{"QV.CFG", kCfg}, {"NOTES.TXT", "x"}, {"empty/NOTES.TXT", "x"}, {"cfg-folder/QV.CFG/x", "x"}},
             .stderrTerminal = false});
    for (Step s : {W("put the file QV.CFG"), S(1, 20, "Reading QV.CFG...", 7), S(3, 20, kNotFound, 7), K("x"), End()})
      Play(pty, s, c.folder);
    EXPECT_EQ(pty.StderrText(), c.line + "\n");
    // The current folder has a good QV.CFG, which must be neither used in place of the one asked
    // for nor changed.
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

// NO_COLOR (set to anything but "") keeps colour out of the lines left in
// the shell; the screens keep theirs: they are the colours being edited.
TEST(ProgramE2EArguments, NoColorTakesTheColourOutOfTheShellLineOnly) {
  const std::string noBlock = "qv-color: Sorry, can't find the Colors configuration line in QV.CFG...";
  struct Case {
    const char* value;
    int fg;
  } cases[] = {{"1", 7}, {"", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("NO_COLOR=") + c.value);
    // A file without a block ends the program by itself and leaves its message in the shell, which
    // is the line whose colour is looked at.
    Pty shell({.files = {{"QV.CFG", kHead + kTail}}, .env = {{"NO_COLOR", c.value}}});
    EXPECT_EQ(shell.WaitExit(), 0);
    shell.WaitQuiet();
    // Fatal, because the colour of the first cell means something only if this line stands there.
    ASSERT_EQ(shell.RowText(1), noBlock);
    EXPECT_EQ(shell.Fg(1, 1), c.fg);
    // The bright colour 14 has to be set as a colour of its own, not made by adding bold.
    EXPECT_FALSE(shell.Bold(1, 1));

    Pty list({.files = {{"QV.CFG", kCfg}}, .env = {{"NO_COLOR", c.value}}});
    for (Step s : kList) Play(list, s, "list");
    // 14 is foreground 14 on background 0, the bar on Add New Color. The 112 below is 7 times 16,
    // foreground 0 on background 7, for an entry without the bar. Both must hold for either value
    // of NO_COLOR.
    EXPECT_EQ(list.Attr(10, 23), 14) << "the list's bar keeps its colours";
    EXPECT_EQ(list.Attr(11, 23), 112);
    list.Key("Esc");
    EXPECT_EQ(list.WaitExit(), 0);
  }
}

}  // namespace
