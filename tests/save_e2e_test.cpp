// The save and the read of QV.CFG through the real program in a terminal:
// two runs saving the same file at once, leftovers of a killed save, a set
// past entry 65,536, the owner of a file saved by root, a folder without read
// permission; a FIFO, a device and a very long read ended by stop signals,
// and out of memory while reading. The terminal must come back in order and
// QV.CFG must be the old file or the complete new one.
#include <gtest/gtest.h>
#include <vterm.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/shared_folder.h"

namespace {

namespace fs = std::filesystem;

using namespace program_texts;

const char* kReading = "Reading QV.CFG...";
const char* kNotFound = "Sorry,  can't find QV.CFG";
constexpr int kPromptlyMs = 3000;  // a generous limit for "at once"

// Opens the entry at row `entry` of the list (0 is "Add New Color"), steps
// slot 1 with the keys and answers Y at the prompt, without waiting for the
// result.
void OpenEditAndConfirm(Pty& pty, int entry, const std::vector<std::string>& keys) {
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  for (int i = 0; i < entry; ++i) pty.Key("Down");
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kEditor)) << pty.ScreenText();
  for (const std::string& k : keys) pty.Key(k);
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
}

// Opens the first set, steps slot 1 once, saves and ends the run after the completion line.
void SaveStepAndEnd(Pty& pty) {
  OpenEditAndConfirm(pty, 1, {"F1"});
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kDone)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
}

// Waits for the completion line or the error screen; true for completion.
bool WaitSaveResult(Pty& pty, std::string& screen) {
  for (int waited = 0; waited < 20000; waited += 50) {
    if (pty.Contains(kDone) || pty.Contains(kError)) break;
    pty.WaitOutput(50);
  }
  screen = pty.ScreenText();
  return pty.Contains(kDone);
}

TEST(SaveE2E, TwoRunsSavingAtOnceNeverBothSucceed) {
  constexpr int kTrials = 4;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    SharedFolder folder;
    folder.Write("QV.CFG", kCfg);
    Pty first({.folder = folder.path});
    Pty second({.folder = folder.path});
    OpenEditAndConfirm(first, 1, {"F1"});
    OpenEditAndConfirm(second, 2, {"F2"});
    first.Key("Y");
    second.Key("Y");
    std::string firstScreen, secondScreen;
    bool firstDone = WaitSaveResult(first, firstScreen);
    bool secondDone = WaitSaveResult(second, secondScreen);
    EXPECT_NE(firstDone, secondDone) << firstScreen << secondScreen;
    Pty& loser = firstDone ? second : first;
    EXPECT_TRUE(loser.Contains(std::string(kError) + " 75")) << loser.ScreenText();
    first.Key("x");
    second.Key("x");
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_EQ(second.WaitExit(), 0);
    ExpectRestored(first, "first run");
    ExpectRestored(second, "second run");
    // The winner's set is saved and active; the backup is the file both read.
    std::string saved = folder.Read("QV.CFG");
    std::string winnerName = firstDone ? "Plain Grey" : "Harbour Lights";
    std::string loserName = firstDone ? "Harbour Lights" : "Plain Grey";
    EXPECT_NE(saved.find("  Colors  " + std::string(firstDone ? "   8  15 112" : "  30  16 112")), std::string::npos)
        << saved;
    EXPECT_NE(saved.find(winnerName), std::string::npos);
    EXPECT_NE(saved.find(loserName), std::string::npos);
    EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
  }
}

TEST(SaveE2E, ALeftoverOfAKilledSaveIsRemovedByTheNextSave) {
  SharedFolder folder;
  folder.Write("QV.CFG", kCfg);
  folder.Write("QV.CFG~qv-color~k1LLedXy", "half a file");
  folder.Write("QV-CFG.BAK~qv-color~k1LLedXy", "half a backup");
  folder.Write("QV.CFG.new.k1LLed", "the user's, of an older shape");
  Pty pty({.folder = folder.path});
  SaveStepAndEnd(pty);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG", "QV.CFG.new.k1LLed"}));
  EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg);
}

