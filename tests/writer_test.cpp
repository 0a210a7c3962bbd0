// Tests of the screen writer: the bytes of every update go into a libvterm
// terminal of the same size, and what that terminal shows must be the wanted
// picture after every update, under several entries, sizes and charsets.
#include <gtest/gtest.h>

#include <vterm.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "terminal/render.h"
#include "terminal/terminfo.h"
#include "terminal/writer.h"
#include "tests/support/table_case.h"

namespace {

// The glyphs of the DEC line-drawing set that libvterm shows for the acsc letters we use.
const std::map<uint32_t, char32_t> kDecGlyph = {
    {'q', U'─'}, {'x', U'│'}, {'l', U'┌'},      {'k', U'┐'},      {'m', U'└'}, {'j', U'┘'}, {'t', U'├'},
    {'u', U'┤'}, {'w', U'┬'}, {'v', U'┴'},      {'n', U'┼'},      {'a', U'▒'}, {'`', U'◆'}, {'~', U'·'},
    {'f', U'°'}, {'g', U'±'}, {'y', U'\u2A7D'}, {'z', U'\u2A7E'}, {'{', U'π'}, {'}', U'£'},
};

// A libvterm terminal that takes the writer's bytes.
struct Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool latin1 = false;  // the terminal takes bytes as Latin-1, not UTF-8
  bool cursorVisible = true;
  int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int scrolled = 0;  // rows pushed off the top

  Emulator(int rows, int cols, bool latin1Bytes) : latin1(latin1Bytes) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, OnProp,
                                                   nullptr, nullptr, OnPush,  nullptr};
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    vterm_state_set_bold_highbright(state, 0);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  static int OnProp(VTermProp prop, VTermValue* val, void* user) {
    auto* e = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) e->cursorVisible = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) e->cursorShape = val->number;
    return 1;
  }
  static int OnPush(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->scrolled;
    return 1;
  }

  // Takes bytes as the terminal would (Latin-1 bytes become their characters).
  void Feed(const std::string& bytes) {
    std::string in;
    if (latin1) {
      for (unsigned char b : bytes) Utf8Append(in, b);
    } else {
      in = bytes;
    }
    vterm_input_write(vt, in.data(), in.size());
  }

  void Resize(int rows, int cols) { vterm_set_size(vt, rows, cols); }

  VTermScreenCell Cell(int row, int col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }

  VTermPos Cursor() {
    VTermPos pos{};
    vterm_state_get_cursorpos(state, &pos);
    return pos;
  }
};

// A colour as libvterm holds it, in the writer's numbers.
int test_color(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return kColorDefault;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -100;
}

// The character a user reads for a picture cell on a terminal in charset cs.
char32_t test_expected_glyph(const TermCell& cell, const OutputCharset& cs) {
  if (cell.flags & TermCell::kLineDraw) {
    auto it = kDecGlyph.find(cell.glyph);
    return it == kDecGlyph.end() ? static_cast<char32_t>(cell.glyph) : it->second;
  }
  (void)cs;  // UTF-8 code points and Latin-1 bytes are both their own Unicode characters
  return cell.glyph;
}

// What differs between what a user sees at (row, col) and the wanted cell; empty when nothing does.
std::string test_difference(Emulator& emu, const TermCell& want, const OutputCharset& cs, int row, int col) {
  VTermScreenCell seen = emu.Cell(row, col);
  char32_t glyph = seen.chars[0] == 0 ? U' ' : seen.chars[0];
  char32_t wantGlyph = test_expected_glyph(want, cs);
  bool reverse = want.flags & TermCell::kReverse;
  bool underline = want.flags & TermCell::kUnderline;
  bool blank = wantGlyph == U' ' && !underline;
  std::string why;
  auto put = [&](const std::string& what, long w, long s) {
    why += what + " wanted " + std::to_string(w) + " seen " + std::to_string(s) + "; ";
  };
  if (glyph != wantGlyph) put("glyph", static_cast<long>(wantGlyph), static_cast<long>(glyph));
  // The text colour of a blank cannot be seen (under reverse it is the background).
  bool fgVisible = !blank || reverse;
  bool bgVisible = !blank || !reverse;
  if (fgVisible && want.fg != kColorAny && test_color(seen.fg) != want.fg) put("fg", want.fg, test_color(seen.fg));
  if (bgVisible && want.bg != kColorAny && test_color(seen.bg) != want.bg) put("bg", want.bg, test_color(seen.bg));
  if (fgVisible && ((want.flags & TermCell::kBold) != 0) != (seen.attrs.bold != 0))
    put("bold", want.flags & TermCell::kBold, seen.attrs.bold);
  if (((want.flags & TermCell::kBlink) != 0) != (seen.attrs.blink != 0))
    put("blink", want.flags & TermCell::kBlink, seen.attrs.blink);
  if (reverse != (seen.attrs.reverse != 0)) put("reverse", reverse, seen.attrs.reverse);
  if (underline != (seen.attrs.underline != 0)) put("underline", underline, seen.attrs.underline);
  if (!why.empty()) why = "at " + std::to_string(row) + "," + std::to_string(col) + ": " + why;
  return why;
}

