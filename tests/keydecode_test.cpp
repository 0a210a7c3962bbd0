// Tests of the key decoder: every key of the key table as each common
// terminal's installed terminfo entry spells it, the modifier forms under each
// of them, Alt, unknown sequences, split reads, text and mouse reports, the
// CSI u and modifyOtherKeys forms, reports that are no keys and pastes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/keycodes.h"
#include "terminal/keydecode.h"
#include "tests/support/table_case.h"

// Last: terminfo defines many short macros.
#include <curses.h>
#include <term.h>

namespace {

// How a terminal numbers its modified function keys in terminfo.
enum class Layout { Plain, Xterm, Vt220 };

struct Terminal {
  const char* name;
  Layout layout;
};
const Terminal kTerminals[] = {
    {"xterm", Layout::Xterm},
    {"xterm-256color", Layout::Xterm},
    {"screen", Layout::Plain},
    {"screen-256color", Layout::Plain},
    {"tmux-256color", Layout::Xterm},
    {"rxvt-unicode", Layout::Vt220},
    {"rxvt-unicode-256color", Layout::Vt220},
    {"linux", Layout::Vt220},
    {"vt220", Layout::Vt220},
};

// One installed terminfo entry: every string capability asked for, and the
// key strings the decoder takes from it.
struct Entry {
  std::map<std::string, std::string> caps;
  std::vector<KeyString> keys;
};

// A string capability of the current terminal, nullptr when absent.
const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Reads the entry `name` from the terminfo database, remembering the caps asked for.
Entry LoadEntry(const char* name, const std::vector<std::string>& wanted) {
  Entry e;
  int err = 0;
  if (setupterm(name, STDERR_FILENO, &err) != OK) {
    ADD_FAILURE() << "no terminfo entry " << name << " (err " << err << ")";
    return e;
  }
  for (const std::string& cap : wanted)
    if (const char* s = Cap(cap.c_str()); s && *s) e.caps[cap] = s;
  e.keys = KeyStringsFromTerminfo(Cap);
  del_curterm(cur_term);
  return e;
}

// A capability and the KeyCode its key has.
struct CapCase {
  std::string cap;
  int16_t code;
};

// The key of every capability of the key table, in the given layout.
std::vector<CapCase> KeyTable(Layout layout) {
  std::vector<CapCase> t = {
      {"khome", key::kHome},      {"kend", key::kEnd},       {"kpp", key::kPgUp},       {"knp", key::kPgDn},
      {"kcuu1", key::kUp},        {"kcud1", key::kDown},     {"kcub1", key::kLeft},     {"kcuf1", key::kRight},
      {"kich1", key::kIns},       {"kdch1", key::kDel},      {"kcbt", key::kShiftTab},  {"kent", key::kEnter},
      {"kbs", key::kBackspace},   {"kEND5", key::kCtrlEnd},  {"kHOM5", key::kCtrlHome}, {"kLFT5", key::kCtrlLeft},
      {"kRIT5", key::kCtrlRight}, {"kPRV5", key::kCtrlPgUp}, {"kNXT5", key::kCtrlPgDn}, {"kUP5", key::kCtrlUp},
      {"kDN5", key::kCtrlDown},   {"kIC5", key::kCtrlIns},   {"kDC5", key::kCtrlDel},   {"kUP3", key::kAltUp},
      {"kDN3", key::kAltDown},    {"kLFT3", key::kAltLeft},  {"kRIT3", key::kAltRight}, {"kHOM3", key::kAltHome},
      {"kEND3", key::kAltEnd},    {"kPRV3", key::kAltPgUp},  {"kNXT3", key::kAltPgDn},  {"kIC3", key::kAltIns},
      {"kDC3", key::kAltDel},     {"kUP", key::kUp},         {"kDN", key::kDown},       {"kLFT", key::kLeft},
      {"kRIT", key::kRight},      {"kHOM", key::kHome},      {"kEND", key::kEnd},       {"kPRV", key::kPgUp},
      {"kNXT", key::kPgDn},       {"kIC", key::kIns},        {"kDC", key::kDel},        {"kUP7", key::kUnknown},
      {"kLFT4", key::kAltLeft},   {"kHOM6", key::kCtrlHome}, {"kDC6", key::kCtrlDel},
  };
  auto fn = [&t](int cap, int16_t code) { t.push_back({"kf" + std::to_string(cap), code}); };
  for (int n = 1; n <= 10; ++n) fn(n, key::F(n));
  if (layout == Layout::Vt220) {
    for (int n = 1; n <= 10; ++n) fn(10 + n, key::ShiftF(n));
    return t;
  }
  fn(11, key::kF11);
  fn(12, key::kF12);
  if (layout == Layout::Plain) return t;
  for (int n = 1; n <= 10; ++n) {
    fn(12 + n, key::ShiftF(n));
    fn(24 + n, key::CtrlF(n));
    fn(36 + n, key::kUnknown);  // Ctrl+Shift
    fn(48 + n, key::AltF(n));
  }
  const CapCase f11f12[] = {{"kf23", key::kShiftF11}, {"kf24", key::kShiftF12}, {"kf35", key::kCtrlF11},
                            {"kf36", key::kCtrlF12},  {"kf59", key::kAltF11},   {"kf60", key::kAltF12},
                            {"kf61", key::kUnknown}};
  t.insert(t.end(), std::begin(f11f12), std::end(f11f12));
  return t;
}

// The names of every capability of the key table.
std::vector<std::string> CapNames() {
  std::vector<std::string> names;
  for (Layout l : {Layout::Xterm, Layout::Vt220})
    for (const CapCase& c : KeyTable(l)) names.push_back(c.cap);
  return names;
}

// Bytes shown readably for a failure message.
std::string Show(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1B) {
      out += "\\E";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The events of bytes decoded at once, the delay passed at the end.
std::vector<InputEvent> Decode(const KeyDecoderSetup& setup, std::string_view bytes) {
  std::vector<InputEvent> out;
  size_t used = DecodeInput(setup, bytes, true, out);
  EXPECT_EQ(used, bytes.size()) << Show(bytes);
  return out;
}

// The KeyCodes of the key events of bytes; mouse events show as 0.
std::vector<int16_t> Keys(const KeyDecoderSetup& setup, std::string_view bytes) {
  std::vector<int16_t> keys;
  for (const InputEvent& e : Decode(setup, bytes)) keys.push_back(e.kind == InputEvent::Key ? e.key : 0);
  return keys;
}

// The events of bytes that arrive one at a time, the delay passing only at
// the end, when nothing may be left over.
std::vector<InputEvent> DecodeByteByByte(const KeyDecoderSetup& setup, std::string_view bytes) {
  std::vector<InputEvent> out;
  std::string pending;
  for (char c : bytes) {
    pending += c;
    pending.erase(0, DecodeInput(setup, pending, false, out));
  }
  pending.erase(0, DecodeInput(setup, pending, true, out));
  EXPECT_EQ(pending, "") << Show(bytes);
  return out;
}

// A UTF-8 setup with the given key strings.
KeyDecoderSetup Utf8Setup(std::vector<KeyString> keys = {}) {
  KeyDecoderSetup s;
  s.keys = std::move(keys);
  return s;
}

// A single-byte setup for ISO 8859-1: each byte is the code point of its value.
KeyDecoderSetup Latin1Setup() {
  KeyDecoderSetup s;
  s.utf8 = false;
  for (size_t b = 0; b < s.charset.size(); ++b) s.charset[b] = static_cast<char32_t>(b);
  return s;
}

const std::string E = "\x1b";

// The keys every terminal of the list spells at least, so that an entry that
// could not be read fails instead of passing with nothing checked.
const char* const kEveryEntryHas[] = {"kcuu1", "kcud1", "kcub1", "kcuf1", "kf1", "kf10", "kbs", "kdch1"};

TEST(KeyDecode, EveryKeyOfEachInstalledEntryGivesItsKeyCode) {
  std::vector<std::string> names = CapNames();
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    Entry e = LoadEntry(t.name, names);
    for (const char* cap : kEveryEntryHas) EXPECT_TRUE(e.caps.count(cap)) << cap;
    KeyDecoderSetup setup = Utf8Setup(e.keys);
    for (const CapCase& c : KeyTable(t.layout)) {
      auto it = e.caps.find(c.cap);
      if (it == e.caps.end()) continue;
      SCOPED_TRACE(c.cap + " = " + Show(it->second));
      EXPECT_EQ(Keys(setup, it->second), std::vector<int16_t>{c.code});
      // Followed by a character, the key still ends where its string does.
      EXPECT_EQ(Keys(setup, it->second + "x"), (std::vector<int16_t>{c.code, 'x'}));
    }
  }
}

// Sequences that give their key under every terminal, whatever its entry lists.
struct SeqCase {
  std::string bytes;
  int16_t code;
};
const SeqCase kModifierForms[] = {
    {E + "[A", key::kUp},
    {E + "OA", key::kUp},
    {E + "[H", key::kHome},
    {E + "[F", key::kEnd},
    {E + "OH", key::kHome},
    {E + "OF", key::kEnd},
    {E + "[1~", key::kHome},
    {E + "[4~", key::kEnd},
    {E + "[7~", key::kHome},
    {E + "[8~", key::kEnd},
    {E + "[5~", key::kPgUp},
    {E + "[6~", key::kPgDn},
    {E + "[2~", key::kIns},
    {E + "[3~", key::kDel},
    {E + "[Z", key::kShiftTab},
    {E + "OP", key::F(1)},
    {E + "[11~", key::F(1)},
    {E + "[15~", key::F(5)},
    {E + "[21~", key::F(10)},
    {E + "[[A", key::F(1)},
    {E + "[[E", key::F(5)},
    {E + "[1;2P", key::ShiftF(1)},
    {E + "[1;5P", key::CtrlF(1)},
    {E + "[1;3P", key::AltF(1)},
    {E + "[1;3S", key::AltF(4)},
    {E + "[15;3~", key::AltF(5)},
    {E + "[21;3~", key::AltF(10)},
    {E + "[21;2~", key::ShiftF(10)},
    {E + "[21;5~", key::CtrlF(10)},
    {E + "O5P", key::CtrlF(1)},
    {E + "O3Q", key::AltF(2)},
    {E + "O1;5P", key::CtrlF(1)},
    {E + "[23;5~", key::kCtrlF11},
    {E + "[24;3~", key::kAltF12},
    {E + "[23;2~", key::kShiftF11},
    {E + "[1;4P", key::kUnknown},
    {E + "[1;6P", key::kUnknown},
    {E + "[1;5F", key::kCtrlEnd},
    {E + "[4;5~", key::kCtrlEnd},
    {E + "[8^", key::kCtrlEnd},
    {E + "[1;5D", key::kCtrlLeft},
    {E + "[1;5C", key::kCtrlRight},
    {E + "[1;5H", key::kCtrlHome},
    {E + "[5;5~", key::kCtrlPgUp},
    {E + "[6;5~", key::kCtrlPgDn},
    {E + "[6^", key::kCtrlPgDn},
    {E + "[1;5A", key::kCtrlUp},
    {E + "[1;5B", key::kCtrlDown},
    {E + "[2;5~", key::kCtrlIns},
    {E + "[3;5~", key::kCtrlDel},
    {E + "[1;3A", key::kAltUp},
    {E + "[1;3B", key::kAltDown},
    {E + "[1;3D", key::kAltLeft},
    {E + "[1;3C", key::kAltRight},
    {E + "[1;3H", key::kAltHome},
    {E + "[1;3F", key::kAltEnd},
    {E + "[5;3~", key::kAltPgUp},
    {E + "[6;3~", key::kAltPgDn},
    {E + "[2;3~", key::kAltIns},
    {E + "[3;3~", key::kAltDel},
    {E + "[1;2A", key::kUp},
    {E + "[1;2H", key::kHome},
    {E + "[6;2~", key::kPgDn},
    {E + "[1;6D", key::kCtrlLeft},
    {E + "[1;7A", key::kUnknown},
    {E + "[1;9A", key::kUnknown},
    {E + "[1;5Z", key::kUnknown},
    {E + "[11^", key::CtrlF(1)},
    {E + "[21^", key::CtrlF(10)},
    {E + "[15$", key::ShiftF(5)},
    {E + "[2$", key::kIns},
    {E + "[3$", key::kDel},
    {E + "[3@", key::kCtrlDel},
    {E + "[7$", key::kHome},
    {E + "[a", key::kUp},
    {E + "[d", key::kLeft},
    {E + "Oa", key::kCtrlUp},
    {E + "Od", key::kCtrlLeft},
    {E + "OM", key::kEnter},
    {E + "Op", '0'},
    {E + "Ok", '+'},
    {E + "[1;5~", key::kCtrlHome},
};

TEST(KeyDecode, ModifierFormsGiveTheirKeysUnderEveryTerminal) {
  std::vector<std::string> names = CapNames();
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    KeyDecoderSetup setup = Utf8Setup(LoadEntry(t.name, names).keys);
    for (const SeqCase& c : kModifierForms) {
      SCOPED_TRACE(Show(c.bytes));
      EXPECT_EQ(Keys(setup, c.bytes + "x"), (std::vector<int16_t>{c.code, 'x'}));
      // With Esc in front: the same key with Alt.
      std::vector<int16_t> alt = Keys(setup, E + c.bytes);
      ASSERT_EQ(alt.size(), 1u);
      EXPECT_NE(alt[0], key::kEsc);
    }
  }
}

