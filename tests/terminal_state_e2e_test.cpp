// The whole program on terminals that another program or the user's shell
// left in a state of their own: tab stops cleared, every 4 columns or at
// irregular places (the screens and the farewell look as with the default
// stops), and terminals that cannot hide the cursor (it waits in one place
// that covers no text, after a key as after a redraw).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using namespace program_texts;

// The program started from a shell that first sends `before` to the terminal
// (printf's escapes: \033 for Esc), as a user's .bashrc would.
PtyOptions state_options(const std::string& term, const std::string& before) {
  PtyOptions o;
  o.files = {{"QV.CFG", kCfg}};
  o.term = term;
  o.program = "/bin/sh";
  o.args = {"-c", "printf '" + before + "' && exec \"$0\"", QV_BINARY};
  return o;
}

// Tab stops set by HTS (ESC H) at the given columns, all others cleared.
std::string state_stops(const std::vector<int>& columns) {
  std::string s = "\\033[3g";
  for (int c : columns) s += "\\033[" + std::to_string(c) + "G\\033H";
  return s + "\\033[H";
}

// The screens a run shows, each as its glyphs and colours: the list, the four
// preview screens, the question, and the shell after the end (the farewell
// stays there where the terminal has no alternate screen).
std::vector<std::string> state_screens(const PtyOptions& options) {
  std::vector<std::string> screens;
  Pty pty(options);
  auto take = [&](const char* text) {
    EXPECT_TRUE(pty.WaitText(text)) << text;
    pty.WaitQuiet();
    screens.push_back(pty.Snapshot());
  };
  take(kTitle);
  pty.Keys({"Down", "Enter"});
  take(kEditor);
  for (int screen = 2; screen <= 4; ++screen) {
    pty.Key("PgDn");
    pty.WaitQuiet();
    screens.push_back(pty.Snapshot());
  }
  pty.Key("F1");  // a change of the picture on a screen drawn before
  pty.WaitQuiet();
  screens.push_back(pty.Snapshot());
  pty.Key("Esc");
  take(kPrompt);
  pty.Key("n");
  take(kTitle);
  pty.Key("Esc");
  EXPECT_EQ(pty.WaitExit(), 0);
  pty.WaitQuiet();
  screens.push_back(pty.ScreenText());
  return screens;
}

TEST(TerminalStateE2E, TheScreensAndTheFarewellDoNotDependOnTheTabStops) {
  std::vector<int> everyFour;
  for (int c = 5; c <= 80; c += 4) everyFour.push_back(c);
  const std::pair<const char*, std::string> stops[] = {
      {"cleared", state_stops({})},
      {"every 4", state_stops(everyFour)},
      {"irregular", state_stops({3, 11, 12, 30, 61, 79})},
  };
  // With an alternate screen and without one (the farewell stays in the shell).
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    const std::vector<std::string> usual = state_screens(state_options(term, ""));
    ASSERT_FALSE(HasFailure());
    for (const auto& [name, before] : stops) {
      SCOPED_TRACE(name);
      std::vector<std::string> seen = state_screens(state_options(term, before));
      ASSERT_EQ(seen.size(), usual.size());
      for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], usual[i]) << "screen " << i;
    }
  }
}

// The last blank of the lowest row that has one: where a cursor that cannot
// be hidden waits; {0, 0} on a screen without blanks.
std::pair<int, int> state_parking(Pty& pty) {
  for (int r = 25; r >= 1; --r)
    for (int c = 80; c >= 1; --c)
      if (pty.Glyph(r, c) == " ") return {r, c};
  return {0, 0};
}

TEST(TerminalStateE2E, ACursorThatCannotBeHiddenWaitsOnTheLastBlankOfTheBottomRow) {
  for (const char* term : {"vt100", "ansi"}) {
    SCOPED_TRACE(term);
    Pty pty(state_options(term, ""));
    ASSERT_TRUE(pty.WaitText(kTitle));
    // After a key and after a redraw of the same screen: the same place, on
    // a blank of the bottom row where it has one (the row above on the
    // screen framed down to the bottom row).
    struct Step {
      const char* what;
      const char* key;
      int row;  // where it waits
    };
    const Step steps[] = {
        {"list, start", nullptr, 25},
        {"list, Down", "Down", 25},
        {"list, Ctrl-L", "Ctrl+l", 25},
        {"list, Down", "Down", 25},
        {"list, Up", "Up", 25},
        {"editor, open", "Enter", 25},
        {"editor, F1", "F1", 25},
        {"editor, Ctrl-L", "Ctrl+l", 25},
        {"editor, PgDn", "PgDn", 25},
        {"screen 3", "PgDn", 24},
        {"screen 3, Ctrl-L", "Ctrl+l", 24},
        {"screen 4", "PgDn", 25},
        {"screen 4, F2", "F2", 25},
        {"screen 1", "PgDn", 25},
    };
    std::pair<int, int> before{};
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      if (step.key) pty.Key(step.key);
      pty.WaitQuiet();
      const std::pair<int, int> at{pty.CursorRow(), pty.CursorCol()};
      EXPECT_EQ(at, state_parking(pty));
      EXPECT_EQ(at.first, step.row);
      if (std::string(step.what).find("screen") == std::string::npos) {
        EXPECT_EQ(at.second, 80) << "the list and the first two screens end their bottom row in a blank";
      }
      if (std::string(step.what).find("Ctrl-L") != std::string::npos) {
        EXPECT_EQ(at, before) << "a redraw leaves it elsewhere than the key before";
      }
      before = at;
    }
  }
}

}  // namespace
