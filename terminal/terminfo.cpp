// Reading the terminfo entry in use: every capability the back end uses is
// copied out of the database at once, then the database is let go.
#include "terminal/terminfo.h"

#include <unistd.h>

#include <cstring>

#include "console/cp437.h"

// Last: its macros (lines, columns, ...) would clash with names above.
#include <term.h>

namespace {

// A string capability: its terminfo name and where it goes.
struct StringCap {
  const char* name;
  // A pointer to member, so one loop in TermStringsLoad can fill every string field from the
  // table.
  std::string TermStrings::*field;
};
// A capability is loaded only if it has a row here; a field of TermStrings without one stays
// empty. The names are matched by case, so "Ss" and "Se" must keep their capitals.
constexpr StringCap kStringCaps[] = {
    {"cup", &TermStrings::cup},     {"hpa", &TermStrings::hpa},     {"vpa", &TermStrings::vpa},
    {"cuf", &TermStrings::cuf},     {"cub", &TermStrings::cub},     {"cuu", &TermStrings::cuu},
    {"cud", &TermStrings::cud},     {"cuf1", &TermStrings::cuf1},   {"cub1", &TermStrings::cub1},
    {"cuu1", &TermStrings::cuu1},   {"cud1", &TermStrings::cud1},   {"cr", &TermStrings::cr},
    {"home", &TermStrings::home},   {"clear", &TermStrings::clear}, {"el", &TermStrings::el},
    {"ed", &TermStrings::ed},       {"setaf", &TermStrings::setaf}, {"setab", &TermStrings::setab},
    {"setf", &TermStrings::setf},   {"setb", &TermStrings::setb},   {"sgr0", &TermStrings::sgr0},
    {"bold", &TermStrings::bold},   {"blink", &TermStrings::blink}, {"rev", &TermStrings::rev},
    {"smul", &TermStrings::smul},   {"rmul", &TermStrings::rmul},   {"rmso", &TermStrings::rmso},
    {"civis", &TermStrings::civis}, {"cnorm", &TermStrings::cnorm}, {"cvvis", &TermStrings::cvvis},
    {"Ss", &TermStrings::ss},       {"Se", &TermStrings::se},       {"smcup", &TermStrings::smcup},
    {"rmcup", &TermStrings::rmcup}, {"smacs", &TermStrings::smacs}, {"rmacs", &TermStrings::rmacs},
    {"enacs", &TermStrings::enacs}, {"bel", &TermStrings::bel},     {"rmam", &TermStrings::rmam},
    {"smam", &TermStrings::smam},   {"acsc", &TermStrings::acsc},   {"kmous", &TermStrings::kmous},
    {"ht", &TermStrings::ht},       {"cbt", &TermStrings::cbt},     {"ech", &TermStrings::ech},
    {"ich1", &TermStrings::ich1},   {"ich", &TermStrings::ich},     {"smir", &TermStrings::smir},
    {"rmir", &TermStrings::rmir},   {"rep", &TermStrings::rep},
};

// A flag capability.
struct FlagCap {
  const char* name;
  bool TermStrings::*field;
};
constexpr FlagCap kFlagCaps[] = {
    {"am", &TermStrings::autoMargin},
    {"xenl", &TermStrings::eatNewline},
    {"bce", &TermStrings::backColorErase},
};

// A string capability of the current entry, empty when it lacks it.
std::string terminfo_string(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr answers null for a capability the entry lacks and (char*)-1 for a name that is no
  // string capability. Both become an empty string, since neither may be read as text.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return TermStripPadding(s);
}

}  // namespace

// Copies the string except for well-formed delays. In "ab$<5>c" the scan from the digit stops at
// '>', so "abc" comes out; "$<x>" or an unclosed "$<5" is kept as ordinary characters.
std::string TermStripPadding(const std::string& cap) {
  std::string out;
  out.reserve(cap.size());
  for (size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      size_t end = i + 2;
      while (end < cap.size() && (IsAsciiDigit(cap[end]) || std::strchr(".*/", cap[end])))
        ++end;
      if (end < cap.size() && cap[end] == '>') {
        // Leaves i on the '>', which the loop's own increment then steps over.
        i = end;
        continue;
      }
    }
    out += cap[i];
  }
  return out;
}

bool TermStringsLoad(const char* term, TermStrings& out, const std::function<void(const TermLookup&)>& alsoRead) {
  TERMINAL* before = cur_term;
  int status = 0;
  // setupterm gives 0 (OK) on success; with a status pointer it reports a missing entry instead of ending the program.
  if (setupterm(const_cast<char*>(term), STDOUT_FILENO, &status) != 0 || status != 1) {
    // A failed setupterm may still have changed the current terminal; the earlier one is put back
    // before the failed one is freed.
    if (cur_term != before) {
      TERMINAL* failed = set_curterm(before);
      if (failed) del_curterm(failed);
    }
    return false;
  }
  // Reached only after a successful lookup, so a failed load leaves the caller's out as it was.
  out = TermStrings{};
  for (const StringCap& c : kStringCaps) out.*c.field = terminfo_string(c.name);
  // tigetflag gives 0 for an absent flag and -1 for a name that is no flag; both count as false.
  for (const FlagCap& c : kFlagCaps) out.*c.field = tigetflag(const_cast<char*>(c.name)) > 0;
  // tigetnum reports an absent number as a negative value, which is stored as 0.
  int colors = tigetnum(const_cast<char*>("colors"));
  out.colors = colors > 0 ? colors : 0;
  int tabs = tigetnum(const_cast<char*>("it"));
  out.tabWidth = tabs > 0 ? tabs : 0;
  if (alsoRead) {
    // These strings still contain their padding and belong to the entry freed below, so the
    // callback must copy whatever it keeps.
    alsoRead([](const char* name) -> const char* {
      char* v = tigetstr(const_cast<char*>(name));
      return v == reinterpret_cast<char*>(-1) ? nullptr : v;
    });
  }
  // set_curterm returns the terminal it replaces, here the one just loaded, so the earlier one is
  // current again before ours is freed.
  TERMINAL* mine = set_curterm(before);
  if (mine) del_curterm(mine);
  return true;
}

// The result is copied because tiparm reuses its buffer on the next call. With a cup of
// "\033[%i%p1%d;%p2%dH", a = 998 and b = 0 give "\033[999;1H": %i turns counts from 0 into counts
// from 1.
std::string TermParam(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

bool TermCanAddress(const TermStrings& strings) {
  return !strings.cup.empty() || (!strings.hpa.empty() && !strings.vpa.empty());
}