TEST(KeyDecode, TheVt220LayoutReadsF11AsShiftF1) {
  std::vector<std::string> names = CapNames();
  // A terminal and the keys its F11 sequence gives.
  const TableCase<std::string, std::vector<int16_t>> cases[] = {
      {"xterm", {key::kF11}},
      {"screen", {key::kF11}},
      {"rxvt-unicode", {key::ShiftF(1)}},
      {"linux", {key::ShiftF(1)}},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> keys;
    {
      SCOPED_TRACE(CaseName(c));  // the bytes alone do not tell the terminal
      keys = Keys(Utf8Setup(LoadEntry(c.input.c_str(), names).keys), E + "[23~");
    }
    ExpectCase(c, keys);
  }
}

TEST(KeyDecode, EscBeforeAKeyOrCharacterIsAlt) {
  // Bytes and the keys they give.
  const TableCase<std::string, std::vector<int16_t>> cases[] = {
      {E + "y", {key::AltLetter('y')}},
      {E + "Y", {key::AltLetter('y')}},
      {E + "e", {key::AltLetter('e')}},
      {E + "q", {-16}},
      {E + "m", {-50}},
      {E + "1", {key::kAlt1}},
      {E + "9", {-128}},
      {E + "0", {-129}},
      {E + ";", {key::kAltOther}},
      {E + "\xc3\xa9", {key::kAltOther}},
      {E + "\x01", {key::kAltOther}},
      {E + "\x7f", {key::kAltOther}},
      {E + "\r", {key::kAltOther}},
      {E + "\xe2\x82\xac", {key::kUnknown}},
      {E + E + "[A", {key::kAltUp}},
      {E + E + "OP", {key::AltF(1)}},
      {E + E + "[11~", {key::AltF(1)}},
      {E + E + "[21~", {key::AltF(10)}},
      {E + E + "[24~", {key::kAltF12}},
      {E + E + "[8~", {key::kAltEnd}},
      {E + E + "[6~", {key::kAltPgDn}},
      {E + E + "[1;5A", {key::kUnknown}},
      {E + E + "[1;2P", {key::kUnknown}},
      {E + E + "[Z", {key::kUnknown}},
      {E + E + "[99~", {key::kUnknown}},
  };
  KeyDecoderSetup setup = Utf8Setup();
  for (const auto& c : cases) ExpectCase(c, Keys(setup, c.input));
}

