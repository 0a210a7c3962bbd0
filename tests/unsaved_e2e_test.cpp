// A save that fails hands the edited set to the user, through the real
// program: after the error line, standard error holds "the set was not
// saved; its line is:" and the set's line as the save would have written
// it, names escaped; and where this user cannot save QV.CFG at all (a folder
// that may not be written), the row under the picture says so before the
// edit begins on a terminal of 26 rows, and a line at the end says so too.
// A save that a stop cuts short (waiting for another program's lock) hands
// the set over as well.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/shared_folder.h"

namespace {

using namespace program_texts;

const char* const kUnsaved = "qv-color: the set was not saved; its line is:";
const char* const kNote = "You may not write the folder of QV.CFG (Permission denied): a save fails.";
// "Plain Grey" with slot 1 stepped once (F1: 7 to 8), as the save writes it.
const std::string kSteppedPlain = "  Colors     8  15 112  11  48   7 112  15 112    8  Plain Grey";

// The lines of a text, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Opens "Plain Grey", steps slot 1 and answers Y; waits for the error screen.
void StepAndSave(Pty& pty) {
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  pty.Keys({"F1", "Esc"});
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kError)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// A folder fido that the user of the run may enter but not write, with a
// QV.CFG the user may write; the options run the program on it (as nobody,
// for root) from the folder above, where standard error is kept.
struct ReadOnlyFolder {
  SharedFolder folder;
  PtyOptions options;
  bool ready = false;
  explicit ReadOnlyFolder(int rows) {
    options.rows = rows;
    options.stderrTerminal = false;
    options.args = {"fido"};
    if (!RunAsNobody(options)) return;
    if (::mkdir(folder.At("fido").c_str(), 0755) != 0) return;
    folder.Write("fido/QV.CFG", kCfg);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (::chown(folder.At("fido/QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
      if (::chmod(folder.path.c_str(), 0755) != 0) return;  // nobody may enter it
    }
    if (::chmod(folder.At("fido").c_str(), 0555) != 0) return;
    options.folder = folder.path;
    ready = true;
  }
  ~ReadOnlyFolder() { ::chmod(folder.At("fido").c_str(), 0755); }
};

TEST(UnsavedE2E, AFailedSaveLeavesTheSetsLineAndWhyQvCfgCannotBeSaved) {
  ReadOnlyFolder place(26);
  if (!place.ready) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
  Pty pty(place.options);
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitText(kNote)) << pty.ScreenText();
  EXPECT_EQ(pty.RowText(26), kNote) << "on the row under the picture, before the edit begins";
  EXPECT_EQ(pty.Fg(26, 1), 14) << "in yellow";
  StepAndSave(pty);
  EXPECT_EQ(Lines(pty.StderrText()),
            (std::vector<std::string>{
                "qv-color: error 70: cannot create a file in fido: Permission denied", kUnsaved, kSteppedPlain,
                "qv-color: QV.CFG cannot be saved by this user: the folder of QV.CFG (fido) may not be written: "
                "Permission denied"}));
  EXPECT_EQ(place.folder.Read("fido/QV.CFG"), kCfg);
}

TEST(UnsavedE2E, WithoutARowToSpareTheNoteIsOnlyInTheShell) {
  ReadOnlyFolder place(25);
  if (!place.ready) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
  Pty pty(place.options);
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.WaitQuiet();
  EXPECT_FALSE(pty.Contains("You may not write")) << pty.ScreenText();
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  pty.WaitQuiet();
  EXPECT_TRUE(pty.Contains(kUnchanged)) << pty.ScreenText();
  EXPECT_EQ(pty.StderrText(),
            "qv-color: QV.CFG cannot be saved by this user: the folder of QV.CFG (fido) may not be written: "
            "Permission denied\n");
}

TEST(UnsavedE2E, ASaveStoppedWhileItWaitsForTheLockLeavesTheSetsLineToo) {
  SharedFolder folder;
  folder.Write("QV.CFG", kCfg);
  Pty pty({.stderrTerminal = false, .folder = folder.path});
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  int other = ::open(folder.At("QV.CFG").c_str(), O_RDONLY);  // another program's lock
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  pty.Keys({"F1", "Esc"});
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kWorking)) << pty.ScreenText();
  pty.Key("Ctrl+c");
  EXPECT_EQ(pty.WaitExit(), 0);
  ::close(other);
  pty.WaitQuiet();
  EXPECT_TRUE(pty.Contains(kUnchanged)) << pty.ScreenText();
  EXPECT_EQ(Lines(pty.StderrText()), (std::vector<std::string>{kUnsaved, kSteppedPlain}));
  EXPECT_EQ(folder.Read("QV.CFG"), kCfg);
}

// Runs the program on a QV.CFG whose first set is named name, steps that set
// with key, and has another program change QV.CFG while the question waits,
// so that Y ends in error 75; the lines on standard error after the run.
std::vector<std::string> EditWhileAnotherProgramChangesTheFile(const std::string& name, const char* key) {
  const std::string cfg = kHead + "  Colors     7  15 112  11  48   7 112  15 112    8  " + name + "\r\n" + kTail;
  SharedFolder folder;
  folder.Write("QV.CFG", cfg);
  Pty pty({.stderrTerminal = false, .folder = folder.path});
  EXPECT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.Keys({"Down", "Enter"});
  EXPECT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  pty.Keys({key, "Esc"});
  EXPECT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  folder.Write("QV.CFG", cfg + "; a line of another program\r\n");
  pty.Key("Y");
  EXPECT_TRUE(pty.WaitText(std::string(kError) + " 75")) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  return Lines(pty.StderrText());
}

const char* const kChanged =
    "qv-color: error 75: QV.CFG was changed by another program while you edited it; nothing was written";

TEST(UnsavedE2E, TheSetsLineComesWithItsNameEscaped) {
  // The set's name holds an ESC [2J and a BEL; its line keeps them escaped.
  EXPECT_EQ(EditWhileAnotherProgramChangesTheFile("Dark\x1b[2J\a", "Alt+F3"),
            (std::vector<std::string>{kChanged, kUnsaved,
                                      "  Colors     7  15 128  11  48   7 112  15 112    8  Dark\\033[2J\\a"}));
}

TEST(UnsavedE2E, ASetWhoseNameIsHeldOnlyAsItsStartSaysSoAfterItsLine) {
  // A name far too long to be held whole (its rest stays in QV.CFG): the
  // line handed back gives the name's start, and the next line says so.
  const std::string name(200000, 'N');
  const std::vector<std::string> lines = EditWhileAnotherProgramChangesTheFile(name, "F1");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kChanged);
  EXPECT_EQ(lines[1], kUnsaved);
  const std::string stepped = "  Colors     8  15 112  11  48   7 112  15 112    8  ";
  EXPECT_EQ(lines[2].substr(0, stepped.size()), stepped);
  EXPECT_LT(lines[2].size(), stepped.size() + name.size()) << "the name is cut";
  EXPECT_EQ(lines[2].find_first_not_of('N', stepped.size()), std::string::npos) << "and holds only its start";
  EXPECT_EQ(lines[3], "qv-color: the set's name is longer than the line above shows: only its start was held.");
}

}  // namespace
