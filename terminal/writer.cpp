// The screen writer: composing the terminal picture from the console page, and
// the difference between two pictures as terminal bytes.
#include "terminal/writer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "console/cp437.h"

namespace {

// One video attribute: its ECMA-48 SGR parameters on and off, and the entry's
// string that must be that very sequence for the combined form to stand in for it.
struct SgrAttribute {
  uint8_t flag;
  const char* on;
  const char* off;
  std::string TermStrings::*cap;
};
// The ECMA-48 SGR parameters the writer puts together itself (the colours
// come from the entry's setaf and setab).
const struct SgrNumbers {
  std::string reset = "0";
  std::string defaultFg = "39";
  std::string defaultBg = "49";
  SgrAttribute attributes[4] = {
      {TermCell::kBold, "1", "22", &TermStrings::bold},
      {TermCell::kUnderline, "4", "24", &TermStrings::smul},
      {TermCell::kBlink, "5", "25", &TermStrings::blink},
      {TermCell::kReverse, "7", "27", &TermStrings::rev},
  };
} kSgr;
constexpr const char kCsi[] = "\033[";
constexpr const char kSgrEnd = 'm';
constexpr const char kSgrUnderlineOff[] = "\033[24m";  // an entry that has these has the single "off" codes
constexpr const char kSgrReverseOff[] = "\033[27m";

// The colours the writer sets through tables (RenderAttribute uses 0..15).
constexpr int kTableColors = 16;
// Cursor shapes of the Ss string: blinking block, blinking underline.
constexpr int kShapeBlock = 1;
constexpr int kShapeUnderline = 3;
// DECSCUSR, the form most entries' Ss has: its shape 0 is the terminal's configured default.
constexpr const char kDecscusrDefault[] = "\033[0 q";
constexpr int kNoWay = 1 << 20;                              // the cost of a move the entry cannot make
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;  // Fibonacci hashing spreads nearby keys
// At least one cell in this many changed, and this many times as many
// changed cells as a redraw must write: a clear and a redraw are weighed
// against the update.
constexpr size_t kRedrawShare = 4;
constexpr size_t kRedrawGain = 2;
constexpr size_t kCountStretch = 256;  // cells counted between looks at the count
// The room an update's bytes start with: a change of a whole 80 x 25 screen
// fits, so it grows without copies.
constexpr size_t kUpdateReserve = 8192;
// A glyph no terminal cell holds: cells of an unknown screen.
constexpr uint32_t kUnknownGlyph = TermCell::kGlyphMost;

// The parameters of a "CSI params m" string; false when s is of another form.
bool writer_csi_m(const std::string& s, std::string& params) {
  if (s.size() < 3 || s.compare(0, 2, kCsi) != 0 || s.back() != kSgrEnd) return false;
  params = s.substr(2, s.size() - 3);
  return std::all_of(params.begin(), params.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Adds an SGR parameter to seq, after a ';' where seq has one past start already.
void writer_sgr_add(std::string& seq, size_t start, std::string_view part) {
  if (part.empty()) return;
  if (seq.size() > start) seq += ';';
  seq += part;
}

// The bytes of a glyph in UTF-8.
int writer_utf8_bytes(char32_t g) { return g < 0x80 ? 1 : g < 0x800 ? 2 : g < 0x10000 ? 3 : 4; }

// Puts a glyph in UTF-8 at b (room for four bytes); returns its bytes.
inline int writer_utf8_put(char* b, char32_t g) {
  constexpr char32_t kContinuation = 0x80, kSixBits = 0x3F;
  constexpr char32_t kLead2 = 0xC0, kLead3 = 0xE0, kLead4 = 0xF0;
  auto tail = [&](int i, int shift) { b[i] = static_cast<char>(kContinuation | ((g >> shift) & kSixBits)); };
  if (g < 0x80) {
    b[0] = static_cast<char>(g);
    return 1;
  }
  if (g < 0x800) {
    b[0] = static_cast<char>(kLead2 | (g >> 6));
    tail(1, 0);
    return 2;
  }
  if (g < 0x10000) {  // the frames and blocks of the screens
    b[0] = static_cast<char>(kLead3 | (g >> 12));
    tail(1, 6);
    tail(2, 0);
    return 3;
  }
  b[0] = static_cast<char>(kLead4 | (g >> 18));
  tail(1, 12);
  tail(2, 6);
  tail(3, 0);
  return 4;
}

// Appends a glyph in UTF-8 (a code point the picture holds: below 0x110000).
void writer_utf8_append(std::string& out, char32_t g) {
  if (g < 0x80) {
    out += static_cast<char>(g);
    return;
  }
  char b[4];
  out.append(b, static_cast<size_t>(writer_utf8_put(b, g)));
}

// The ECMA-48 functions whose parameters default to 1 (CUU, CUD, CUF, CUB,
// CHA, CUP, VPA, ECH, REP, ICH): their trailing parameters of 1 can be left out.
constexpr std::string_view kDefaultOneFinals = "ABCDGHdXb@";

// Shortens a cursor function in the ECMA-48 form by its parameters of 1 at the end.
void writer_short_csi(std::string& s) {
  if (s.size() < 4 || s.compare(0, 2, kCsi) != 0 || kDefaultOneFinals.find(s.back()) == std::string_view::npos) return;
  for (size_t i = 2; i + 1 < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return;
  char final = s.back();
  std::string params = s.substr(2, s.size() - 3);
  while (params == "1" || (params.size() >= 2 && params.compare(params.size() - 2, 2, ";1") == 0))
    params.resize(params == "1" ? 0 : params.size() - 2);
  // A leading parameter of 1 can go too, its place kept by the ';'.
  if (params.size() > 2 && params.compare(0, 2, "1;") == 0) params.erase(0, 1);
  s = std::string(kCsi) + params + final;
}

// The look of attribute 7 on a terminal with `colors` colours, as a blank.
TermCell writer_blank(int colors) { return TermCellOf(Glyph{Glyph::Ascii, U' '}, RenderAttribute(7, colors), colors); }

// Glyph and look tables of one charset and colour depth, for ComposePicture:
// a cell is the word of its glyph (with its line-drawing flag) joined to the
// word of its attribute's look, the look of a blank where the glyph is one.
struct ComposeTables {
  bool made = false;
  int colors = 0;
  OutputCharset cs;
  std::array<uint64_t, 256> glyph{};     // the glyph and its flags, the look's bits clear
  std::array<uint8_t, 256> blank{};      // 1 for a blank, which takes the looks of the second half
  std::array<uint64_t, 2 * 256> look{};  // by attribute: on a glyph that is no blank, then on a blank; no glyph
};

// The tables for cs and colors, made again only when those change.
const ComposeTables& writer_tables(const OutputCharset& cs, int colors) {
  static ComposeTables t;
  if (t.made && t.colors == colors && t.cs == cs) return t;
  t.made = true;
  t.colors = colors;
  t.cs = cs;
  for (int b = 0; b < 256; ++b) {
    Glyph g = RenderGlyph(static_cast<uint8_t>(b), cs);
    TermCell c;
    c.glyph = g.ch;
    c.flags = g.kind == Glyph::LineDraw ? TermCell::kLineDraw : 0;
    c.fg = c.bg = 0;
    t.glyph[b] = c.Word();
    t.blank[b] = g.kind != Glyph::LineDraw && g.ch == U' ';
  }
  for (int a = 0; a < 256; ++a) {
    CellLook look = RenderAttribute(static_cast<uint8_t>(a), colors);
    t.look[a] = TermCellOf(Glyph{Glyph::Ascii, U'x'}, look, colors).Look();
    t.look[256 + a] = TermCellOf(Glyph{Glyph::Ascii, U' '}, look, colors).Look();
  }
  return t;
}

// Turns kCols console cells into terminal row termRow from column left + 1 on,
// cut at the picture's edges.
void writer_compose_row(const ComposeTables& t, const Cell* src, int termRow, int left, Picture& picture) {
  if (termRow < 1 || termRow > picture.rows) return;
  // The page's columns that land on the picture, and the picture's row.
  const int firstCol = std::max(1, 1 - left), lastCol = std::min(kCols, picture.cols - left);
  TermCell* row = picture.cells.data() + static_cast<size_t>((termRow - 1) * picture.cols);
  for (int c = firstCol; c <= lastCol; ++c) {
    const Cell cell = src[c - 1];
    row[left + c - 1] =
        std::bit_cast<TermCell>(t.glyph[cell.ch] | t.look[size_t{t.blank[cell.ch]} << CHAR_BIT | cell.attr]);
  }
}

}  // namespace

TermCell TermCellOf(const Glyph& glyph, const CellLook& look, int colors) {
  TermCell c;
  c.glyph = glyph.ch;
  if (glyph.kind == Glyph::LineDraw) c.flags |= TermCell::kLineDraw;
  c.fg = colors > 0 ? static_cast<int16_t>(look.fg) : kColorDefault;
  c.bg = colors > 0 ? static_cast<int16_t>(look.bg) : kColorDefault;
  if (look.bold) c.flags |= TermCell::kBold;
  if (look.blink) c.flags |= TermCell::kBlink;
  if (look.reverse) c.flags |= TermCell::kReverse;
  if (look.underline) c.flags |= TermCell::kUnderline;
  if (c.glyph == U' ' && !(c.flags & (TermCell::kLineDraw | TermCell::kUnderline))) {
    // A blank shows no text: its text colour (the background when reversed) cannot be seen.
    if (c.flags & TermCell::kReverse) {
      c.bg = kColorAny;
    } else {
      c.fg = kColorAny;
      c.flags = static_cast<uint8_t>((c.flags & ~TermCell::kBold) | TermCell::kAnyBold);
    }
  }
  return c;
}

void PictureReset(Picture& picture, int rows, int cols, int colors) {
  picture.rows = rows;
  picture.cols = cols;
  picture.cells.assign(static_cast<size_t>(std::max(rows, 0) * std::max(cols, 0)), writer_blank(colors));
  picture.colors = colors;
}

void PictureText(Picture& picture, int row, int col, std::string_view ascii, int colors) {
  if (row < 1 || row > picture.rows) return;
  TermCell look = TermCellOf(Glyph{Glyph::Ascii, U'x'}, RenderAttribute(7, colors), colors);
  for (char ch : ascii) {
    if (col > picture.cols) break;
    if (col >= 1) {
      auto b = static_cast<unsigned char>(ch);
      TermCell c = look;
      if (b == ' ' || b < 0x20 || b >= 0x7F) {
        c = writer_blank(colors);
      } else {
        c.glyph = b;
      }
      picture.At(row, col) = c;
    }
    ++col;
  }
}

void ComposePicture(const Page& page, const ScreenLayout& layout, const OutputCharset& cs, int colors, uint32_t rowMask,
                    Picture& picture) {
  const ComposeTables& t = writer_tables(cs, colors);
  bool anew = picture.rows != layout.termRows || picture.cols != layout.termCols || !(picture.layout == layout) ||
              picture.colors != colors || !(picture.charset == cs);
  if (anew) {
    PictureReset(picture, layout.termRows, layout.termCols, colors);
    picture.layout = layout;
    picture.charset = cs;
  }
  for (int r = 1; r <= kRows; ++r) {
    if (r == layout.droppedRow) continue;
    if (!anew && !(rowMask & (1u << (r - 1)))) continue;
    int termRow = layout.top + (layout.droppedRow && r > layout.droppedRow ? r - 1 : r);
    writer_compose_row(t, &page[static_cast<size_t>((r - 1) * kCols)], termRow, layout.left, picture);
  }
}

void ComposeRow(const Cell* cells, int termRow, int left, const OutputCharset& cs, int colors, Picture& picture) {
  writer_compose_row(writer_tables(cs, colors), cells, termRow, left, picture);
}

// ---- The writer -------------------------------------------------------------

namespace {

// Whether two rows of cols cells look the same: a cell is a word without a
// gap, so the bytes tell.
bool writer_rows_alike(const TermCell* a, const TermCell* b, int cols) {
  return std::memcmp(a, b, static_cast<size_t>(cols) * sizeof(TermCell)) == 0;
}

}  // namespace

// The rows of wanted that differ from the picture shown (of the same size).
size_t ScreenWriter::ChangedRows(const Picture& wanted) const {
  size_t changed = 0;
  const int cols = wanted.cols;
  for (int r = 0; r < wanted.rows; ++r)
    changed += !writer_rows_alike(&wanted.cells[static_cast<size_t>(r * cols)],
                                  &shown_.cells[static_cast<size_t>(r * cols)], cols);
  return changed;
}

void ScreenWriter::Setup(const TermStrings& strings, const OutputCharset& cs, bool newlineKeepsColumn) {
  strings_ = strings;
  utf8_ = cs.utf8;
  keepsColumn_ = newlineKeepsColumn;
  for (int i = 0; i < 128; ++i) acsByte_[i] = static_cast<char>(i);
  for (size_t i = 0; i + 1 < strings_.acsc.size(); i += 2) {
    auto letter = static_cast<unsigned char>(strings_.acsc[i]);
    if (letter < 128) acsByte_[letter] = strings_.acsc[i + 1];
  }
  for (auto* cache : {&cuf_, &cub_, &cuu_, &cud_, &hpa_, &vpa_, &ech_, &ich_, &repCount_}) cache->clear();
  for (auto& table : paramCost_) table.fill(0);
  // The entry's rep writes the glyph, then CSI n-1 b: the writer sends the glyph itself.
  hasRep_ = strings_.features.repeatsGlyph;
  constexpr int kProbeRow = 6, kProbeCol = 8;  // sent as 7 and 9
  cupPlain_ = TermParam(strings_.cup, kProbeRow, kProbeCol) == "\033[7;9H";
  repCap_ = hasRep_ ? "\033[%p1%db" : "";
  cudIsLineFeed_ = strings_.cud1 == "\n";
  wayCost_ = WayCosts{static_cast<int>(strings_.cr.size()), static_cast<int>(strings_.home.size()),
                      !strings_.cup.empty(), !strings_.hpa.empty() && !strings_.vpa.empty()};
  sgrMemo_.assign(size_t{1} << kSgrMemoBits, SgrMemo{});
  moveMemo_.clear();
  lastMove_ = LastMove{};
  if (!cupPlain_) moveMemo_.assign(size_t{1} << kMoveMemoBits, MoveMemo{});
  DeriveSgr();
  Invalidate();
}

// Works out how this terminal takes SGR: the combined ECMA-48 form when every
// string the writer uses is that form, else the entry's strings one by one.
void ScreenWriter::DeriveSgr() {
  const TermStrings& s = strings_;
  ecma_ = true;
  for (const SgrAttribute& a : kSgr.attributes) {
    const std::string& cap = s.*a.cap;
    if (!cap.empty() && cap != std::string(kCsi) + a.on + kSgrEnd) ecma_ = false;
  }
  size_t at = s.sgr0.find("\033[m");
  size_t len = 3;
  if (at == std::string::npos) {
    at = s.sgr0.find("\033[0m");
    len = 4;
  }
  if (at == std::string::npos) {
    ecma_ = false;
    resetPrefix_.clear();
    resetSuffix_.clear();
  } else {
    resetPrefix_ = s.sgr0.substr(0, at);
    resetSuffix_ = s.sgr0.substr(at + len);
  }
  resetSwitchesCharset_ = !s.rmacs.empty() && s.sgr0.find(s.rmacs) != std::string::npos;
  aroundIsRmacs_ = resetSwitchesCharset_ && resetPrefix_ + resetSuffix_ == s.rmacs;
  int count = s.colors >= kTableColors ? kTableColors : s.colors >= 8 ? 8 : 0;
  fgString_.assign(kTableColors, {});
  bgString_.assign(kTableColors, {});
  fgParam_.assign(kTableColors, {});
  bgParam_.assign(kTableColors, {});
  for (int n = 0; n < count; ++n) {
    // setf and setb count blue as 1 and red as 4, the other way round from setaf and setab.
    fgString_[n] = !s.setaf.empty() ? TermParam(s.setaf, n) : TermParam(s.setf, AnsiToDosColor(n));
    bgString_[n] = !s.setab.empty() ? TermParam(s.setab, n) : TermParam(s.setb, AnsiToDosColor(n));
    if (!writer_csi_m(fgString_[n], fgParam_[n]) || !writer_csi_m(bgString_[n], bgParam_[n])) ecma_ = false;
  }
  offCodes_ = ecma_ && (s.rmul == kSgrUnderlineOff || s.rmso == kSgrReverseOff);
}

void ScreenWriter::Invalidate() {
  valid_ = false;
  firstPaint_ = true;
  state_ = Out{};
  visible_ = -1;
  shape_ = -1;
}

std::string ScreenWriter::Enter() {
  Invalidate();
  return strings_.smcup + strings_.enacs;
}

std::string ScreenWriter::Leave(int termRows) const {
  std::string s = strings_.sgr0;
  // A row of its own for what the shell writes next: the last row, scrolled
  // up blank in the default colours. On an alternate screen that is left
  // right after, this touches nothing of the user's.
  if (termRows > 0 && !strings_.cup.empty()) s += TermParam(strings_.cup, termRows - 1, 0) + "\n";
  s += strings_.cnorm;
  // The user's own cursor shape where the entry sets shapes with DECSCUSR, else the entry's reset.
  if (!strings_.ss.empty()) s += strings_.features.shapesByDecscusr ? kDecscusrDefault : strings_.se;
  if (!strings_.rmacs.empty() && !resetSwitchesCharset_) s += strings_.rmacs;
  s += strings_.rmcup;
  return s;
}

// A one-parameter string expanded for n, kept for the next time.
const std::string& ScreenWriter::Param(MoveCache& cache, const std::string& cap, int n) {
  if (static_cast<size_t>(n) >= cache.size()) cache.resize(static_cast<size_t>(n) + 1);
  std::string& s = cache[static_cast<size_t>(n)];
  if (s.empty() && !cap.empty()) {
    s = TermParam(cap, n);
    writer_short_csi(s);
  }
  return s;
}

// The cursor address of (row, col), from 1. Made each time it is weighed
// (the weighing is kept by the move): short enough to need no allocation.
std::string ScreenWriter::Cup(int row, int col) const {
  std::string s = TermParam(strings_.cup, row - 1, col - 1);
  writer_short_csi(s);
  return s;
}

// The bytes of the cursor address of (row, col): counted, where the entry's
// cup is CSI row;col H counted from 1 (its short forms as writer_short_csi
// makes them), else the address made.
inline int ScreenWriter::CupCost(int row, int col) const {
  if (!cupPlain_) return static_cast<int>(Cup(row, col).size());
  auto digits = [](int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : static_cast<int>(std::to_string(n).size());
  };
  constexpr int kCsiAndFinal = 3;  // ESC [ and H
  if (col == 1) return kCsiAndFinal + (row == 1 ? 0 : digits(row));
  return kCsiAndFinal + 1 + (row == 1 ? 0 : digits(row)) + digits(col);
}

// The cheaper of a 1-form repeated and the counted form; false when the entry has neither.
bool ScreenWriter::CheaperStep(const std::string& one, MoveCache& cache, const std::string& counted, int d,
                               MovePiece& piece) {
  bool found = false;
  if (!one.empty()) {
    piece = MovePiece{&one, d};
    found = true;
  }
  const std::string& n = Param(cache, counted, d);
  if (!n.empty() && (!found || n.size() < one.size() * static_cast<size_t>(d))) {
    piece = MovePiece{&n, 1};
    found = true;
  }
  return found;
}

// The cheapest vertical move; false when the entry has none.
bool ScreenWriter::VerticalMove(int fromRow, int row, bool atColumnOne, MovePiece& piece) {
  piece = MovePiece{};
  if (fromRow == row) return true;
  int d = row - fromRow;
  bool found;
  if (d > 0) {
    // A line feed may also return the carriage: only where the column is 1 anyway.
    bool lineFeed = strings_.cud1 == "\n";
    static const std::string kNone;
    found = CheaperStep(!lineFeed || atColumnOne || keepsColumn_ ? strings_.cud1 : kNone, cud_, strings_.cud, d, piece);
  } else {
    found = CheaperStep(strings_.cuu1, cuu_, strings_.cuu, -d, piece);
  }
  const std::string& v = Param(vpa_, strings_.vpa, row - 1);
  if (!v.empty() && (!found || static_cast<int>(v.size()) < piece.Cost())) {
    piece = MovePiece{&v, 1};
    found = true;
  }
  return found;
}

// The cheapest move along a row; false when the entry has none. Never a
// tab: the stops are the user's (every 4 columns, irregular or none at all).
bool ScreenWriter::HorizontalMove(int fromCol, int col, MovePiece& piece) {
  piece = MovePiece{};
  if (fromCol == col) return true;
  int d = col - fromCol;
  bool found = d > 0 ? CheaperStep(strings_.cuf1, cuf_, strings_.cuf, d, piece)
                     : CheaperStep(strings_.cub1, cub_, strings_.cub, -d, piece);
  const std::string& h = Param(hpa_, strings_.hpa, col - 1);
  if (!h.empty() && (!found || static_cast<int>(h.size()) < piece.Cost())) {
    piece = MovePiece{&h, 1};
    found = true;
  }
  return found;
}

// A cost kept in a table of one byte a place (a page less to touch at the
// start): 0 not worked out yet, kCostNoWay none, else the cost + 1; a cost
// too large for a byte is worked out each time.
namespace {
constexpr uint8_t kCostNoWay = 255;
template <class Work>
int writer_kept_cost(uint8_t& kept, const Work& work) {
  if (kept == kCostNoWay) return kNoWay;
  if (kept != 0) return kept - 1;
  const int cost = work();
  if (cost >= kNoWay) {
    kept = kCostNoWay;
  } else if (cost + 1 < kCostNoWay) {
    kept = static_cast<uint8_t>(cost + 1);
  }
  return cost;
}

// A cost as a table keeps it: kNoWay for kCostNoWay, -1 not kept (yet).
inline int writer_unkept(uint8_t kept) { return kept == kCostNoWay ? kNoWay : kept - 1; }
}  // namespace

// The cost kept in table t for parameter n, -1 where none is kept.
inline int ScreenWriter::KeptCost(CostTable t, int n) const {
  return n >= 0 && n < kCostTableSize ? writer_unkept(paramCost_[t][static_cast<size_t>(n)]) : -1;
}

// The bytes of n steps (n >= 1): the 1-form n times or the counted form, the
// cheaper (kNoWay: none), kept in `kept` by n.
int ScreenWriter::StepCost(CostTable kept, const std::string& one, MoveCache& cache, const std::string& counted,
                           int n) {
  auto work = [&] {
    MovePiece piece;
    return CheaperStep(one, cache, counted, n, piece) ? piece.Cost() : kNoWay;
  };
  if (n >= kCostTableSize) return work();
  return writer_kept_cost(paramCost_[kept][static_cast<size_t>(n)], work);
}

// The bytes of the one-parameter string cap expanded for n (kNoWay: the
// entry has none), kept in `kept` by n.
int ScreenWriter::ParamCost(CostTable kept, MoveCache& cache, const std::string& cap, int n) {
  const int known = KeptCost(kept, n);
  if (known >= 0) return known;
  auto work = [&] {
    const std::string& s = Param(cache, cap, n);
    return s.empty() ? kNoWay : static_cast<int>(s.size());
  };
  if (n < 0 || n >= kCostTableSize) return n < 0 ? kNoWay : work();
  return writer_kept_cost(paramCost_[kept][static_cast<size_t>(n)], work);
}

// ParamCost, the kept cost looked up in line.
inline int ScreenWriter::ParamCostOf(CostTable kept, MoveCache& cache, const std::string& cap, int n) {
  const int known = KeptCost(kept, n);
  return known >= 0 ? known : ParamCost(kept, cache, cap, n);
}

// The bytes of the cheapest move along a row, as HorizontalMove makes it:
// from the tables once they hold both of its candidates.
inline int ScreenWriter::HorizontalCost(int fromCol, int col) {
  if (fromCol == col) return 0;
  const int d = col - fromCol;
  const int step = d > 0 ? KeptCost(CostTable::Cuf, d) : KeptCost(CostTable::Cub, -d);
  const int absolute = KeptCost(CostTable::Hpa, col - 1);
  if (step >= 0 && absolute >= 0) return std::min(step, absolute);
  return HorizontalCostMade(fromCol, col);
}

// HorizontalCost where a table does not hold it yet.
int ScreenWriter::HorizontalCostMade(int fromCol, int col) {
  const int d = col - fromCol;
  const int step = d > 0 ? StepCost(CostTable::Cuf, strings_.cuf1, cuf_, strings_.cuf, d)
                         : StepCost(CostTable::Cub, strings_.cub1, cub_, strings_.cub, -d);
  return std::min(step, ParamCost(CostTable::Hpa, hpa_, strings_.hpa, col - 1));
}

// The table of the moves down from a column: a line feed may also return
// the carriage, so it goes only where the column is 1 anyway.
inline ScreenWriter::CostTable ScreenWriter::DownTable(bool atColumnOne) const {
  return !cudIsLineFeed_ || atColumnOne || keepsColumn_ ? CostTable::Cud : CostTable::CudNoLineFeed;
}

// The bytes of the cheapest move between rows, as VerticalMove makes it.
inline int ScreenWriter::VerticalCost(int fromRow, int row, bool atColumnOne) {
  if (fromRow == row) return 0;
  const int d = row - fromRow;
  const int step = d > 0 ? KeptCost(DownTable(atColumnOne), d) : KeptCost(CostTable::Cuu, -d);
  const int absolute = KeptCost(CostTable::Vpa, row - 1);
  if (step >= 0 && absolute >= 0) return std::min(step, absolute);
  return VerticalCostMade(fromRow, row, atColumnOne);
}

// VerticalCost where a table does not hold it yet.
int ScreenWriter::VerticalCostMade(int fromRow, int row, bool atColumnOne) {
  static const std::string kNone;
  const int d = row - fromRow;
  const CostTable down = DownTable(atColumnOne);
  const int step = d < 0                    ? StepCost(CostTable::Cuu, strings_.cuu1, cuu_, strings_.cuu, -d)
                   : down == CostTable::Cud ? StepCost(down, strings_.cud1, cud_, strings_.cud, d)
                                            : StepCost(down, kNone, cud_, strings_.cud, d);
  return std::min(step, ParamCost(CostTable::Vpa, vpa_, strings_.vpa, row - 1));
}

// The cheapest way from `from` to (row, col) and its bytes (kNoWay: none).
// beforeGlyph: a glyph follows, so a pending wrap may take the cursor to the
// start of the next row. The candidates are weighed by the cost tables; none is made.
ScreenWriter::MoveChoice ScreenWriter::CheapestMove(const Where& from, int row, int col, bool beforeGlyph,
                                                    MoveMemo** kept) {
  if (from.place == Place::Known && from.row == row && from.col == col) return {};
  if (from.place == Place::Margin && beforeGlyph && strings_.features.pendingWrap && row == from.row + 1 && col == 1)
    return {};
  // The choice is kept by the move, for a screen of up to 255 x 255 cells.
  // Where the address is counted, the paint after a clear weighs its moves
  // at once from the small tables of costs (it comes once, and the table of
  // choices is left untouched); the updates after it weigh the same moves
  // again and again, and the table is made for them.
  if (moveMemo_.empty() && !firstPaint_) moveMemo_.assign(size_t{1} << kMoveMemoBits, MoveMemo{});
  if (moveMemo_.empty()) {
    // A move is often weighed, then made: the last one is kept.
    LastMove& last = lastMove_;
    if (!(last.from.row == from.row && last.from.col == from.col && last.from.place == from.place && last.row == row &&
          last.col == col && last.rows == shown_.rows && last.cols == shown_.cols))
      last = LastMove{from, row, col, shown_.rows, shown_.cols, WeighMoves(from, row, col)};
    return last.choice;
  }
  constexpr int kCoordBits = 8;
  constexpr int kCoordEnd = 1 << kCoordBits;
  auto fits = [](int n) { return static_cast<unsigned>(n) < kCoordEnd; };
  const bool keyed =
      fits(shown_.rows) && fits(shown_.cols) && fits(from.row) && fits(from.col) && fits(row) && fits(col);
  if (!keyed) return WeighMoves(from, row, col);
  auto part = [](int n, int at) { return static_cast<uint64_t>(static_cast<unsigned>(n)) << (3 + at * kCoordBits); };
  const uint64_t key = part(shown_.rows, 5) | part(shown_.cols, 4) | part(from.row, 3) | part(from.col, 2) |
                       part(row, 1) | part(col, 0) | static_cast<uint64_t>(from.place) << 1 | (beforeGlyph ? 1u : 0u);
  // Two places a key: the one last used first, the other after it.
  MoveMemo* pair = &moveMemo_[((key * kHashMultiplier) >> (64 - kMoveMemoBits)) & ~size_t{1}];
  if (pair[0].key != key) {
    if (pair[1].key == key) {
      std::swap(pair[0], pair[1]);
    } else {
      pair[1] = pair[0];
      pair[0] = MoveMemo{key, WeighMoves(from, row, col)};
    }
  }
  if (kept) *kept = &pair[0];
  return pair[0].choice;
}

// Weighs the ways from `from` to (row, col) by the cost tables: the cheapest
// and its bytes (kNoWay: none).
ScreenWriter::MoveChoice ScreenWriter::WeighMoves(const Where& from, int row, int col) {
  const bool known = from.place == Place::Known, atStart = known && from.col == 1;
  const bool placed = from.place != Place::Unknown && wayCost_.cr > 0;
  const int fromStart = HorizontalCost(1, col);  // along the row from column 1
  // In the order of MoveWay: the first of the cheapest wins.
  MoveChoice best{MoveWay::None, kNoWay};
  auto weigh = [&best](MoveWay way, int cost) {
    if (cost < best.cost) best = MoveChoice{way, cost};
  };
  if (known)
    weigh(MoveWay::Relative,
          VerticalCost(from.row, row, atStart) + (atStart ? fromStart : HorizontalCost(from.col, col)));
  if (placed) weigh(MoveWay::FromReturn, wayCost_.cr + VerticalCost(from.row, row, true) + fromStart);
  if (wayCost_.cup) weigh(MoveWay::Address, CupCost(row, col));
  if (wayCost_.home > 0) weigh(MoveWay::FromHome, wayCost_.home + VerticalCost(1, row, true) + fromStart);
  // From a known place the relative way, whose moves include these two, costs no more.
  if (wayCost_.absolute && !known)
    weigh(MoveWay::Absolute, ParamCostOf(CostTable::Vpa, vpa_, strings_.vpa, row - 1) +
                                 ParamCostOf(CostTable::Hpa, hpa_, strings_.hpa, col - 1));
  if (best.cost >= kNoWay) return {MoveWay::None, kNoWay};
  return best;
}

// The bytes of the cheapest move from `from` to (row, col).
int ScreenWriter::MoveCost(const Where& from, int row, int col, bool beforeGlyph) {
  return CheapestMove(from, row, col, beforeGlyph).cost;
}

// Appends the pieces of a move along rows and columns from (fromRow, fromCol).
void ScreenWriter::EmitSteps(int fromRow, int fromCol, int row, int col, std::string& out) {
  MovePiece v, h;
  VerticalMove(fromRow, row, fromCol == 1, v);
  HorizontalMove(fromCol, col, h);
  for (const MovePiece& piece : {v, h})
    for (int i = 0; piece.s && i < piece.times; ++i) out += *piece.s;
}

// Moves the cursor of st to (row, col), the move appended when out is given; returns its bytes.
int ScreenWriter::MoveTo(Out& st, int row, int col, bool beforeGlyph, std::string* out) {
  int cost = out ? EmitMove(st.at, row, col, beforeGlyph, *out) : MoveCost(st.at, row, col, beforeGlyph);
  st.at = Where{row, col, Place::Known};
  return cost;
}

// Appends the cheapest move from `from` to (row, col); returns its bytes.
int ScreenWriter::EmitMove(const Where& from, int row, int col, bool beforeGlyph, std::string& out) {
  MoveMemo* kept = nullptr;
  const MoveChoice move = CheapestMove(from, row, col, beforeGlyph, &kept);
  if (kept && kept->size != kMoveBytesNotKept) {
    out.append(kept->bytes, kept->size);
    return move.cost;
  }
  const size_t start = out.size();
  switch (move.way) {
    case MoveWay::None: break;
    case MoveWay::Relative: EmitSteps(from.row, from.col, row, col, out); break;
    case MoveWay::FromReturn:
      out += strings_.cr;
      EmitSteps(from.row, 1, row, col, out);
      break;
    case MoveWay::Address: out += Cup(row, col); break;
    case MoveWay::FromHome:
      out += strings_.home;
      EmitSteps(1, 1, row, col, out);
      break;
    case MoveWay::Absolute:
      out += Param(vpa_, strings_.vpa, row - 1);
      out += Param(hpa_, strings_.hpa, col - 1);
      break;
  }
  // The move's bytes depend on its places and the screen's size alone, as its choice does.
  const size_t made = out.size() - start;
  if (kept && made <= kMoveBytesMost) {
    std::memcpy(kept->bytes, out.data() + start, made);
    kept->size = static_cast<uint8_t>(made);
  }
  return move.cost;
}

// What the cell `want` asks of the pen of st, into g (filled in place: this
// runs for every cell weighed).
void ScreenWriter::SgrGoalOf(const Out& st, const TermCell& want, SgrGoal& g) {
  g.resetFlags = want.flags & TermCell::kVideo;
  g.wantFlags = g.resetFlags;
  if ((want.flags & TermCell::kAnyBold) && st.penKnown)
    g.wantFlags = (g.wantFlags & ~TermCell::kBold) | (st.pen.flags & TermCell::kBold);
  g.fgCare = want.fg != kColorAny;
  g.bgCare = want.bg != kColorAny;
  g.fgChange = g.fgCare && st.pen.fg != want.fg;
  g.bgChange = g.bgCare && st.pen.bg != want.bg;
  g.resetPen = Pen{g.fgCare ? want.fg : kColorDefault, g.bgCare ? want.bg : kColorDefault, g.resetFlags};
}

// The part of an SGR that sets `colour` on `channel`: its ECMA-48 parameter
// where the terminal takes the combined form (empty when the entry's string
// is of another form), else the entry's string (empty for the default
// colour). Colours outside the tables are worked out into spare.
const std::string& ScreenWriter::ColorParam(Channel channel, int16_t colour, std::string& spare) const {
  static const std::string kNone;
  const bool fg = channel == Channel::Fg;
  if (colour == kColorDefault && ecma_) return fg ? kSgr.defaultFg : kSgr.defaultBg;
  if (colour < 0) return kNone;
  const std::vector<std::string>& table = ecma_ ? (fg ? fgParam_ : bgParam_) : (fg ? fgString_ : bgString_);
  if (colour < kTableColors && !table[static_cast<size_t>(colour)].empty()) return table[static_cast<size_t>(colour)];
  const std::string& cap = fg ? strings_.setaf : strings_.setab;
  if (!ecma_) return spare = TermParam(cap, colour);
  if (!writer_csi_m(TermParam(cap, colour), spare)) spare.clear();
  return spare;
}

// The SGR that changes only what differs from the pen of st, into seq; false
// when the pen is not known or the terminal cannot turn off what must go.
bool ScreenWriter::SgrSteps(const Out& st, const TermCell& want, const SgrGoal& g, std::string& seq) const {
  seq.clear();
  const Pen& p = st.pen;
  const bool turnsOff = (p.flags & ~g.wantFlags) != 0;
  if (!st.penKnown || (turnsOff && !offCodes_)) return false;
  std::string spare;
  if (ecma_) {
    seq = kCsi;
    for (const SgrAttribute& a : kSgr.attributes) {
      if ((p.flags & a.flag) && !(g.wantFlags & a.flag)) writer_sgr_add(seq, 2, a.off);
      if (!(p.flags & a.flag) && (g.wantFlags & a.flag)) writer_sgr_add(seq, 2, a.on);
    }
    if (g.fgChange) writer_sgr_add(seq, 2, ColorParam(Channel::Fg, want.fg, spare));
    if (g.bgChange) writer_sgr_add(seq, 2, ColorParam(Channel::Bg, want.bg, spare));
    seq += kSgrEnd;
    return true;
  }
  // The entry's strings turn nothing off, the default colours included.
  if (turnsOff || (g.fgChange && want.fg == kColorDefault) || (g.bgChange && want.bg == kColorDefault)) return false;
  for (const SgrAttribute& a : kSgr.attributes)
    if (!(p.flags & a.flag) && (g.wantFlags & a.flag)) seq += strings_.*a.cap;
  if (g.fgChange) seq += ColorParam(Channel::Fg, want.fg, spare);
  if (g.bgChange) seq += ColorParam(Channel::Bg, want.bg, spare);
  return true;
}

// The SGR that resets all, then sets the pen of g.resetPen, into seq.
void ScreenWriter::SgrFromReset(const Out& st, const SgrGoal& g, std::string& seq) const {
  std::string spare;
  if (!ecma_) {
    seq = strings_.sgr0;
    for (const SgrAttribute& a : kSgr.attributes)
      if (g.resetFlags & a.flag) seq += strings_.*a.cap;
    seq += ColorParam(Channel::Fg, g.resetPen.fg, spare);
    seq += ColorParam(Channel::Bg, g.resetPen.bg, spare);
    return;
  }
  // With the main charset on, a reset that only adds rmacs around its CSI m goes without it.
  const bool dropAround = st.acs == 0 && aroundIsRmacs_;
  seq.clear();
  if (!dropAround) seq = resetPrefix_;
  seq += kCsi;
  const size_t start = seq.size();
  bool alone = true;  // CSI m alone is the reset; with parameters, 0 comes first
  auto set = [&](std::string_view part) {
    if (alone) writer_sgr_add(seq, start, kSgr.reset);
    alone = false;
    writer_sgr_add(seq, start, part);
  };
  for (const SgrAttribute& a : kSgr.attributes)
    if (g.resetFlags & a.flag) set(a.on);
  if (g.resetPen.fg != kColorDefault) set(ColorParam(Channel::Fg, g.resetPen.fg, spare));
  if (g.resetPen.bg != kColorDefault) set(ColorParam(Channel::Bg, g.resetPen.bg, spare));
  seq += kSgrEnd;
  if (!dropAround) seq += resetSuffix_;
}

// Whether the pen of st, known, shows `want` as it is: most cells ask nothing of it.
inline bool ScreenWriter::PenFits(const Out& st, const TermCell& want) {
  if (!st.penKnown) return false;
  const Pen& p = st.pen;
  const uint8_t video = want.flags & TermCell::kVideo;
  const bool flagsKept =
      p.flags == video || ((want.flags & TermCell::kAnyBold) && (p.flags & ~TermCell::kBold) == video);
  return flagsKept && (want.fg == kColorAny || want.fg == p.fg) && (want.bg == kColorAny || want.bg == p.bg);
}

// The cheapest SGR that turns the pen of st into what `want` needs (empty
// when nothing changes): the changes alone or a reset and the whole pen, the
// shorter; the pen after it, and whether it resets all.
const std::string& ScreenWriter::Sgr(const Out& st, const TermCell& want, Pen& after, bool& reset) {
  static const std::string kNothing;
  reset = false;
  const Pen& p = st.pen;
  // Most cells ask nothing of the pen: told at once, before the goal is made.
  if (PenFits(st, want)) {
    after = p;
    return kNothing;
  }
  SgrGoal g;
  SgrGoalOf(st, want, g);
  if (st.penKnown && p.flags == g.wantFlags && !g.fgChange && !g.bgChange) {
    after = p;
    return kNothing;
  }
  // The answer depends on the pen, the wanted look and the character set
  // only: worked out once for each and kept.
  const bool dropAround = st.acs == 0 && aroundIsRmacs_;
  auto colorKey = [](int16_t c) { return static_cast<uint64_t>(static_cast<uint16_t>(c - kColorAny)); };
  constexpr int kColorBits = 9, kFlagBits = 8;  // colours -2..255, then the video flags and kAnyBold
  uint64_t key = colorKey(p.fg);
  key = key << kColorBits | colorKey(p.bg);
  key = key << kColorBits | colorKey(want.fg);
  key = key << kColorBits | colorKey(want.bg);
  key = key << kFlagBits | p.flags;
  key = key << kFlagBits | (want.flags & (TermCell::kVideo | TermCell::kAnyBold));
  key = key << 2 | (st.penKnown ? 2u : 0u) | (dropAround ? 1u : 0u);
  // Colours past the key's range are worked out each time (in place 0, under a key nothing matches).
  const int16_t keyColorEnd = (1 << kColorBits) + kColorAny;
  const bool keyed = std::max({p.fg, p.bg, want.fg, want.bg}) < keyColorEnd;
  SgrMemo& memo = sgrMemo_[keyed ? (key * kHashMultiplier) >> (64 - kSgrMemoBits) : 0];
  if (!keyed || memo.key != key) {
    memo.key = keyed ? key : SgrMemo{}.key;
    SgrWorkOut(st, want, g, memo);
  }
  after = memo.after;
  reset = memo.reset;
  return memo.seq;
}

// Works out the SGR of goal g into memo: the changes alone or a reset and
// the whole pen, the shorter; the pen after it, whether it resets all.
void ScreenWriter::SgrWorkOut(const Out& st, const TermCell& want, const SgrGoal& g, SgrMemo& memo) {
  const Pen& p = st.pen;
  const bool stepsOk = SgrSteps(st, want, g, sgrSteps_);
  SgrFromReset(st, g, sgrReset_);
  if (stepsOk && sgrSteps_.size() <= sgrReset_.size()) {
    memo.after = Pen{g.fgCare ? want.fg : p.fg, g.bgCare ? want.bg : p.bg, g.wantFlags};
    memo.reset = false;
    memo.seq = sgrSteps_;
    return;
  }
  memo.after = g.resetPen;
  memo.reset = !(ecma_ && st.acs == 0 && aroundIsRmacs_);
  memo.seq = sgrReset_;
}

// Writes one cell at the cursor (column col of the cursor's row): its SGR,
// the switch of the character set, the glyph. Returns the bytes; appends them
// when out is given. Most cells of an update are a UTF-8 glyph in the pen
// already set, with the main charset on: they go at once, without the
// weighing of PutAny, which every cell of a changed screen would go through.
inline int ScreenWriter::Put(Out& st, const TermCell& cell, int col, std::string* out, const TermCell* row) {
  if (!utf8_ || st.acs != 0 || (cell.flags & TermCell::kLineDraw) || !PenFits(st, cell))
    return PutAny(st, cell, col, out, row);
  if (out) writer_utf8_append(*out, cell.glyph);
  if (col < shown_.cols) {
    st.at.col = col + 1;
    st.at.place = Place::Known;
  } else {
    st.at.place = strings_.features.wrapsAtOnce ? Place::Unknown : Place::Margin;
    st.at.col = strings_.features.wrapsAtOnce ? st.at.col : col;
  }
  return writer_utf8_bytes(cell.glyph);
}

// Put for any cell.
int ScreenWriter::PutAny(Out& st, const TermCell& cell, int col, std::string* out, const TermCell* row) {
  int cost = 0;
  if (!PenFits(st, cell)) {  // the pen as it is needs no SGR, nor the glyph after the blank
    Pen after;
    bool reset = false;
    const std::string* seq = &Sgr(st, cell, after, reset);
    // Looked for only where a blank needs an SGR: few cells do.
    const TermCell* next = row && !seq->empty() && cell.fg == kColorAny ? NextText(row, col, shown_.cols) : nullptr;
    if (next) {
      // The SGR sent for the blank sets the text colour of the glyph after it too.
      TermCell look = cell;
      look.fg = next->fg;
      look.flags = static_cast<uint8_t>((cell.flags & ~(TermCell::kAnyBold | TermCell::kBold)) |
                                        (next->flags & TermCell::kBold));
      seq = &Sgr(st, look, after, reset);
    }
    cost = static_cast<int>(seq->size());
    if (out && cost) *out += *seq;
    st.pen = after;
    st.penKnown = true;
    if (reset && resetSwitchesCharset_) st.acs = 0;
  }
  bool lineDraw = (cell.flags & TermCell::kLineDraw) != 0;
  if (!utf8_ || lineDraw || st.acs != 0) {
    int need = lineDraw ? 1 : 0;
    if (st.acs != need) {
      const std::string& sw = lineDraw ? strings_.smacs : strings_.rmacs;
      cost += static_cast<int>(sw.size());
      if (out) *out += sw;
      st.acs = need;
    }
  }
  if (lineDraw) {
    cost += 1;
    if (out) *out += acsByte_[cell.glyph & 0x7F];
  } else if (utf8_) {
    cost += writer_utf8_bytes(cell.glyph);
    if (out) writer_utf8_append(*out, cell.glyph);
  } else {
    cost += 1;
    if (out) *out += static_cast<char>(cell.glyph & 0xFF);
  }
  if (col < shown_.cols) {
    st.at.col = col + 1;
    st.at.place = Place::Known;
  } else if (strings_.features.wrapsAtOnce) {
    st.at.place = Place::Unknown;  // wrapped at once
  } else {
    st.at.place = Place::Margin;
    st.at.col = col;
  }
  return cost;
}

// Clears the terminal for a full redraw, in the background most of `wanted`
// has where clearing fills with the current background.
void ScreenWriter::FullClear(const Picture& wanted, std::string& out) {
  shown_.rows = wanted.rows;
  shown_.cols = wanted.cols;
  out += strings_.sgr0;
  state_.pen = Pen{};
  state_.penKnown = !strings_.sgr0.empty();
  if (resetSwitchesCharset_) state_.acs = 0;
  if (state_.acs != 0 && !strings_.rmacs.empty()) {
    out += strings_.rmacs;
    state_.acs = 0;
  }
  int16_t fill = kColorDefault;
  if (strings_.features.erasesInColour && state_.penKnown) {
    std::array<int, kTableColors> count{};
    for (const TermCell& c : wanted.cells)
      if (c.bg >= 0 && c.bg < kTableColors && !(c.flags & TermCell::kReverse)) ++count[static_cast<size_t>(c.bg)];
    auto most = std::max_element(count.begin(), count.end());
    if (*most > 0) fill = static_cast<int16_t>(most - count.begin());
  }
  if (fill != kColorDefault) {
    TermCell blank;
    blank.bg = fill;
    blank.flags = TermCell::kAnyBold;
    Pen after;
    bool reset = false;
    out += Sgr(state_, blank, after, reset);
    state_.pen = after;
  }
  TermCell cleared;
  cleared.bg = strings_.features.erasesInColour ? state_.pen.bg : kColorDefault;
  cleared.flags = TermCell::kAnyBold;
  if (!strings_.clear.empty()) {
    out += strings_.clear;
    state_.at = Where{1, 1, Place::Known};
  } else if (!strings_.ed.empty() && (!strings_.cup.empty() || !strings_.home.empty())) {
    out += !strings_.home.empty() ? strings_.home : TermParam(strings_.cup, 0, 0);
    out += strings_.ed;
    state_.at = Where{1, 1, Place::Known};
  } else {
    cleared.glyph = kUnknownGlyph;  // no way to clear: every cell is written
    state_.at = Where{};
  }
  shown_.cells.assign(static_cast<size_t>(wanted.rows * wanted.cols), cleared);
  valid_ = true;
}

// Where a cursor that cannot be hidden waits, the same place after every
// update of a screen: the last blank of the bottom row (its last column on
// most screens), covering no text; of the row above where the bottom row is
// all text or frame, and so on up; the bottom right cell where none has one.
void ScreenWriter::ParkingPlace(int& row, int& col) const {
  const int rows = std::max(shown_.rows, 1), cols = std::max(shown_.cols, 1);
  row = rows;
  col = cols;
  if (shown_.cells.size() < static_cast<size_t>(rows * cols)) return;
  auto blank = [](const TermCell& c) { return c.glyph == U' ' && !(c.flags & TermCell::kLineDraw); };
  for (int r = rows; r >= 1; --r) {
    const TermCell* cells = &shown_.cells[static_cast<size_t>((r - 1) * cols)];
    for (int c = cols; c >= 1; --c)
      if (blank(cells[c - 1])) {
        row = r;
        col = c;
        return;
      }
  }
}

// Places and shapes the cursor at the end of an update; a hidden cursor that
// the terminal cannot hide goes to its parking place.
void ScreenWriter::PlaceCursor(const TermCursor& cursor, std::string& out) {
  int row = std::clamp(cursor.row, 1, std::max(shown_.rows, 1));
  int col = std::clamp(cursor.col, 1, std::max(shown_.cols, 1));
  if (!cursor.visible) {
    if (strings_.features.hidesCursor) return;  // hidden at the start of the update
    ParkingPlace(row, col);
  }
  const Where& at = state_.at;
  bool there = (at.place == Place::Known && at.row == row && at.col == col) ||
               (at.place == Place::Margin && at.row == row && col == shown_.cols);
  if (!there) {
    EmitMove(at, row, col, false, out);
    state_.at = Where{row, col, Place::Known};
  }
  if (!cursor.visible) return;
  if (visible_ != 1) {
    out += strings_.cnorm;
    visible_ = 1;
    shape_ = strings_.ss.empty() ? kShapeUnderline : -1;  // cnorm gives the normal cursor
  }
  int want = cursor.block ? kShapeBlock : kShapeUnderline;
  if (shape_ == want) return;
  if (!strings_.ss.empty()) {
    out += TermParam(strings_.ss, want);
  } else if (cursor.block) {
    out += strings_.cvvis;
  } else {
    out += strings_.cnorm;
  }
  shape_ = want;
}

// Whether an erase gives the wanted cell.
bool ScreenWriter::Erasable(const TermCell& c) const {
  if (c.glyph != U' ' || c.fg != kColorAny || (c.flags & ~TermCell::kAnyBold) != 0) return false;
  return strings_.features.erasesInColour ? c.bg != kColorAny : c.bg == kColorDefault;
}

// Moves, sets the pen for the blank and sends the erase; returns the bytes.
int ScreenWriter::Erase(Out& st, int row, int col, const TermCell& blank, const std::string& seq, std::string* out) {
  int cost = MoveTo(st, row, col, false, out);
  Pen after;
  bool reset = false;
  const std::string& sgr = Sgr(st, blank, after, reset);
  cost += static_cast<int>(sgr.size() + seq.size());
  if (out) *out += sgr, *out += seq;
  st.pen = after;
  st.penKnown = true;
  if (reset && resetSwitchesCharset_) st.acs = 0;
  return cost;
}

// The first glyph after a blank on the same ground.
const TermCell* ScreenWriter::NextText(const TermCell* want, int c, int cols) {
  const TermCell& blank = want[c - 1];
  if (blank.fg != kColorAny) return nullptr;
  for (int g = c + 1; g <= cols; ++g) {
    const TermCell& n = want[g - 1];
    if (n.fg == kColorAny) {
      if (!(n == blank)) return nullptr;
      continue;
    }
    bool sameGround = n.bg == blank.bg && (n.flags & ~TermCell::kBold) == (blank.flags & ~TermCell::kAnyBold);
    return sameGround ? &n : nullptr;
  }
  return nullptr;
}

// Where the cursor stands after writing up to lastCol.
void ScreenWriter::AfterGlyphs(Out& st, int row, int lastCol) const {
  if (lastCol < shown_.cols) {
    st.at = Where{row, lastCol + 1, Place::Known};
  } else if (strings_.features.wrapsAtOnce) {
    st.at.place = Place::Unknown;
  } else {
    st.at = Where{row, lastCol, Place::Margin};
  }
}

// Sends s in the pass (when it writes) and counts its bytes.
void ScreenWriter::Send(RowPass& pass, const std::string& s) {
  pass.total += static_cast<int>(s.size());
  if (pass.out) *pass.out += s;
}

// Writes the wanted cell of column col at the cursor; the terminal then holds it.
void ScreenWriter::PutCell(RowPass& pass, int col) {
  pass.total += Put(pass.st, pass.want[col - 1], col, pass.out, pass.want);
  pass.have[col - 1] = pass.want[col - 1];
}

// How the bottom right cell can be written where writing it would scroll:
// with the margins off, or by writing it one column early and inserting.
void ScreenWriter::RowCornerWays(RowPass& pass) {
  pass.skipCorner = strings_.features.wrapsAtOnce;
  pass.cornerByMargins = pass.skipCorner && !strings_.rmam.empty() && !strings_.smam.empty();
  pass.insertOne = !strings_.ich1.empty() ? &strings_.ich1 : &Param(ich_, strings_.ich, 1);
  pass.cornerByInsert = pass.skipCorner && !pass.cornerByMargins && pass.cols >= 2 &&
                        (!pass.insertOne->empty() || (!strings_.smir.empty() && !strings_.rmir.empty()));
}

// The corner's glyph goes in the column before it and is pushed into place
// by inserting that column's own glyph in front of it.
void ScreenWriter::WriteCornerByInsert(RowPass& pass) {
  const int r = pass.r, cols = pass.cols;
  pass.total += MoveTo(pass.st, r, cols - 1, true, pass.out);
  pass.total += Put(pass.st, pass.want[cols - 1], cols - 1, pass.out);
  pass.total += MoveTo(pass.st, r, cols - 1, false, pass.out);
  const bool insertOne = !pass.insertOne->empty();
  Send(pass, insertOne ? *pass.insertOne : strings_.smir);
  pass.total += Put(pass.st, pass.want[cols - 2], cols - 1, pass.out);
  if (!insertOne) Send(pass, strings_.rmir);
  pass.have[cols - 1] = pass.want[cols - 1];
  pass.have[cols - 2] = pass.want[cols - 2];
}

// The corner written with the margins off.
void ScreenWriter::WriteCornerByMargins(RowPass& pass, int c) {
  Send(pass, strings_.rmam);
  PutCell(pass, c);
  Send(pass, strings_.smam);
  pass.st.at = Where{};
}

// The cost of a move to column `from` (lead), then every cell from there to
// c written again; kNoWay when that cannot beat best.
int ScreenWriter::BridgeCost(const RowPass& pass, int c, int from, int lead, int best) {
  if (lead >= best || c - from >= best - lead) return kNoWay;
  Out over = pass.st;
  over.at = Where{pass.r, from, Place::Known};
  int cost = lead;
  for (int g = from; g < c && cost < best; ++g) cost += Put(over, pass.want[g - 1], g, nullptr, pass.want);
  if (cost < best) cost += Put(over, pass.want[c - 1], c, nullptr);
  return cost;
}

// Where writing the unchanged cells before c again beats a move to c: from
// the cursor or from the row's start; 0 when the move is the cheapest.
int ScreenWriter::BridgeFrom(const RowPass& pass, int c) {
  const Out& st = pass.st;
  const int r = pass.r;
  int moveCost = MoveCost(st.at, r, c, true);
  if (moveCost == 0) return 0;
  // The two bridges: from the cursor where it stands before c in the row,
  // else from the row's start (where the cursor is not in the row before c).
  const bool inRow = st.at.place == Place::Known && st.at.row == r;
  const bool fromCursor = inRow && st.at.col < c;
  const bool fromStart = c > 1 && !(inRow && st.at.col <= c);
  // Mostly the cells bridged are glyphs in the pen the cursor has: writing
  // them costs their bytes alone and leaves the pen as it is for c, so the
  // bridge wins where those bytes (and the move to its start) are fewer than
  // the move's. Worked out so before any cell is weighed.
  if (utf8_ && st.acs == 0 && st.penKnown && (fromCursor || (fromStart && c - 1 < moveCost))) {
    const int from = fromCursor ? st.at.col : 1;
    int bytes = 0, g = from;
    for (; g < c; ++g) {
      const TermCell& cell = pass.want[g - 1];
      if ((cell.flags & TermCell::kLineDraw) || !PenFits(st, cell)) break;
      bytes += writer_utf8_bytes(cell.glyph);
    }
    if (g == c) return (fromCursor ? 0 : MoveCost(st.at, r, 1, true)) + bytes < moveCost ? from : 0;
  }
  Out moved = st;
  moved.at = Where{r, c, Place::Known};
  int best = moveCost + Put(moved, pass.want[c - 1], c, nullptr);
  int from = 0;
  if (fromCursor) {
    int cost = BridgeCost(pass, c, st.at.col, 0, best);
    if (cost < best) best = cost, from = st.at.col;
  }
  // Each cell written costs a byte at least: a bridge from column 1 longer
  // than the best is not weighed (nor the move to its start).
  if (fromStart && c - 1 < best) {
    int cost = BridgeCost(pass, c, 1, MoveCost(st.at, r, 1, true), best);
    if (cost < best) from = 1;
  }
  return from;
}

// Takes the cursor to column c: a move there, or the unchanged cells before
// it written again, the cheaper.
void ScreenWriter::ReachColumn(RowPass& pass, int c, bool corner) {
  Out& st = pass.st;
  const int r = pass.r;
  // The paint after a clear (start, resize, resume, Ctrl-L) moves without
  // weighing a rewrite of the cells before c: it comes once.
  const int bridgeFrom = corner || firstPaint_ ? 0 : BridgeFrom(pass, c);
  if (bridgeFrom) {
    if (!(st.at.place == Place::Known && st.at.row == r && st.at.col == bridgeFrom))
      pass.total += MoveTo(st, r, bridgeFrom, true, pass.out);
    for (int g = bridgeFrom; g < c; ++g) PutCell(pass, g);
    return;
  }
  // From the margin of the row above, a glyph wraps to the start of this
  // row by itself: the first cell must then be written, not erased.
  if (st.at.place == Place::Margin && st.at.row == r - 1 && c == 1) pass.wrapsAt = c;
  pass.total += MoveTo(st, r, c, true, pass.out);
}

// A run of `run` blanks from c erased in place, the cursor staying at its
// start, where that and the move past it cost less than writing them; true
// when erased (c then past the run).
bool ScreenWriter::EraseRun(RowPass& pass, int& c, int run) {
  const TermCell* want = pass.want;
  const TermCell* have = pass.have;
  const int r = pass.r;
  int lastChanged = c;
  for (int g = c; g < c + run; ++g)
    if (!(want[g - 1] == have[g - 1])) lastChanged = g;
  int next = 0;  // the next changed column after the run
  for (int g = c + run; g < pass.tailFrom && !next; ++g)
    if (!(want[g - 1] == have[g - 1])) next = g;
  int written = lastChanged - c + 1;
  if (written > 1 && hasRep_)
    written = std::min(written, 1 + ParamCost(CostTable::Rep, repCount_, repCap_, written - 1));
  Where after{r, lastChanged + 1, Place::Known};
  int writeCost = written + (next && next != lastChanged + 1 ? MoveCost(after, r, next, true) : 0);
  // The erase and the move from its start (the cursor stays there), only
  // where the erase alone costs less than writing.
  int eraseCost = ParamCost(CostTable::Ech, ech_, strings_.ech, run);
  if (next && eraseCost < writeCost) eraseCost += MoveCost(Where{r, c, Place::Known}, r, next, true);
  if (eraseCost < writeCost) {
    pass.total += Erase(pass.st, r, c, want[c - 1], Param(ech_, strings_.ech, run), pass.out);
    for (int g = c; g < c + run; ++g) pass.have[g - 1] = want[g - 1];
    c += run;
    return true;
  }
  if (!hasRep_) pass.plainUntil = c + run;
  return false;
}

// A run of `run` alike glyphs from c as the glyph once and its repeat, where
// that is shorter; true when repeated (c then past it).
bool ScreenWriter::RepeatRun(RowPass& pass, int& c, int run) {
  const TermCell& cell = pass.want[c - 1];
  // The repeat stops short of the last two columns: some terminals
  // (libvterm) take a repeat that ends in the last column but one as
  // one that ends in the margin, and the next glyph goes to the next row.
  int last = std::min(c + run - 1, pass.cols - 2);
  int times = last - c;  // repeats after the first
  // Only a glyph of one byte is repeated: tmux (3.3) repeats no character of
  // several UTF-8 bytes, and a frame line under TERM=xterm-256color there
  // would lose its run.
  const bool oneByte = !utf8_ || writer_utf8_bytes(cell.glyph) == 1;
  if (times >= 2 && oneByte) {
    if (ParamCost(CostTable::Rep, repCount_, repCap_, times) < times) {
      PutCell(pass, c);
      Send(pass, Param(repCount_, repCap_, times));
      for (int g = c; g <= last; ++g) pass.have[g - 1] = pass.want[g - 1];
      AfterGlyphs(pass.st, pass.r, last);
      c = last + 1;
      return true;
    }
  }
  pass.plainUntil = c + run;
  return false;
}

// The cells alike are counted once a run: a column inside the run last
// counted is answered from it.
int ScreenWriter::AlikeRun(RowPass& pass, int c) {
  if (c < pass.runFrom || c >= pass.runEnd) {
    const TermCell& cell = pass.want[c - 1];
    int end = c + 1;
    while (end < pass.tailFrom && pass.want[end - 1] == cell) ++end;
    pass.runFrom = c;
    pass.runEnd = end;
  }
  return pass.runEnd - c;
}

// Writes the changed cells from c on that each differ from the next (or
// stand where no erase or repeat is weighed any more), before the last
// column, in the main charset of a UTF-8 terminal: what PutCell would write
// for each. The glyphs in the pen already set are gathered and appended at
// once; a cell that needs another pen gets its SGR on the way (the stretch
// does not end for it). Returns the column of the first cell it leaves.
int ScreenWriter::WritePlainStretch(RowPass& pass, int c) {
  constexpr int kStretchBytes = 256, kGlyphBytesMost = 4;
  char bytes[kStretchBytes];
  int n = 0;
  // The row and its bounds in locals: the bytes written (char) could alias the pass.
  const TermCell* const want = pass.want;
  TermCell* const have = pass.have;
  const int tailFrom = pass.tailFrom, plainUntil = pass.plainUntil;
  const int end = std::min(tailFrom, shown_.cols);  // the last column goes the common way
  const int start = c;
  auto gathered = [&] {
    pass.total += n;
    if (pass.out) pass.out->append(bytes, static_cast<size_t>(n));
    n = 0;
  };
  // The look (colours and flags) of the last cell the pen was found to show:
  // the cells of a stretch mostly share it, and are not weighed again.
  uint64_t fitting = ~uint64_t{0};
  while (c < end && n <= kStretchBytes - kGlyphBytesMost) {
    const TermCell cell = want[c - 1];
    if (cell == have[c - 1]) break;
    if (c >= plainUntil && c + 1 < tailFrom && want[c] == cell) break;  // a run: erase or repeat weighed
    const uint64_t look = cell.Look();
    if (look != fitting) {
      if (cell.flags & TermCell::kLineDraw) break;
      fitting = look;
      if (!PenFits(pass.st, cell)) {
        // The SGR (and the glyph) go as PutCell sends them, the cursor at c.
        gathered();
        pass.st.at.col = c;
        pass.st.at.place = Place::Known;
        pass.total += PutAny(pass.st, cell, c, pass.out, want);
        have[c - 1] = cell;
        ++c;
        continue;
      }
    }
    n += writer_utf8_put(bytes + n, cell.glyph);
    have[c - 1] = cell;
    ++c;
  }
  if (c == start) return c;
  gathered();
  pass.st.at.col = c;
  pass.st.at.place = Place::Known;
  return c;
}

// Writes the run of changed cells from c, with its erases and repeats;
// returns the column after it.
int ScreenWriter::WriteChangedRun(RowPass& pass, int c) {
  const TermCell* want = pass.want;
  const TermCell* have = pass.have;
  while (c < pass.tailFrom && !(want[c - 1] == have[c - 1])) {
    if (utf8_ && pass.st.acs == 0 && pass.st.penKnown) {
      c = WritePlainStretch(pass, c);
      if (c >= pass.tailFrom || want[c - 1] == have[c - 1]) break;
    }
    if (pass.skipCorner && pass.r == shown_.rows && c == pass.cols) break;
    const TermCell& cell = want[c - 1];
    const int run = c < pass.plainUntil ? 1 : AlikeRun(pass, c);  // the cells from c on that look the same
    if (run > 1 && c != pass.wrapsAt && !strings_.ech.empty() && Erasable(cell) && EraseRun(pass, c, run)) break;
    if (hasRep_ && run > 2 && !(cell.flags & TermCell::kLineDraw) && RepeatRun(pass, c, run)) continue;
    PutCell(pass, c);
    ++c;
  }
  return c;
}

// The cells of a row go left to right: a move to each run of changed cells or
// a rewrite of the unchanged ones before it, whichever is cheaper; a run of
// blanks erased in place where that and the move past it cost less than the
// blanks; a run of one glyph as the glyph and its repeat.
int ScreenWriter::WriteRow(Out& st, int r, const TermCell* want, TermCell* have, int cols, int fromCol, int tailFrom,
                           std::string* out) {
  RowPass pass{st, r, want, have, cols, tailFrom, out};
  RowCornerWays(pass);
  int c = fromCol;
  for (;;) {
    while (c < tailFrom && want[c - 1] == have[c - 1]) ++c;
    if (c >= tailFrom) break;
    const bool corner = pass.skipCorner && r == shown_.rows && c == cols;
    if (corner && !pass.cornerByMargins) {
      if (pass.cornerByInsert) WriteCornerByInsert(pass);  // else writing it would scroll the screen
      break;
    }
    ReachColumn(pass, c, corner);
    if (corner) {
      WriteCornerByMargins(pass, c);
      break;
    }
    c = WriteChangedRun(pass, c);
  }
  return pass.total;
}

// The fewest bytes a clear and a redraw of `wanted` can take: the clear and
// every glyph that is no blank (a run of one glyph of one byte as the glyph
// and its repeat, where the entry has REP; the bottom right cell not, where
// writing it would scroll).
size_t ScreenWriter::RedrawFloor(const Picture& wanted) const {
  size_t bytes = strings_.clear.size();
  const int cols = wanted.cols;
  for (int r = 0; r < wanted.rows; ++r) {
    const TermCell* row = &wanted.cells[static_cast<size_t>(r * cols)];
    for (int c = 0; c < cols;) {
      const TermCell& cell = row[c];
      int run = 1;
      while (c + run < cols && row[c + run] == cell) ++run;
      // Where writing the bottom right cell would scroll, it may be left out.
      const bool corner = strings_.features.wrapsAtOnce && r == wanted.rows - 1 && c + run == cols;
      c += run;
      if (cell.fg == kColorAny) continue;
      const size_t glyph = utf8_ && !(cell.flags & TermCell::kLineDraw) ? writer_utf8_bytes(cell.glyph) : 1;
      size_t all = glyph * static_cast<size_t>(run - (corner ? 1 : 0));
      constexpr size_t kRepeatLeast = 4;  // the glyph and CSI b: the least a repeat costs
      if (hasRep_ && glyph == 1) all = std::min(all, kRepeatLeast);
      bytes += all;
    }
  }
  return bytes;
}

std::string ScreenWriter::Update(const Picture& wanted, const TermCursor& cursor) {
  // Many changed cells: a clear and a redraw may send less. The update is
  // worked out first; the redraw only where it could be shorter still.
  if (valid_ && shown_.rows == wanted.rows && shown_.cols == wanted.cols && !shown_.cells.empty()) {
    // A redraw may win where a quarter of the cells or more change and the
    // glyphs it must draw, the cells that are no blank (a clear leaves
    // blanks), are fewer than half of those. The rows that differ bound the
    // changed cells: the glyphs and the cells are counted only where that
    // bound leaves a redraw a chance, and the glyphs only so far.
    const size_t cells = wanted.cells.size();
    const size_t changedMost = ChangedRows(wanted) * static_cast<size_t>(wanted.cols);
    size_t changed = 0, drawn = 0;
    if (changedMost * kRedrawShare >= cells) {
      const size_t drawnEnough = (changedMost + kRedrawGain - 1) / kRedrawGain;  // no redraw can win
      // Counted a stretch at a time, each stretch in a plain loop the compiler makes wide.
      const TermCell* want = wanted.cells.data();
      const TermCell* have = shown_.cells.data();
      for (size_t at = 0; at < cells && drawn < drawnEnough; at += kCountStretch)
        for (size_t i = at; i < std::min(cells, at + kCountStretch); ++i) drawn += want[i].fg != kColorAny;
      if (drawn < drawnEnough)
        for (size_t i = 0; i < cells; ++i) changed += want[i].Word() != have[i].Word();
    }
    if (changed * kRedrawShare >= cells && drawn * kRedrawGain < changed) {
      // A redraw starts from a clear: of the picture before it needs nothing.
      Held before{{}, valid_, state_, visible_, shape_};
      std::string steps = UpdateRows(wanted, cursor);
      if (steps.size() <= RedrawFloor(wanted)) return steps;
      Held afterSteps{std::move(shown_), valid_, state_, visible_, shape_};
      shown_ = Picture{};
      state_ = before.state;
      visible_ = before.visible;
      shape_ = before.shape;
      valid_ = false;
      std::string full = UpdateRows(wanted, cursor);
      if (full.size() < steps.size()) return full;
      shown_ = std::move(afterSteps.shown);
      valid_ = afterSteps.valid;
      state_ = afterSteps.state;
      visible_ = afterSteps.visible;
      shape_ = afterSteps.shape;
      return steps;
    }
  }
  return UpdateRows(wanted, cursor);
}

// The first changed cell among the blanks that end the row, from where an
// erase to the end of the line may do; 0 when none.
int ScreenWriter::ChangedTail(const TermCell* want, const TermCell* have, int cols) const {
  int tail = cols + 1;
  if (!strings_.el.empty() && Erasable(want[cols - 1]))
    while (tail > 1 && want[tail - 2] == want[cols - 1]) --tail;
  for (int g = tail; g <= cols; ++g)
    if (!(want[g - 1] == have[g - 1])) return g;
  return 0;
}

// Writes row r: its changed cells, or those before its changed trailing
// blanks and then an erase to the end of the line, the cheaper. trial: room
// for the row while the rest of it is weighed.
void ScreenWriter::UpdateRow(int r, const TermCell* want, TermCell* have, int cols, std::vector<TermCell>& trial,
                             std::string& out) {
  const int erase = ChangedTail(want, have, cols);
  if (!erase) {
    WriteRow(state_, r, want, have, cols, 1, cols + 1, &out);
    return;
  }
  WriteRow(state_, r, want, have, cols, 1, erase, &out);
  // The rest written is kept aside, ready to be taken as it is where it wins.
  Out rest = state_, cut = state_;
  trial.assign(have, have + cols);
  restBytes_.clear();
  int restCost = WriteRow(rest, r, want, trial.data(), cols, erase, cols + 1, &restBytes_);
  int cutCost = Erase(cut, r, erase, want[cols - 1], strings_.el, nullptr);
  if (cutCost < restCost) {
    Erase(state_, r, erase, want[cols - 1], strings_.el, &out);
    for (int g = erase; g <= cols; ++g) have[g - 1] = want[g - 1];
  } else {
    out += restBytes_;
    state_ = rest;
    std::copy(trial.begin(), trial.end(), have);
  }
}

// The bytes of an update, row by row, then the cursor.
std::string ScreenWriter::UpdateRows(const Picture& wanted, const TermCursor& cursor) {
  std::string out;
  out.reserve(kUpdateReserve);
  if (!cursor.visible && visible_ != 0) {
    out += strings_.civis;
    visible_ = 0;
  }
  if (!valid_ || shown_.rows != wanted.rows || shown_.cols != wanted.cols) FullClear(wanted, out);
  const int rows = wanted.rows, cols = wanted.cols;
  std::vector<TermCell> trial;
  for (int r = 1; r <= rows; ++r) {
    const TermCell* want = &wanted.cells[static_cast<size_t>((r - 1) * cols)];
    TermCell* have = &shown_.cells[static_cast<size_t>((r - 1) * cols)];
    if (!writer_rows_alike(want, have, cols)) UpdateRow(r, want, have, cols, trial, out);
  }
  PlaceCursor(cursor, out);
  firstPaint_ = false;
  return out;
}
