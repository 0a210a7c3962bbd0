// The text console model: every operation of the console on the module-level
// state, with its argument checks.
#include "console/console.h"

#include <chrono>
#include <cmath>
#include <string>

#include "console/error.h"
#include "console/input.h"

namespace {

ConsoleState state;
NullDevice nullDevice;
ConsoleDevice* device = &nullDevice;

constexpr int kTextWindowBottom = 24;  // rows 1..24 scroll on a line end

// Fills one page with blanks in the given attribute.
void console_blank(Page& page, uint8_t attr) {
  for (Cell& c : page) c = Cell{' ', attr};
}

// Checks that the display has the page.
void console_check_page(int page) {
  CheckRange(page, 0, state.singlePage ? 0 : 1);
}

// Moves the cursor to column 1 of the next row; on the last row of the text
// window the window (rows 1..24) scrolls up one row instead.
void console_line_end() {
  Page& page = state.pages[state.drawPage];
  state.cursor.col = 1;
  if (state.cursor.row < kTextWindowBottom) {
    state.cursor.row++;
    return;
  }
  for (int r = 1; r < kTextWindowBottom; ++r)
    for (int c = 1; c <= kCols; ++c)
      page[(r - 1) * kCols + c - 1] = page[r * kCols + c - 1];
  for (int c = 1; c <= kCols; ++c)
    page[(kTextWindowBottom - 1) * kCols + c - 1] = Cell{' ', state.color};
  state.cursor.row = kTextWindowBottom;
}

}  // namespace

bool NullDevice::ReadInput(std::vector<InputEvent>&, int timeoutMs) {
  if (timeoutMs < 0) throw TerminalLost();
  return false;
}

ConsoleState& Console() { return state; }

void ConsoleReset(bool singlePage, bool monochrome) {
  state = ConsoleState{};
  state.singlePage = singlePage;
  state.monochrome = monochrome;
  for (Page& p : state.pages) console_blank(p, 7);
  InputReset();
}

void ConsoleSetDevice(ConsoleDevice* d) { device = d ? d : &nullDevice; }

ConsoleDevice& ConsoleGetDevice() { return *device; }

void ConsolePresent() { device->Present(state.pages[state.shownPage], state.cursor); }

Cell& ConsoleCell(int page, int row, int col) {
  return state.pages[page][(row - 1) * kCols + (col - 1)];
}

void SetSpareRow(int row) {
  CheckRange(row, 1, kRows);
  state.spareRow = row;
}

void SetTextMode(int colorSwitch) {
  CheckRange(colorSwitch, 0, 1);
  if (colorSwitch == state.colorSwitch) return;
  state.colorSwitch = colorSwitch;
  state.drawPage = state.shownPage = 0;
  for (Page& p : state.pages) console_blank(p, 7);
  state.cursor = CursorState{};  // a mode switch also gives the normal, visible cursor
}

void SetScreenSize(int columns, int rows) {
  if (columns != kCols || rows != kRows) RaiseError(err::kArgument);
}

void SelectPages(int drawing, int shown) {
  console_check_page(drawing);
  console_check_page(shown);
  state.drawPage = drawing;
  state.shownPage = shown;
}

void CopyPage(int source, int destination) {
  console_check_page(source);
  console_check_page(destination);
  if (source == destination) RaiseError(err::kArgument);
  state.pages[destination] = state.pages[source];
}

void HideKeyLegend() { state.keyLegend = false; }

void SetColor(int foreground, int background) {
  CheckRange(foreground, 0, 31);
  CheckRange(background, 0, 15);
  state.color = static_cast<uint8_t>((background % 8) * 16 + foreground % 16 + (foreground >= 16 ? 128 : 0));
}

void ClearScreen() {
  console_blank(state.pages[state.drawPage], state.color);
  state.cursor.row = state.cursor.col = 1;
}

void MoveCursor(std::optional<int> row, std::optional<int> col, std::optional<int> visible,
                std::optional<int> start, std::optional<int> stop) {
  if (row) CheckRange(*row, 1, kRows);
  if (col) CheckRange(*col, 1, kCols);
  if (visible) CheckRange(*visible, 0, 1);
  if (start) CheckRange(*start, 0, 31);
  if (stop) CheckRange(*stop, 0, 31);
  if (stop && !start) RaiseError(err::kArgument);
  CursorState& c = state.cursor;
  if (row) c.row = *row;
  if (col) c.col = *col;
  if (visible) c.visible = *visible != 0;
  if (start) c.start = *start, c.stop = stop ? *stop : *start;
}

int CursorColumn() { return state.cursor.col; }

int CursorRow() { return state.cursor.row; }

void PrintText(std::string_view text, bool lineEnd) {
  CursorState& c = state.cursor;
  if (c.col != 1 && static_cast<int>(text.size()) > kCols + 1 - c.col) console_line_end();
  for (char ch : text) {
    if (c.col > kCols) console_line_end();
    ConsoleCell(state.drawPage, c.row, c.col) = Cell{static_cast<uint8_t>(ch), state.color};
    c.col++;
  }
  if (lineEnd) console_line_end();
}

void Beep() { device->Bell(); }

void PlayTone(double hertz, double ticks) {
  if (!(ticks >= 0 && ticks < 65536)) RaiseError(err::kArgument);
  device->Tone(hertz, ticks * 1000.0 / 18.2);
}

void WaitSecondsOrKey(int seconds) {
  CheckRange(seconds, 0, 65535);
  if (seconds == 0) {
    while (!InputKeyQueued()) InputWait(-1);
    return;
  }
  long ticks = std::lround(18.0 * seconds + seconds / 5.0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks * 10000 / 182);
  while (!InputKeyQueued()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (!InputWait(static_cast<int>(left.count()))) return;
  }
}

uint8_t ReadBiosDataByte(int offset) {
  CheckRange(offset, 0, 255);
  if (offset == 0x63) return state.monochrome ? 0xB4 : 0xD4;
  return 0;
}

void WriteVideoByte(int segment, int offset, int byte) {
  if (segment != 0xB800 && segment != 0xB000) RaiseError(err::kArgument);
  CheckRange(offset, 0, kRows * kCols * 2 - 1);
  Cell& cell = state.pages[0][offset / 2];
  (offset % 2 ? cell.attr : cell.ch) = static_cast<uint8_t>(byte & 0xFF);
}

std::string NumberText(long value) {
  return (value >= 0 ? " " : "") + std::to_string(value);
}
