// WriteShellLine: the closing line in the shell, coloured with the strings of
// the terminfo entry in use, and never coloured where NO_COLOR asks so.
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
  std::fprintf(out, "%s%s%s\n", h.on.c_str(), text.c_str(), h.off.c_str());
  std::fflush(out);
}
