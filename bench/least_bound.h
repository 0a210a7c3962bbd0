// The least output of a screen change: for one terminal entry, the shortest
// byte string that turns the screen before a key into the screen after it,
// found as a shortest path, and a check of that very string through libvterm.
// output_bench (on the screens libvterm holds) and writer_bench (on the
// writer's own pictures) count against it.
//
// The path goes row by row, each row left to right, over states (column,
// pen, what an erase has left to the right and below), starting from the
// terminal's real pen and cursor. Its steps:
//  - write the cell at the cursor, with one SGR before it when the pen must
//    change: CSI and the changed parts (3x/9x/38;5;n, 4x/10x/48;5;n, 39, 49,
//    1/22, 4/24, 5/25, 7/27, as the entry's setaf and setab form them), or 0
//    and every part the new pen needs, whichever is shorter; a blank's text
//    colour and bold cannot be seen, so they may be set to anything there,
//    ready for a glyph that follows;
//  - write a run of one glyph as the glyph and REP (CSI n b), where the entry
//    has rep and the glyph is one byte (tmux repeats no longer character);
//    the repeat stops short of the last two columns, where libvterm
//    (the checking terminal) misplaces the cursor;
//  - move over cells that are right already: every move the entry has, alone
//    or together (CUP with its short forms, HPA, VPA, CR, LF, BS,
//    CUF/CUB/CUU/CUD and their 1-forms, home; not HT or CBT, whose stops
//    the user may have set anywhere), and the wrap after the last
//    column to the start of the next row;
//  - erase: ECH n (the cursor stays), EL and ED, where the entry has them and
//    the erase gives the wanted blank: with bce the pen's background, without
//    it the default one; the pen carries no reverse, underline or blink then.
// At the end the cursor goes where the next screen has it, when it is shown,
// and is shown or hidden. The path is exact for these steps in this order;
// writing cells out of order, saving and restoring the cursor, scrolling and
// inserting are not modelled.
//
//   BoundEntry entry(strings);                  // once per terminal
//   BoundResult r = BoundLeast(entry, before, after);
//   std::string why = BoundCheck(before, r.bytes, after);   // "" when it shows `after`
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "terminal/terminfo.h"

// One cell, or the pen: colours as ANSI numbers (0..255), -1 the terminal's default.
struct BoundCell {
  uint32_t glyph = ' ';
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
};

// A screen with its cursor and the pen the terminal holds.
struct BoundScreen {
  int rows = 0, cols = 0;
  std::vector<BoundCell> cells;  // row-major
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  BoundCell pen;
  const BoundCell& At(int row, int col) const { return cells[static_cast<size_t>((row - 1) * cols + (col - 1))]; }
};

// Whether a cell shows no glyph: its text colour and bold cannot be seen.
inline bool BoundBlank(const BoundCell& c) { return (c.glyph == ' ' || c.glyph == 0) && !c.underline && !c.reverse; }

// Whether two cells look the same to a user.
inline bool BoundSame(const BoundCell& a, const BoundCell& b) {
  uint32_t ga = a.glyph == 0 ? ' ' : a.glyph, gb = b.glyph == 0 ? ' ' : b.glyph;
  if (ga != gb || a.reverse != b.reverse || a.underline != b.underline || a.blink != b.blink) return false;
  bool blankA = BoundBlank(a), blankB = BoundBlank(b);
  if (blankA != blankB) return false;
  if (blankA) return a.bg == b.bg;
  bool reversedBlank = ga == ' ' && a.reverse && !a.underline;  // its background cannot be seen
  return a.fg == b.fg && (reversedBlank || a.bg == b.bg) && (reversedBlank || a.bold == b.bold);
}

// The UTF-8 bytes of a code point.
inline std::string BoundUtf8(uint32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (u >> 18));
    s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

