// Tests of the key table and the key decoding, on a made-up terminal.
#include <gtest/gtest.h>

#include <curses.h>

#include <map>
#include <string>

#include "console/keycodes.h"
#include "platform/keymap.h"

namespace {

// A terminal whose capabilities are bound to made-up ncurses codes.
KeyMap MapFor(FKeyLayout layout, const std::map<std::string, int>& caps) {
  // A capability missing from caps answers 0, so a test lists just the ones it needs. The lookup
  // uses find because operator[] would insert an entry and cannot be called on the const map.
  return BuildKeyMap(layout, [&](const char* cap) {
    auto it = caps.find(cap);
    return it == caps.end() ? 0 : it->second;
  });
}

TEST(KeyMap, LayoutFollowsTheModifiedFunctionKeys) {
  EXPECT_EQ(FKeyLayoutOf(true, true), FKeyLayout::Xterm);
  EXPECT_EQ(FKeyLayoutOf(false, true), FKeyLayout::Vt220);
  EXPECT_EQ(FKeyLayoutOf(false, false), FKeyLayout::Plain);
}

TEST(KeyMap, CapabilitiesGiveTheirKeyCodesInEachLayout) {
  // 600 lies above the fixed ncurses key codes, which end at KEY_MAX (511), so kCtrlEnd can only
  // come from the kEND5 binding. 999 is bound to nothing and must give nullopt.
  std::map<std::string, int> caps = {{"kEND5", 600}, {"khome", KEY_HOME}};
  // All 63 function keys are bound in each layout, so a nullopt for one of them comes from the
  // layout and not from a missing capability.
  for (int n = 1; n <= 63; ++n) caps["kf" + std::to_string(n)] = KEY_F(n);
  struct Case {
    FKeyLayout layout;
    int curses;
    std::optional<int16_t> want;
  };
  // Xterm counts in blocks of twelve: KEY_F(22) is 12 + 10, so Shift+F10, and KEY_F(58) is 48 +
  // 10, so Alt+F10. Vt220 starts Shift at 11 instead. KEY_BTAB, KEY_ENTER, KEY_DC and the like
  // must decode although caps does not name them.
  const Case cases[] = {
      {FKeyLayout::Xterm, KEY_F(1), key::F(1)},        {FKeyLayout::Xterm, KEY_F(10), key::F(10)},
      {FKeyLayout::Xterm, KEY_F(13), key::ShiftF(1)},  {FKeyLayout::Xterm, KEY_F(22), key::ShiftF(10)},
      {FKeyLayout::Xterm, KEY_F(25), key::CtrlF(1)},   {FKeyLayout::Xterm, KEY_F(34), key::CtrlF(10)},
      {FKeyLayout::Xterm, KEY_F(49), key::AltF(1)},    {FKeyLayout::Xterm, KEY_F(58), key::AltF(10)},
      {FKeyLayout::Xterm, KEY_F(11), std::nullopt},    {FKeyLayout::Xterm, KEY_F(37), std::nullopt},
      {FKeyLayout::Vt220, KEY_F(11), key::ShiftF(1)},  {FKeyLayout::Vt220, KEY_F(20), key::ShiftF(10)},
      {FKeyLayout::Vt220, KEY_F(25), std::nullopt},    {FKeyLayout::Plain, KEY_F(11), std::nullopt},
      {FKeyLayout::Plain, 600, key::kCtrlEnd},         {FKeyLayout::Plain, KEY_HOME, key::kHome},
      {FKeyLayout::Plain, KEY_BTAB, key::kShiftTab},   {FKeyLayout::Plain, KEY_ENTER, key::kEnter},
      {FKeyLayout::Plain, KEY_BACKSPACE, key::kBackspace}, {FKeyLayout::Plain, KEY_DC, key::kDel},
      {FKeyLayout::Plain, KEY_NPAGE, key::kPgDn},      {FKeyLayout::Plain, 999, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(static_cast<int>(c.layout)) + " code " + std::to_string(c.curses));
    EXPECT_EQ(DecodeKey(MapFor(c.layout, caps), true, static_cast<uint32_t>(c.curses)), c.want);
  }
}

TEST(KeyMap, CharactersBecomeCp437Codes) {
  // The table stays empty, because characters must decode without any capability.
  KeyMap none;
  struct Case {
    uint32_t ch;
    std::optional<int16_t> want;
  };
  // Code 1 passes through unchanged, but U'☺', the glyph CP437 draws for 1, is refused, as is 0.
  const Case cases[] = {
      {'\r', key::kEnter}, {'\n', key::kEnter}, {'\b', key::kBackspace}, {0x7F, key::kBackspace},
      {'\t', key::kTab},   {0x1B, key::kEsc},   {'a', 'a'},              {' ', ' '},
      {U'é', 0x82},        {U'ß', 0xE1},        {U'░', 0xB0},            {U'€', std::nullopt},
      {U'☺', std::nullopt}, {0, std::nullopt},  {1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    EXPECT_EQ(DecodeKey(none, false, c.ch), c.want);
  }
}

TEST(KeyMap, EscThenAFunctionKeyIsAlt) {
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(AltOf(key::F(n)), key::AltF(n)) << n;
  EXPECT_EQ(AltOf('a'), std::nullopt);
  EXPECT_EQ(AltOf(key::kUp), std::nullopt);
  EXPECT_EQ(AltOf(key::ShiftF(1)), std::nullopt);
}

}  // namespace
