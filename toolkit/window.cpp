// The toolkit's screen operations on the console's shown page: framed windows
// with a shadow on a stack that keeps the cells beneath them, and printing,
// recolouring and scrolling on rectangles. The mouse pointer is not drawn
// into the cells, so there is nothing to hide while these write.
#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "toolkit/toolkit.h"

namespace {

// The cells under one open window, its shadow row and column included.
struct SavedWindow {
  int page;
  int top, left, bottom, right;
  std::vector<Cell> cells;  // row by row
};

std::vector<SavedWindow> windowStack;

constexpr int kShadowAttr = 8;

// The cell (row, col) of the shown page; both must be on the screen.
Cell& window_cell(int row, int col) { return ConsoleCell(Console().shownPage, row, col); }

// Whether (row, col) is a cell of the screen.
bool window_on_screen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

// Blanks the rectangle in attr, cut to the screen, a row at a time.
void window_blank(int top, int left, int bottom, int right, int attr) {
  const int first = std::max(left, 1), last = std::min(right, kCols);
  if (first > last) return;
  for (int r = std::max(top, 1); r <= std::min(bottom, kRows); ++r)
    std::fill_n(&window_cell(r, first), last - first + 1, Cell{' ', static_cast<uint8_t>(attr)});
}

// Draws the window frame (kWindowFrameStyle) around the window in attr.
void window_frame(int top, int left, int bottom, int right, int attr) {
  const FrameChars& f = kFrameKinds[kWindowLineKind];
  uint8_t a = static_cast<uint8_t>(attr);
  for (int c = left + 1; c < right; ++c) {
    window_cell(top, c) = Cell{static_cast<uint8_t>(f.horizontal), a};
    window_cell(bottom, c) = Cell{static_cast<uint8_t>(f.horizontal), a};
  }
  for (int r = top + 1; r < bottom; ++r) {
    window_cell(r, left) = Cell{static_cast<uint8_t>(f.vertical), a};
    window_cell(r, right) = Cell{static_cast<uint8_t>(f.vertical), a};
  }
  window_cell(top, left) = Cell{static_cast<uint8_t>(f.topLeft), a};
  window_cell(top, right) = Cell{static_cast<uint8_t>(f.topRight), a};
  window_cell(bottom, left) = Cell{static_cast<uint8_t>(f.bottomLeft), a};
  window_cell(bottom, right) = Cell{static_cast<uint8_t>(f.bottomRight), a};
}

// The shadow (kWindowShadowStyle): the column right of the window from its
// second row to one below it, and the row below it from its second column on, take kShadowAttr.
void window_shadow(int top, int left, int bottom, int right) {
  for (int r = top + 1; r <= bottom + 1; ++r) window_cell(r, right + 1).attr = kShadowAttr;
  for (int c = left + 1; c <= right + 1; ++c) window_cell(bottom + 1, c).attr = kShadowAttr;
}

}  // namespace

// Opens a window: refuses (1) one that reaches row 25 or column 80 or has no
// inside; otherwise saves the cells beneath, blanks, frames and shadows it.
// It is there at once, so that a dialog opens faster than the eye can follow.
int OpenWindow(int top, int left, int height, int width, int attr, int frameStyle, int shadowStyle, int delay) {
  (void)delay;
  int bottom = top + height - 1;
  int right = left + width - 1;
  if (top < 1 || left < 1 || height < 2 || width < 2 || bottom >= kRows || right >= kCols) return 1;
  SavedWindow saved{Console().shownPage, top, left, bottom + 1, right + 1, {}};
  const int across = saved.right - saved.left + 1;
  saved.cells.reserve(static_cast<size_t>((saved.bottom - saved.top + 1) * across));
  for (int r = saved.top; r <= saved.bottom; ++r) {
    const Cell* line = &window_cell(r, saved.left);
    saved.cells.insert(saved.cells.end(), line, line + across);
  }
  windowStack.push_back(std::move(saved));

  window_blank(top, left, bottom, right, attr);
  if (frameStyle == kWindowFrameStyle) window_frame(top, left, bottom, right, attr);
  if (shadowStyle == kWindowShadowStyle) window_shadow(top, left, bottom, right);
  return 0;
}

// Puts back the cells saved under the most recent window; nothing when none
// is open. Closing is one step, the saved cells all put back at once.
void CloseWindow(int delay) {
  (void)delay;
  if (windowStack.empty()) return;
  const SavedWindow& w = windowStack.back();
  size_t i = 0;
  for (int r = w.top; r <= w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) ConsoleCell(w.page, r, c) = w.cells[i++];
  windowStack.pop_back();
}

// Writes the bytes of text in consecutive cells from (row, col) on, past
// column 80 on the next row; cells off the screen are skipped.
void PrintAt(int row, int col, std::string_view text, int attr) {
  long at = static_cast<long>(row - 1) * kCols + (col - 1);
  Cell* page = nullptr;  // the shown page's cells, taken at the first cell on it
  for (char ch : text) {
    if (at >= 0 && at < kRows * kCols) {
      if (page == nullptr) page = &ConsoleCell(Console().shownPage, 1, 1);
      page[at] = Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
    }
    at++;
  }
}

// Sets the attribute bytes of the rectangle, cut to the screen.
void RecolorRect(int row, int col, int height, int width, int attr) {
  for (int r = std::max(row, 1); r <= std::min(row + height - 1, kRows); ++r)
    for (int c = std::max(col, 1); c <= std::min(col + width - 1, kCols); ++c)
      window_cell(r, c).attr = static_cast<uint8_t>(attr);
}

// Moves the rectangle's rows up (direction 0) or down (1) by lines, blanking
// the freed rows in attr; 0 lines, or as many as it has, blanks it all.
void ScrollRect(int direction, int top, int left, int bottom, int right, int lines, int attr) {
  if (!window_on_screen(top, left) || !window_on_screen(bottom, right)) return;
  if (top >= bottom || left >= right || lines < 0 || (direction != 0 && direction != 1)) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines >= height) {
    window_blank(top, left, bottom, right, attr);
    return;
  }
  for (int i = 0; i < height - lines; ++i) {
    int to = direction == 0 ? top + i : bottom - i;
    int from = direction == 0 ? to + lines : to - lines;
    for (int c = left; c <= right; ++c) window_cell(to, c) = window_cell(from, c);
  }
  if (direction == 0)
    window_blank(bottom - lines + 1, left, bottom, right, attr);
  else
    window_blank(top, left, top + lines - 1, right, attr);
}