// Shortens an ECMA-48 control whose parameters default to 1: trailing 1s
// go, and a leading 1 before a ';'.
inline std::string BoundShortCsi(std::string s) {
  static const std::string kFinals = "ABCDGHdXbEFIZ@";
  if (s.size() < 3 || s[0] != '\033' || s[1] != '[' || kFinals.find(s.back()) == std::string::npos) return s;
  std::string p = s.substr(2, s.size() - 3);
  for (char ch : p)
    if (!((ch >= '0' && ch <= '9') || ch == ';')) return s;
  while (p == "1" || (p.size() >= 2 && p.compare(p.size() - 2, 2, ";1") == 0)) p.resize(p == "1" ? 0 : p.size() - 2);
  if (p.size() > 2 && p.compare(0, 2, "1;") == 0) p.erase(0, 1);
  return "\033[" + p + s.back();
}

// What one entry offers the path, worked out once: the move strings of a
// screen size, the SGR parts, the erases and the repeat.
struct BoundEntry {
  TermStrings s;
  int rows = 0, cols = 0;
  std::vector<std::string> hmove;  // [x * (cols + 1) + d]: the shortest move along a row from x to d
  std::vector<std::string> vmove;  // [r0 * (rows + 1) + r]: the shortest move from row r0 to r, column kept
  std::vector<std::string> cup;    // [r * (cols + 1) + c]
  bool ecma = false;               // SGR in the combined ECMA-48 form
  bool rep = false;
  bool ech = false;

  explicit BoundEntry(const TermStrings& strings) : s(strings) {
    auto param = [](const std::string& cap, std::string& out) {
      if (cap.size() < 4 || cap.compare(0, 2, "\033[") != 0 || cap.back() != 'm') return false;
      out = cap.substr(2, cap.size() - 3);
      return true;
    };
    std::string p;
    ecma = param(TermParam(s.setaf, 1), p) && param(TermParam(s.setab, 1), p);
    rep = !s.rep.empty() && TermParam(s.rep, 'x', 5) == "x\033[4b";
    ech = !s.ech.empty();
  }

  // Makes the move tables of a screen size.
  void Size(int r, int c) {
    if (r == rows && c == cols) return;
    rows = r;
    cols = c;
    auto counted = [](const std::string& one, const std::string& many, int n) {
      std::string best;
      bool have = false;
      if (!one.empty()) {
        for (int i = 0; i < n; ++i) best += one;
        have = true;
      }
      if (!many.empty()) {
        std::string m = BoundShortCsi(TermParam(many, n));
        if (!have || m.size() < best.size()) best = m, have = true;
      }
      return have ? best : std::string(1, '\x7f');  // no way: marked by a byte no move holds
    };
    auto valid = [](const std::string& m) { return m.empty() || m[0] != '\x7f'; };
    // Along a row, without CR or HPA: steps. No tabs: the stops are the
    // user's, not known to a program.
    std::vector<std::string> plain(static_cast<size_t>((cols + 1) * (cols + 1)));
    auto keep = [&](std::string& best, const std::string& cand) {
      if (valid(cand) && (!valid(best) || cand.size() < best.size())) best = cand;
    };
    for (int x = 1; x <= cols; ++x)
      for (int d = 1; d <= cols; ++d) {
        std::string best(1, '\x7f');
        if (x == d) best.clear();
        if (d > x) keep(best, counted(s.cuf1, s.cuf, d - x));
        if (d < x) keep(best, counted(s.cub1, s.cub, x - d));
        plain[static_cast<size_t>(x * (cols + 1) + d)] = best;
      }
    hmove.assign(plain.size(), std::string());
    for (int x = 1; x <= cols; ++x)
      for (int d = 1; d <= cols; ++d) {
        std::string best = plain[static_cast<size_t>(x * (cols + 1) + d)];
        if (!s.hpa.empty()) keep(best, BoundShortCsi(TermParam(s.hpa, d - 1)));
        if (!s.cr.empty() && x != 1)
          keep(best, s.cr + (d == 1 ? std::string() : plain[static_cast<size_t>(cols + 1 + d)]));
        hmove[static_cast<size_t>(x * (cols + 1) + d)] = best;
      }
    vmove.assign(static_cast<size_t>((rows + 1) * (rows + 1)), std::string());
    for (int a = 1; a <= rows; ++a)
      for (int b = 1; b <= rows; ++b) {
        std::string best(1, '\x7f');
        if (a == b) best.clear();
        if (b > a) keep(best, counted(s.cud1, s.cud, b - a));  // raw output: a line feed keeps the column
        if (b < a) keep(best, counted(s.cuu1, s.cuu, a - b));
        if (!s.vpa.empty()) keep(best, BoundShortCsi(TermParam(s.vpa, b - 1)));
        vmove[static_cast<size_t>(a * (rows + 1) + b)] = best;
      }
    cup.assign(static_cast<size_t>((rows + 1) * (cols + 1)), std::string());
    for (int a = 1; a <= rows; ++a)
      for (int b = 1; b <= cols; ++b)
        cup[static_cast<size_t>(a * (cols + 1) + b)] = BoundShortCsi(TermParam(s.cup, a - 1, b - 1));
  }

