// Key decoding end to end: for each terminal type, the byte sequences that
// terminal sends (read from its terminfo entry) go through the pseudo-terminal
// into the probe, which shows the KeyCodes it read.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/keycodes.h"
#include "terminal/terminfo.h"
#include "tests/e2e/harness.h"


namespace {

const std::string kProbe = std::string(QV_TOOLS_DIR) + "/tty_probe";

const std::vector<std::string> kTerms = {"xterm",        "xterm-256color", "screen",
                                         "screen-256color", "tmux-256color", "rxvt-unicode",
                                         "rxvt-unicode-256color", "linux", "vt220"};
const std::set<std::string> kXtermLike = {"xterm", "xterm-256color", "tmux-256color"};
// Shift+F1..F10 send F11..F20.
const std::set<std::string> kShiftIsF11 = {"rxvt-unicode", "rxvt-unicode-256color", "linux", "vt220"};

// One case: bytes (a terminfo capability, or literal bytes) and the codes they give.
struct KeyCase {
  std::string cap;      // capability whose string is sent ("" for literal bytes)
  std::string bytes;    // literal bytes, or a prefix sent before the capability (Esc for Alt)
  std::vector<int> codes;
  const std::set<std::string>* only = nullptr;  // terminals the case is for (nullptr: all)
  bool split = false;   // sent a byte at a time
};

// The one table.
std::vector<KeyCase> KeyCases() {
  std::vector<KeyCase> t = {
      {"khome", "", {key::kHome}},     {"kend", "", {key::kEnd}},         {"kpp", "", {key::kPgUp}},
      {"knp", "", {key::kPgDn}},       {"kcuu1", "", {key::kUp}},         {"kcud1", "", {key::kDown}},
      {"kcub1", "", {key::kLeft}},     {"kcuf1", "", {key::kRight}},      {"kich1", "", {key::kIns}},
      {"kdch1", "", {key::kDel}},      {"kcbt", "", {key::kShiftTab}},    {"kent", "", {key::kEnter}},
      {"kEND5", "", {key::kCtrlEnd}},  {"kf5", "", {key::F(5)}, nullptr, true},
      {"", "\r", {key::kEnter}},       {"", "\n", {key::kEnter}},         {"", "\x7f", {key::kBackspace}},
      {"", "\b", {key::kBackspace}},   {"", "\t", {key::kTab}},           {"", "a", {'a'}},
      {"", "\xc3\xa9", {0x82}},        {"", "\xe2\x96\x91", {0xB0}},      {"", "\xe2\x82\xac", {key::kUnknown}},
      {"", "\x1b", {key::kEsc}},       {"", "\x1b" "a", {key::AltLetter('a')}},
      {"", "\x1b[1;3P", {key::AltF(1)}},   {"", "\x1b[99;5z", {key::kUnknown}},
  };
  for (int n = 1; n <= 10; ++n) {
    std::string f = std::to_string(n);
    t.push_back({"kf" + f, "", {key::F(n)}});
    t.push_back({"kf" + f, "\x1b", {key::AltF(n)}});                                 // Esc then the key
    t.push_back({"kf" + std::to_string(12 + n), "", {key::ShiftF(n)}, &kXtermLike});
    t.push_back({"kf" + std::to_string(24 + n), "", {key::CtrlF(n)}, &kXtermLike});
    t.push_back({"kf" + std::to_string(48 + n), "", {key::AltF(n)}, &kXtermLike});
    t.push_back({"kf" + std::to_string(10 + n), "", {key::ShiftF(n)}, &kShiftIsF11});
  }
  return t;
}

// The string of a capability of a terminal type, "" when it lacks it.
std::string CapOf(const std::string& termName, const std::string& cap) {
  TermStrings strings;
  std::string value;
  TermStringsLoad(termName.c_str(), strings, [&](const TermLookup& look) {
    if (const char* s = look(cap.c_str())) value = s;
  });
  return value;
}

// What the probe shows for a group of codes.
std::string GroupText(int k, const std::vector<int>& codes) {
  std::string s = "group " + std::to_string(k) + ":";
  for (int c : codes) s += " " + std::to_string(c);
  return s + " |";
}

TEST(KeysE2E, EveryTerminalsOwnSequencesDecode) {
  std::vector<KeyCase> cases = KeyCases();
  for (const std::string& termName : kTerms) {
    SCOPED_TRACE("TERM=" + termName);
    PtyOptions o;
    o.program = kProbe;
    o.term = termName;
    Pty pty(o);
    ASSERT_TRUE(pty.WaitText("tty_probe ready"));
    int group = 0;
    for (const KeyCase& c : cases) {
      if (c.only && !c.only->count(termName)) continue;
      std::string bytes = c.bytes;
      if (!c.cap.empty()) {
        std::string s = CapOf(termName, c.cap);
        if (s.empty()) continue;
        bytes += s;
      }
      SCOPED_TRACE("case " + (c.cap.empty() ? "literal" : c.cap) + " after prefix of " +
                   std::to_string(c.bytes.size()) + " bytes");
      if (c.split) {
        for (char b : bytes) {
          pty.Send(std::string(1, b));
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      } else {
        pty.Send(bytes);
      }
      if (bytes == "\x1b") {
        ASSERT_TRUE(pty.WaitText("last: 27 "));  // Esc alone, recognised by itself
      }
      pty.Send(".");
      std::string want = GroupText(++group, c.codes);
      // The whole row, not its first bytes: the screen may arrive in pieces.
      if (!pty.WaitText(want)) {
        ASSERT_TRUE(pty.Contains("group " + std::to_string(group) + ":")) << want;
        EXPECT_EQ(pty.RowText(10), want);
      }
    }
    pty.Key("q");
    EXPECT_EQ(pty.WaitExit(), 0);
  }
}

TEST(KeysE2E, NamedKeysOfTheHarnessDecode) {
  struct Named {
    const char* name;
    int code;
  };
  const Named named[] = {
      {"F1", key::F(1)},          {"F10", key::F(10)},         {"Alt+F1", key::AltF(1)},
      {"Alt+F10", key::AltF(10)}, {"Shift+F3", key::ShiftF(3)}, {"Ctrl+F4", key::CtrlF(4)},
      {"Up", key::kUp},           {"PgDn", key::kPgDn},         {"Home", key::kHome},
      {"End", key::kEnd},         {"Ins", key::kIns},           {"Del", key::kDel},
      {"Ctrl+End", key::kCtrlEnd}, {"Shift+Tab", key::kShiftTab}, {"Enter", key::kEnter},
      {"KpEnter", key::kEnter},   {"Tab", key::kTab},           {"Backspace", key::kBackspace},
      {"é", 0x82},
  };
  PtyOptions o;
  o.program = kProbe;
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  int group = 0;
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    pty.Key(n.name);
    pty.Send(".");
    std::string want = GroupText(++group, {n.code});
    if (!pty.WaitText(want)) {
      EXPECT_EQ(pty.RowText(10), want) << n.name;
    }
  }
  pty.Key("Esc");
  EXPECT_TRUE(pty.WaitText("last: 27 "));
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST(KeysE2E, TheUsersEscDelayIsHonoured) {
  // With ESCDELAY=3000 a sequence whose rest comes 200 ms after its Esc is
  // still one key; with the default of 50 ms it would be Esc and two letters.
  PtyOptions o;
  o.program = kProbe;
  o.env["ESCDELAY"] = "3000";
  Pty pty(o);
  ASSERT_TRUE(pty.WaitText("tty_probe ready"));
  std::string f1 = CapOf("xterm-256color", "kf1");
  pty.Send(f1.substr(0, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty.Send(f1.substr(1));
  pty.Send(".");
  if (!pty.WaitText(GroupText(1, {key::F(1)}))) {
    EXPECT_EQ(pty.RowText(10), GroupText(1, {key::F(1)}));
  }
  pty.Key("q");
  EXPECT_EQ(pty.WaitExit(), 0);
}

}  // namespace