// Checks that the emulator shows `picture` and `cursor`; the first difference fails the test.
void ExpectShows(Emulator& emu, const Picture& picture, const TermCursor& cursor, const OutputCharset& cs,
                 const TermStrings& strings) {
  int differences = 0;
  for (int r = 1; r <= picture.rows && differences < 3; ++r)
    for (int c = 1; c <= picture.cols && differences < 3; ++c) {
      std::string why = test_difference(emu, picture.At(r, c), cs, r, c);
      if (!why.empty()) {
        ADD_FAILURE() << why;
        ++differences;
      }
    }
  EXPECT_EQ(emu.scrolled, 0) << "the screen scrolled";
  if (!strings.civis.empty()) {
    EXPECT_EQ(emu.cursorVisible, cursor.visible);
  } else if (!cursor.visible) {
    // Where it cannot be hidden, it waits on the last blank of the lowest row that has one.
    int row = picture.rows, col = picture.cols;
    bool found = false;
    for (int r = picture.rows; r >= 1 && !found; --r)
      for (int c = picture.cols; c >= 1 && !found; --c)
        if (test_expected_glyph(picture.At(r, c), cs) == U' ') row = r, col = c, found = true;
    VTermPos pos = emu.Cursor();
    EXPECT_EQ(pos.row + 1, row) << "the cursor parked on the lowest row with a blank";
    EXPECT_EQ(pos.col + 1, col) << "the cursor parked on that row's last blank";
  }
  if (cursor.visible) {
    VTermPos pos = emu.Cursor();
    EXPECT_EQ(pos.row + 1, std::clamp(cursor.row, 1, picture.rows));
    EXPECT_EQ(pos.col + 1, std::clamp(cursor.col, 1, picture.cols));
    if (!strings.ss.empty()) {
      EXPECT_EQ(emu.cursorShape, cursor.block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
  }
}

// An entry of the database; the test fails when it is missing.
TermStrings test_entry(const char* name) {
  TermStrings s;
  EXPECT_TRUE(TermStringsLoad(name, s)) << name;
  return s;
}

// Colours as the back end takes them from an entry: 0 below 8.
int test_colors(const TermStrings& s) { return s.colors >= 8 ? s.colors : 0; }

// The layouts of a terminal size: centred, one row left out on 24 rows.
ScreenLayout test_layout(int rows, int cols, int droppedRow) {
  ScreenLayout l;
  l.termRows = rows;
  l.termCols = cols;
  l.droppedRow = rows < kRows ? droppedRow : 0;
  l.top = rows >= kRows ? (rows - kRows) / 2 : 0;
  l.left = (cols - kCols) / 2;
  return l;
}

// A random byte of screen text: many blanks and box characters, like the program's screens.
uint8_t test_random_char(std::mt19937& rng) {
  static const uint8_t kCommon[] = {' ',  ' ',  ' ',  0x00, 0xFF, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xCD,
                                    0xBA, 0xC9, 0xBB, 0xB0, 0xDB, 0x18, 0x19, 0x81, 0x82, 0xE1, 0xAB, 'A'};
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
  return kCommon[std::uniform_int_distribution<size_t>(0, sizeof kCommon - 1)(rng)];
}

// One random change of the page, as the program's updates make them; returns the changed rows.
uint32_t test_mutate(Page& page, std::mt19937& rng) {
  auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int kind = roll(0, 9);
  uint32_t mask = 0;
  if (kind == 0) {  // a new screen
    for (Cell& c : page) c = Cell{test_random_char(rng), static_cast<uint8_t>(roll(0, 255))};
    return (1u << kRows) - 1;
  }
  int top = roll(1, kRows), left = roll(1, kCols);
  int bottom = std::min(kRows, top + roll(0, kind < 5 ? 12 : 2)),
      right = std::min(kCols, left + roll(0, kind < 5 ? 50 : 4));
  if (kind == 9) right = kCols;  // reaching the last column
  uint8_t attr = static_cast<uint8_t>(roll(0, 255));
  for (int r = top; r <= bottom; ++r) {
    mask |= 1u << (r - 1);
    for (int c = left; c <= right; ++c) {
      Cell& cell = page[static_cast<size_t>((r - 1) * kCols + (c - 1))];
      if (kind < 4) {
        cell.attr = attr;  // a region recoloured
      } else if (kind < 6) {
        cell.attr = static_cast<uint8_t>((cell.attr & 0xF0) | roll(0, 15));  // foregrounds, some of blanks only
      } else {
        cell = Cell{test_random_char(rng), static_cast<uint8_t>(roll(0, 255))};
      }
    }
  }
  return mask;
}

// A random cursor.
TermCursor test_cursor(std::mt19937& rng, int rows, int cols) {
  auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  return TermCursor{roll(1, rows), roll(1, cols + 1), roll(0, 2) != 0, roll(0, 1) != 0};
}

struct EntryCase {
  const char* term;
  bool latin1;              // a Latin-1 locale instead of UTF-8
  bool ownStrings = false;  // the entry's strings one by one: setf/setb only and a bold of another form
  bool rawOutput = false;   // a line feed keeps the column
};
const EntryCase kEntries[] = {
    {"xterm-256color", false}, {"xterm", false},       {"vt220", false},
    {"vt100", true},           {"linux", false},       {"screen-256color", false},
    {"xterm", true},           {"xterm", false, true}, {"xterm-256color", false, false, true},
    {"ansi", false},
};

// The strings of a case's entry.
TermStrings test_case_entry(const EntryCase& e) {
  TermStrings s = test_entry(e.term);
  if (e.ownStrings) {
    s.setaf.clear();
    s.setab.clear();
    s.bold = "\033[1;1m";
  }
  return s;
}
struct SizeCase {
  int rows, cols;
};
const SizeCase kSizes[] = {{24, 80}, {25, 80}, {31, 100}, {50, 132}};

// The charset of a case, with the line drawing the entry has.
OutputCharset test_charset(const EntryCase& e, const TermStrings& s) {
  OutputCharset cs = OutputCharsetForCodeset(e.latin1 ? "ISO-8859-1" : "UTF-8");
  OutputCharsetUseLineDrawing(cs, s.acsc, !s.smacs.empty());
  return cs;
}

// Sixty random updates of a case's entry at a size, each fed into a terminal
// that took `before` first, must show the wanted picture; returns their bytes.
std::string test_random_updates(const EntryCase& e, const SizeCase& size, const std::string& before = "") {
  TermStrings strings = test_case_entry(e);
  int colors = test_colors(strings);
  OutputCharset cs = test_charset(e, strings);
  SCOPED_TRACE(std::string(e.term) + (e.latin1 ? " latin1 " : " utf8 ") + (e.ownStrings ? "setf " : "") +
               (e.rawOutput ? "raw " : "") + std::to_string(size.cols) + "x" + std::to_string(size.rows));
  std::mt19937 rng(static_cast<unsigned>(size.rows * 1000 + size.cols + colors));
  ScreenWriter writer;
  writer.Setup(strings, cs, e.rawOutput);
  Emulator emu(size.rows, size.cols, e.latin1);
  emu.Feed(before);
  std::string all = writer.Enter();
  emu.Feed(all);
  Page page{};
  test_mutate(page, rng);
  ScreenLayout layout = test_layout(size.rows, size.cols, 1 + static_cast<int>(rng() % kRows));
  Picture picture;
  ComposePicture(page, layout, cs, colors, ~0u, picture);
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE("update " + std::to_string(step));
    TermCursor cursor = test_cursor(rng, size.rows, size.cols);
    std::string bytes = writer.Update(picture, cursor);
    all += bytes;
    emu.Feed(bytes);
    ExpectShows(emu, picture, cursor, cs, strings);
    if (::testing::Test::HasFailure()) break;
    uint32_t mask = test_mutate(page, rng);
    ComposePicture(page, layout, cs, colors, mask, picture);
  }
  return all;
}

TEST(ScreenWriter, RandomUpdatesShowTheWantedPictureOnEveryEntryAndSize) {
  for (const EntryCase& e : kEntries)
    for (const SizeCase& size : kSizes) {
      test_random_updates(e, size);
      if (HasFailure()) return;
    }
}

// The bytes of sixty random updates at a size by a writer set up for the
// case's entry: fresh, or after `warm` updates at another size and an
// Invalidate.
std::string test_update_bytes(const EntryCase& e, const SizeCase& size, int warm) {
  TermStrings strings = test_case_entry(e);
  int colors = test_colors(strings);
  OutputCharset cs = test_charset(e, strings);
  ScreenWriter writer;
  writer.Setup(strings, cs, e.rawOutput);
  std::mt19937 rng(7);
  Page page{};
  Picture picture;
  if (warm > 0) {
    test_mutate(page, rng);
    ScreenLayout other = test_layout(size.rows * 2, size.cols + 52, 0);
    ComposePicture(page, other, cs, colors, ~0u, picture);
    for (int step = 0; step < warm; ++step) {
      writer.Update(picture, test_cursor(rng, other.termRows, other.termCols));
      ComposePicture(page, other, cs, colors, test_mutate(page, rng), picture);
    }
    writer.Invalidate();
  }
  rng.seed(static_cast<unsigned>(size.rows * 1000 + size.cols));
  page = Page{};
  test_mutate(page, rng);
  ScreenLayout layout = test_layout(size.rows, size.cols, 0);
  ComposePicture(page, layout, cs, colors, ~0u, picture);
  std::string all;
  for (int step = 0; step < 60; ++step) {
    all += writer.Update(picture, test_cursor(rng, size.rows, size.cols));
    ComposePicture(page, layout, cs, colors, test_mutate(page, rng), picture);
  }
  return all;
}

// The writer keeps the costs and SGRs it worked out: what it kept from other
// screens never changes the bytes it sends.
TEST(ScreenWriter, WhatItKeptFromEarlierScreensNeverChangesItsBytes) {
  for (const EntryCase& e : kEntries)
    for (const SizeCase& size : {SizeCase{25, 80}, SizeCase{31, 100}}) {
      SCOPED_TRACE(std::string(e.term) + (e.latin1 ? " latin1" : " utf8") + " " + std::to_string(size.cols));
      const std::string fresh = test_update_bytes(e, size, 0);
      EXPECT_FALSE(fresh.empty());
      EXPECT_EQ(test_update_bytes(e, size, 40), fresh);
    }
}

// Tab stops as a user's terminal may hold them: HTS (ESC H) at each column.
std::string test_tab_stops(const std::vector<int>& columns) {
  std::string s = "\033[3g";  // TBC: all cleared
  for (int c : columns) s += "\033[" + std::to_string(c) + "G\033H";
  return s + "\033[H";
}

TEST(ScreenWriter, ThePictureDoesNotDependOnTheTabStops) {
  std::vector<int> everyFour;
  for (int c = 5; c <= 132; c += 4) everyFour.push_back(c);
  const std::pair<const char*, std::string> stops[] = {
      {"cleared", test_tab_stops({})},
      {"every 4", test_tab_stops(everyFour)},
      {"irregular", test_tab_stops({3, 11, 12, 30, 61, 79, 100})},
  };
  for (const auto& [name, before] : stops)
    for (const EntryCase& e : kEntries)
      for (const SizeCase& size : {SizeCase{25, 80}, SizeCase{50, 132}}) {
        SCOPED_TRACE(name);
        std::string bytes = test_random_updates(e, size, before);
        if (HasFailure()) return;
        EXPECT_EQ(bytes.find('\t'), std::string::npos) << "a tab (HT) was sent";
        EXPECT_EQ(bytes.find("\033[Z"), std::string::npos) << "a back tab (CBT) was sent";
      }
}

TEST(ScreenWriter, ABlankWithAnotherInvisibleForegroundSendsNothing) {
  for (const char* term : {"xterm-256color", "xterm", "vt220"}) {
    SCOPED_TRACE(term);
    TermStrings strings = test_entry(term);
    int colors = test_colors(strings);
    OutputCharset cs;
    ScreenWriter writer;
    writer.Setup(strings, cs);
    ScreenLayout layout = test_layout(25, 80, 0);
    Page page{};
    for (Cell& c : page) c = Cell{' ', 0x17};
    Picture picture;
    ComposePicture(page, layout, cs, colors, ~0u, picture);
    TermCursor hidden{1, 1, false, false};
    EXPECT_FALSE(writer.Update(picture, hidden).empty());
    for (Cell& c : page) c.attr = 0x1E;  // yellow instead of white text on the blue, but no text
    ComposePicture(page, layout, cs, colors, ~0u, picture);
    EXPECT_EQ(writer.Update(picture, hidden), "");
    EXPECT_EQ(writer.Update(picture, hidden), "");  // the same picture again
  }
}

TEST(ScreenWriter, TheSamePictureAgainSendsAtMostACursorMove) {
  TermStrings strings = test_entry("xterm-256color");
  OutputCharset cs;
  ScreenWriter writer;
  writer.Setup(strings, cs);
  std::mt19937 rng(7);
  Page page{};
  test_mutate(page, rng);
  Picture picture;
  ComposePicture(page, test_layout(25, 80, 0), cs, 256, ~0u, picture);
  TermCursor at{5, 10, true, false};
  writer.Update(picture, at);
  EXPECT_EQ(writer.Update(picture, at), "");
  TermCursor moved{6, 10, true, false};
  std::string move = writer.Update(picture, moved);
  EXPECT_LE(move.size(), 3u) << move;
  EXPECT_EQ(move.find('m'), std::string::npos) << "no SGR for a cursor move";
}

// Counts the SGR sequences (CSI ... m) in bytes.
int test_sgr_count(const std::string& bytes) {
  int n = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\033' || bytes[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j < bytes.size() && bytes[j] == 'm') ++n;
  }
  return n;
}

