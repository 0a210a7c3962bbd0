// DrawFrame: boxes in four line kinds, with an optional two-tone relief that
// re-draws two of the sides in a brighter attribute. Everything goes through
// the toolkit's PrintAt, so a box that reaches past the screen is cut there.
#include <array>
#include <string>

#include "platform/toolkit.h"
#include "screen/screen.h"

namespace {

// The characters of one line kind (code page 437 bytes).
struct FrameKind {
  char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<FrameKind, 5> kFrameKinds = {{
    {' ', ' ', ' ', ' ', ' ', ' '},                                      // any other kind: blank
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},                    // 1 single
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},                    // 2 double
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'},                    // 3 single across, double down
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'},                    // 4 double across, single down
}};

// The three lines of a box: top, a middle row and bottom, each width characters.
struct FrameLines {
  std::string top, middle, bottom;
};

// Builds the lines of line kind k (outside 1..4: all blanks).
FrameLines frame_build_lines(int k, int width) {
  const FrameKind& f = kFrameKinds[(k >= 1 && k <= 4) ? k : 0];
  size_t inner = static_cast<size_t>(width - 2);
  return {f.topLeft + std::string(inner, f.horizontal) + f.topRight,
          f.vertical + std::string(inner, ' ') + f.vertical,
          f.bottomLeft + std::string(inner, f.horizontal) + f.bottomRight};
}

// The relief attribute: white foreground on 112, otherwise light grey added.
int frame_relief_attr(int attr) { return attr == 112 ? (attr | 15) : (attr | 7); }

// Re-draws the sides of relief v (1..4) in attribute r.
void frame_draw_relief(int v, int row, int col, int height, int width, const FrameLines& l, int r) {
  int rc = col + width - 1;
  int bottomRow = row + height - 1;
  auto first = [](const std::string& s, size_t n) { return s.substr(0, n); };
  auto from = [](const std::string& s, size_t at) { return s.substr(at); };
  size_t w = static_cast<size_t>(width);
  switch (v) {
    case 1:  // top and left
      PrintAt(row, col, first(l.top, w - 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, col, first(l.middle, 1), r);
      PrintAt(bottomRow, col, first(l.bottom, 1), r);
      break;
    case 2:  // right and bottom
      PrintAt(row, rc, from(l.top, w - 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, rc, from(l.middle, w - 1), r);
      PrintAt(bottomRow, col + 1, from(l.bottom, 1), r);
      break;
    case 3:  // top and right
      PrintAt(row, col + 1, from(l.top, 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, rc, from(l.middle, w - 1), r);
      PrintAt(bottomRow, rc, from(l.bottom, w - 1), r);
      break;
    case 4:  // left and bottom
      PrintAt(row, col, first(l.top, 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, col, first(l.middle, 1), r);
      PrintAt(bottomRow, col, first(l.bottom, w - 1), r);
      break;
    default:  // no relief
      break;
  }
}

}  // namespace

// Draws the box, its interior blank in attr, then the relief of the style.
void DrawFrame(int row, int col, int height, int width, int style, int attr) {
  if (width <= 2 || height <= 1) return;
  int k = (style - 1) % 4 + 1;  // C++ remainder carries the dividend's sign, as wanted
  int v = (style - 1) / 4;
  FrameLines lines = frame_build_lines(k, width);
  PrintAt(row, col, lines.top, attr);
  for (int i = 1; i <= height - 2; ++i) PrintAt(row + i, col, lines.middle, attr);
  PrintAt(row + height - 1, col, lines.bottom, attr);
  frame_draw_relief(v, row, col, height, width, lines, frame_relief_attr(attr));
}
