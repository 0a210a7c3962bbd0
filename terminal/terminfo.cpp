// Reading the terminfo entry in use: every capability the back end uses is
// copied out of the database at once, then the database is let go.
#include "terminal/terminfo.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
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
    {"ech", &TermStrings::ech},     {"ich1", &TermStrings::ich1},   {"ich", &TermStrings::ich},
    {"smir", &TermStrings::smir},   {"rmir", &TermStrings::rmir},   {"rep", &TermStrings::rep},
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

// One quirk: its name, where it goes, and its test on the entry.
struct FeatureRule {
  const char* name;
  bool TermFeatures::*field;
  bool (*test)(const TermStrings&);
};
// The DECSCUSR shape 1 (blinking block), which an Ss of that form sends for 1.
constexpr const char kDecscusrBlock[] = "\033[1 q";
constexpr int kDecscusrBlockShape = 1;
// A row far past any terminal's last, to see whether cup writes it in decimal.
constexpr int kFarRow = 999;
// The probe of rep: 'x' written 5 times is 'x' and CSI 4 b in REP's form.
constexpr int kRepProbe = 5;
// clang-format off
const FeatureRule kFeatureRules[] = {
    {"wraps-at-once", &TermFeatures::wrapsAtOnce,
     [](const TermStrings& s) { return s.autoMargin && !s.eatNewline; }},
    {"pending-wrap", &TermFeatures::pendingWrap,
     [](const TermStrings& s) { return s.autoMargin && s.eatNewline; }},
    {"civis", &TermFeatures::hidesCursor,
     [](const TermStrings& s) { return !s.civis.empty(); }},
    {"rep", &TermFeatures::repeatsGlyph,
     [](const TermStrings& s) {
       return !s.rep.empty() && TermParam(s.rep, 'x', kRepProbe) == "x\033[" + std::to_string(kRepProbe - 1) + "b";
     }},
    {"bce", &TermFeatures::erasesInColour,
     [](const TermStrings& s) { return s.backColorErase; }},
    {"decscusr", &TermFeatures::shapesByDecscusr,
     [](const TermStrings& s) { return !s.ss.empty() && TermParam(s.ss, kDecscusrBlockShape) == kDecscusrBlock; }},
    {"decimal-rows", &TermFeatures::rowsInDecimal,
     [](const TermStrings& s) {
       return !s.cup.empty() && TermParam(s.cup, kFarRow - 1, 0).find(std::to_string(kFarRow)) != std::string::npos;
     }},
    {"linux-console", &TermFeatures::linuxConsole,
     [](const TermStrings& s) { return s.name.compare(0, 5, "linux") == 0; }},
    {"mouse", &TermFeatures::reportsMouse,
     [](const TermStrings& s) { return !s.kmous.empty(); }},
};
// clang-format on

// A string capability of the current entry, empty when it lacks it.
std::string terminfo_string(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr answers null for a capability the entry lacks and (char*)-1 for a name that is no
  // string capability. Both become an empty string, since neither may be read as text.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return TermStripPadding(s);
}

// Expands a string of the plain form most entries' moves have (text, %i,
// %p1%d and %p2%d, %%) without the library's interpreter, which every cursor
// move weighed would otherwise go through; false for any other form.
bool terminfo_plain_param(const std::string& cap, int a, int b, std::string& out) {
  const int params[] = {a, b};
  int add = 0;  // %i: the parameters count from 1
  out.clear();
  const size_t n = cap.size();
  for (size_t i = 0; i < n; ++i) {
    const char ch = cap[i];
    if (ch != '%') {
      out += ch;
      continue;
    }
    if (i + 1 >= n) return false;
    const char op = cap[++i];
    if (op == '%') {
      out += '%';
    } else if (op == 'i') {
      add = 1;
    } else if (op == 'p' && i + 3 < n && (cap[i + 1] == '1' || cap[i + 1] == '2') && cap[i + 2] == '%' &&
               cap[i + 3] == 'd') {
      char digits[16];
      auto [end, error] = std::to_chars(digits, digits + sizeof digits, params[cap[i + 1] - '1'] + add);
      if (error != std::errc{}) return false;
      out.append(digits, end);
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TermStripPadding(const std::string& cap) {
  std::string out;
  out.reserve(cap.size());
  for (size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      size_t end = i + 2;
      while (end < cap.size() && (IsAsciiDigit(cap[end]) || std::strchr(".*/", cap[end]))) ++end;
      if (end < cap.size() && cap[end] == '>') {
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
    if (cur_term != before) {
      TERMINAL* failed = set_curterm(before);
      if (failed) del_curterm(failed);
    }
    return false;
  }
  out = TermStrings{};
  for (const StringCap& c : kStringCaps) out.*c.field = terminfo_string(c.name);
  for (const FlagCap& c : kFlagCaps) out.*c.field = tigetflag(const_cast<char*>(c.name)) > 0;
  int colors = tigetnum(const_cast<char*>("colors"));
  out.colors = colors > 0 ? colors : 0;
  const char* name = term ? term : std::getenv("TERM");
  out.name = name ? name : "";
  out.features = TermFeaturesOf(out);
  if (alsoRead) {
    alsoRead([](const char* name) -> const char* {
      char* v = tigetstr(const_cast<char*>(name));
      return v == reinterpret_cast<char*>(-1) ? nullptr : v;
    });
  }
  TERMINAL* mine = set_curterm(before);
  if (mine) del_curterm(mine);
  return true;
}

TermFeatures TermFeaturesOf(const TermStrings& strings) {
  TermFeatures f;
  for (const FeatureRule& rule : kFeatureRules) f.*rule.field = rule.test(strings);
  return f;
}

std::string TermFeaturesText(const TermFeatures& features) {
  std::string text;
  for (const FeatureRule& rule : kFeatureRules) {
    if (!(features.*rule.field)) continue;
    if (!text.empty()) text += ' ';
    text += rule.name;
  }
  return text;
}

std::string TermParam(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  std::string plain;
  if (terminfo_plain_param(cap, a, b, plain)) return plain;
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

bool TermCanAddress(const TermStrings& strings) {
  return !strings.cup.empty() || (!strings.hpa.empty() && !strings.vpa.empty());
}
