// Output per key: the bytes qv-color sends to the terminal for one colour step
// in the editor, held against the least that any program must send for the
// same change of the screen and against a full redraw.
//
// The least is counted from the two screens, before and after the key, by
// this model of an ideal xterm-256color writer:
//  - A cell must be sent when its look changed: its glyph, its background, its
//    bold, blink or reverse, or its foreground where the glyph is no blank (a
//    blank's foreground cannot be seen).
//  - Cells are sent row by row, left to right. Reaching the first cell of a
//    run of changed cells costs the cheapest cursor move from where the cursor
//    stands: a cursor position (CSI r;c H, with the short forms), or relative
//    moves (LF, CSI n A/B, CR, BS, CSI n C/D, CSI n G). Between two runs on one
//    row the writer may instead write the unchanged cells between them again,
//    whichever is cheaper.
//  - Before a cell, one SGR (CSI ... m) with only the parts that differ from
//    the pen and matter for the cell: 3x/9x for the foreground, 4x/10x for the
//    background, 1/22, 5/25, 7/27. The pen is unknown at the start.
//  - Each glyph costs its UTF-8 bytes.
// The full redraw is the same model with every cell changed, from an unknown
// cursor and pen.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One cell as the terminal shows it.
struct LookCell {
  std::string glyph;
  int fg = 7, bg = 0;
  bool bold = false, blink = false, reverse = false;
};
using LookScreen = std::vector<LookCell>;  // row-major, 25 x 80

// The pen of the writer; -1 for a part not known.
struct Pen {
  int fg = -1, bg = -1, bold = -1, blink = -1, reverse = -1;
};

// Reads every cell of the terminal.
LookScreen output_read_screen(Pty& pty) {
  LookScreen s(kScreenRows * kScreenCols);
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      LookCell& cell = s[(r - 1) * kScreenCols + (c - 1)];
      cell.glyph = pty.Glyph(r, c);
      cell.fg = pty.Fg(r, c);
      cell.bg = pty.Bg(r, c);
      cell.bold = pty.Bold(r, c);
      cell.blink = pty.Blink(r, c);
      cell.reverse = pty.Reverse(r, c);
    }
  return s;
}

bool output_blank(const LookCell& c) { return c.glyph == " " && !c.reverse; }

// Whether the cell looks different after than before.
bool output_changed(const LookCell& before, const LookCell& after) {
  if (before.glyph != after.glyph || before.bg != after.bg || before.bold != after.bold ||
      before.blink != after.blink || before.reverse != after.reverse)
    return true;
  return before.fg != after.fg && !output_blank(after);
}

int output_digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of a CSI sequence with one optional count parameter (omitted when 1).
int output_csi_count(int n) { return 3 + (n > 1 ? output_digits(n) : 0); }

// Bytes of the cheapest move within a row from column x to column c.
int output_move_in_row(int x, int c) {
  if (x > kScreenCols) x = kScreenCols;  // a pending wrap stays on the last column
  if (c == x) return 0;
  int best = 3 + output_digits(c);        // CSI c G
  best = std::min(best, c == 1 ? 1 : 1 + output_csi_count(c - 1));  // CR, then right
  if (c > x) best = std::min(best, output_csi_count(c - x));
  if (c < x) best = std::min({best, x - c, output_csi_count(x - c)});  // BS or CSI n D
  return best;
}

// Bytes of the cheapest cursor move; fromRow 0 when the cursor is not known.
int output_move(int fromRow, int fromCol, int row, int col) {
  int cup = 3 + (row > 1 || col > 1 ? output_digits(row) : 0) + (col > 1 ? 1 + output_digits(col) : 0);
  if (fromRow == 0) return cup;
  int dr = row - fromRow;
  int vertical = dr == 0 ? 0 : dr > 0 ? std::min(dr, output_csi_count(dr)) : output_csi_count(-dr);
  return std::min(cup, vertical + output_move_in_row(fromCol, col));
}

// Bytes of the SGR that makes the pen right for the cell, and the pen after it.
int output_sgr(Pen& pen, const LookCell& cell) {
  int parts = 0, chars = 0;
  auto part = [&](int& have, int want, int len) {
    if (have == want) return;
    have = want;
    ++parts;
    chars += len;
  };
  if (!output_blank(cell)) part(pen.fg, cell.fg, 2);
  part(pen.bg, cell.bg, cell.bg >= 8 ? 3 : 2);
  part(pen.bold, cell.bold, cell.bold ? 1 : 2);
  part(pen.blink, cell.blink, cell.blink ? 1 : 2);
  part(pen.reverse, cell.reverse, cell.reverse ? 1 : 2);
  return parts == 0 ? 0 : 3 + chars + (parts - 1);
}

// Bytes of writing one cell at the cursor with the pen.
int output_write(Pen& pen, const LookCell& cell) {
  return output_sgr(pen, cell) + static_cast<int>(cell.glyph.size());
}

