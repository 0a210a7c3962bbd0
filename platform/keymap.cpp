// The key table and the key decoding of the terminal back end.
#include "platform/keymap.h"

#include <curses.h>

#include <string>

#include "console/cp437.h"
#include "console/keycodes.h"

namespace {

// One row of the key table: a terminfo key capability and its KeyCode, or a
// run of ten function-key capabilities kf<first>.. for F1..F10 with a modifier.
struct KeymapRow {
  const char* cap;  // capability name; nullptr for a function-key run
  int16_t code;     // KeyCode of the capability, or of F1 for a run
  int first = 0;    // first kf number of a run
  FKeyLayout only = FKeyLayout::Plain;  // Plain: every layout
};

// The one key table.
constexpr KeymapRow kKeyTable[] = {
    {"khome", key::kHome},    {"kend", key::kEnd},      {"kpp", key::kPgUp},
    {"knp", key::kPgDn},      {"kcuu1", key::kUp},      {"kcud1", key::kDown},
    {"kcub1", key::kLeft},    {"kcuf1", key::kRight},   {"kich1", key::kIns},
    {"kdch1", key::kDel},     {"kcbt", key::kShiftTab}, {"kent", key::kEnter},
    {"kbs", key::kBackspace}, {"ka1", key::kHome},      {"ka3", key::kPgUp},
    {"kc1", key::kEnd},       {"kc3", key::kPgDn},      {"kEND5", key::kCtrlEnd},
    {nullptr, key::kF1, 1},
    {nullptr, key::kShiftF1, 13, FKeyLayout::Xterm},
    {nullptr, key::kCtrlF1, 25, FKeyLayout::Xterm},
    {nullptr, key::kAltF1, 49, FKeyLayout::Xterm},
    {nullptr, key::kShiftF1, 11, FKeyLayout::Vt220},
};

// ncurses' own codes for keys that some terminals send without a capability of their own.
constexpr std::pair<int, int16_t> kCursesCodes[] = {
    {KEY_HOME, key::kHome}, {KEY_END, key::kEnd},       {KEY_PPAGE, key::kPgUp},
    {KEY_NPAGE, key::kPgDn}, {KEY_UP, key::kUp},        {KEY_DOWN, key::kDown},
    {KEY_LEFT, key::kLeft}, {KEY_RIGHT, key::kRight},   {KEY_IC, key::kIns},
    {KEY_DC, key::kDel},    {KEY_BTAB, key::kShiftTab}, {KEY_ENTER, key::kEnter},
    {KEY_BACKSPACE, key::kBackspace},
};

// Control characters with a KeyCode of their own.
constexpr std::pair<uint32_t, int16_t> kControlChars[] = {
    {'\r', key::kEnter}, {'\n', key::kEnter}, {'\b', key::kBackspace},
    {0x7F, key::kBackspace}, {'\t', key::kTab}, {0x1B, key::kEsc},
};

}  // namespace

FKeyLayout FKeyLayoutOf(bool hasKf49, bool hasKf20) {
  if (hasKf49) return FKeyLayout::Xterm;
  return hasKf20 ? FKeyLayout::Vt220 : FKeyLayout::Plain;
}

KeyMap BuildKeyMap(FKeyLayout layout, const std::function<int(const char* cap)>& bound) {
  KeyMap map;
  for (auto [curses, code] : kCursesCodes) map[curses] = code;
  for (const KeymapRow& row : kKeyTable) {
    if (row.only != FKeyLayout::Plain && row.only != layout) continue;
    if (row.cap) {
      if (int c = bound(row.cap); c > 0) map[c] = row.code;
      continue;
    }
    for (int n = 0; n < 10; ++n) {
      std::string cap = "kf" + std::to_string(row.first + n);
      if (int c = bound(cap.c_str()); c > 0) map[c] = static_cast<int16_t>(row.code - n);
    }
  }
  return map;
}

std::optional<int16_t> DecodeKey(const KeyMap& map, bool isFunctionKey, uint32_t value) {
  if (isFunctionKey) {
    auto it = map.find(static_cast<int>(value));
    if (it == map.end()) return std::nullopt;
    return it->second;
  }
  for (auto [ch, code] : kControlChars)
    if (ch == value) return code;
  if (value == 0) return std::nullopt;
  if (value < 32) return static_cast<int16_t>(value);  // Ctrl+letter, as the character code
  std::optional<uint8_t> b = UnicodeToCp437(static_cast<char32_t>(value));
  if (!b || *b < 32 || *b == 0x7F) return std::nullopt;
  return static_cast<int16_t>(*b);
}

std::optional<int16_t> AltOf(int16_t next) {
  if (next <= key::kF1 && next >= key::kF10) return static_cast<int16_t>(key::kAltF1 - (key::kF1 - next));
  return std::nullopt;
}