  // The shortest move from (r0, x) to (r, d); x = cols also for the margin.
  std::string Move(int r0, int x, int r, int d) const {
    std::string best = cup[static_cast<size_t>(r * (cols + 1) + d)];
    auto keep = [&](std::string cand) {
      if (cand.find('\x7f') == std::string::npos && cand.size() < best.size()) best = std::move(cand);
    };
    keep(vmove[static_cast<size_t>(r0 * (rows + 1) + r)] + hmove[static_cast<size_t>(x * (cols + 1) + d)]);
    if (!s.home.empty())
      keep(s.home + vmove[static_cast<size_t>(1 * (rows + 1) + r)] + hmove[static_cast<size_t>(1 * (cols + 1) + d)]);
    return best;
  }
  // Its length, without making the string where the tables give it.
  int MoveCost(int r0, int x, int r, int d) const {
    size_t best = cup[static_cast<size_t>(r * (cols + 1) + d)].size();
    const std::string& v = vmove[static_cast<size_t>(r0 * (rows + 1) + r)];
    const std::string& h = hmove[static_cast<size_t>(x * (cols + 1) + d)];
    auto ok = [](const std::string& m) { return m.empty() || m[0] != '\x7f'; };
    if (ok(v) && ok(h)) best = std::min(best, v.size() + h.size());
    if (!s.home.empty()) {
      const std::string& v1 = vmove[static_cast<size_t>(1 * (rows + 1) + r)];
      const std::string& h1 = hmove[static_cast<size_t>(1 * (cols + 1) + d)];
      if (ok(v1) && ok(h1)) best = std::min(best, s.home.size() + v1.size() + h1.size());
    }
    return static_cast<int>(best);
  }

  // The SGR parameters of a colour, foreground or background.
  std::string ColorParam(int c, bool fg) const {
    if (c < 0) return fg ? "39" : "49";
    std::string cap = TermParam(fg ? s.setaf : s.setab, c);
    return cap.size() >= 4 ? cap.substr(2, cap.size() - 3) : std::string();
  }

  // The shortest SGR that turns pen p into q ("" when they are the same).
  std::string Sgr(const BoundCell& p, const BoundCell& q) const {
    struct Part {
      bool BoundCell::*flag;
      const char *on, *off;
    };
    static const Part kParts[] = {{&BoundCell::bold, "1", "22"},
                                  {&BoundCell::underline, "4", "24"},
                                  {&BoundCell::blink, "5", "25"},
                                  {&BoundCell::reverse, "7", "27"}};
    std::string steps, whole = "0";
    auto add = [](std::string& seq, const std::string& part) {
      if (!seq.empty()) seq += ';';
      seq += part;
    };
    for (const Part& part : kParts) {
      if (p.*part.flag != q.*part.flag) add(steps, q.*part.flag ? part.on : part.off);
      if (q.*part.flag) add(whole, part.on);
    }
    if (p.fg != q.fg) add(steps, ColorParam(q.fg, true));
    if (p.bg != q.bg) add(steps, ColorParam(q.bg, false));
    if (q.fg >= 0) add(whole, ColorParam(q.fg, true));
    if (q.bg >= 0) add(whole, ColorParam(q.bg, false));
    if (whole == "0") whole.clear();
    if (steps.empty()) return {};
    const std::string& shorter = steps.size() <= whole.size() ? steps : whole;
    return "\033[" + shorter + "m";
  }
};

