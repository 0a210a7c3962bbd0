// Text helpers with the exact rules the colour-set file relies on: byte-exact
// search, upper-casing of a to z only, trimming of blanks (32) only, number to
// text and text to number, and the left/right/middle parts of a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"  // NumberText: " 7", "-5"
#include "console/cp437.h"    // UpperCase, TrimLeft, TrimRight, IsAsciiDigit

// The 1-based position of the first occurrence of pattern in text (case
// matters), 0 when there is none; an empty pattern is found at position 1.
long TextFind(std::string_view text, std::string_view pattern);

// The value of the longest number at the start of text after leading blanks,
// tabs and line feeds: an optional sign, decimal digits with an optional
// fraction and an exponent (E or D), or &H / &O followed by hexadecimal or
// octal digits. 0 when there is no number.
double TextToNumber(std::string_view text);
// TextToNumber stored in a signed 16-bit integer: rounded to the nearest
// integer, a half to the even neighbour; values beyond -32768..32767 are
// clamped to that range.
int16_t TextToInteger(std::string_view text);

// The first length bytes of text (all of it when shorter); error 5 for a
// negative length.
std::string LeftText(std::string_view text, long length);
// From position start (1-based) on, at most length bytes (to the end when
// length is left out); error 5 for a start below 1 or a negative length; a
// start past the end gives an empty text.
std::string MiddleText(std::string_view text, long start,
                       std::optional<long> length = std::nullopt);