TEST(SaveE2E, ASetOfANameTooLongToHoldIsSavedWholeAndAChangeInItIsError75) {
  // A name of 2 MB: the table holds its start, the save copies the rest
  // from QV.CFG and checks it as it goes. Another program's same-size change
  // of one byte of it while the question waits is error 75, nothing replaced.
  std::string name(2 * 1024 * 1024, 'n');
  for (size_t i = 0; i < name.size(); i += 4099) name[i] = static_cast<char>('a' + i % 26);
  const std::string head = kHead + kPlain.substr(0, 53);  // an inactive set, Harbour Lights the active one
  const std::string file = head + name + "\r\n" + kHarbour + "\r\n" + kTail;
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed by another program" : "saved");
    SharedFolder folder;
    folder.Write("QV.CFG", file);
    Pty pty({.folder = folder.path});
    OpenEditAndConfirm(pty, 1, {"F1"});
    std::string other = file;
    if (changed) {
      const size_t at = head.size() + name.size() / 2;
      other[at] = 'X';
      int fd = ::open(folder.At("QV.CFG").c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, "X", 1, static_cast<off_t>(at)), 1);
      ::close(fd);
    }
    pty.Key("Y");
    std::string screen;
    bool done = WaitSaveResult(pty, screen);
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    const std::string now = folder.Read("QV.CFG");
    if (changed) {
      EXPECT_FALSE(done);
      EXPECT_NE(screen.find(std::string(kError) + " 75"), std::string::npos) << screen;
      EXPECT_EQ(now, other) << "the other program's change stays";
      EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV.CFG"}));
    } else {
      EXPECT_TRUE(done) << screen;
      ASSERT_EQ(now.size(), file.size());
      EXPECT_EQ(now.substr(0, kHead.size() + 8), kHead + "  Colors") << "the active set now";
      EXPECT_NE(now.substr(0, head.size()), kHead + "  " + kPlain.substr(2, 51)) << "slot 1 stepped";
      EXPECT_EQ(now.substr(head.size()), name + "\r\n% " + kHarbour.substr(2) + "\r\n" + kTail)
          << "every byte of the name, and the set active before marked";
      EXPECT_EQ(folder.Read("QV-CFG.BAK"), file);
    }
  }
}

TEST(SaveE2E, ASetPastEntry65536IsOpenedAndSaved) {
  constexpr int kSets = 65'537;
  std::string file = kHead;
  for (int i = 1; i <= kSets; ++i) {
    std::string name = "Set " + std::to_string(i);
    file += (i == 1 ? "  " : "% ") + kPlain.substr(2, 51) + name + "\r\n";
  }
  file += kTail;
  SharedFolder folder;
  folder.Write("QV.CFG", file);
  Pty pty({.folder = folder.path});
  ASSERT_TRUE(pty.WaitText(kTitle, 30000)) << pty.ScreenText();
  // Down to the last entry, in batches that the program takes in as they come.
  constexpr int kBatch = 512;
  std::string down = "\x1bOB";  // Down in the application cursor mode the program sets
  for (int sent = 0; sent < kSets;) {
    int n = std::min(kBatch, kSets - sent);
    std::string keys;
    for (int i = 0; i < n; ++i) keys += down;
    pty.Send(keys);
    sent += n;
    pty.WaitQuiet(20, 20000);
  }
  ASSERT_TRUE(pty.WaitText("Set 65537", 30000)) << pty.ScreenText();
  pty.Key("Enter");
  ASSERT_TRUE(pty.WaitText(kEditor, 30000)) << pty.ScreenText();
  pty.Key("F1");
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kDone, 30000)) << pty.ScreenText();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  std::string saved = folder.Read("QV.CFG");
  EXPECT_NE(saved.find("\r\n  Colors     8  15 112  11  48   7 112  15 112    8  Set 65537\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n% Colors     7  15 112  11  48   7 112  15 112    8  Set 1\r\n"), std::string::npos)
      << "set 1 is marked inactive, not overwritten";
  EXPECT_EQ(folder.Read("QV-CFG.BAK"), file);
}