// The bound of one change: its bytes (their length is the bound).
struct BoundResult {
  std::string bytes;
  long Size() const { return static_cast<long>(bytes.size()); }
};

namespace bound_detail {

constexpr int kNone = -3;  // no erase in force
constexpr int kInf = std::numeric_limits<int>::max() / 4;
// More than two whole SGRs and an erase: a state dearer than this past the
// cheapest one with the same erases cannot lead to the least.
constexpr int kSlack = 72;
// The longest cursor address.
constexpr int kAddressSlack = 10;
// Rewriting more cells than this to reach a column costs more than any move there.
constexpr int kBridge = 10;

// A pen as a key.
inline uint32_t PenKey(const BoundCell& p) {
  return static_cast<uint32_t>(p.fg + 2) | static_cast<uint32_t>(p.bg + 2) << 9 | uint32_t{p.bold} << 18 |
         uint32_t{p.blink} << 19 | uint32_t{p.reverse} << 20 | uint32_t{p.underline} << 21;
}

// One state of the path, and how it was reached.
struct Node {
  int cost = kInf;
  int parent = -1;
  BoundCell pen;
  int erased = kNone;  // the background an erase left from the cursor's column to the row's end
  int below = kNone;   // the background an erase left on the rows below
  int row = 0, col = 0;
  bool margin = false;     // at the right edge after writing the last column: a glyph wraps
  bool uncertain = false;  // the real cursor at the last column: a wrap may be pending or not
};

}  // namespace bound_detail