// Input, and whether the delay has passed after it.
struct Tail {
  std::string bytes;
  bool delayPassed;
};

// Shows the input in a failure message.
std::ostream& operator<<(std::ostream& os, const Tail& t) {
  return os << Show(t.bytes) << (t.delayPassed ? " after the delay" : "");
}

// The keys decoded and the bytes used.
struct TailDecoded {
  std::vector<int16_t> keys;
  size_t used;
  bool operator==(const TailDecoded&) const = default;
};

// Prints the keys and the count in a failure message.
std::ostream& operator<<(std::ostream& os, const TailDecoded& d) {
  return os << "{keys " << ::testing::PrintToString(d.keys) << ", used " << d.used << "}";
}

// The keys of one call of the decoder on the input, and the bytes it used.
TailDecoded DecodeTail(const KeyDecoderSetup& setup, const Tail& input) {
  std::vector<InputEvent> out;
  size_t used = DecodeInput(setup, input.bytes, input.delayPassed, out);
  std::vector<int16_t> keys;
  for (const InputEvent& e : out) keys.push_back(e.key);
  return {keys, used};
}

TEST(KeyDecode, EscAloneWaitsForTheDelay) {
  const TableCase<Tail, TailDecoded> cases[] = {
      {{E, false}, {{}, 0}},
      {{E, true}, {{key::kEsc}, 1}},
      {{E + E, false}, {{}, 0}},
      {{E + E, true}, {{key::kAltEsc}, 2}},
      {{E + E + "y", false}, {{key::kAltEsc, 'y'}, 3}},
      {{E + E + E, false}, {{key::kAltEsc}, 2}},
      {{E + E + E, true}, {{key::kAltEsc, key::kEsc}, 3}},
      {{E + E + E + E, true}, {{key::kAltEsc, key::kAltEsc}, 4}},
      {{E + E + E + "[A", false}, {{key::kAltEsc, key::kUp}, 5}},
      {{E + E + "\r", false}, {{key::kAltEsc, key::kEnter}, 3}},
      {{"a" + E, false}, {{'a'}, 1}},
      {{E + "[", false}, {{}, 0}},
      {{E + "[", true}, {{key::kUnknown}, 2}},
      {{E + "[1;", true}, {{key::kUnknown}, 4}},
      {{E + "O", true}, {{key::kUnknown}, 2}},
      {{E + E + "[1", false}, {{}, 0}},
      {{E + E + "[1", true}, {{key::kUnknown}, 4}},
      {{E + "[A" + E + "[1;5", false}, {{key::kUp}, 3}},
      {{E + "\xc3", false}, {{}, 0}},
      {{E + "\xc3", true}, {{key::kUnknown}, 2}},
  };
  KeyDecoderSetup setup = Utf8Setup();
  for (const auto& c : cases) ExpectCase(c, DecodeTail(setup, c.input));
}

