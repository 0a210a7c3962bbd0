// The whole program inside GNU screen, run in the pseudo-terminal with its
// default settings: Esc in the editor asks its question at once (screen holds
// a lone Esc back while the program inside reports the mouse), the line
// left in the shell stands on a row of its own (screen shows no alternate
// screen by default), and an Esc typed while the program ends, which screen
// passes on late, is the program's and never reaches the shell (inside
// tmux too, which holds a lone Esc back as well). screen reads no
// configuration of the machine's (/etc/screenrc) and none of the user's.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gnu_screen.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"

namespace {

using sample::kCfg;
using sample::kPrompt;
using sample::kTitle;
using sample::kUnchanged;
using sample::OpenPlainGrey;
using sample::RowHolding;

// What runs inside is ended by then (seconds), so that no screen session
// outlives a failed test.
const std::string kInnerLimit = "timeout --foreground 120 ";
// A lone Esc must reach the program without another key behind it, within this.
constexpr int kEscMs = 500;

// The options of a command line inside screen, with the sample QV.CFG.
PtyOptions InScreenWithSample(const ScreenDir& dir, const std::string& command, const std::string& rc = "/dev/null") {
  PtyOptions o = InScreen(dir, command, rc);
  o.files = {{"QV.CFG", kCfg}};
  return o;
}

TEST(ScreenE2E, GnuScreenIsInstalled) { ASSERT_EQ(access(kScreenBinary, X_OK), 0) << "the tests need GNU screen"; }

TEST(ScreenE2E, EscInTheEditorAsksAtOnceAndTheEditsAreSaved) {
  ScreenDir dir;
  Pty pty(InScreenWithSample(dir, "exec " + kInnerLimit + "\"$0\""));
  OpenPlainGrey(pty);
  pty.Key("F1");  // slot 1's text one step on
  pty.WaitQuiet();
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt, kEscMs)) << "Esc was held back:\n" << pty.ScreenText();
  pty.WaitQuiet();
  pty.Key("y");
  EXPECT_EQ(pty.WaitExit(), 0);
  std::string saved = pty.ReadFile("QV.CFG");
  EXPECT_NE(saved.find("  Colors     8  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"), std::string::npos)
      << saved;
}

const sample::RunEnd kScreenEnds[] = {
    {"Cancel in the list", true,
     [](Pty& pty) {
       ASSERT_TRUE(pty.WaitText(kTitle));
       pty.WaitQuiet();
       pty.Keys({"Tab", "Tab", "Enter"});  // an Esc would wait for the next key here: the list takes the mouse
     },
     kUnchanged},
    {"Esc twice in the list", true,
     [](Pty& pty) {
       ASSERT_TRUE(pty.WaitText(kTitle));
       pty.WaitQuiet();
       pty.Key("Esc");  // held back by screen until the next key
       pty.WaitQuiet();
       pty.Key("Esc");
     },
     kUnchanged},
    {"Ctrl-C in the editor", true, sample::CtrlCInTheEditor, kUnchanged},
    {"the start-up trap", false, sample::StartupTrapEndedByAKey, sample::kStartupLine},
};

TEST(ScreenE2E, TheLineLeftInTheShellStandsOnARowOfItsOwn) {
  for (const sample::RunEnd& c : kScreenEnds) {
    SCOPED_TRACE(c.name);
    ScreenDir dir;
    // The start-up trap's bell would show screen's visual bell over the last
    // rows for a while: a plain bell instead.
    std::string rc = dir.path + "/screenrc";
    std::ofstream(rc) << "vbell off\n";
    // Ctrl-C reaches only the program, as from an interactive shell.
    PtyOptions o = InScreenWithSample(
        dir, "trap '' INT; " + kInnerLimit + "\"$0\"; printf '[prompt]'; " + kInnerLimit + "sh -c 'read answer'", rc);
    if (!c.withConfig) o.files.clear();
    Pty pty(o);
    c.end(pty);
    ASSERT_TRUE(pty.WaitText("[prompt]")) << pty.ScreenText();
    pty.WaitQuiet();
    int row = RowHolding(pty, c.line);
    ASSERT_NE(row, 0) << "the line alone on a row:\n" << pty.ScreenText();
    EXPECT_EQ(pty.RowText(row + 1), "[prompt]") << pty.ScreenText();
    pty.Key("Enter");  // ends the shell, and screen with it
    EXPECT_EQ(pty.WaitExit(), 0);
  }
}

