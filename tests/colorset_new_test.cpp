// Starting a new colour set: the name from the line-entry field, the new index
// and the ten slots of 7.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"
#include "main/colorset.h"
#include "main/state.h"
#include "tests/support/script_device.h"
#include "tests/support/table_case.h"

namespace {

struct ColorSetNewTest : ::testing::Test {
  ScriptDevice device;
  void SetUp() override {
    ResetProgramState();
    ConsoleReset();
    colorSetTable.setCount = 4;
    ColorSlots = ColorSlotArray{static_cast<int16_t>(0xB000), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  }
};

// Keys typed into the name field.
struct NameKeys {
  const char* what;
  std::function<void(ScriptDevice&)> keys;
};

// Names the keys in a failure message.
std::ostream& operator<<(std::ostream& os, const NameKeys& k) { return os << '"' << k.what << '"'; }

TEST_F(ColorSetNewTest, NameTableAfterTheFieldEnds) {
  const TableCase<NameKeys, std::string> cases[] = {
      {{"Enter keeps the default", [](ScriptDevice& d) { d.Keys({key::kEnter}); }}, "My New Entry"},
      {{"Esc gives the default", [](ScriptDevice& d) { d.Type("xyz").Keys({key::kEsc}); }}, "My New Entry"},
      {{"a typed name loses its trailing blanks only",
        [](ScriptDevice& d) { d.Keys({key::kCtrlEnd}).Type("  Deep Sea  ").Keys({key::kEnter}); }},
       "  Deep Sea"},
  };
  for (const auto& c : cases) {
    SetUp();
    c.input.keys(device);
    NewColorSet();
    ExpectCase(c, setName);
    // Whatever the name, the rest of a new set is the same.
    SCOPED_TRACE(CaseName(c));
    EXPECT_EQ(isNewSet, 1);
    EXPECT_EQ(chosenIndex, 5);
    EXPECT_EQ(ColorSlots[0], static_cast<int16_t>(0xB000));
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(ColorSlots[i], 7) << "slot " << i;
    EXPECT_EQ(RowText(0, 10, 5, 27), "Enter Name for Colors: ");
  }
}

}  // namespace
