// Turning the bytes a terminal sends into key and mouse events. The decoder
// is a pure function of the bytes, the key strings of the terminfo entry in
// use, the locale's charset and whether the escape delay has run out; the
// terminal back end reads the bytes and keeps what is left over for the next read.
//
// It chains two drivers over the bytes, as libtermkey does: the entry's key
// strings, and the grammar of control sequences and strings; where both read
// something, a complete control sequence that reaches further than the key
// string found wins, otherwise the key string does. What it reads:
//  - the entry's own key strings, longest match first (but for the keypad's
//    application strings, which always type the keypad's characters);
//  - every complete control sequence of any length (CSI, SS3, the Linux
//    console's ESC [ [ x, rxvt's ESC [ n ^ / $ / @) as one event: xterm's
//    modifier forms give the DOS code of the key with Shift, Ctrl or Alt;
//    the CSI u forms (kitty's keyboard protocol, xterm's formatOtherKeys) and
//    xterm's modifyOtherKeys (ESC [ 27 ; m ; c ~) give the key of the
//    character with Shift, Alt and Ctrl, a kitty key release gives nothing;
//    a sequence with no meaning gives one key::kUnknown;
//  - reports that are no keys (focus in and out, cursor position, device
//    attributes, status and mode reports) and every control string (OSC,
//    DCS, SOS, PM, APC) up to its BEL or ST: no event at all;
//  - bracketed paste: the text between ESC [ 200 ~ and ESC [ 201 ~ as
//    InputEvent::Paste characters, its control characters left out;
//  - SGR (1006) and X10 mouse reports;
//  - Esc and a character or a key sequence as that key with Alt; two Escs
//    as key::kAltEsc;
//  - text in the locale's charset, as CP437 codes. In a single-byte charset
//    without characters of its own there, the 8-bit introducers (CSI, SS3 and
//    the strings') start their sequences as the 7-bit forms do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"

// One key string of a terminfo entry and the KeyCode it stands for.
struct KeyString {
  std::string bytes;
  int16_t code;
};

// Everything the decoder needs to know about the terminal and the locale.
struct KeyDecoderSetup {
  std::vector<KeyString> keys;          // the entry's key strings, any order
  bool utf8 = true;                     // text is UTF-8
  std::array<char32_t, 256> charset{};  // otherwise: the character of each byte, 0 = invalid
};

// The key strings of the terminfo entry in use, for every key the program has
// a KeyCode for. `lookup(capname)` gives the entry's string, nullptr (or
// ncurses' (char*)-1) when the entry lacks it. The numbered function keys
// follow the entry's layout: kf13.. Shift, kf25.. Ctrl, kf49.. Alt when kf49
// exists (xterm); kf11..kf20 Shift+F1..F10 when kf20 exists but no kf49
// (vt220, rxvt, the Linux console); else kf1..kf12 only.
std::vector<KeyString> KeyStringsFromTerminfo(const std::function<const char*(const char*)>& lookup);

// A setup for the locale in use at the time of the call (its LC_CTYPE):
// UTF-8, or the character of each byte of a single-byte charset.
KeyDecoderSetup KeyDecoderForLocale(std::vector<KeyString> keys);

// What the decoder carries from one call to the next: whether a paste is under way.
struct KeyDecoderState {
  bool pasting = false;
};

// Decodes input bytes: appends one event per complete key, control sequence,
// character or mouse report to `out` (mouse reports of the wheel and the
// middle button give none) and returns how many bytes it used. An incomplete
// tail (a lone Esc, a sequence or character cut short) is left unused, unless
// delayPassed (the escape delay ran out with nothing more), when it is
// decided: a lone Esc is key::kEsc, two are key::kAltEsc, a string's
// introducer alone is that character with Alt, anything else cut short is
// one key::kUnknown.
size_t DecodeInput(const KeyDecoderSetup& setup, KeyDecoderState& state, std::string_view bytes, bool delayPassed,
                   std::vector<InputEvent>& out);
// The same from the state of no paste under way.
size_t DecodeInput(const KeyDecoderSetup& setup, std::string_view bytes, bool delayPassed,
                   std::vector<InputEvent>& out);