// The shortest bytes that turn `before` into `after` for the entry.
inline BoundResult BoundLeast(BoundEntry& e, const BoundScreen& before, const BoundScreen& after) {
  using namespace bound_detail;
  e.Size(after.rows, after.cols);
  const int rows = after.rows, cols = after.cols;
  std::vector<Node> nodes;
  std::vector<std::string> stepOf;  // by node: the bytes from its parent to it
  nodes.reserve(1 << 14);
  stepOf.reserve(1 << 14);
  std::unordered_map<uint64_t, int> sgrCost;
  auto sgr = [&](const BoundCell& p, const BoundCell& q) {
    uint64_t key = uint64_t{PenKey(p)} << 32 | PenKey(q);
    auto it = sgrCost.find(key);
    if (it != sgrCost.end()) return it->second;
    int c = static_cast<int>(e.Sgr(p, q).size());
    sgrCost.emplace(key, c);
    return c;
  };
  auto blankOf = [](int bg) {
    BoundCell b;
    b.bg = bg;
    return b;
  };
  // A pen an erase may be sent with, to fill with bg: the same text colour and bold.
  auto erasePen = [&](const BoundCell& pen, int bg, BoundCell& q) {
    if (!e.s.backColorErase && bg != -1) return false;
    q = pen;
    q.bg = bg;
    q.reverse = q.underline = q.blink = false;
    return true;
  };
  auto erasable = [&](const BoundCell& want) {
    return BoundBlank(want) && !want.blink && (e.s.backColorErase || want.bg == -1);
  };

  // The boundary states between rows: after row r-1.
  std::vector<int> boundary;
  {
    Node start;
    start.cost = 0;
    start.pen = before.pen;
    start.row = std::clamp(before.cursorRow, 1, rows);
    start.col = std::clamp(before.cursorCol, 1, cols);
    start.uncertain = start.col == cols;
    nodes.push_back(start);
    stepOf.emplace_back();
    boundary.push_back(0);
  }
  std::vector<BoundCell> pens;
  // The text colours and bolds worth giving a blank of row r from column x:
  // those of the glyphs after it in its row and in the next row.
  auto blankPens = [&](int r, int x, const BoundCell& want, const BoundCell& pen) {
    pens.clear();
    BoundCell q = want;
    q.glyph = ' ';
    q.fg = pen.fg;
    q.bold = pen.bold;
    pens.push_back(q);
    auto offer = [&](const BoundCell& g) {
      for (const BoundCell& have : pens)
        if (have.fg == g.fg && have.bold == g.bold) return;
      q.fg = g.fg;
      q.bold = g.bold;
      pens.push_back(q);
    };
    for (int c = x + 1; c <= cols; ++c)
      if (!BoundBlank(after.At(r, c))) offer(after.At(r, c));
    if (r < rows)
      for (int c = 1; c <= cols; ++c)
        if (!BoundBlank(after.At(r + 1, c))) offer(after.At(r + 1, c));
  };
  for (int r = 1; r <= rows; ++r) {
    // The row as it stands for a state: the cells before, or an erase's blanks.
    auto base = [&](const Node& n, int c) -> BoundCell {
      if (n.erased != kNone) return blankOf(n.erased);
      if (n.below != kNone) return blankOf(n.below);
      return before.At(r, c);
    };
    // The first column from c on whose cell is not right yet (cols + 1: none).
    auto nextNeed = [&](const Node& n, int c) {
      while (c <= cols && BoundSame(base(n, c), after.At(r, c))) ++c;
      return c;
    };
    // States within the row, by column (cols + 1: the margin), keyed by pen and erases.
    std::vector<std::unordered_map<uint64_t, int>> at(static_cast<size_t>(cols + 2));
    std::vector<int> done;  // states with the row finished
    // Reaches a state; step makes the bytes from the parent, only when it is the best so far.
    auto reach = [&](int parent, int cost, auto&& step, const BoundCell& pen, int erased, int below, int col,
                     bool margin, bool wrapFirst) {
      uint64_t key = uint64_t{PenKey(pen)} | uint64_t(erased + 4) << 22 | uint64_t(below + 4) << 31 |
                     uint64_t{margin} << 40 | uint64_t{wrapFirst} << 41;
      auto& slot = at[static_cast<size_t>(col)];
      auto it = slot.find(key);
      if (it != slot.end() && nodes[static_cast<size_t>(it->second)].cost <= cost) return;
      Node n;
      n.cost = cost;
      n.parent = parent;
      n.pen = pen;
      n.erased = erased;
      n.below = below;
      n.row = wrapFirst ? r - 1 : r;
      n.col = wrapFirst || margin ? cols : col;
      n.margin = margin || wrapFirst;
      if (it != slot.end()) {
        nodes[static_cast<size_t>(it->second)] = n;
        stepOf[static_cast<size_t>(it->second)] = step();
      } else {
        slot.emplace(key, static_cast<int>(nodes.size()));
        nodes.push_back(n);
        stepOf.push_back(step());
      }
    };
    auto none = [] { return std::string(); };
    // Into the row from each boundary state.
    std::map<int, int> bestBelow;  // the cheapest boundary state by the erase below
    for (int b : boundary) {
      const Node& n = nodes[static_cast<size_t>(b)];
      auto it = bestBelow.find(n.below);
      if (it == bestBelow.end() || it->second > n.cost) bestBelow[n.below] = n.cost;
    }
    for (int b : boundary) {
      Node n = nodes[static_cast<size_t>(b)];
      n.erased = kNone;  // an erase to the end of a line ends with its line
      if (n.cost > bestBelow[n.below] + kSlack + kAddressSlack) continue;  // a cursor address from the best does better
      int first = nextNeed(n, 1);
      if (first > cols) {
        done.push_back(b);  // nothing to do in this row
        continue;
      }
      if (n.margin && !n.uncertain && n.row == r - 1 && first == 1)
        reach(b, n.cost, none, n.pen, kNone, n.below, 1, false, true);  // the wrap takes the next glyph here
      for (int d = std::max(1, first - kBridge); d <= first; ++d) {
        bool still = n.row == r && n.col == d;
        bool here = still && !n.uncertain && !n.margin;
        // Standing there with a wrap that may be pending: an address settles it.
        const std::string& address = e.cup[static_cast<size_t>(r * (cols + 1) + d)];
        int cost = here ? 0 : still ? static_cast<int>(address.size()) : e.MoveCost(n.row, n.col, r, d);
        reach(
            b, n.cost + cost, [&] { return here    ? std::string()
                                           : still ? address
                                                   : e.Move(n.row, n.col, r, d); },
            n.pen, kNone, n.below, d, false, false);
      }
    }
    std::vector<int> here;
    for (int x = 1; x <= cols + 1; ++x) {
      auto& slot = at[static_cast<size_t>(x)];
      if (slot.empty()) continue;
      // A state more than two whole SGRs and an erase dearer than the cheapest
      // with the same erases can be left: that one reaches any pen for less.
      std::map<uint64_t, int> leastOf;
      auto eraseKey = [](const Node& n) { return uint64_t(n.erased + 4) << 32 | uint64_t(n.below + 4); };
      auto weigh = [&] {
        leastOf.clear();
        for (auto& kv : slot) {
          const Node& n = nodes[static_cast<size_t>(kv.second)];
          auto it = leastOf.find(eraseKey(n));
          if (it == leastOf.end() || it->second > n.cost) leastOf[eraseKey(n)] = n.cost;
        }
      };
      weigh();
      auto dear = [&](const Node& n) { return n.cost > leastOf[eraseKey(n)] + kSlack; };
      if (x > cols) {
        for (auto& kv : slot) done.push_back(kv.second);
        continue;
      }
      // Erases at this column first: they make states of the same column.
      here.clear();
      for (auto& kv : slot) here.push_back(kv.second);
      std::vector<int> bgs;  // the backgrounds worth erasing with: those of the blanks to the right
      for (int c = x; c <= cols; ++c)
        if (erasable(after.At(r, c)) && std::find(bgs.begin(), bgs.end(), after.At(r, c).bg) == bgs.end())
          bgs.push_back(after.At(r, c).bg);
      for (int id : here) {
        const Node n = nodes[static_cast<size_t>(id)];
        bool wrapFirst = n.margin && n.row == r - 1;
        if (wrapFirst || dear(n)) continue;
        for (const std::string* seq : {&e.s.el, &e.s.ed}) {
          if (seq->empty()) continue;
          bool toEnd = seq == &e.s.ed;
          for (int bg : bgs) {
            BoundCell q;
            if (!erasePen(n.pen, bg, q)) continue;
            reach(
                id, n.cost + sgr(n.pen, q) + static_cast<int>(seq->size()), [&] { return e.Sgr(n.pen, q) + *seq; }, q,
                bg, toEnd ? bg : n.below, x, false, false);
          }
        }
      }
      weigh();
      here.clear();
      for (auto& kv : slot) here.push_back(kv.second);
      const BoundCell& want = after.At(r, x);
      const std::string glyph = BoundUtf8(want.glyph == 0 ? ' ' : want.glyph);
      int run = 1;  // the cells from x on that look like this one
      while (x + run <= cols && after.At(r, x + run).glyph == want.glyph && BoundSame(after.At(r, x + run), want))
        ++run;
      for (int id : here) {
        const Node n = nodes[static_cast<size_t>(id)];
        if (dear(n)) continue;
        bool wrapFirst = n.margin && n.row == r - 1;
        int need = nextNeed(n, x);
        if (need > cols && !wrapFirst) done.push_back(id);  // the rest of the row is right
        // Write the cell, or a run of it with a repeat.
        if (BoundBlank(want)) {
          blankPens(r, x, want, n.pen);
        } else {
          pens.assign(1, want);
          pens[0].glyph = ' ';
        }
        // The lengths of repeat worth trying: the run, up to its last cell not right, the count's digits.
        int lastNeed = x;
        for (int c = x; c < x + run; ++c)
          if (!BoundSame(base(n, c), after.At(r, c))) lastNeed = c;
        int cap = std::min(run, cols - 2 - x + 1);
        int lengths[] = {cap, lastNeed - x + 1, 10, 100};
        for (const BoundCell& q : pens) {
          int c = n.cost + sgr(n.pen, q) + static_cast<int>(glyph.size());
          auto step = [&] { return e.Sgr(n.pen, q) + glyph; };
          reach(id, c, step, q, n.erased, n.below, x == cols ? cols + 1 : x + 1, x == cols, false);
          if (!e.rep || glyph.size() != 1) continue;  // as the writer: only a glyph of one byte repeats
          for (int k : lengths) {
            if (k < 2 || k > cap) continue;
            std::string repeat = BoundShortCsi("\033[" + std::to_string(k - 1) + "b");
            reach(
                id, c + static_cast<int>(repeat.size()), [&] { return step() + repeat; }, q, n.erased, n.below, x + k,
                false, false);
          }
        }
        if (wrapFirst) continue;  // the wrap wants a glyph first
        // Move over cells that are right (bridging more than a cursor address never pays).
        if (need > x) {
          for (int d = std::max(x + 1, need - kBridge); d <= need && d <= cols; ++d)
            reach(
                id, n.cost + e.MoveCost(r, x, r, d), [&] { return e.Move(r, x, r, d); }, n.pen, n.erased, n.below, d,
                false, false);
        }
        // Erase a run of blanks in place, then move on past it.
        if (e.ech && erasable(want)) {
          BoundCell q;
          if (!erasePen(n.pen, want.bg, q)) continue;
          int len = 0;
          while (x + len <= cols && erasable(after.At(r, x + len)) && after.At(r, x + len).bg == want.bg) ++len;
          int lastBlankNeed = x;
          for (int c = x; c < x + len; ++c)
            if (!BoundSame(base(n, c), after.At(r, c))) lastBlankNeed = c;
          int pre = sgr(n.pen, q);
          int counts[] = {len, lastBlankNeed - x + 1, 9, 99};
          for (int k : counts) {
            if (k < 1 || k > len) continue;
            std::string erase = BoundShortCsi(TermParam(e.s.ech, k));
            int c = n.cost + pre + static_cast<int>(erase.size());
            int next = x + k <= cols ? nextNeed(n, x + k) : cols + 1;
            if (next > cols) {
              // The row is done with the cursor where the erase began.
              Node fin = n;
              fin.cost = c;
              fin.parent = id;
              fin.pen = q;
              fin.row = r;
              fin.col = x;
              fin.margin = false;
              fin.erased = kNone;
              done.push_back(static_cast<int>(nodes.size()));
              nodes.push_back(fin);
              stepOf.push_back(e.Sgr(n.pen, q) + erase);
              continue;
            }
            for (int d = std::max(x + k, next - kBridge); d <= next; ++d)
              reach(
                  id, c + e.MoveCost(r, x, r, d), [&] { return e.Sgr(n.pen, q) + erase + e.Move(r, x, r, d); }, q,
                  n.erased, n.below, d, false, false);
          }
        }
      }
    }
    // The boundary for the next row: the cheapest per cursor, pen and erase below.
    std::unordered_map<uint64_t, int> next;
    for (int id : done) {
      const Node& n = nodes[static_cast<size_t>(id)];
      uint64_t key = uint64_t{PenKey(n.pen)} | uint64_t(n.below + 4) << 22 | uint64_t(n.row) << 31 |
                     uint64_t(n.col) << 40 | uint64_t{n.margin} << 50 | uint64_t{n.uncertain} << 51;
      auto it = next.find(key);
      if (it == next.end() || nodes[static_cast<size_t>(it->second)].cost > n.cost) next[key] = id;
    }
    boundary.clear();
    for (auto& kv : next) boundary.push_back(kv.second);
  }
  // The cursor and its visibility at the end.
  int bestId = -1, bestCost = kInf;
  std::string bestTail;
  for (int id : boundary) {
    const Node& n = nodes[static_cast<size_t>(id)];
    std::string tail;
    if (after.cursorVisible) {
      int row = std::clamp(after.cursorRow, 1, rows), col = std::clamp(after.cursorCol, 1, cols);
      if (!(n.row == row && n.col == col && !n.margin && !n.uncertain)) tail = e.Move(n.row, n.col, row, col);
    }
    if (after.cursorVisible != before.cursorVisible) tail += after.cursorVisible ? e.s.cnorm : e.s.civis;
    if (n.cost + static_cast<int>(tail.size()) < bestCost) {
      bestCost = n.cost + static_cast<int>(tail.size());
      bestId = id;
      bestTail = tail;
    }
  }
  std::vector<const std::string*> steps;
  for (int id = bestId; id >= 0; id = nodes[static_cast<size_t>(id)].parent)
    steps.push_back(&stepOf[static_cast<size_t>(id)]);
  BoundResult result;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) result.bytes += **it;
  result.bytes += bestTail;
  return result;
}