TEST(ScreenWriter, OneSgrPerChangeOfLookWithForegroundAndBackgroundTogether) {
  struct Case {
    uint8_t before, after;
    const char* wanted;  // the bytes of the one changed cell
  };
  // A cell at row 3, column 5 between unchanged cells of attribute 7; the pen stands at 7.
  const Case cases[] = {
      {0x07, 0x1E, "\033[93;44mX"},  // yellow on blue: both parts in one
      {0x07, 0x0C, "\033[91mX"},     // only the foreground
      {0x07, 0x47, "\033[41mX"},     // only the background
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.after));
    TermStrings strings = test_entry("xterm-256color");
    OutputCharset cs;
    ScreenWriter writer;
    writer.Setup(strings, cs);
    Page page{};
    for (Cell& cell : page) cell = Cell{'X', c.before};
    Picture picture;
    ScreenLayout layout = test_layout(25, 80, 0);
    ComposePicture(page, layout, cs, 256, ~0u, picture);
    TermCursor hidden{1, 1, false, false};
    writer.Update(picture, hidden);
    page[2 * kCols + 4].attr = c.after;
    ComposePicture(page, layout, cs, 256, 1u << 2, picture);
    std::string bytes = writer.Update(picture, hidden);
    EXPECT_EQ(test_sgr_count(bytes), 1) << bytes;
    EXPECT_NE(bytes.find(c.wanted), std::string::npos) << bytes;
    EXPECT_LE(bytes.size(), std::string(c.wanted).size() + 6) << bytes;  // a cursor address and the cell
  }
}

