// A terminal of 24 rows shows rows 1 to 24 of every screen outside the editor
// as they are: nothing but the editor's preview screens draws on row 25. The
// whole program runs on the in-memory console through the pick list, the name
// field, the help viewer, the editor, the prompt, the farewell and both error
// screens, and every page handed to the device is looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/program.h"
#include "tests/support/script_device.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kCfg =
    "% Colors     7  15 112  11  48   7 112  15 112    8  Plain Grey\r\n"
    "  Colors    30  31 112  27  79  23  48  14 113    8  Harbour Lights\r\n";

// Counts the pages presented outside the editor, and those of them with
// anything to see on row 25 (a glyph, or a background other than black).
struct Row25Device : ScriptDevice {
  int outside = 0;
  int drawnOn25 = 0;
  int inEditor = 0;
  void Present(const Page& shown, const CursorState&) override {
    presents++;
    if (Console().spareRow != kRows) {
      inEditor++;
      return;
    }
    outside++;
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = shown[(kRows - 1) * kCols + c];
      if (cell.ch != ' ' || (cell.attr & 0x70) != 0) {
        drawnOn25++;
        return;
      }
    }
  }
};

struct Row25Test : ::testing::Test {
  TempFolder folder;
  Row25Device device;
  void SetUp() override {
    ConsoleReset();
    setenv("HELP", QV_SOURCE_DIR "/examples/HELP", 1);
  }
  void TearDown() override { unsetenv("HELP"); }
};

TEST_F(Row25Test, NothingButTheEditorDrawsOnRow25) {
  struct Run {
    const char* name;
    std::string cfg;  // "" for no QV.CFG
    std::initializer_list<int> keys;
  };
  const Run runs[] = {
      // The name field, the help viewer's list and a topic, the editor, the prompt, the list again, the farewell.
      {"every dialog", kCfg,
       {key::kEnter, key::F(1), key::kEnter, key::kEsc, key::kEsc, key::kEsc, key::kEsc, 'n', key::kEsc, ' '}},
      {"the save and its completion line", kCfg, {key::kDown, key::kEnter, key::kEsc, 'y', ' '}},
      {"the start-up error screen", "", {' '}},
      {"the error screen of the main phase", "  Colors   300  15 112  11  48   7 112  15 112    8  Bad\r\n",
       {key::kDown, key::kEnter, ' '}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove("QV.CFG");
    std::filesystem::remove("QV-CFG.BAK");
    if (!r.cfg.empty()) WriteFileBytes("QV.CFG", r.cfg);
    ConsoleReset();
    device.script.clear();
    device.outside = device.drawnOn25 = device.inEditor = 0;
    device.Keys(r.keys);
    RunProgram();
    EXPECT_GT(device.outside, 0);
    EXPECT_EQ(device.drawnOn25, 0) << "pages outside the editor with something on row 25";
  }
}

}  // namespace
