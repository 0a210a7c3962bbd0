// Text helpers: search, case, blanks, numbers and parts of texts, each with the
// exact rules that reading and writing QV.CFG depend on.
#include "main/text.h"

#include <charconv>
#include <cmath>

#include "console/error.h"

namespace {

// The value of digit c in base, or -1 when it is none.
int text_digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < base ? v : -1;
}

// The value of the digits in base at the start of text (0 when none).
double text_radix_value(std::string_view text, int base) {
  double value = 0;
  for (char c : text) {
    int d = text_digit_value(c, base);
    if (d < 0) break;
    value = value * base + d;
  }
  return value;
}

// The value of a decimal number (no sign) at the start of text, 0 when none.
double text_decimal_value(std::string_view text) {
  std::string number;  // digits, '.', 'e', exponent sign and digits, for from_chars
  size_t i = 0;
  bool digits = false;
  while (i < text.size() && IsAsciiDigit(text[i])) number += text[i++], digits = true;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsAsciiDigit(text[i])) number += text[i++], digits = true;
  }
  if (!digits) return 0;
  bool negativeExponent = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      exponent += text[j++];
    }
    if (j < text.size() && IsAsciiDigit(text[j])) {
      while (j < text.size() && IsAsciiDigit(text[j])) exponent += text[j++];
      number += exponent;
    }
  }
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) return negativeExponent ? 0.0 : HUGE_VAL;
  return value;
}

}  // namespace

long TextFind(std::string_view text, std::string_view pattern) {
  size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

double TextToNumber(std::string_view text) {
  size_t i = text.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return 0;
  text.remove_prefix(i);
  if (text[0] == '&') {
    if (text.size() < 2) return 0;
    if (text[1] == 'H' || text[1] == 'h') return text_radix_value(text.substr(2), 16);
    if (text[1] == 'O' || text[1] == 'o') return text_radix_value(text.substr(2), 8);
    return 0;
  }
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  double value = text_decimal_value(text);
  return negative ? -value : value;
}

int16_t TextToInteger(std::string_view text) {
  double rounded = std::nearbyint(TextToNumber(text));  // ties to even
  if (rounded < -32768.0) return -32768;
  if (rounded > 32767.0) return 32767;
  return static_cast<int16_t>(rounded);
}

std::string LeftText(std::string_view text, long length) {
  if (length < 0) RaiseError(err::kArgument);
  return std::string(text.substr(0, static_cast<size_t>(length)));
}

std::string MiddleText(std::string_view text, long start, std::optional<long> length) {
  if (start < 1 || (length && *length < 0)) RaiseError(err::kArgument);
  size_t from = static_cast<size_t>(start - 1);
  if (from >= text.size()) return std::string();
  size_t count = length ? static_cast<size_t>(*length) : std::string_view::npos;
  return std::string(text.substr(from, count));
}