// A change of row 3 on a screen of 'X' in attribute 7: where the entry allows
// it, blanks go out as an erase (EL to the end of the line, ECH in between),
// a run of one glyph as the glyph and its repeat, and a blank before a glyph on
// the same ground takes the glyph's text colour in its one SGR. Each update
// must also show the picture in libvterm.
TEST(ScreenWriter, ErasesRepeatsAndOneSgrWhereTheEntryAllowsThem) {
  struct Change {
    const char* term;
    int from, to;        // the columns changed
    uint8_t ch, attr;    // to this cell
    const char* wanted;  // bytes the update holds ("" none)
    const char* never;   // bytes it must not hold ("" none)
  };
  const Change cases[] = {
      {"xterm-256color", 41, 80, ' ', 0x07, "\033[K", "    "},     // the end of the line erased
      {"xterm-256color", 10, 49, ' ', 0x07, "\033[40X", "    "},   // blanks between glyphs erased in place
      {"xterm-256color", 10, 49, '=', 0x07, "=\033[39b", "===="},  // one glyph repeated
      {"xterm-256color", 10, 49, 0xC4, 0x07, "", "\033[39b"},      // a UTF-8 line glyph is not (tmux)
      {"xterm-256color", 5, 5, ' ', 0x70, "\033[30;47m X", ""},    // blank and glyph: one SGR
      {"linux", 41, 80, ' ', 0x07, "\033[K", "    "},              // linux: bce, no rep
      {"linux", 10, 49, '=', 0x07, "", "\033[39b"},
      {"screen-256color", 41, 80, ' ', 0x07, "", "\033[K"},  // no bce: the black blanks written
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " columns " + std::to_string(c.from) + ".." + std::to_string(c.to));
    TermStrings strings = test_entry(c.term);
    int colors = test_colors(strings);
    OutputCharset cs;
    ScreenWriter writer;
    writer.Setup(strings, cs, true);
    Emulator emu(25, 80, false);
    Page page{};
    for (Cell& cell : page) cell = Cell{'X', 0x07};
    Picture picture;
    ScreenLayout layout = test_layout(25, 80, 0);
    ComposePicture(page, layout, cs, colors, ~0u, picture);
    TermCursor hidden{1, 1, false, false};
    emu.Feed(writer.Update(picture, hidden));
    for (int col = c.from; col <= c.to; ++col) page[static_cast<size_t>(2 * kCols + col - 1)] = Cell{c.ch, c.attr};
    // The case of one SGR: the glyph after the blank in the blank's look.
    if (c.from == c.to) page[static_cast<size_t>(2 * kCols + c.to)] = Cell{'X', c.attr};
    ComposePicture(page, layout, cs, colors, 1u << 2, picture);
    std::string bytes = writer.Update(picture, hidden);
    emu.Feed(bytes);
    ExpectShows(emu, picture, hidden, cs, strings);
    if (*c.wanted) {
      EXPECT_NE(bytes.find(c.wanted), std::string::npos) << bytes;
    }
    if (*c.never) {
      EXPECT_EQ(bytes.find(c.never), std::string::npos) << bytes;
    }
    if (c.from == c.to) {
      EXPECT_EQ(test_sgr_count(bytes), 1) << bytes;
    }
  }
}

