// The whole program on a terminal left in the modern key forms or with
// reports switched on: keys in the CSI u form (kitty's keyboard protocol,
// xterm's formatOtherKeys) and in xterm's modifyOtherKeys form, the signal
// keys among them; focus, cursor-position and device-attribute reports,
// which are no keys; and bracketed paste, which types into the name field
// and nowhere else.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/sample_run.h"

namespace {

using sample::AnswerNoAndQuit;
using sample::DeclineAndQuit;
using sample::kCfg;
using sample::kEditor;
using sample::kPrompt;
using sample::kTitle;
using sample::kUnchanged;
using sample::OpenPlainGrey;

const std::string E = "\x1b";
const char* kField = "My New Entry";
// Plain Grey once F1 stepped slot 1's text.
const std::string kStepped = "  Colors     8  15 112  11  48   7 112  15 112    8  Plain Grey\r\n";

// The keys a test types, in one of the two forms.
struct KeyForm {
  const char* name;
  std::string ctrlC, ctrlBackslash, ctrlZ, ctrlL, esc, shiftY;
};
const KeyForm kForms[] = {
    {"CSI u", E + "[99;5u", E + "[92;5u", E + "[122;5u", E + "[108;5u", E + "[27u", E + "[121;2u"},
    {"modifyOtherKeys", E + "[27;5;99~", E + "[27;5;92~", E + "[27;5;122~", E + "[27;5;108~", E + "[27;1;27~",
     E + "[27;2;89~"},
};

PtyOptions Options() {
  PtyOptions o;
  o.files = {{"QV.CFG", kCfg}};
  return o;
}

TEST(KeyFormsE2E, CtrlLRedrawsEscAsksAndShiftYSaves) {
  for (const KeyForm& f : kForms) {
    SCOPED_TRACE(f.name);
    Pty pty(Options());
    OpenPlainGrey(pty);
    pty.Key("F1");  // slot 1's text one step on
    pty.WaitQuiet();
    int bells = pty.Bells();
    size_t before = pty.BytesWritten();
    pty.Send(f.ctrlL);
    pty.WaitQuiet();
    EXPECT_GT(pty.BytesWritten() - before, 1000u) << "the screen drawn again";
    EXPECT_EQ(pty.Bells(), bells) << "no tone";
    pty.Send(f.esc);
    ASSERT_TRUE(pty.WaitText(kPrompt)) << pty.ScreenText();
    pty.WaitQuiet();
    pty.Send(f.shiftY);
    EXPECT_EQ(pty.WaitExit(), 0);
    EXPECT_NE(pty.ReadFile("QV.CFG").find(kStepped), std::string::npos) << pty.ReadFile("QV.CFG");
  }
}

TEST(KeyFormsE2E, CtrlCAndCtrlBackslashEndTheRunAsTheSignalsDo) {
  for (const KeyForm& f : kForms) {
    for (bool backslash : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (backslash ? ": Ctrl-\\" : ": Ctrl-C"));
      Pty pty(Options());
      OpenPlainGrey(pty);
      pty.Key("F1");
      pty.WaitQuiet();
      pty.Send(backslash ? f.ctrlBackslash : f.ctrlC);
      EXPECT_EQ(pty.WaitExit(), 0);
      EXPECT_TRUE(pty.Contains(kUnchanged)) << pty.ScreenText();
      EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
      program_texts::ExpectRestored(pty, "after the key");
    }
  }
}