// Bytes with the escape and control bytes shown (\\e, ^M), for printing.
inline std::string BoundShown(const std::string& bytes) {
  std::string shown;
  for (unsigned char ch : bytes) {
    if (ch == 0x1b) {
      shown += "\\e";
    } else if (ch < 0x20) {
      shown += "^" + std::string(1, static_cast<char>(ch + 0x40));
    } else {
      shown += static_cast<char>(ch);
    }
  }
  return shown;
}

// ---- The check through libvterm ---------------------------------------------

// A cell of libvterm in the bound's terms.
inline BoundCell BoundFromVterm(const VTermScreenCell& cell) {
  BoundCell c;
  c.glyph = cell.chars[0] == 0 ? ' ' : cell.chars[0];
  auto color = [](const VTermColor& v) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&v) || VTERM_COLOR_IS_DEFAULT_BG(&v)) return -1;
    return VTERM_COLOR_IS_INDEXED(&v) ? static_cast<int>(v.indexed.idx) : -100;
  };
  c.fg = color(cell.fg);
  c.bg = color(cell.bg);
  c.bold = cell.attrs.bold;
  c.blink = cell.attrs.blink;
  c.reverse = cell.attrs.reverse;
  c.underline = cell.attrs.underline != 0;
  return c;
}

// The SGR that sets the whole pen from nothing.
inline std::string BoundWholeSgr(const BoundCell& p) {
  std::string s = "\033[0";
  if (p.bold) s += ";1";
  if (p.underline) s += ";4";
  if (p.blink) s += ";5";
  if (p.reverse) s += ";7";
  if (p.fg >= 0) s += ";38;5;" + std::to_string(p.fg);
  if (p.bg >= 0) s += ";48;5;" + std::to_string(p.bg);
  return s + "m";
}