TEST(ScreenWriter, TheLastColumnAndTheBottomRightCellNeverScroll) {
  struct Case {
    const char* term;
    bool eatNewline;
    bool margins;  // rmam and smam kept
    bool insert;   // ich and smir kept
  };
  const Case cases[] = {{"xterm-256color", true, true, true},
                        {"xterm-256color", false, true, true},
                        {"xterm-256color", false, false, true},
                        {"xterm-256color", false, false, false},
                        {"ansi", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.eatNewline ? " xenl" : " no xenl") + (c.margins ? " rmam" : " no rmam") +
                 (c.insert ? " ich" : " no ich"));
    TermStrings strings = test_entry(c.term);
    strings.eatNewline = c.eatNewline;
    if (!c.margins) strings.rmam.clear(), strings.smam.clear();
    if (!c.insert) strings.ich.clear(), strings.ich1.clear(), strings.smir.clear(), strings.rmir.clear();
    strings.features = TermFeaturesOf(strings);
    OutputCharset cs;
    ScreenWriter writer;
    writer.Setup(strings, cs);
    Emulator emu(25, 80, false);
    Page page{};
    Picture picture;
    ScreenLayout layout = test_layout(25, 80, 0);
    ComposePicture(page, layout, cs, 256, ~0u, picture);
    TermCursor hidden{1, 1, false, false};
    emu.Feed(writer.Update(picture, hidden));
    // The last column of every row, the bottom-right cell among them.
    for (int r = 1; r <= kRows; ++r) page[static_cast<size_t>(r * kCols - 1)] = Cell{'#', 0x1E};
    ComposePicture(page, layout, cs, 256, ~0u, picture);
    std::string bytes = writer.Update(picture, hidden);
    emu.Feed(bytes);
    EXPECT_EQ(emu.scrolled, 0);
    // Without xenl the corner goes in through the margins off, or by inserting
    // the glyph before it; with neither it is left.
    bool cornerWritten = c.eatNewline || c.margins || c.insert;
    VTermScreenCell corner = emu.Cell(kRows, kCols);
    EXPECT_EQ(corner.chars[0] == '#', cornerWritten);
    for (int r = 1; r < kRows; ++r) EXPECT_EQ(emu.Cell(r, kCols).chars[0], static_cast<uint32_t>('#')) << r;
    if (!c.eatNewline && c.margins) {
      EXPECT_NE(bytes.find(strings.rmam), std::string::npos);
      EXPECT_NE(bytes.find(strings.smam), std::string::npos);
    }
    if (!c.eatNewline && !c.margins && c.insert) {
      std::string insert = !strings.ich1.empty() ? strings.ich1 : TermParam(strings.ich, 1);
      // ICH with its parameter of 1 left out.
      if (insert == "\033[1@") insert = "\033[@";
      EXPECT_NE(bytes.find("#" + strings.cub1 + insert), std::string::npos)
          << "the corner's glyph in the column before it, pushed along by the blank inserted before it";
    }
  }
}

