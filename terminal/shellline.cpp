// WriteShellLine: the closing lines in the shell, coloured with the strings of
// the terminfo entry in use, and never coloured where NO_COLOR asks so; and
// the one escape of control bytes that every such line passes.
#include "terminal/shellline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/terminfo.h"

namespace {

constexpr int kBrightYellow = 11;  // colour number of yellow on a terminal of 16 colours or more
constexpr int kYellow = 3;         // the same colour, made bright with bold, on one of 8
constexpr int kSixteenColours = 16;
constexpr int kEightColours = 8;

// The controls that have a letter of their own after the backslash.
struct LetterEscape {
  unsigned char byte;
  char letter;
};
constexpr LetterEscape kLetterEscapes[] = {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'},
                                           {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}};
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

// The bytes that lead a UTF-8 character of 2, 3 and 4 bytes, with the range
// its second byte must lie in (which rules out overlong forms, surrogates
// and code points past U+10FFFF) and, for two bytes, the C1 controls.
struct Utf8Lead {
  unsigned char first, last;  // the lead bytes of the row
  int length;
  unsigned char secondLow, secondHigh;
};
// clang-format off
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xC2, 2, 0xA0, 0xBF},  // U+00A0..U+00BF: U+0080..U+009F are the C1 controls
    {0xC3, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};
// clang-format on
constexpr unsigned char kContinuationLow = 0x80, kContinuationHigh = 0xBF;

// The length of the printable UTF-8 character at text[i] (its bytes all
// there and well formed), 0 when the byte there starts none.
size_t shellline_utf8_length(std::string_view text, size_t i) {
  auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte(i) < lead.first || byte(i) > lead.last) continue;
    size_t length = static_cast<size_t>(lead.length);
    if (i + length > text.size() || byte(i + 1) < lead.secondLow || byte(i + 1) > lead.secondHigh) return 0;
    for (size_t k = 2; k < length; ++k)
      if (byte(i + k) < kContinuationLow || byte(i + k) > kContinuationHigh) return 0;
    return length;
  }
  return 0;
}

// Appends the escape of byte to out: its letter, or three octal digits.
void shellline_escape_byte(std::string& out, unsigned char byte) {
  out += '\\';
  for (const LetterEscape& e : kLetterEscapes)
    if (e.byte == byte) {
      out += e.letter;
      return;
    }
  constexpr int kOctalBits = 3, kOctalMask = 7;
  for (int shift = 2 * kOctalBits; shift >= 0; shift -= kOctalBits)
    out += static_cast<char>('0' + ((byte >> shift) & kOctalMask));
}

// The sequences that turn text yellow and back on the terminal of fd; both
// empty when fd is no terminal or its entry has no colours.
struct Highlight {
  std::string on, off;
};

// The sequences for fd; none where NO_COLOR is set to anything but "".
Highlight shellline_highlight(int fd) {
  Highlight h;
  TermStrings s;
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return h;
  if (!isatty(fd) || !TermStringsLoad(nullptr, s)) return h;
  if (s.setaf.empty() || s.sgr0.empty() || s.colors < kEightColours) return h;
  h.on = s.colors >= kSixteenColours ? TermParam(s.setaf, kBrightYellow) : s.bold + TermParam(s.setaf, kYellow);
  h.off = s.sgr0;
  return h;
}

}  // namespace

void WriteShellLine(const std::string& text, ShellStream stream, bool highlight) {
  std::FILE* out = stream == ShellStream::Out ? stdout : stderr;
  Highlight h = highlight ? shellline_highlight(fileno(out)) : Highlight{};
  std::string shown = EscapeControlBytes(text);
  std::fputs(h.on.c_str(), out);
  std::fwrite(shown.data(), 1, shown.size(), out);
  std::fputs(h.off.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= kFirstPrintable && byte < kDelete) {
      out += static_cast<char>(byte);
      ++i;
    } else if (size_t length = byte > kDelete ? shellline_utf8_length(text, i) : 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      shellline_escape_byte(out, byte);
      ++i;
    }
  }
  return out;
}