TEST(KeyFormsE2E, CtrlZSuspendsAndTheResumeDrawsTheListAgain) {
  for (const KeyForm& f : kForms) {
    SCOPED_TRACE(f.name);
    Pty pty(Options());
    ASSERT_TRUE(pty.WaitText(kTitle));
    pty.WaitQuiet();
    pty.StartCapture();
    pty.Send(f.ctrlZ);
    pty.WaitQuiet();  // a SIGCONT sent at once would cancel the pending stop
    pty.Signal(SIGCONT);
    pty.WaitQuiet();
    // The user's screen was given back (the alternate screen left) and the program's taken again.
    EXPECT_NE(pty.Captured().find("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(pty.AltScreen());
    EXPECT_TRUE(pty.Contains(kTitle));
    pty.Key("Esc");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
}

// Reports that terminals send once a program asked for them.
const std::string kReports[] = {
    E + "[I",       E + "[O",          E + "[12;40R",
    E + "[?62;22c", E + "[>41;354;0c", E + "[?1;2$y",
    E + "[?1u",     E + "[0n",         E + "P!|00000000" + E + "\\",
};

// Sends every report and expects the screen unchanged and no bell.
void ExpectReportsTakenSilently(Pty& pty) {
  std::string before = pty.Snapshot();
  int bells = pty.Bells();
  for (const std::string& r : kReports) pty.Send(r);
  pty.WaitQuiet(300);
  EXPECT_EQ(pty.Snapshot(), before);
  EXPECT_EQ(pty.Bells(), bells);
}

TEST(KeyFormsE2E, ReportsAreNoKeysAnywhere) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  {
    SCOPED_TRACE("the list");
    ExpectReportsTakenSilently(pty);
  }
  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.WaitQuiet();
  {
    SCOPED_TRACE("the editor");
    ExpectReportsTakenSilently(pty);
  }
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt));
  pty.WaitQuiet();
  {
    SCOPED_TRACE("the question");
    ExpectReportsTakenSilently(pty);
  }
  AnswerNoAndQuit(pty);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
}

// Text pasted with the terminal's bracketed-paste markers.
std::string Pasted(const std::string& text) { return E + "[200~" + text + E + "[201~"; }

TEST(KeyFormsE2E, PastedTextTypesIntoTheNameFieldAndNowhereElse) {
  Pty pty(Options());
  ASSERT_TRUE(pty.WaitText(kTitle));
  pty.WaitQuiet();
  std::string list = pty.Snapshot();
  pty.Send(Pasted("h;<\r"));  // a letter that would move the bar, Enter that would choose
  pty.WaitQuiet(300);
  EXPECT_EQ(pty.Snapshot(), list) << "the list";

  pty.Keys({"Down", "Enter"});
  ASSERT_TRUE(pty.WaitText(kEditor));
  pty.WaitQuiet();
  std::string editor = pty.Snapshot();
  int bells = pty.Bells();
  pty.Send(Pasted(";<=>h" + E + "\r"));  // stand-ins of F1.. and Alt+F1, Esc, Enter
  pty.WaitQuiet(300);
  EXPECT_EQ(pty.Snapshot(), editor) << "the editor";
  EXPECT_EQ(pty.Bells(), bells) << "the editor";
  DeclineAndQuit(pty);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);

  Pty field(Options());
  ASSERT_TRUE(field.WaitText(kTitle));
  field.Key("Enter");  // the new set's name field
  ASSERT_TRUE(field.WaitText(kField));
  field.Key("Ctrl+End");
  ASSERT_TRUE(field.WaitGone(kField));
  field.WaitQuiet();
  field.Send(Pasted("Harbour\r\n Lights\t" + E + "[A"));
  ASSERT_TRUE(field.WaitText("Harbour Lights[A")) << field.ScreenText();
  field.WaitQuiet();
  EXPECT_TRUE(field.Contains("Harbour Lights[A")) << "the field still open: " << field.ScreenText();
  EXPECT_FALSE(field.Contains(kEditor)) << "no Enter came with the paste";
  field.Key("Enter");
  ASSERT_TRUE(field.WaitText(kEditor));
  DeclineAndQuit(field);
}

TEST(KeyFormsE2E, APasteWhoseEndWasLostEndsAtTheNextPause) {
  Pty pty(Options());
  OpenPlainGrey(pty);
  pty.Send(E + "[200~;;;");  // the end marker never comes
  pty.WaitQuiet(700);        // a pause no paste has
  pty.Key("Esc");
  ASSERT_TRUE(pty.WaitText(kPrompt)) << "Esc is a key again:\n" << pty.ScreenText();
  AnswerNoAndQuit(pty);
  EXPECT_EQ(pty.ReadFile("QV.CFG"), kCfg);
}

}  // namespace