TEST(ScreenWriter, InvalidateAndResizeRedrawEverything) {
  TermStrings strings = test_entry("xterm-256color");
  OutputCharset cs;
  ScreenWriter writer;
  writer.Setup(strings, cs);
  std::mt19937 rng(11);
  Page page{};
  test_mutate(page, rng);
  Emulator emu(25, 80, false);
  Picture picture;
  ComposePicture(page, test_layout(25, 80, 0), cs, 256, ~0u, picture);
  TermCursor cursor{3, 3, true, true};
  emu.Feed(writer.Update(picture, cursor));
  // Something else writes over the screen; after Invalidate all comes back.
  emu.Feed("\033[2J\033[H\033[31;47mgarbage\033[10;10Hmore\033[?25l");
  writer.Invalidate();
  std::string bytes = writer.Update(picture, cursor);
  EXPECT_NE(bytes.find(strings.clear), std::string::npos);
  emu.Feed(bytes);
  ExpectShows(emu, picture, cursor, cs, strings);
  // A larger terminal: the picture centred, the rest blank.
  emu.Resize(31, 100);
  ComposePicture(page, test_layout(31, 100, 0), cs, 256, 0, picture);
  EXPECT_EQ(picture.rows, 31);
  EXPECT_EQ(picture.cols, 100);
  emu.Feed(writer.Update(picture, cursor));
  ExpectShows(emu, picture, cursor, cs, strings);
  // And 80 x 24 with a row left out.
  emu.Resize(24, 80);
  ComposePicture(page, test_layout(24, 80, 12), cs, 256, 0, picture);
  emu.Feed(writer.Update(picture, cursor));
  ExpectShows(emu, picture, cursor, cs, strings);
}

TEST(ScreenWriter, LineDrawingWithoutUtf8GoesThroughTheEntrysSet) {
  TermStrings strings = test_entry("vt100");
  OutputCharset cs = OutputCharsetForCodeset("ISO-8859-1");
  OutputCharsetUseLineDrawing(cs, strings.acsc, !strings.smacs.empty());
  ScreenWriter writer;
  writer.Setup(strings, cs);
  Emulator emu(25, 80, true);
  emu.Feed(writer.Enter());
  Page page{};
  const std::string row = Cp437FromUtf8("┌──┐ü é ß ½ │▒█↑");
  for (size_t i = 0; i < row.size(); ++i) page[i] = Cell{static_cast<uint8_t>(row[i]), 7};
  Picture picture;
  ComposePicture(page, test_layout(25, 80, 0), cs, 0, ~0u, picture);
  TermCursor hidden{1, 1, false, false};
  std::string bytes = writer.Update(picture, hidden);
  emu.Feed(bytes);
  ExpectShows(emu, picture, hidden, cs, strings);
  // A column of row 1 and the character the terminal shows there.
  const TableCase<int, uint32_t> cases[] = {{1, U'┌'},  {2, U'─'},  {4, U'┐'},  {5, U'ü'},  {7, U'é'}, {9, U'ß'},
                                            {11, U'½'}, {13, U'│'}, {14, U'▒'}, {15, U'#'}, {16, U'^'}};
  for (const auto& c : cases) ExpectCase(c, emu.Cell(1, c.input).chars[0]);
  EXPECT_NE(bytes.find(strings.smacs), std::string::npos);
  EXPECT_NE(bytes.find('\xFC'), std::string::npos) << "ü as the Latin-1 byte";
}

TEST(ScreenWriter, CursorShapeAndVisibility) {
  TermStrings strings = test_entry("xterm-256color");
  OutputCharset cs;
  ScreenWriter writer;
  writer.Setup(strings, cs);
  Emulator emu(25, 80, false);
  Picture picture;
  Page page{};
  ComposePicture(page, test_layout(25, 80, 0), cs, 256, ~0u, picture);
  const TermCursor steps[] = {{1, 1, false, false}, {4, 9, true, false}, {4, 9, true, true},
                              {25, 81, true, true}, {2, 2, false, true}, {2, 3, true, false}};
  for (const TermCursor& c : steps) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    emu.Feed(writer.Update(picture, c));
    ExpectShows(emu, picture, c, cs, strings);
  }
  EXPECT_EQ(writer.Update(picture, steps[5]), "");
}

TEST(ScreenWriter, EnterAndLeaveUseTheEntrysStrings) {
  TermStrings strings = test_entry("xterm-256color");
  ScreenWriter writer;
  writer.Setup(strings, OutputCharset{});
  EXPECT_EQ(writer.Enter(), strings.smcup);
  std::string leave = writer.Leave(24);
  for (const std::string* part : {&strings.sgr0, &strings.cnorm, &strings.rmcup})
    EXPECT_NE(leave.find(*part), std::string::npos) << *part;
  // The shapes are set with DECSCUSR: the end gives the terminal's default
  // shape back, not the entry's steady block.
  EXPECT_NE(leave.find("\033[0 q"), std::string::npos);
  EXPECT_EQ(leave.find(strings.se), std::string::npos);
  // An entry whose line-drawing set must be made ready.
  TermStrings vt100 = test_entry("vt100");
  writer.Setup(vt100, OutputCharset{});
  EXPECT_EQ(writer.Enter(), vt100.enacs);
  // With or without rmcup: attributes off, then a blank last row scrolled up.
  for (const char* name : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(name);
    TermStrings entry = test_entry(name);
    writer.Setup(entry, OutputCharset{});
    EXPECT_EQ(writer.Leave(24).rfind(entry.sgr0 + TermParam(entry.cup, 23, 0) + "\n", 0), 0u);
  }
}