TEST(SaveE2E, ASaveByRootKeepsTheUsersOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file belongs to another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "needs the user nobody as the file's owner";
  SharedFolder folder;
  folder.Write("QV.CFG", kCfg);
  ASSERT_EQ(::chown(folder.At("QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(folder.At("QV.CFG").c_str(), 0600), 0);
  Pty pty({.folder = folder.path});
  SaveStepAndEnd(pty);
  struct stat st {};
  ASSERT_EQ(::stat(folder.At("QV.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(folder.Read("QV.CFG"), kCfg);
}

TEST(SaveE2E, AFolderWithoutReadPermissionSavesAndSaysDone) {
  // Root reads every folder: the program runs as nobody then, in a folder of nobody's.
  PtyOptions o;
  if (!RunAsNobody(o)) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
  SharedFolder folder;
  folder.Write("QV.CFG", kCfg);
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_EQ(::chown(folder.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(folder.At("QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  o.folder = folder.path;
  Pty pty(o);
  OpenEditAndConfirm(pty, 1, {"F1"});
  ASSERT_EQ(::chmod(folder.path.c_str(), 0300), 0);
  pty.Key("Y");
  std::string screen;
  EXPECT_TRUE(WaitSaveResult(pty, screen)) << screen;
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  ::chmod(folder.path.c_str(), 0700);
  EXPECT_EQ(folder.Read("QV-CFG.BAK"), kCfg);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV-CFG.BAK", "QV.CFG"}));
}

// A QV.CFG that is no regular file, and the signal that ends the run.
struct NotAFileCase {
  const char* what;
  const char* target;  // "fifo" is made in the folder
  int signal;
};

TEST(SaveE2E, AFifoOrADeviceAsQvCfgGivesTheStartUpScreenAtOnce) {
  const NotAFileCase cases[] = {
      {"a FIFO, SIGTERM", "fifo", SIGTERM},
      {"a FIFO, Ctrl-C", "fifo", SIGINT},
      {"/dev/zero, SIGTERM", "/dev/zero", SIGTERM},
      {"/dev/zero, SIGHUP", "/dev/zero", SIGHUP},
      {"/dev/null, SIGQUIT", "/dev/null", SIGQUIT},
      {"a folder, SIGTERM", "folder", SIGTERM},
  };
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder folder;
    ASSERT_EQ(::mkfifo(folder.At("fifo").c_str(), 0644), 0);
    ::mkdir(folder.At("folder").c_str(), 0755);
    ASSERT_EQ(::symlink(c.target, folder.At("QV.CFG").c_str()), 0);
    Pty pty({.folder = folder.path});
    ASSERT_TRUE(pty.WaitText(kNotFound, kPromptlyMs)) << pty.ScreenText();
    EXPECT_TRUE(pty.Contains(kReading));
    pty.Signal(c.signal);
    EXPECT_EQ(pty.WaitExit(kPromptlyMs), 0) << "SIGQUIT too ends the run like SIGTERM";
    ExpectRestored(pty, c.what);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV.CFG", "fifo", "folder"})) << "no core file";
  }
}

TEST(SaveE2E, AStopSignalEndsAVeryLongReadAtOnce) {
  // A QV.CFG of 16 GB (sparse: NUL bytes, dropped by the reading rules) takes
  // many seconds to read; the reading message is on the screen meanwhile and
  // a stop signal ends the run at once with the terminal restored.
  constexpr off_t kSize = 16LL * 1024 * 1024 * 1024;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    SharedFolder folder;
    folder.Write("QV.CFG", "; head\r\n");
    ASSERT_EQ(::truncate(folder.At("QV.CFG").c_str(), kSize), 0);
    Pty pty({.folder = folder.path});
    ASSERT_TRUE(pty.WaitText(kReading, kPromptlyMs)) << "the message comes before the read";
    pty.Signal(sig);
    int status = pty.WaitExit(kPromptlyMs);
    if (status == -1) pty.Signal(SIGKILL);
    EXPECT_EQ(status, 0) << "the read ends at the signal";
    ExpectRestored(pty, "stopped read");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QV.CFG"})) << "no core file";
  }
}

// One failure and the line it leaves on standard error.
struct FailureCase {
  const char* name;
  void (*setup)(SharedFolder&);   // the folder before the run
  std::vector<std::string> args;  // the program's arguments
  bool asNobody;                  // root's rights would hide the failure
  void (*session)(Pty&, SharedFolder&);  // from the start to the error screen
  std::string line;               // after "qv-color: "
};

// Makes the folder fido with kCfg as its QV.CFG, then gives name (fido or its
// QV.CFG) the permission bits mode.
// As root the program runs as nobody, whose file QV.CFG then is: only mode
// denies what the case is about.
void Fido(SharedFolder& f, const std::string& name, mode_t mode) {
  fs::create_directory(f.At("fido"));
  f.Write("fido/QV.CFG", kCfg);
  if (const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr)
    ::chown(f.At("fido/QV.CFG").c_str(), nobody->pw_uid, nobody->pw_gid);
  ::chmod(f.At(name).c_str(), mode);
}

// Waits for the start-up screen.
void StartUpScreen(Pty& pty, SharedFolder&) {
  ASSERT_TRUE(pty.WaitText("put the file QV.CFG")) << pty.ScreenText();
  EXPECT_TRUE(pty.Contains(kNotFound));
}

// Opens the first set, steps it and answers Y; then waits for the error screen.
void SaveFails(Pty& pty, SharedFolder&) {
  OpenEditAndConfirm(pty, 1, {"F1"});
  pty.Key("Y");
  ASSERT_TRUE(pty.WaitText(kError)) << pty.ScreenText();
}

TEST(SaveE2E, EveryFailureNamesItsStepFileAndReasonOnStandardError) {
  const FailureCase cases[] = {
      {"QV.CFG without read permission",
       [](SharedFolder& f) {
         f.Write("QV.CFG", kCfg);
         ::chmod(f.At("QV.CFG").c_str(), 0);
       },
       {}, true, StartUpScreen, "error 70: cannot read QV.CFG: Permission denied"},
      {"a folder argument without read permission on its QV.CFG", [](SharedFolder& f) { Fido(f, "fido/QV.CFG", 0); },
       {"fido"}, true, StartUpScreen, "error 70: cannot read fido/QV.CFG: Permission denied"},
      {"a folder argument that cannot be written", [](SharedFolder& f) { Fido(f, "fido", 0555); },
       {"fido"}, true, SaveFails, "error 70: cannot create a file in fido: Permission denied"},
      {"QV.CFG changed while the set was edited", [](SharedFolder& f) { f.Write("QV.CFG", kCfg); }, {}, false,
       [](Pty& pty, SharedFolder& f) {
         OpenEditAndConfirm(pty, 1, {"F1"});
         f.Write("QV.CFG", kCfg + "; a line added by another program\r\n");
         pty.Key("Y");
         ASSERT_TRUE(pty.WaitText(std::string(kError) + " 75")) << pty.ScreenText();
       },
       "error 75: QV.CFG was changed by another program while you edited it; nothing was written"},
      {"a backup that is a folder",
       [](SharedFolder& f) {
         f.Write("QV.CFG", kCfg);
         fs::create_directory(f.At("QV-CFG.BAK"));
       },
       {}, false, SaveFails, "error 75: cannot replace QV-CFG.BAK: it is no regular file; nothing was written"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder folder;
    c.setup(folder);
    PtyOptions o{.args = c.args, .stderrTerminal = false, .folder = folder.path};
    if (c.asNobody) {
      if (!RunAsNobody(o)) {
        std::cout << "skipped as root without setpriv and the user nobody: " << c.name << "\n";
        continue;
      }
      ::chmod(folder.path.c_str(), 0755);  // nobody may enter it
    }
    std::string before = folder.Read("QV.CFG");
    Pty pty(o);
    c.session(pty, folder);
    if (::testing::Test::HasFatalFailure()) return;
    pty.Key("x");
    EXPECT_EQ(pty.WaitExit(), 0);
    ExpectRestored(pty, c.name);
    // The first line; after a failed save the set that was not saved follows
    // (unsaved_e2e_test).
    std::string lines = pty.StderrText();
    EXPECT_EQ(lines.substr(0, lines.find('\n') + 1), "qv-color: " + c.line + "\n") << lines;
  }
}

TEST(SaveE2E, OutOfMemoryWhileReadingIsError7) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer cannot start under a limit of the address space";
#endif
  // A block of 1,500,000 sets (100 MB) under a limit of 128 MB of address
  // space, which the program alone stays well within. (A long line is no
  // such case: the table holds only its start.)
  SharedFolder folder;
  {
    std::ofstream out(folder.At("QV.CFG"), std::ios::binary);
    out << kHead;
    for (int i = 0; i < 1'500'000; ++i)
      out << "% Colors    23  31  48  27 113  27  48  30 113   19  Scheme " << i << "\r\n";
    out << kTail;
  }
  Pty pty({.program = "/bin/sh",
           .args = {"-c", std::string("ulimit -v 131072 && exec ") + QV_BINARY},
           .folder = folder.path});
  ASSERT_TRUE(pty.WaitText(std::string(kError) + " 7", 30000)) << pty.ScreenText();
  EXPECT_FALSE(pty.Contains(kNotFound));
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  ExpectRestored(pty, "out of memory");
}

}  // namespace
