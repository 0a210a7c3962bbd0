// Fuzz target: the key decoder. The input picks the terminal's layout and the
// ncurses codes its key capabilities are bound to, then gives wget_wch results
// (function-key flag and value) to decode. Every result must be a KeyCode the
// program knows, a character must decode to its CP437 byte, and Esc before a
// key must give Alt only for F1..F10.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/keycodes.h"
#include "platform/keymap.h"

namespace {

// Stops the run with a message when a property does not hold.
void key_decoder_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key_decoder: %s\n", what);
  std::abort();
}

// True for the KeyCodes of keys without a character (function and cursor keys).
bool key_decoder_is_special(int16_t code) {
  return (code <= key::kF1 && code >= key::kAltF10) || code == key::kShiftTab || code == key::kCtrlEnd ||
         code == key::kHome || code == key::kUp || code == key::kPgUp || code == key::kLeft ||
         code == key::kRight || code == key::kEnd || code == key::kDown || code == key::kPgDn ||
         code == key::kIns || code == key::kDel;
}

// True for a KeyCode that a key can have at all.
bool key_decoder_is_key(int16_t code) { return key_decoder_is_special(code) || (code >= 1 && code <= 255); }

}  // namespace

int FuzzKeyDecoder(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FKeyLayout layouts[] = {FKeyLayout::Plain, FKeyLayout::Xterm, FKeyLayout::Vt220};
  FKeyLayout layout = layouts[data[0] % 3];
  // Capability n gets the code made of input bytes, or none.
  std::string codes(reinterpret_cast<const char*>(data), size);
  KeyMap map = BuildKeyMap(layout, [&codes](const char* cap) {
    size_t h = std::hash<std::string>{}(cap) % codes.size();
    int c = static_cast<unsigned char>(codes[h]);
    return c < 64 ? 0 : 0400 + c * 3;  // ncurses key codes start at 0401
  });
  for (const auto& [curses, code] : map) key_decoder_check(key_decoder_is_special(code) || code == key::kEnter ||
                                                               code == key::kBackspace,
                                                           "the key map holds something that is no key");

  // Records of five bytes: the function-key flag and a 32-bit value.
  for (size_t i = 1; i + 5 <= size; i += 5) {
    bool isFunctionKey = data[i] & 1;
    uint32_t value = static_cast<uint32_t>(data[i + 1]) << 24 | data[i + 2] << 16 | data[i + 3] << 8 | data[i + 4];
    if (data[i] & 2) value &= 0x3FFF;  // more often a value near the interesting ones
    if (data[i] & 4) value &= 0xFF;
    std::optional<int16_t> code = DecodeKey(map, isFunctionKey, value);
    if (isFunctionKey) {
      auto it = map.find(static_cast<int>(value));
      key_decoder_check(code == (it == map.end() ? std::nullopt : std::optional<int16_t>(it->second)),
                        "a function key decodes to another code than the map's");
    } else if (code) {
      key_decoder_check(key_decoder_is_key(*code), "a character decodes to no key");
      if (value >= 32 && value != 0x7F)
        key_decoder_check(Cp437ToUnicode(static_cast<uint8_t>(*code)) == value,
                          "a character decodes to another CP437 byte");
      else
        key_decoder_check(value != 0, "NUL decodes to a key");
    } else {
      std::optional<uint8_t> b = UnicodeToCp437(static_cast<char32_t>(value));
      key_decoder_check(value == 0 || !b || *b < 32 || *b == 0x7F, "a CP437 character is dropped");
    }
    if (code) {
      std::optional<int16_t> alt = AltOf(*code);
      bool fkey = *code <= key::kF1 && *code >= key::kF10;
      key_decoder_check(alt.has_value() == fkey, "Esc and a key give Alt for another key than F1..F10");
      if (alt) key_decoder_check(*alt == key::kAltF1 - (key::kF1 - *code), "Esc and Fn give another key than Alt+Fn");
    }
  }
  return 0;
}

#ifdef QV_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzKeyDecoder(data, size); }
#endif
