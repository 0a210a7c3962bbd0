// Code page 437: the Unicode character of each byte (0..31 as the CP437
// pictures) and back, and turning UTF-8 screen art into CP437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Unicode code point that byte b shows as.
char32_t Cp437ToUnicode(uint8_t b);
// The CP437 byte for a code point, or nothing when CP437 lacks it.
std::optional<uint8_t> UnicodeToCp437(char32_t c);
// Converts UTF-8 text to CP437 bytes; a character CP437 lacks raises the
// argument error (err::kArgument).
std::string Cp437FromUtf8(std::string_view utf8);
// Converts CP437 bytes to UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// Appends code point c to out as UTF-8.
void Utf8Append(std::string& out, char32_t c);
// Decodes one UTF-8 character at s[i], advancing i; malformed input gives U+FFFD.
char32_t Utf8Next(std::string_view s, size_t& i);
// Upper-cases the letters a-z of a text, and nothing else (no other byte is a letter to it).
std::string UpperCase(std::string_view text);
// text without its leading blanks (32 only; tabs stay).
std::string TrimLeft(std::string_view text);
// text without its trailing blanks (32 only; tabs stay).
std::string TrimRight(std::string_view text);
// True for the digits 0 to 9 (and no other character, whatever the locale).
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