TEST(KeyDecode, AnUnknownSequenceIsOneUnknownKey) {
  const std::string cases[] = {
      E + "[99~",
      E + "[1;5X",
      E + "[1;2;3A",
      E + "[>0;1u",
      E + "[27;5;13;1~",
      E + "Oz",
      E + "O ",
      E + "O5z",
      E + "[ q",
      E + "[27;5~",
      E + "[<0;1M",
      E + "[[Z",
      E + "[3:2~",
      E + "[" + std::string(80, '1') + "~",  // longer than any key's
      E + "[" + std::string(5000, '9') + ";" + std::string(300, '!') + "z",
  };
  KeyDecoderSetup setup = Utf8Setup();
  for (const std::string& c : cases) {
    SCOPED_TRACE(Show(c));
    EXPECT_EQ(Keys(setup, c + ";"), (std::vector<int16_t>{key::kUnknown, ';'}));
  }
}

TEST(KeyDecode, ABrokenOffSequenceIsOneUnknownKeyAndTheRestIsRead) {
  const SeqCase cases[] = {
      {E + "[1\x01", 1},  // a control byte inside a CSI sequence
      {E + "[1" + E + "[A", key::kUp},
      {E + "O\x01", 1},
  };
  KeyDecoderSetup setup = Utf8Setup();
  for (const SeqCase& c : cases) {
    SCOPED_TRACE(Show(c.bytes));
    std::vector<int16_t> keys = Keys(setup, c.bytes);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front(), key::kUnknown);
    EXPECT_EQ(keys.back(), c.code);
    for (int16_t k : keys) EXPECT_NE(k, key::kEsc);
  }
}

TEST(KeyDecode, BytesSplitOverReadsJoinUp) {
  std::vector<std::string> names = CapNames();
  KeyDecoderSetup setup = Utf8Setup(LoadEntry("xterm", names).keys);
  const std::string inputs[] = {
      E + "[1;3P" + "a" + E + "y" + E + E + "[A" + "\xc3\xa9" + E + "[<0;12;7M" + E + "[<0;12;7m",
      E + "OP" + E + "[21~" + E + "[11^" + E + "[M !!" + "Gr\xc3\xbcne" + E + "[[A" + E,
      "\x80" + E + "\xe2\x82\xac" + E + "[99~" + E + "O5P" + E + E,
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(Show(input));
    std::vector<InputEvent> whole = Decode(setup, input);
    std::vector<InputEvent> split = DecodeByteByByte(setup, input);
    ASSERT_EQ(split.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(split[i].kind, whole[i].kind);
      EXPECT_EQ(split[i].key, whole[i].key);
      EXPECT_EQ(split[i].row, whole[i].row);
      EXPECT_EQ(split[i].col, whole[i].col);
    }
  }
}

// Typed text, in UTF-8 or Latin-1.
struct Text {
  bool utf8;
  std::string bytes;
};

// Shows the text in a failure message.
std::ostream& operator<<(std::ostream& os, const Text& t) {
  return os << Show(t.bytes) << (t.utf8 ? " in UTF-8" : " in Latin-1");
}

