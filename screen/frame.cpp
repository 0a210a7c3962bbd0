// DrawFrame: boxes in four line kinds, with an optional two-tone relief that
// re-draws two of the sides in a brighter attribute. Everything goes through
// the toolkit's PrintAt and nothing is clipped here: a box that reaches past
// column 80 goes on at the start of the next row, and past the last cell it is cut.
#include <array>
#include <string>

#include "console/console.h"
#include "toolkit/toolkit.h"
#include "screen/screen.h"

namespace {

// The three lines of a box: top, a middle row and bottom, each width characters.
struct FrameLines {
  std::string top, middle, bottom;
};

// Builds the lines of a line kind (outside 1..4: all blanks).
FrameLines frame_build_lines(int lineKind, int width) {
  bool known = lineKind >= kLineSingle && lineKind <= kLineKinds;
  const FrameChars& f = kFrameKinds[known ? static_cast<size_t>(lineKind) : 0];
  size_t inner = static_cast<size_t>(width - 2);
  return {f.topLeft + std::string(inner, f.horizontal) + f.topRight,
          f.vertical + std::string(inner, ' ') + f.vertical,
          f.bottomLeft + std::string(inner, f.horizontal) + f.bottomRight};
}

constexpr int kWhiteForeground = 15;
constexpr int kGreyForeground = 7;

// The relief attribute: white foreground on black on grey, otherwise light grey added.
int frame_relief_attr(int attr) { return attr == kBlackOnGrey ? (attr | kWhiteForeground) : (attr | kGreyForeground); }

// Re-draws the sides of a relief (1..4) in attribute r.
void frame_draw_relief(int relief, int row, int col, int height, int width, const FrameLines& l, int r) {
  int rightColumn = col + width - 1;
  int bottomRow = row + height - 1;
  auto first = [](const std::string& s, size_t n) { return s.substr(0, n); };
  auto from = [](const std::string& s, size_t at) { return s.substr(at); };
  size_t w = static_cast<size_t>(width);
  switch (relief) {
    case kReliefTopLeft:
      PrintAt(row, col, first(l.top, w - 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, col, first(l.middle, 1), r);
      PrintAt(bottomRow, col, first(l.bottom, 1), r);
      break;
    case kReliefBottomRight:
      PrintAt(row, rightColumn, from(l.top, w - 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, rightColumn, from(l.middle, w - 1), r);
      PrintAt(bottomRow, col + 1, from(l.bottom, 1), r);
      break;
    case kReliefTopRight:
      PrintAt(row, col + 1, from(l.top, 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, rightColumn, from(l.middle, w - 1), r);
      PrintAt(bottomRow, rightColumn, from(l.bottom, w - 1), r);
      break;
    case kReliefBottomLeft:
      PrintAt(row, col, first(l.top, 1), r);
      for (int i = row + 1; i < bottomRow; ++i) PrintAt(i, col, first(l.middle, 1), r);
      PrintAt(bottomRow, col, first(l.bottom, w - 1), r);
      break;
    default:  // kReliefNone, or a relief past the last one
      break;
  }
}

}  // namespace

// Draws the box, its interior blank in attr, then the relief of the style.
void DrawFrame(int row, int col, int height, int width, int style, int attr) {
  if (width <= 2 || height <= 1) return;
  // C++ division truncates and its remainder carries the dividend's sign, as wanted.
  int lineKind = (style - 1) % kLineKinds + 1;
  int relief = (style - 1) / kLineKinds;
  FrameLines lines = frame_build_lines(lineKind, width);
  PrintAt(row, col, lines.top, attr);
  for (int i = 1; i <= height - 2; ++i) PrintAt(row + i, col, lines.middle, attr);
  PrintAt(row + height - 1, col, lines.bottom, attr);
  frame_draw_relief(relief, row, col, height, width, lines, frame_relief_attr(attr));
}