TEST(ComposePicture, ThePageCentredWithARowLeftOutAndOnlyChangedRowsRedone) {
  OutputCharset cs;
  Page page{};
  for (int i = 0; i < kRows * kCols; ++i)
    page[static_cast<size_t>(i)] = Cell{static_cast<uint8_t>('A' + i / kCols), 0x1E};
  struct Case {
    ScreenLayout layout;
    int termRow;  // where page row 13 shows
  };
  const Case cases[] = {{test_layout(25, 80, 0), 13},
                        {test_layout(31, 100, 0), 16},
                        {test_layout(24, 80, 5), 12},
                        {test_layout(24, 80, 20), 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout.termCols) + "x" + std::to_string(c.layout.termRows) + " dropped " +
                 std::to_string(c.layout.droppedRow));
    Picture picture;
    ComposePicture(page, c.layout, cs, 256, 0, picture);
    EXPECT_EQ(picture.rows, c.layout.termRows);
    EXPECT_EQ(picture.cols, c.layout.termCols);
    EXPECT_EQ(picture.At(c.termRow, c.layout.left + 1).glyph, static_cast<uint32_t>('A' + 12));
    EXPECT_EQ(picture.At(c.termRow, c.layout.left + 1).bg, 4);
    if (c.layout.left > 0) {
      EXPECT_EQ(picture.At(c.termRow, c.layout.left), TermCellOf(Glyph{}, RenderAttribute(7, 256), 256));
    }
    // A changed row not in the mask stays as it was; in the mask it is redone.
    page[12 * kCols].ch = 'z';
    ComposePicture(page, c.layout, cs, 256, 0, picture);
    EXPECT_EQ(picture.At(c.termRow, c.layout.left + 1).glyph, static_cast<uint32_t>('A' + 12));
    ComposePicture(page, c.layout, cs, 256, 1u << 12, picture);
    EXPECT_EQ(picture.At(c.termRow, c.layout.left + 1).glyph, static_cast<uint32_t>('z'));
    page[12 * kCols].ch = 'A' + 12;
  }
}

TEST(ComposeRow, ARowOfCellsAsAPageRowLooksAtAnyTerminalRow) {
  OutputCharset cs;
  Page page{};
  for (int c = 0; c < kCols; ++c)
    page[static_cast<size_t>(24 * kCols + c)] = Cell{static_cast<uint8_t>('a' + c % 26), 0x1E};
  page[24 * kCols + 3] = Cell{0xC4, 0x70};  // a box line
  page[24 * kCols + 4] = Cell{' ', 0x4F};   // a blank
  for (int cols : {80, 100}) {
    SCOPED_TRACE(cols);
    ScreenLayout layout = test_layout(27, cols, 0);
    Picture picture;
    ComposePicture(page, layout, cs, 256, 0, picture);
    // Row 25 of the page on terminal row 26; the same cells through ComposeRow on row 27.
    ComposeRow(&page[24 * kCols], 27, layout.left, cs, 256, picture);
    for (int c = 1; c <= cols; ++c) EXPECT_EQ(picture.At(27, c), picture.At(26, c)) << "column " << c;
  }
  Picture small;
  PictureReset(small, 3, 40, 256);
  const Picture before = small;
  ComposeRow(&page[24 * kCols], 4, 0, cs, 256, small);  // below the picture: nothing
  EXPECT_EQ(small.cells, before.cells);
  ComposeRow(&page[24 * kCols], 3, -5, cs, 256, small);  // cut at both edges
  EXPECT_EQ(small.At(3, 1).glyph, static_cast<uint32_t>('f'));
  EXPECT_EQ(small.At(3, 40).glyph, static_cast<uint32_t>('a' + 44 % 26));
}

TEST(PictureText, AsciiInTheLookOfAttribute7CutAtTheRightEdge) {
  for (int colors : {0, 8, 256}) {
    SCOPED_TRACE(colors);
    Picture picture;
    PictureReset(picture, 3, 10, colors);
    PictureText(picture, 2, 7, "ab cde", colors);
    TermCell blank = TermCellOf(Glyph{Glyph::Ascii, U' '}, RenderAttribute(7, colors), colors);
    TermCell a = TermCellOf(Glyph{Glyph::Ascii, U'a'}, RenderAttribute(7, colors), colors);
    EXPECT_EQ(picture.At(2, 7), a);
    EXPECT_EQ(picture.At(2, 8).glyph, static_cast<uint32_t>('b'));
    EXPECT_EQ(picture.At(2, 9), blank);
    EXPECT_EQ(picture.At(2, 10).glyph, static_cast<uint32_t>('c'));
    EXPECT_EQ(picture.At(1, 1), blank);
    EXPECT_EQ(picture.At(3, 1), blank);  // nothing ran over into the next row
  }
}