TEST(KeyDecode, TextGivesCp437CodesAndAnInvalidByteOneUnknownKey) {
  constexpr int16_t U = key::kUnknown;
  const TableCase<Text, std::vector<int16_t>> cases[] = {
      {{true, "a\xc3\xa9\xe2\x96\x91\xc3\x9f"}, {'a', 0x82, 0xB0, 0xE1}},
      {{true, "\xe2\x82\xac\xe2\x98\xba\xe2\x8c\x82"}, {U, U, U}},  // €, ☺ and ⌂ are no keys
      {{true, "Gr\xc3\xbcne Welle"}, {'G', 'r', 0x81, 'n', 'e', ' ', 'W', 'e', 'l', 'l', 'e'}},
      {{true,
        "a\x80"
        "b"},
       {'a', U, 'b'}},
      {{true, "\xc3("}, {U, '('}},
      {{true, "\xe2\x82("}, {U, '('}},
      {{true, "\xc0\xaf"}, {U, U}},                // overlong
      {{true, "\xed\xa0\x80"}, {U, U, U}},         // a surrogate
      {{true, "\xf4\x90\x80\x80"}, {U, U, U, U}},  // past U+10FFFF
      {{true,
        "\xff"
        "a"},
       {U, 'a'}},
      {{true, "\r\n\b\x7f\t\x01\x1a"}, {key::kEnter, key::kEnter, key::kBackspace, key::kBackspace, key::kTab, 1, 26}},
      {{true, std::string(1, '\0')}, {U}},
      {{false, "Gr\xfcne \xe9\xdf"}, {'G', 'r', 0x81, 'n', 'e', ' ', 0x82, 0xE1}},
      {{false,
        "\x80\xa4"
        "a"},
       {U, U, 'a'}},  // a C1 control and ¤ are no keys
      {{false, "\x1b\xe9"}, {key::kAltOther}},
  };
  for (const auto& c : cases) ExpectCase(c, Keys(c.input.utf8 ? Utf8Setup() : Latin1Setup(), c.input.bytes));
}

TEST(KeyDecode, ALocaleWithoutUtf8ReadsItsBytesAndRefusesTheOthers) {
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  KeyDecoderSetup c = KeyDecoderForLocale({});
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  KeyDecoderSetup utf8 = KeyDecoderForLocale({});
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_FALSE(c.utf8);
  EXPECT_TRUE(utf8.utf8);
  constexpr int16_t U = key::kUnknown;
  EXPECT_EQ(Keys(c, "Gr\xc3\xbcne"), (std::vector<int16_t>{'G', 'r', U, U, 'n', 'e'}));
  EXPECT_EQ(Keys(utf8, "Gr\xc3\xbcne"), (std::vector<int16_t>{'G', 'r', 0x81, 'n', 'e'}));
}

// The event a mouse report gives (none: kind Key and zeros).
struct MouseSeen {
  bool event;
  InputEvent::Kind kind;
  int button, row, col;
  bool operator==(const MouseSeen&) const = default;
};

// Prints the event in a failure message.
std::ostream& operator<<(std::ostream& os, const MouseSeen& m) {
  if (!m.event) return os << "{no event}";
  return os << "{kind " << m.kind << ", button " << m.button << ", row " << m.row << ", col " << m.col << "}";
}

// The X10 report of button code cb at (row, col).
std::string X10(int cb, int row, int col) {
  return E + "[M" + static_cast<char>(cb + 32) + static_cast<char>(col + 32) + static_cast<char>(row + 32);
}

TEST(KeyDecode, MouseReportsGivePressReleaseMotionAndTheWheel) {
  const TableCase<std::string, MouseSeen> cases[] = {
      {E + "[<0;10;5M", {true, InputEvent::MouseDown, 0, 5, 10}},
      {E + "[<0;10;5m", {true, InputEvent::MouseUp, 0, 5, 10}},
      {E + "[<2;3;4M", {true, InputEvent::MouseDown, 1, 4, 3}},
      {E + "[<2;3;4m", {true, InputEvent::MouseUp, 1, 4, 3}},
      {E + "[<32;11;25M", {true, InputEvent::MouseMove, 0, 25, 11}},
      {E + "[<34;80;1M", {true, InputEvent::MouseMove, 1, 1, 80}},
      {E + "[<4;2;2M", {true, InputEvent::MouseDown, 0, 2, 2}},  // with Shift
      {E + "[<0;300;90M", {true, InputEvent::MouseDown, 0, 90, 300}},
      {E + "[<35;1;1M", {false, InputEvent::Key, 0, 0, 0}},         // motion, no button
      {E + "[<1;1;1M", {false, InputEvent::Key, 0, 0, 0}},          // middle
      {E + "[<64;1;1M", {true, InputEvent::MouseWheel, -1, 1, 1}},  // the wheel a notch up
      {E + "[<65;7;3M", {true, InputEvent::MouseWheel, +1, 3, 7}},  // and down
      {E + "[<68;7;3M", {true, InputEvent::MouseWheel, -1, 3, 7}},  // with Shift
      {E + "[<81;7;3M", {true, InputEvent::MouseWheel, +1, 3, 7}},  // with Ctrl
      {E + "[<66;1;1M", {false, InputEvent::Key, 0, 0, 0}},         // sideways
      {E + "[<67;1;1M", {false, InputEvent::Key, 0, 0, 0}},
      {E + "[<64;1;1m", {false, InputEvent::Key, 0, 0, 0}},   // a wheel's release is no notch
      {E + "[<96;1;1M", {false, InputEvent::Key, 0, 0, 0}},   // nor its motion
      {E + "[<128;1;1M", {false, InputEvent::Key, 0, 0, 0}},  // the buttons beyond the wheel
      {X10(0, 5, 10), {true, InputEvent::MouseDown, 0, 5, 10}},
      {X10(2, 25, 80), {true, InputEvent::MouseDown, 1, 25, 80}},
      {X10(3, 5, 10), {true, InputEvent::MouseUp, 0, 5, 10}},
      {X10(32, 6, 7), {true, InputEvent::MouseMove, 0, 6, 7}},
      {X10(34, 6, 7), {true, InputEvent::MouseMove, 1, 6, 7}},
      {X10(1, 1, 1), {false, InputEvent::Key, 0, 0, 0}},
      {X10(64, 1, 1), {true, InputEvent::MouseWheel, -1, 1, 1}},
      {X10(65, 2, 9), {true, InputEvent::MouseWheel, +1, 2, 9}},
      {X10(66, 1, 1), {false, InputEvent::Key, 0, 0, 0}},
      {X10(0, 1, 200), {true, InputEvent::MouseDown, 0, 1, 200}},
  };
  KeyDecoderSetup setup = Utf8Setup(LoadEntry("screen", CapNames()).keys);  // kmous is ESC [ M there
  for (const auto& c : cases) {
    std::vector<InputEvent> events = Decode(setup, c.input + "z");
    {
      // The report is one event or none, and the key after it is read.
      SCOPED_TRACE(CaseName(c));
      ASSERT_EQ(events.size(), c.expected.event ? 2u : 1u);
      EXPECT_EQ(events.back().key, 'z');
    }
    const InputEvent& e = events[0];
    bool event = events.size() == 2;
    ExpectCase(c, event ? MouseSeen{true, e.kind, e.button, e.row, e.col} : MouseSeen{false, InputEvent::Key, 0, 0, 0});
  }
}

