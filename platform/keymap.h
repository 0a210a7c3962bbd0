// Turning what ncurses reads from the terminal into KeyCodes: the one table of
// terminfo key capabilities and the KeyCode each stands for, and the pure
// decoding of a wget_wch result (function keys, control characters, UTF-8 or
// locale characters into CP437, Esc followed by a function key as Alt).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

// How a terminal numbers its modified function keys in terminfo.
enum class FKeyLayout {
  Plain,   // kf1..kf10 only (screen): Alt arrives as Esc and the key
  Xterm,   // kf13.. Shift, kf25.. Ctrl, kf49.. Alt (xterm, tmux)
  Vt220,   // kf11..kf20 are Shift+F1..F10 (rxvt, the Linux console)
};

// The layout of a terminal, judged from whether it has kf49 and kf20.
FKeyLayout FKeyLayoutOf(bool hasKf49, bool hasKf20);

// ncurses key codes (wget_wch's KEY_CODE_YES values) to KeyCodes, built from
// the table for one terminal. `bound` gives the ncurses code that a terminfo
// key capability is bound to, or 0 when the terminal lacks it.
using KeyMap = std::unordered_map<int, int16_t>;
KeyMap BuildKeyMap(FKeyLayout layout, const std::function<int(const char* cap)>& bound);

// The KeyCode of one wget_wch result: isFunctionKey for KEY_CODE_YES, else a
// character. Nothing for what has no KeyCode (unknown keys, characters CP437 lacks).
std::optional<int16_t> DecodeKey(const KeyMap& map, bool isFunctionKey, uint32_t value);

// The KeyCode of Esc followed at once by `next`: Alt+Fn for Fn, nothing when
// the two stay two keys.
std::optional<int16_t> AltOf(int16_t next);