TEST(TermCellOf, ABlanksTextColourIsAny) {
  // {attribute, colours of the terminal} and the blank's {fg, bg}.
  const TableCase<std::pair<int, int>, std::pair<int16_t, int16_t>> cases[] = {
      {{0x1E, 256}, {kColorAny, 4}}, {{0x70, 0}, {kColorDefault, kColorAny}}, {{0x07, 0}, {kColorAny, kColorDefault}}};
  for (const auto& c : cases) {
    const auto [attr, colors] = c.input;
    TermCell cell = TermCellOf(Glyph{Glyph::Ascii, U' '}, RenderAttribute(static_cast<uint8_t>(attr), colors), colors);
    ExpectCase(c, std::pair{cell.fg, cell.bg});
  }
  // An underlined blank shows its colour.
  TermCell underlined = TermCellOf(Glyph{Glyph::Ascii, U' '}, RenderAttribute(0x01, 0), 0);
  EXPECT_EQ(underlined.fg, kColorDefault);
}

TEST(TermStrings, EntriesAndParameters) {
  TermStrings s;
  EXPECT_FALSE(TermStringsLoad("no-such-terminal-qv", s));
  ASSERT_TRUE(TermStringsLoad("dumb", s));
  EXPECT_FALSE(TermCanAddress(s));
  ASSERT_TRUE(TermStringsLoad("xterm-256color", s));
  EXPECT_TRUE(TermCanAddress(s));
  EXPECT_EQ(s.colors, 256);
  EXPECT_TRUE(s.autoMargin);
  EXPECT_TRUE(s.eatNewline);
  EXPECT_EQ(TermParam(s.cup, 4, 9), "\033[5;10H");
  EXPECT_EQ(TermParam(s.setaf, 12), "\033[94m");
  EXPECT_FALSE(s.ss.empty());
  std::map<std::string, std::string> keys;
  ASSERT_TRUE(TermStringsLoad("xterm-256color", s, [&](const TermLookup& look) {
    for (const char* name : {"kf1", "kcuu1", "kDC5", "kf99"})
      if (const char* v = look(name)) keys[name] = v;
  }));
  EXPECT_EQ(keys["kf1"], "\033OP");
  EXPECT_EQ(keys["kcuu1"], "\033OA");
  EXPECT_EQ(keys["kDC5"], "\033[3;5~");  // an extended name
  EXPECT_EQ(keys.count("kf99"), 0u);
  ASSERT_TRUE(TermStringsLoad("vt100", s));
  EXPECT_EQ(s.cup.find("$<"), std::string::npos) << "padding taken out";
  // A capability's string and the string without its padding.
  const TableCase<std::string, std::string> cases[] = {
      {"\033[H\033[J$<50>", "\033[H\033[J"}, {"a$<2*/>b", "ab"}, {"$<x>", "$<x>"}, {"$", "$"}};
  for (const auto& c : cases) ExpectCase(c, TermStripPadding(c.input));
}

}  // namespace

namespace {

TEST(TermFeatures, EachEntrysQuirksNamedOnceFromItsStrings) {
  const TableCase<const char*, std::string> cases[] = {
      {"xterm-256color", "pending-wrap civis rep bce decscusr decimal-rows mouse"},
      {"screen-256color", "pending-wrap civis decimal-rows mouse"},
      {"linux", "pending-wrap civis bce decimal-rows linux-console mouse"},
      {"vt100", "pending-wrap decimal-rows"},
      {"ansi", "wraps-at-once rep decimal-rows"},
      {"vt52", ""},
  };
  for (const auto& c : cases) {
    TermStrings s;
    ASSERT_TRUE(TermStringsLoad(c.input, s)) << c.input;
    ExpectCase(c, TermFeaturesText(s.features));
  }
  // Made again from the strings after they change.
  TermStrings s = test_entry("xterm-256color");
  s.civis.clear();
  s.eatNewline = false;
  EXPECT_EQ(TermFeaturesText(TermFeaturesOf(s)), "wraps-at-once rep bce decscusr decimal-rows mouse");
}

}  // namespace

// Last: its macros (lines, columns, ...) would clash with names above.
#include <term.h>

namespace {

// Expanded by hand or by the library, a string comes out the same.
TEST(TermParam, ThePlainFormsExpandAsTheLibraryExpandsThem) {
  for (const char* term : {"xterm-256color", "vt100", "linux", "screen-256color", "ansi", "vt52", "rxvt"}) {
    SCOPED_TRACE(term);
    TermStrings s = test_entry(term);
    for (const std::string* cap :
         {&s.cup, &s.hpa, &s.vpa, &s.cuf, &s.cub, &s.cuu, &s.cud, &s.ech, &s.ich, &s.setaf, &s.setab, &s.rep, &s.ss}) {
      if (cap->empty()) continue;
      for (int a : {0, 1, 7, 9, 10, 99, 130})
        for (int b : {0, 1, 42, 131}) {
          const char* library = tiparm(cap->c_str(), a, b);
          ASSERT_NE(library, nullptr);
          EXPECT_EQ(TermParam(*cap, a, b), library) << *cap << " " << a << " " << b;
        }
    }
  }
}

}  // namespace