// The keypad in application mode, as every terminal sends it: each key types
// its character, whatever the entry names the string for (xterm's ka1 is
// Home, vt100's kf5 is this keypad's 4).
TEST(KeyDecode, TheKeypadTypesItsCharactersUnderEveryTerminal) {
  const SeqCase keypad[] = {
      {E + "Op", '0'}, {E + "Oq", '1'}, {E + "Or", '2'}, {E + "Os", '3'}, {E + "Ot", '4'}, {E + "Ou", '5'},
      {E + "Ov", '6'}, {E + "Ow", '7'}, {E + "Ox", '8'}, {E + "Oy", '9'}, {E + "On", '.'}, {E + "Oj", '*'},
      {E + "Ok", '+'}, {E + "Om", '-'}, {E + "Oo", '/'}, {E + "Ol", ','}, {E + "OX", '='}, {E + "OM", key::kEnter},
  };
  std::vector<std::string> names = CapNames();
  for (const char* term : {"xterm", "xterm-256color", "rxvt-unicode", "vt100", "vt220", "linux", "screen",
                           "screen-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    KeyDecoderSetup setup = Utf8Setup(LoadEntry(term, names).keys);
    for (const SeqCase& c : keypad) {
      SCOPED_TRACE(Show(c.bytes));
      EXPECT_EQ(Keys(setup, c.bytes + "x"), (std::vector<int16_t>{c.code, 'x'}));
    }
  }
}

TEST(KeyDecode, AControlStringIsNoKeyUpToItsTerminator) {
  constexpr int16_t U = key::kUnknown;
  const TableCase<std::string, std::vector<int16_t>> cases[] = {
      {E + "]11;rgb:0000/0000/0000\a" + "x", {'x'}},
      {E + "]11;rgb:0000/0000/0000" + E + "\\" + "x", {'x'}},
      {E + "]0;a title with [brackets] and ~\a", {}},
      {E + "P1$r0;1m" + E + "\\" + "y", {'y'}},     // a DCS reply
      {E + "P!|00000000" + E + "\\" + "y", {'y'}},  // the third device attributes
      {E + "X sos text" + E + "\\", {}},
      {E + "^ pm text" + E + "\\", {}},
      {E + "_ apc text\a" + E + "[A", {key::kUp}},
      {E + "]" + std::string(3000, 'z') + "\a" + "q", {'q'}},
      {E + "]11;rgb\x18" + "x", {'x'}},             // CAN cancels it there
      {E + "]11;rgb\x1a" + "x", {'x'}},             // so does SUB
      {E + "]11;rgb" + E + "[B", {U, key::kDown}},  // an Esc that is no ST breaks it off: unknown
      {E + "]\xc3\xa9\xe2\x96\x91\a", {}},          // UTF-8 inside
      {E + E + "]0;x\a", {}},                       // with Alt in front: still no key
  };
  KeyDecoderSetup setup = Utf8Setup(LoadEntry("xterm-256color", CapNames()).keys);
  for (const auto& c : cases) ExpectCase(c, Keys(setup, c.input));
}

TEST(KeyDecode, AControlStringCutShortWaitsForTheDelay) {
  const TableCase<Tail, TailDecoded> cases[] = {
      {{E + "]11;rgb:00", false}, {{}, 0}},
      {{E + "]11;rgb:00" + E, false}, {{}, 0}},
      {{E + "]11;rgb:00", true}, {{key::kUnknown}, 11}},
      {{E + "]", false}, {{}, 0}},
      {{E + "]", true}, {{key::kAltOther}, 2}},       // Alt+]
      {{E + "P", true}, {{key::AltLetter('p')}, 2}},  // Alt+P
      {{E + "X", true}, {{key::AltLetter('x')}, 2}},
      {{"a" + E + "P1$r", false}, {{'a'}, 1}},
  };
  KeyDecoderSetup setup = Utf8Setup();
  for (const auto& c : cases) ExpectCase(c, DecodeTail(setup, c.input));
}

// Bytes in a single-byte charset.
struct EightBit {
  std::string charset;  // "Latin-1", "C" (ASCII only) or "¢ at 0x9B"
  std::string bytes;
};

// Shows the input in a failure message.
std::ostream& operator<<(std::ostream& os, const EightBit& b) { return os << Show(b.bytes) << " in " << b.charset; }

// A single-byte setup: Latin-1, ASCII only, or Latin-1 with a letter at 0x9B.
KeyDecoderSetup EightBitSetup(const std::string& charset) {
  KeyDecoderSetup s = Latin1Setup();
  if (charset == "C")
    for (size_t b = 0x80; b < s.charset.size(); ++b) s.charset[b] = 0;
  if (charset == "letter at 0x9B") s.charset[0x9B] = U'\u00A2';  // ¢, CP437 0x9B
  return s;
}

TEST(KeyDecode, EightBitIntroducersAreReadAsTheirSevenBitForms) {
  constexpr int16_t U = key::kUnknown;
  const TableCase<EightBit, std::vector<int16_t>> cases[] = {
      {{"Latin-1",
        "\x9b"
        "A"
        "x"},
       {key::kUp, 'x'}},
      {{"C",
        "\x9b"
        "A"
        "x"},
       {key::kUp, 'x'}},
      {{"C",
        "\x9b"
        "1;3P"},
       {key::AltF(1)}},
      {{"C",
        "\x9b"
        "99;5z"
        "x"},
       {U, 'x'}},
      {{"C",
        "\x8f"
        "P"},
       {key::F(1)}},
      {{"C",
        "\x9d"
        "11;rgb:0000/0000/0000\x9c"
        "x"},
       {'x'}},  // the strings are replies, no keys
      {{"C",
        "\x9d"
        "11;rgb:0000/0000/0000\a"
        "x"},
       {'x'}},
      {{"C",
        "\x90"
        "1$r0m"
        "\x1b\\"
        "x"},
       {'x'}},
      {{"C",
        "\x98"
        "s\x9c"
        "\x9e"
        "p\x9c"
        "\x9f"
        "a\x9c"
        "y"},
       {'y'}},
      {{"C",
        "\x9b"
        "99;5u"},
       {3}},  // Ctrl+C in the CSI u form
      {{"C",
        "\x9b"
        "I"
        "x"},
       {'x'}},  // focus in
      {{"C",
        "\x1b\x9b"
        "A"},
       {key::kAltUp}},
      {{"C",
        "\x9c"
        "x"},
       {U, 'x'}},  // ST alone ends nothing
      {{"C",
        "\x9b"
        "A"
        "\x9b"},
       {key::kUp, U}},  // cut short at the end
      {{"Latin-1",
        "\xe9\x9b"
        "B\xfc"},
       {0x82, key::kDown, 0x81}},
      {{"letter at 0x9B",
        "\x9b"
        "A"},
       {0x9B, 'A'}},  // a character of the charset stays one
      {{"C",
        "\x1b[M \x9f\x9b"
        "x"},
       {0, 'x'}},  // inside an X10 mouse report they are coordinates
  };
  for (const auto& c : cases) ExpectCase(c, Keys(EightBitSetup(c.input.charset), c.input.bytes));
}

TEST(KeyDecode, EightBitIntroducersSplitOverReadsJoinUp) {
  KeyDecoderSetup setup = EightBitSetup("C");
  const std::string input =
      "a\x9b"
      "1;3P\x9d"
      "0;t\x9c"
      "\x8f"
      "Q"
      "\x1b\x9b"
      "B"
      "z";
  std::vector<int16_t> keys;
  for (const InputEvent& e : DecodeByteByByte(setup, input)) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<int16_t>{'a', key::AltF(1), key::F(2), key::kAltDown, 'z'}));  // the OSC is none
}

