// The least output of a screen change: the bytes an ideal writer must send to
// turn one screen into another, for the colour forms of the terminal. Both
// output_bench (on the screens libvterm holds) and writer_bench (on the
// writer's own pictures) turn their cells into ModelCell and count here.
//
// The model:
//  - A cell must be sent when its look changed: its glyph, its background, its
//    reverse, and where the glyph is no blank its foreground and bold; blink
//    only where it is the bright background (8 colours: bright foreground is
//    bold, bright background is blink). A blank's foreground cannot be seen.
//  - Cells are sent row by row, left to right. Reaching the first cell of a
//    run of changed cells costs the cheapest cursor move from where the cursor
//    stands: a cursor position (CSI r;c H, with the short forms), or relative
//    moves (LF, CSI n A/B, CR, BS, CSI n C/D, CSI n G). Between two runs on one
//    row the writer may instead write the unchanged cells between them again,
//    whichever is cheaper.
//  - Before a cell, one SGR (CSI ... m) with only the parts that differ from
//    the pen and matter for the cell: 3x/9x for the foreground, 4x/10x for the
//    background (3x and 4x alone with 8 colours), 1/22, 5/25, 7/27. The pen is
//    unknown at the start.
//  - Each glyph costs its UTF-8 bytes.
// The full redraw is the same model with every cell changed, from an unknown
// cursor and pen. The model writes every changed cell: a writer that erases
// runs of blanks (ECH, EL, where the entry has bce) can go below it.
//
//   ModelScreen before = ..., after = ...;        // cells turned into ModelCell
//   long least = ModelLeastBytes({.brightAsAttributes = true}, before, after);
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// One cell as the model sees it.
struct ModelCell {
  std::string glyph = " ";  // UTF-8 (" " when blank)
  int fg = 0, bg = 0;       // colours 0..15 in any order (8 and up bright); fg of a blank is not read
  bool bold = false, blink = false, reverse = false;
};

// A screen of model cells, row-major.
struct ModelScreen {
  int rows = 0, cols = 0;
  std::vector<ModelCell> cells;
  // The cell at (row, col), both from 1.
  const ModelCell& At(int row, int col) const { return cells[static_cast<size_t>((row - 1) * cols + (col - 1))]; }
};

// The terminal's colour forms, and what the SGR before a blank holds.
struct ModelTerminal {
  bool brightAsAttributes = false;  // 8 colours: bright foreground is bold, bright background is blink
};

// A part of the pen not known yet (no colour or flag has this value).
constexpr int kModelUnknown = -9;

// The pen of the writer; kModelUnknown for a part not known.
struct ModelPen {
  int fg = kModelUnknown, bg = kModelUnknown, bold = kModelUnknown, blink = kModelUnknown,
      reverse = kModelUnknown;
};

// Lengths of the SGR parameters: a colour, a bright colour with 16 colours
// (9x, 10x for the background), an attribute on (1, 5, 7) and off (22, 25, 27).
constexpr int kModelColorChars = 2;
constexpr int kModelBrightBgChars = 3;
constexpr int kModelFirstBright = 8;
constexpr int kModelOnChars = 1;
constexpr int kModelOffChars = 2;
// Bytes of CSI and a final byte.
constexpr int kModelCsiChars = 3;
// Bytes of CSI n G before its number.
constexpr int kModelColumnChars = 3;

// Whether the cell shows no text.
inline bool ModelBlank(const ModelCell& c) { return c.glyph == " " && !c.reverse; }

// Whether the cell looks different after than before.
inline bool ModelChanged(const ModelTerminal& t, const ModelCell& before, const ModelCell& after) {
  if (before.glyph != after.glyph || before.bg != after.bg || before.reverse != after.reverse) return true;
  if (ModelBlank(after)) return t.brightAsAttributes && before.blink != after.blink;
  return before.fg != after.fg || before.bold != after.bold || before.blink != after.blink;
}

// Decimal digits of a screen coordinate or count (1..999).
inline int ModelDigits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of a CSI sequence with one optional count parameter (omitted when 1).
inline int ModelCsiCount(int n) { return kModelCsiChars + (n > 1 ? ModelDigits(n) : 0); }

