// How a run ends, on the in-memory console: the line that RunProgram hands
// back for the shell after each kind of end, and the missing-block message
// shown in yellow on the screen before the run returns.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/colorset.h"
#include "main/program.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kCfg =
    "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n";

// A script device that keeps the last page it was handed.
struct LastPageDevice : ScriptDevice {
  Page last{};
  void Present(const Page& shown, const CursorState&) override {
    presents++;
    last = shown;
  }
};

struct AroundTest : ::testing::Test {
  TempFolder folder;
  LastPageDevice device;
  void SetUp() override { ConsoleReset(); }
};

TEST_F(AroundTest, TheMissingBlockMessageIsShownInYellowBeforeTheRunEnds) {
  WriteFileBytes("QV.CFG", "; no colour lines\r\n");
  RunOutcome end = RunProgram();
  EXPECT_EQ(end.line, kNoBlockShellLine);
  EXPECT_TRUE(end.failure) << "on standard error";
  EXPECT_TRUE(end.highlight) << "in yellow there";
  const std::string message = kNoBlockMessage;
  std::string shown;
  for (size_t i = 0; i < message.size(); ++i) {
    const Cell& cell = device.last[i];
    shown += static_cast<char>(cell.ch);
    EXPECT_EQ(cell.attr, 14) << "column " << i + 1;
  }
  EXPECT_EQ(shown, message) << "the screen that was handed over last";
}

// One run: the QV.CFG it starts with ("" for none) and the keys it is given.
struct EndRun {
  const char* name;
  std::string cfg;
  void (*script)(ScriptDevice&);
};

std::ostream& operator<<(std::ostream& out, const EndRun& r) { return out << r.name; }

// What a run hands back for the shell.
struct EndLine {
  std::string line;
  bool failure;
  bool highlight;
  bool operator==(const EndLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EndLine& e) {
  return out << "\"" << e.line << "\"" << (e.failure ? " on standard error" : " on standard output")
             << (e.highlight ? " in yellow" : "");
}

// Each end and the line it leaves for the shell.
TEST_F(AroundTest, EachEndHandsBackItsLine) {
  const TableCase<EndRun, EndLine> cases[] = {
      {{"cancel", kCfg, [](ScriptDevice& d) { d.Keys({key::kEsc, ' '}); }}, {kUnchangedLine, false, false}},
      {{"save", kCfg, [](ScriptDevice& d) { d.Keys({key::kDown, key::kEnter, key::kEsc, 'y', ' '}); }},
       {kSavedLine, false, false}},
      {{"declined, then cancel", kCfg,
        [](ScriptDevice& d) { d.Keys({key::kDown, key::kEnter, key::kEsc, 'n', key::kEsc, ' '}); }},
       {kUnchangedLine, false, false}},
      {{"no QV.CFG", "", [](ScriptDevice& d) { d.Keys({' '}); }}, {"qv-color: error 53: cannot read QV.CFG: No such file or directory", true, false}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("QV.CFG");
    std::filesystem::remove("QV-CFG.BAK");
    if (!c.input.cfg.empty()) WriteFileBytes("QV.CFG", c.input.cfg);
    ConsoleReset();
    device.script.clear();
    c.input.script(device);
    const RunOutcome end = RunProgram();
    ExpectCase(c, EndLine{end.line, end.failure, end.highlight});
  }
}

}  // namespace
