// WriteShellLine: the closing line in the shell, coloured through the terminal
// description of the stream it goes to (its own terminfo entry, loaded and
// dropped again here, so that nothing of the program's terminal is touched).
#include "platform/shellline.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <curses.h>
#include <term.h>

namespace {

constexpr int kBrightYellow = 11;  // colour number of yellow on a terminal of 16 colours or more
constexpr int kYellow = 3;         // the same colour, made bright with bold, on one of 8
constexpr int kSixteenColours = 16;
constexpr int kEightColours = 8;

// A string capability of the current entry, or "" when it has none.
std::string shellline_cap(const char* name) {
  char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

// The sequences that turn text yellow and back on the terminal of fd; both
// empty when fd is no terminal or its entry has no colours.
struct Highlight {
  std::string on, off;
};

Highlight shellline_highlight(int fd) {
  Highlight h;
  if (!isatty(fd)) return h;
  TERMINAL* before = cur_term;
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) {
    if (cur_term != before) {
      TERMINAL* failed = cur_term;
      set_curterm(before);
      if (failed) del_curterm(failed);
    }
    return h;
  }
  TERMINAL* mine = cur_term;
  int colours = tigetnum("colors");
  std::string setaf = shellline_cap("setaf");
  std::string sgr0 = shellline_cap("sgr0");
  if (!setaf.empty() && !sgr0.empty() && colours >= kEightColours) {
    if (colours >= kSixteenColours) {
      h.on = tiparm(setaf.c_str(), kBrightYellow);
    } else {
      h.on = shellline_cap("bold") + tiparm(setaf.c_str(), kYellow);
    }
    h.off = sgr0;
  }
  set_curterm(before);
  del_curterm(mine);
  return h;
}

}  // namespace

void WriteShellLine(const std::string& text, ShellStream stream, bool highlight) {
  std::FILE* out = stream == ShellStream::Out ? stdout : stderr;
  Highlight h = highlight ? shellline_highlight(fileno(out)) : Highlight{};
  std::fprintf(out, "%s%s%s\n", h.on.c_str(), text.c_str(), h.off.c_str());
  std::fflush(out);
}