TEST(KeyDecode, InUtf8AnEightBitIntroducerIsAnInvalidByte) {
  EXPECT_EQ(Keys(Utf8Setup(),
                 "\x9b"
                 "A"),
            (std::vector<int16_t>{key::kUnknown, 'A'}));
}

// Keys in the CSI u forms (kitty's keyboard protocol, xterm's
// formatOtherKeys) and in xterm's modifyOtherKeys, with what they give.
const TableCase<std::string, std::vector<int16_t>> kCharacterForms[] = {
    // The signal keys and Ctrl-L: the control character (the back end raises the signal).
    {E + "[99;5u", {3}},
    {E + "[27;5;99~", {3}},
    {E + "[92;5u", {28}},
    {E + "[27;5;92~", {28}},
    {E + "[122;5u", {26}},
    {E + "[27;5;122~", {26}},
    {E + "[108;5u", {12}},
    {E + "[27;5;108~", {12}},
    {E + "[67;6u", {3}},
    {E + "[27;6;67~", {3}},  // with Shift too
    {E + "[99;69u", {3}},    // Caps Lock on
    // Esc, Enter, Tab, Backspace.
    {E + "[27u", {key::kEsc}},
    {E + "[27;1;27~", {key::kEsc}},
    {E + "[27;3u", {key::kAltEsc}},
    {E + "[13u", {key::kEnter}},
    {E + "[13;2u", {key::kEnter}},
    {E + "[27;5;13~", {key::kEnter}},
    {E + "[9u", {key::kTab}},
    {E + "[9;2u", {key::kShiftTab}},
    {E + "[27;2;9~", {key::kShiftTab}},
    {E + "[127u", {key::kBackspace}},
    {E + "[127;3u", {key::kAltOther}},
    // Characters with Shift: xterm sends the shifted one, kitty the plain one.
    {E + "[27;2;89~", {'Y'}},
    {E + "[89;2u", {'Y'}},
    {E + "[121;2u", {'Y'}},
    {E + "[121u", {'y'}},
    {E + "[27;1;121~", {'y'}},
    {E + "[27;2;33~", {'!'}},
    {E + "[49:33;2u", {'!'}},
    {E + "[97;2;65u", {'A'}},
    {E + "[233u", {0x82}},  // é
    {E + "[97:65:97;2u", {'A'}},
    // Alt, and what DOS has no code for.
    {E + "[121;3u", {key::AltLetter('y')}},
    {E + "[27;3;121~", {key::AltLetter('y')}},
    {E + "[27;4;89~", {key::AltLetter('y')}},
    {E + "[49;3u", {key::kAlt1}},
    {E + "[99;7u", {key::kAltOther}},
    {E + "[27;5;49~", {key::kUnknown}},
    {E + "[99;9u", {key::kUnknown}},
    {E + "[27;9;99~", {key::kUnknown}},
    {E + "[0u", {key::kUnknown}},
    {E + "[99;5;99;1u", {key::kUnknown}},
    {E + "[99;5:1:2u", {key::kUnknown}},
    // kitty's keypad, its modifier and lock keys, its event types.
    {E + "[57399u", {'0'}},
    {E + "[57408u", {'9'}},
    {E + "[57413u", {'+'}},
    {E + "[57414u", {key::kEnter}},
    {E + "[57419;5u", {key::kCtrlUp}},
    {E + "[57426u", {key::kDel}},
    {E + "[57441;2u", {}},
    {E + "[57448;5u", {}},
    {E + "[57358u", {}},
    {E + "[99;5:3u", {}},
    {E + "[99;5:1u", {3}},
    {E + "[99;5:2u", {3}},
    {E + "[1;5:3A", {}},
    {E + "[1;5:1A", {key::kCtrlUp}},
    {E + "[5;1:3~", {}},
    {E + "[1;65A", {key::kUp}},
    {E + "[15;5~", {key::CtrlF(5)}},
};

