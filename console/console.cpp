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
constexpr int kToneTicksLimit = 65536;  // a tone lasts fewer ticks than this
constexpr int kWaitSecondsMax = 65535;
constexpr int kMsPerSecond = 1000;
constexpr int kScanLineMax = 31;        // the cursor's start and stop scan lines
constexpr int kBiosDataLast = 255;      // the last offset of the BIOS data area read here
constexpr int kByteMask = 0xFF;

// The colour numbers of SetColor and the attribute byte they make: the
// foreground in bits 0..3, the background in bits 4..6, blinking in bit 7.
constexpr int kForegroundMax = 31;      // 16..31 are 0..15 blinking
constexpr int kBackgroundMax = 15;      // 8..15 show as 0..7
constexpr int kColorCount = 16;
constexpr int kBackgroundCount = 8;
constexpr int kBlinkBit = 0x80;

// The length of a number of clock ticks in milliseconds.
constexpr double console_ticks_to_ms(double ticks) { return ticks * kMsPerSecond / kClockTicksPerSecond; }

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
  for (Page& p : state.pages) console_blank(p, kNormalAttribute);
  InputReset();
}

void ConsoleSetDevice(ConsoleDevice* d) { device = d ? d : &nullDevice; }

ConsoleDevice& ConsoleGetDevice() { return *device; }

void ConsolePresent() {
  device->PresentBeside(state.rowBelow, state.spareRow);
  device->Present(state.pages[state.shownPage], state.cursor);
}

Cell& ConsoleCell(int page, int row, int col) {
  CheckRange(page, 0, 1);
  CheckRange(row, 1, kRows);
  CheckRange(col, 1, kCols);
  return state.pages[page][(row - 1) * kCols + (col - 1)];
}

CursorState SaveCursor() { return state.cursor; }

void RestoreCursor(const CursorState& cursor) { state.cursor = cursor; }

void SetMonochrome(bool monochrome) { state.monochrome = monochrome; }

void SetSpareRow(int row) {
  CheckRange(row, 1, kRows);
  state.spareRow = row;
}

void SetRowBelow(std::string_view text, int attr) {
  CheckRange(attr, 0, kByteMask);
  for (size_t c = 0; c < state.rowBelow.size(); ++c)
    state.rowBelow[c] = Cell{c < text.size() ? static_cast<uint8_t>(text[c]) : uint8_t{' '}, static_cast<uint8_t>(attr)};
}

void PrintRowBelow(int col, std::string_view text, int attr) {
  CheckRange(col, 1, kCols);
  CheckRange(attr, 0, kByteMask);
  for (size_t i = 0; i < text.size() && col - 1 + i < state.rowBelow.size(); ++i)
    state.rowBelow[col - 1 + i] = Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
}

void SetTextMode(int colorSwitch) {
  CheckRange(colorSwitch, 0, 1);
  if (colorSwitch == state.colorSwitch) return;
  state.colorSwitch = colorSwitch;
  state.drawPage = state.shownPage = 0;
  for (Page& p : state.pages) console_blank(p, kNormalAttribute);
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

void HideKeyLegend() {}

void SetColor(int foreground, int background) {
  CheckRange(foreground, 0, kForegroundMax);
  CheckRange(background, 0, kBackgroundMax);
  state.color = static_cast<uint8_t>((background % kBackgroundCount) * kColorCount + foreground % kColorCount +
                                     (foreground >= kColorCount ? kBlinkBit : 0));
}

void ClearScreen() {
  console_blank(state.pages[state.drawPage], state.color);
  state.cursor.row = state.cursor.col = 1;
}

void MoveCursor(std::optional<int> row, std::optional<int> col, std::optional<int> visible,
                std::optional<int> start, std::optional<int> stop) {
  if (row) CheckRange(*row, 1, kRows);
  if (col) CheckRange(*col, 1, kCols);
  if (visible) CheckRange(*visible, kCursorHidden, kCursorShown);
  if (start) CheckRange(*start, 0, kScanLineMax);
  if (stop) CheckRange(*stop, 0, kScanLineMax);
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
  if (static_cast<int>(text.size()) <= kCols + 1 - c.col) {
    // The text fits in the row: its cells in one run.
    Cell* cell = &ConsoleCell(state.drawPage, c.row, c.col);
    for (char ch : text) *cell++ = Cell{static_cast<uint8_t>(ch), state.color};
    c.col += static_cast<int>(text.size());
    if (lineEnd) console_line_end();
    return;
  }
  for (char ch : text) {
    if (c.col > kCols) console_line_end();
    ConsoleCell(state.drawPage, c.row, c.col) = Cell{static_cast<uint8_t>(ch), state.color};
    c.col++;
  }
  if (lineEnd) console_line_end();
}

void Beep() { device->Bell(); }

void PlayTone(double hertz, double ticks) {
  if (!(ticks >= 0 && ticks < kToneTicksLimit)) RaiseError(err::kArgument);
  device->Tone(hertz, console_ticks_to_ms(ticks));
}

void WaitSecondsOrKey(int seconds) {
  CheckRange(seconds, 0, kWaitSecondsMax);
  if (seconds == 0) {
    while (!InputKeyQueued()) InputWait(-1);
    return;
  }
  // The wait lasts whole clock ticks, the nearest count to the seconds.
  const long ticks = std::lround(seconds * kClockTicksPerSecond);
  const auto length = std::chrono::milliseconds(static_cast<long>(console_ticks_to_ms(static_cast<double>(ticks))));
  auto deadline = std::chrono::steady_clock::now() + length;
  while (!InputKeyQueued()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (!InputWait(static_cast<int>(left.count()))) return;
  }
}

uint8_t ReadBiosDataByte(int offset) {
  CheckRange(offset, 0, kBiosDataLast);
  if (offset == kBiosCrtPortByte) return state.monochrome ? kCrtPortMonochrome : kCrtPortColor;
  return 0;
}

void WriteVideoByte(int segment, int offset, int byte) {
  if (segment != kColorSegment && segment != kMonochromeSegment) RaiseError(err::kArgument);
  CheckRange(offset, 0, kRows * kVideoRowBytes - 1);
  // Each cell is two bytes: its character, then its attribute.
  Cell& cell = state.pages[0][offset / 2];
  (offset % 2 ? cell.attr : cell.ch) = static_cast<uint8_t>(byte & kByteMask);
}

std::string NumberText(long value) {
  return (value >= 0 ? " " : "") + std::to_string(value);
}