// Keys typed for the program while it ends, and how they are typed.
struct LateKeys {
  const char* name;
  void (*type)(Pty& pty);
};
const LateKeys kLateKeys[] = {
    // The README's advice for the list, when screen passed the first Esc on at once.
    {"a second Esc in the list 0.3 s after the first",
     [](Pty& pty) {
       pty.Key("Esc");
       std::this_thread::sleep_for(std::chrono::milliseconds(300));
       pty.Key("Esc");
     }},
    // Screen holds a lone Esc back for 300 ms: one typed late in the farewell
    // reaches the program only after the farewell's second.
    {"an Esc late in the farewell",
     [](Pty& pty) {
       pty.Keys({"Tab", "Tab", "Enter"});  // Cancel
       std::this_thread::sleep_for(std::chrono::milliseconds(800));
       pty.Key("Esc");
     }},
};

// After the run of `program` the shell reads a line and shows its bytes in hex.
std::string ThenTheShellReads(const std::string& program) {
  return "trap '' INT; " + kInnerLimit + program + "; printf '[prompt]'; " + kInnerLimit +
         "sh -c 'read -r line; printf \"[read:%s]\" "
         "\"$(printf %s \"$line\" | od -An -tx1 | tr -d \" \\\\n\")\"; read -r more'";
}

// Runs the program as o says, types the late keys, then x and Enter for the
// shell: the shell must read the x alone.
void ExpectTheShellReadsOnlyItsKeys(const PtyOptions& o, const LateKeys& c) {
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
  pty.WaitQuiet();
  c.type(pty);
  ASSERT_TRUE(pty.WaitText("[prompt]")) << pty.ScreenText();
  pty.WaitQuiet(700);  // longer than the terminal holds an Esc
  pty.Type("x\r");
  ASSERT_TRUE(pty.WaitText("[read:")) << pty.ScreenText();
  EXPECT_TRUE(pty.Contains("[read:78]")) << "the shell read only the x:\n" << pty.ScreenText();
  pty.Key("Enter");  // ends the shell, and the multiplexer with it
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(ScreenE2E, KeysTypedWhileTheProgramEndsNeverReachTheShell) {
  for (const LateKeys& c : kLateKeys) {
    SCOPED_TRACE(c.name);
    ScreenDir dir;
    std::string rc = dir.path + "/screenrc";
    std::ofstream(rc) << "vbell off\n";
    ExpectTheShellReadsOnlyItsKeys(InScreenWithSample(dir, ThenTheShellReads("\"$0\""), rc), c);
  }
}

// tmux holds a lone Esc back too (its escape-time, 500 ms by default).
TEST(ScreenE2E, InsideTmuxTooKeysTypedWhileTheProgramEndsNeverReachTheShell) {
  const char* tmux = "/usr/bin/tmux";
  if (access(tmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  ScreenDir dir;  // a folder of tmux's own for its socket and its settings
  // tmux runs the command with the user's shell, which for a system account
  // such as nobody is nologin: name a shell that runs it.
  std::string conf = dir.path + "/tmux.conf";
  std::ofstream(conf) << "set -g default-shell /bin/sh\n";
  PtyOptions o;
  o.program = tmux;
  o.args = {"-f",          conf,
            "-S",          dir.path + "/socket",
            "new-session", ThenTheShellReads(std::string("'") + QV_BINARY + "'")};
  o.files = {{"QV.CFG", kCfg}};
  ExpectTheShellReadsOnlyItsKeys(o, kLateKeys[1]);
}

}  // namespace
