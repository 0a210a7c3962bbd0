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

// F1..F10, Shift+, Ctrl+ and Alt+ for n = 1..10.
constexpr int16_t F(int n) { return static_cast<int16_t>(kF1 - (n - 1)); }
constexpr int16_t ShiftF(int n) { return static_cast<int16_t>(kShiftF1 - (n - 1)); }
constexpr int16_t CtrlF(int n) { return static_cast<int16_t>(kCtrlF1 - (n - 1)); }
constexpr int16_t AltF(int n) { return static_cast<int16_t>(kAltF1 - (n - 1)); }
}  // namespace key