TEST(KeyDecode, CsiUAndModifyOtherKeysGiveTheKeyOfTheCharacter) {
  std::vector<std::string> names = CapNames();
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    KeyDecoderSetup setup = Utf8Setup(LoadEntry(t.name, names).keys);
    for (const auto& c : kCharacterForms) {
      ExpectCase(c, Keys(setup, c.input));
      std::vector<int16_t> then = c.expected;
      then.push_back('x');
      EXPECT_EQ(Keys(setup, c.input + "x"), then) << CaseName(c);
      std::vector<InputEvent> split = DecodeByteByByte(setup, c.input);
      EXPECT_EQ(split.size(), c.expected.size()) << CaseName(c);
    }
  }
}

// Reports a terminal sends that are no keys: each gives nothing, and the key after it is read.
TEST(KeyDecode, ReportsThatAreNoKeysGiveNothing) {
  const std::string reports[] = {
      E + "[I",          E + "[O",        E + "[24;80R", E + "[?24;80;1R", E + "[?62;22c",
      E + "[>41;354;0c", E + "[=1c",      E + "[0n",     E + "[?10n",      E + "[?1;2$y",
      E + "[2;1$y",      E + "[8;25;80t", E + "[?1u",    E + "[201~",      E + "[2;1;1;112;112;1;0x",
  };
  std::vector<std::string> names = CapNames();
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    KeyDecoderSetup setup = Utf8Setup(LoadEntry(t.name, names).keys);
    for (const std::string& r : reports) {
      SCOPED_TRACE(Show(r));
      EXPECT_EQ(Keys(setup, r + "x"), (std::vector<int16_t>{'x'}));
      EXPECT_EQ(Keys(setup, E + r + "x"), (std::vector<int16_t>{'x'}));  // Alt in front changes nothing
    }
    // What a report shares its final with stays the key it is.
    EXPECT_EQ(Keys(setup, E + "[1;2R"), (std::vector<int16_t>{key::ShiftF(3)}));
    EXPECT_EQ(Keys(setup, E + "[2$" + "y"), (std::vector<int16_t>{key::kIns, 'y'}));
  }
}

// A decoded event: pasted or a key, and its code.
using Typed = std::pair<bool, int16_t>;

// The events of bytes as Typed, decoded at once or a byte at a time, with the
// state of a paste carried from one call to the next.
std::vector<Typed> DecodePaste(const KeyDecoderSetup& setup, std::string_view bytes, bool byteByByte) {
  std::vector<InputEvent> out;
  KeyDecoderState state;
  std::string pending;
  for (size_t i = 0; i < bytes.size(); ++i) {
    pending += bytes[i];
    if (byteByByte || i + 1 == bytes.size()) pending.erase(0, DecodeInput(setup, state, pending, false, out));
  }
  pending.erase(0, DecodeInput(setup, state, pending, true, out));
  EXPECT_EQ(pending, "") << Show(bytes);
  std::vector<Typed> typed;
  for (const InputEvent& e : out) typed.push_back({e.kind == InputEvent::Paste, e.key});
  return typed;
}

TEST(KeyDecode, PastedTextIsTextBetweenItsMarkers) {
  const Typed a{true, 'a'}, b{true, 'b'};
  const TableCase<std::string, std::vector<Typed>> cases[] = {
      {E + "[200~ab" + E + "[201~x", {a, b, {false, 'x'}}},
      // Control characters and what looks like keys are text or nothing.
      {E + "[200~a\r\n\tb\x03\x7f" + E + "[201~", {a, b}},
      {E + "[200~" + E + "[A" + E + "[201~", {{true, '['}, {true, 'A'}}},
      {E + "[200~\xc3\xa9\xe2\x82\xac" + E + "[201~", {{true, 0x82}}},  // é, and € which CP437 lacks
      {E + "[200~" + E + "[20" + E + "[201~", {{true, '['}, {true, '2'}, {true, '0'}}},
      {E + "[200~" + E + "[200~a" + E + "[201~", {{true, '['}, {true, '2'}, {true, '0'}, {true, '0'}, {true, '~'}, a}},
      {E + "[201~a", {{false, 'a'}}},  // an end without a start
      {E + "[200~a", {a}},             // not ended yet
  };
  KeyDecoderSetup setup = Utf8Setup(LoadEntry("xterm-256color", CapNames()).keys);
  for (const auto& c : cases) {
    ExpectCase(c, DecodePaste(setup, c.input, false));
    ExpectCase(c, DecodePaste(setup, c.input, true));
  }
}

}  // namespace