// Bytes of the cheapest move within a row of `cols` columns from column x to column c.
inline int ModelMoveInRow(int x, int c, int cols) {
  if (x > cols) x = cols;  // a pending wrap stays on the last column
  if (c == x) return 0;
  int best = kModelColumnChars + ModelDigits(c);                  // CSI c G
  best = std::min(best, c == 1 ? 1 : 1 + ModelCsiCount(c - 1));  // CR, then right
  if (c > x) best = std::min(best, ModelCsiCount(c - x));
  if (c < x) best = std::min({best, x - c, ModelCsiCount(x - c)});  // BS or CSI n D
  return best;
}

// Bytes of the cheapest cursor move; fromRow 0 when the cursor is not known.
inline int ModelMove(int fromRow, int fromCol, int row, int col, int cols) {
  int cup = kModelCsiChars + (row > 1 || col > 1 ? ModelDigits(row) : 0) + (col > 1 ? 1 + ModelDigits(col) : 0);
  if (fromRow == 0) return cup;
  int dr = row - fromRow;
  int vertical = dr == 0 ? 0 : dr > 0 ? std::min(dr, ModelCsiCount(dr)) : ModelCsiCount(-dr);  // LF or CSI n B, CSI n A
  return std::min(cup, vertical + ModelMoveInRow(fromCol, col, cols));
}

// Bytes of the SGR that makes the pen right for the cell, and the pen after it.
inline int ModelSgr(const ModelTerminal& t, ModelPen& pen, const ModelCell& cell) {
  int parts = 0, chars = 0;
  auto part = [&](int& have, int want, int len) {
    if (have == want) return;
    have = want;
    ++parts;
    chars += len;
  };
  auto flag = [](bool on) { return on ? kModelOnChars : kModelOffChars; };
  bool blank = ModelBlank(cell);
  if (!blank) part(pen.fg, cell.fg, kModelColorChars);
  part(pen.bg, cell.bg, cell.bg >= kModelFirstBright ? kModelBrightBgChars : kModelColorChars);
  if (!blank) part(pen.bold, cell.bold, flag(cell.bold));
  if (!blank || t.brightAsAttributes) part(pen.blink, cell.blink, flag(cell.blink));
  part(pen.reverse, cell.reverse, flag(cell.reverse));
  return parts == 0 ? 0 : kModelCsiChars + chars + (parts - 1);  // the parts apart by ';'
}

// Bytes of writing one cell at the cursor with the pen.
inline int ModelWrite(const ModelTerminal& t, ModelPen& pen, const ModelCell& cell) {
  return ModelSgr(t, pen, cell) + static_cast<int>(cell.glyph.size());
}

// The least bytes that turn before into after, from an unknown pen and
// cursor (every cell of after when all is set: the full redraw).
inline long ModelLeastBytes(const ModelTerminal& t, const ModelScreen& before, const ModelScreen& after,
                            bool all = false) {
  long total = 0;
  ModelPen pen;
  int curRow = 0, curCol = 0;  // unknown
  for (int r = 1; r <= after.rows; ++r) {
    std::vector<int> changed;
    for (int c = 1; c <= after.cols; ++c)
      if (all || ModelChanged(t, before.At(r, c), after.At(r, c))) changed.push_back(c);
    for (int c : changed) {
      const ModelCell& cell = after.At(r, c);
      if (curRow == r && curCol < c) {
        // Skip the unchanged cells with a move, or write them again: the cheaper.
        ModelPen skipPen = pen;
        int skip = ModelMoveInRow(curCol, c, after.cols) + ModelWrite(t, skipPen, cell);
        ModelPen bridgePen = pen;
        int bridge = 0;
        for (int g = curCol; g <= c; ++g) bridge += ModelWrite(t, bridgePen, after.At(r, g));
        total += std::min(skip, bridge);
        pen = skip <= bridge ? skipPen : bridgePen;
      } else if (curRow == r && curCol == c) {
        total += ModelWrite(t, pen, cell);
      } else {
        total += ModelMove(curRow, curCol, r, c, after.cols) + ModelWrite(t, pen, cell);
      }
      curRow = r;
      curCol = c + 1;
    }
  }
  return total;
}