// The least bytes that turn before into after (every cell when all is set).
long OutputLeastBytes(const LookScreen& before, const LookScreen& after, bool all) {
  long total = 0;
  Pen pen;
  int curRow = 0, curCol = 0;  // unknown
  for (int r = 1; r <= kScreenRows; ++r) {
    std::vector<int> changed;
    for (int c = 1; c <= kScreenCols; ++c) {
      size_t i = static_cast<size_t>((r - 1) * kScreenCols + (c - 1));
      if (all || output_changed(before[i], after[i])) changed.push_back(c);
    }
    for (size_t k = 0; k < changed.size(); ++k) {
      int c = changed[k];
      const LookCell& cell = after[static_cast<size_t>((r - 1) * kScreenCols + (c - 1))];
      if (curRow == r && curCol < c) {
        // Skip the unchanged cells with a move, or write them again: the cheaper.
        Pen skipPen = pen;
        int skip = output_move_in_row(curCol, c) + output_write(skipPen, cell);
        Pen bridgePen = pen;
        int bridge = 0;
        for (int g = curCol; g <= c; ++g) bridge += output_write(bridgePen, after[static_cast<size_t>((r - 1) * kScreenCols + (g - 1))]);
        total += std::min(skip, bridge);
        pen = skip <= bridge ? skipPen : bridgePen;
      } else if (curRow == r && curCol == c) {
        total += output_write(pen, cell);
      } else {
        total += output_move(curRow, curCol, r, c) + output_write(pen, cell);
      }
      curRow = r;
      curCol = c + 1;
    }
  }
  return total;
}

// One series of keys in the editor.
struct OutputSeries {
  const char* name;
  const char* key;
  int presses;
};
constexpr OutputSeries kSeries[] = {
    {"slot 2 foreground (F2), screen 1", "F2", 16},
    {"slot 2 background (Alt+F2), screen 1", "Alt+F2", 16},
    {"slot 4 foreground (F4), screen 1", "F4", 16},
    {"slot 1 foreground (F1), screen 1", "F1", 16},
    {"slot 1 background (Alt+F1), screen 1", "Alt+F1", 16},
    {"screen change (PgDn)", "PgDn", 8},
};

// Prints raw output with the escape bytes shown (QV_BENCH_DUMP set).
void output_dump(const char* name, const std::string& bytes) {
  std::string shown;
  for (unsigned char ch : bytes) shown += ch == 0x1b ? std::string("\\e") : std::string(1, static_cast<char>(ch));
  std::fprintf(stderr, "--- %s: %zu bytes\n%s\n", name, bytes.size(), shown.c_str());
}

std::string output_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// Opens the first set of the sample in the editor and measures each series.
int main(int argc, char** argv) {
  BenchReport report("output_bench");
  // QV_BENCH_PROGRAM names another build of the program to measure.
  const char* program = std::getenv("QV_BENCH_PROGRAM");
  Pty pty({.program = program ? program : QV_BINARY,
           .files = {{"QV.CFG", output_read_file(std::string(QV_SOURCE_DIR) + "/examples/QV.CFG")}}});
  if (!pty.WaitText("Current Colors Defined")) {
    std::fprintf(stderr, "output_bench: the pick list never showed\n");
    return 1;
  }
  pty.Keys({"Down", "Enter"});
  if (!pty.WaitText("Area-Description")) {
    std::fprintf(stderr, "output_bench: the editor never showed\n");
    return 1;
  }
  pty.WaitQuiet(200);
  for (const OutputSeries& s : kSeries) {
    long sent = 0, least = 0, full = 0;
    double worst = 0;
    for (int i = 0; i < s.presses; ++i) {
      LookScreen before = output_read_screen(pty);
      size_t b0 = pty.BytesWritten();
      if (i == 1 && std::getenv("QV_BENCH_DUMP")) pty.StartCapture();
      pty.Key(s.key);
      pty.WaitQuiet(120);
      long bytes = static_cast<long>(pty.BytesWritten() - b0);
      LookScreen after = output_read_screen(pty);
      if (i == 1 && std::getenv("QV_BENCH_DUMP")) output_dump(s.name, pty.Captured());
      long l = OutputLeastBytes(before, after, false);
      sent += bytes;
      least += l;
      full += OutputLeastBytes(after, after, true);
      if (l > 0) worst = std::max(worst, static_cast<double>(bytes) / static_cast<double>(l));
    }
    double n = s.presses;
    char note[160];
    std::snprintf(note, sizeof note, "%d keys; worst single key %.2f x the least; full redraw %.0f bytes",
                  s.presses, worst, static_cast<double>(full) / n);
    report.Add({std::string(s.name), static_cast<double>(sent) / n, "B/key", "least (model)",
                static_cast<double>(least) / n, 1.3, note});
    report.Add({std::string(s.name) + " vs redraw", static_cast<double>(sent) / n, "B/key", "full redraw (model)",
                static_cast<double>(full) / n, 0});
  }
  pty.Key("Esc");
  return report.Finish(BenchOutDir(argc, argv));
}