// The bytes that paint a screen on a terminal from its start: every cell,
// then the pen, the cursor and whether it shows.
inline std::string BoundPaint(const BoundScreen& screen) {
  std::string paint;
  for (int r = 1; r <= screen.rows; ++r) {
    paint += "\033[" + std::to_string(r) + "H";
    for (int c = 1; c <= screen.cols; ++c) {
      const BoundCell& cell = screen.At(r, c);
      paint += BoundWholeSgr(cell) + BoundUtf8(cell.glyph == 0 ? ' ' : cell.glyph);
    }
  }
  paint += BoundWholeSgr(screen.pen);
  paint += "\033[" + std::to_string(screen.cursorRow) + ";" + std::to_string(screen.cursorCol) + "H";
  paint += screen.cursorVisible ? "\033[?25h" : "\033[?25l";
  return paint;
}

// Paints `before` into a new libvterm terminal (cells, pen, cursor), sends
// bytes, and compares what it shows with `after`; "" when they agree, else
// the first differences.
inline std::string BoundCheck(const BoundScreen& before, const std::string& bytes, const BoundScreen& after) {
  VTerm* vt = vterm_new(before.rows, before.cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermState* state = vterm_obtain_state(vt);
  vterm_screen_reset(screen, 1);
  vterm_state_set_bold_highbright(state, 0);
  std::string paint = BoundPaint(before);
  vterm_input_write(vt, paint.data(), paint.size());
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string why;
  int differences = 0;
  for (int r = 1; r <= after.rows && differences < 3; ++r)
    for (int c = 1; c <= after.cols && differences < 3; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r - 1, c - 1}, &cell);
      BoundCell seen = BoundFromVterm(cell);
      const BoundCell& want = after.At(r, c);
      if (!BoundSame(seen, want)) {
        ++differences;
        why += "at " + std::to_string(r) + "," + std::to_string(c) + ": glyph " + std::to_string(want.glyph) + "/" +
               std::to_string(seen.glyph) + " fg " + std::to_string(want.fg) + "/" + std::to_string(seen.fg) + " bg " +
               std::to_string(want.bg) + "/" + std::to_string(seen.bg) + "; ";
      }
    }
  if (after.cursorVisible) {
    VTermPos pos{};
    vterm_state_get_cursorpos(state, &pos);
    if (pos.row + 1 != after.cursorRow || pos.col + 1 != after.cursorCol)
      why += "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1) + "; ";
  }
  vterm_free(vt);
  return why;
}
