// KeyCode values: the character code for character keys, minus the scan code
// for the others. The grey cursor keys give the codes of their keypad twins.
#pragma once

#include <cstdint>

namespace key {
constexpr int16_t kBackspace = 8;
constexpr int16_t kTab = 9;
constexpr int16_t kEnter = 13;
constexpr int16_t kEsc = 27;
constexpr int16_t kShiftTab = -15;
constexpr int16_t kF1 = -59;        // F1..F10: -59..-68
constexpr int16_t kF10 = -68;
constexpr int16_t kHome = -71;
constexpr int16_t kUp = -72;
constexpr int16_t kPgUp = -73;
constexpr int16_t kLeft = -75;
constexpr int16_t kRight = -77;
constexpr int16_t kEnd = -79;
constexpr int16_t kDown = -80;
constexpr int16_t kPgDn = -81;
constexpr int16_t kIns = -82;
constexpr int16_t kDel = -83;
constexpr int16_t kShiftF1 = -84;   // Shift+F1..F10: -84..-93
constexpr int16_t kCtrlF1 = -94;    // Ctrl+F1..F10: -94..-103
constexpr int16_t kAltF1 = -104;    // Alt+F1..F10: -104..-113
constexpr int16_t kAltF10 = -113;
constexpr int16_t kCtrlEnd = -117;

// Keys that no dialog or table of the program binds; each still reaches the
// dialog as itself, so it is refused with the dialog's tone or beep.
constexpr int16_t kAltEsc = -1;     // Esc with Alt, or two Escs that came together
constexpr int16_t kCtrlLeft = -115;
constexpr int16_t kCtrlRight = -116;
constexpr int16_t kCtrlPgDn = -118;
constexpr int16_t kCtrlHome = -119;
constexpr int16_t kAlt1 = -120;     // Alt+1..Alt+9, Alt+0: -120..-129
constexpr int16_t kCtrlPgUp = -132;
constexpr int16_t kF11 = -133;
constexpr int16_t kF12 = -134;
constexpr int16_t kShiftF11 = -135;
constexpr int16_t kShiftF12 = -136;
constexpr int16_t kCtrlF11 = -137;
constexpr int16_t kCtrlF12 = -138;
constexpr int16_t kAltF11 = -139;
constexpr int16_t kAltF12 = -140;
constexpr int16_t kCtrlUp = -141;
constexpr int16_t kCtrlDown = -145;
constexpr int16_t kCtrlIns = -146;
constexpr int16_t kCtrlDel = -147;
constexpr int16_t kAltHome = -151;
constexpr int16_t kAltUp = -152;
constexpr int16_t kAltPgUp = -153;
constexpr int16_t kAltLeft = -155;
constexpr int16_t kAltRight = -157;
constexpr int16_t kAltEnd = -159;
constexpr int16_t kAltDown = -160;
constexpr int16_t kAltPgDn = -161;
constexpr int16_t kAltIns = -162;
constexpr int16_t kAltDel = -163;
// Alt with a character that has no DOS code of its own (Alt+punctuation, Alt+é).
constexpr int16_t kAltOther = -254;
// A key, sequence or byte the program has no meaning for.
constexpr int16_t kUnknown = -255;

// F1..F10, Shift+, Ctrl+ and Alt+ for n = 1..10.
constexpr int16_t F(int n) { return static_cast<int16_t>(kF1 - (n - 1)); }
constexpr int16_t ShiftF(int n) { return static_cast<int16_t>(kShiftF1 - (n - 1)); }
constexpr int16_t CtrlF(int n) { return static_cast<int16_t>(kCtrlF1 - (n - 1)); }
constexpr int16_t AltF(int n) { return static_cast<int16_t>(kAltF1 - (n - 1)); }

// Alt+letter: the DOS code is minus the letter's scan code (Alt+Q -16 ... Alt+M -50).
constexpr int16_t AltLetter(char c) {
  // The letter keys by scan code from Q on; a 0 stands for a key that is no letter.
  constexpr char kLetterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  constexpr int kScanCodeQ = 16;
  char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (int i = 0; i < static_cast<int>(sizeof kLetterRows) - 1; ++i)
    if (kLetterRows[i] == lower && lower != 0) return static_cast<int16_t>(-(kScanCodeQ + i));
  return kAltOther;
}
}  // namespace key
