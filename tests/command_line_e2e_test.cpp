// The command line and the first minutes, through the real binary: QV.CFG
// named itself stands for its folder, options in any order and shortened,
// -V, and the hints on standard error for a QV.CFG the mail reader could not
// read either (Unix line ends, a name in another case), an unreadable file
// and an unset TERM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"
#include "tests/support/temp_folder.h"

namespace {

using program_texts::kCfg;
using program_texts::kHead;
using program_texts::kTail;
using program_texts::kTitle;
using program_texts::kUnchanged;

const std::string kNoBlockLine = "qv-color: Sorry, can't find the Colors configuration line in QV.CFG...";
const char* const kStartupScreen = "put the file QV.CFG";

// text with every CR LF made a lone LF, as dos2unix leaves a file.
std::string UnixLineEnds(std::string text) {
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// An argument that names a file called QV.CFG, in any case, is its folder:
// the sets of that folder's QV.CFG are listed.
TEST(CommandLineE2E, AnArgumentNamingQvCfgIsTakenAsItsFolder) {
  const std::string decoy = kHead + "  Colors     7   7   7   7   7   7   7   7   7    7  Not This One\r\n";
  for (const char* arg : {"fido/QV.CFG", "fido/qv.cfg", "./fido/Qv.Cfg", "QV.CFG"}) {
    SCOPED_TRACE(arg);
    bool here = std::string(arg) == "QV.CFG";
    Pty pty({.args = {arg}, .files = {{"QV.CFG", here ? kCfg : decoy}, {"fido/QV.CFG", kCfg}}});
    ASSERT_TRUE(pty.WaitText("** Harbour Lights **")) << pty.ScreenText();
    EXPECT_FALSE(pty.Contains("Not This One"));
    pty.WaitQuiet();
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_TRUE(pty.WaitText(kUnchanged));
  }
}

// Options stand anywhere and may be shortened to a prefix that names one
// alone; -V is --version. The answer goes to standard output, status 0.
TEST(CommandLineE2E, OptionsInAnyOrderAndShortened) {
  const std::string version = "qv-color 1.0.0\nCopyright (C) 2026 qv-color maintainers\nLicense: MIT (Expat).";
  const std::string help = "Usage: qv-color [OPTION]... [FOLDER]\n";
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  } cases[] = {
      {{"-V"}, version},          {{"--version"}, version},  {{"--vers"}, version},
      {{"--v"}, version},         {{"fido", "-V"}, version}, {{"--he"}, help},
      {{"fido", "--help"}, help}, {{"-V", "-h"}, help},      {{"--", "-V"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    bool runs = c.starts.empty();
    Pty pty({.args = c.args, .files = {{"fido/QV.CFG", kCfg}, {"-V/QV.CFG", kCfg}}, .stdoutTerminal = runs});
    if (runs) {  // after "--", "-V" is the folder
      ASSERT_TRUE(pty.WaitText(kTitle)) << pty.ScreenText();
      pty.WaitQuiet();
      pty.Key("Esc");
      EXPECT_EQ(pty.WaitExit(), 0);
      continue;
    }
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_EQ(pty.StdoutText().substr(0, c.starts.size()), c.starts) << pty.StdoutText();
  }
}

// --help says what HELP is.
TEST(CommandLineE2E, HelpNamesTheEnvironmentVariableHelp) {
  Pty pty({.args = {"--help"}, .stdoutTerminal = false});
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_NE(pty.StdoutText().find("the environment variable HELP names"), std::string::npos) << pty.StdoutText();
}

// What standard error says after the start-up screens: the cause, and what
// to do where QV.CFG is there in a form the mail reader does not read.
TEST(CommandLineE2E, TheLinesOnStandardErrorAfterTheStartUpScreens) {
  const std::string lfHint =
      "qv-color: QV.CFG has Unix line ends (LF only); the mail reader writes CR LF: convert it with unix2dos QV.CFG";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* waitFor;  // the start-up screen's text, nullptr: the run ends by itself
    std::string lines;
  } cases[] = {
      {"a QV.CFG with Unix line ends", {{"QV.CFG", UnixLineEnds(kCfg)}}, nullptr, kNoBlockLine + "\n" + lfHint + "\n"},
      {"a QV.CFG without colour lines", {{"QV.CFG", kHead + kTail}}, nullptr, kNoBlockLine + "\n"},
      {"only a qv.cfg",
       {{"qv.cfg", kCfg}},
       kStartupScreen,
       "qv-color: error 53: cannot read QV.CFG: No such file or directory\n"
       "qv-color: there is no QV.CFG but a qv.cfg; the mail reader reads QV.CFG: rename it with mv qv.cfg QV.CFG\n"},
      {"only a Qv.Cfg",
       {{"Qv.Cfg", kCfg}},
       kStartupScreen,
       "qv-color: error 53: cannot read QV.CFG: No such file or directory\n"
       "qv-color: there is no QV.CFG but a Qv.Cfg; the mail reader reads QV.CFG: rename it with mv Qv.Cfg QV.CFG\n"},
      {"no QV.CFG at all",
       {{"QV.TXT", kCfg}},
       kStartupScreen,
       "qv-color: error 53: cannot read QV.CFG: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions o{.stderrTerminal = false};
    for (const auto& [name, bytes] : c.files) o.files[name] = bytes;
    Pty pty(o);
    if (c.waitFor != nullptr) {
      ASSERT_TRUE(pty.WaitText(c.waitFor)) << pty.ScreenText();
      pty.WaitQuiet();
      pty.Key("x");  // ends the start-up screen's wait
    }
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_EQ(pty.StderrText(), c.lines);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(pty.ReadFile(name), bytes) << "left as it was";
  }
}

// A QV.CFG that may not be read is said to be unreadable, not missing.
TEST(CommandLineE2E, AnUnreadableQvCfgIsCannotRead) {
  TempFolder folder;
  WriteFileBytes(folder.path + "/QV.CFG", kCfg);
  ::chmod((folder.path + "/QV.CFG").c_str(), 0);
  ::chmod(folder.path.c_str(), 0755);
  PtyOptions o{.stderrTerminal = false, .folder = folder.path};
  if (!RunAsNobody(o)) GTEST_SKIP() << "as root this needs setpriv and the user nobody";
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText(kStartupScreen)) << pty.ScreenText();
  pty.WaitQuiet();
  pty.Key("x");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(pty.StderrText(), "qv-color: error 70: cannot read QV.CFG: Permission denied\n");
}

// A TERM that is not set, or empty, is named as such; the program does not start (status 1).
TEST(CommandLineE2E, AnUnsetOrEmptyTermIsNamedAsSuch) {
  struct Case {
    std::vector<std::string> envArgs;
    std::string line;
  } cases[] = {
      {{"-u", "TERM"}, "qv-color: TERM is not set; set it to the terminal type (such as xterm)\n"},
      {{"TERM="}, "qv-color: TERM is empty; set it to the terminal type (such as xterm)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PtyOptions o{.program = "/usr/bin/env", .files = {{"QV.CFG", kCfg}}, .stderrTerminal = false};
    o.args = c.envArgs;
    o.args.push_back(QV_BINARY);
    Pty pty(o);
    EXPECT_EQ(pty.WaitExit(), 1);
    EXPECT_EQ(pty.StderrText(), c.line);
    EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
  }
}

}  // namespace
