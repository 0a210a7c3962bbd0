// The text console: two pages of 80 x 25 cells, the drawing and the shown
// page, the current colour, the cursor, printing with its wrapping and
// scrolling rules, bell, tone, a timed wait, page 0 as text video memory,
// one byte of the BIOS data area, and one row under the picture for a
// terminal that has it. Every argument is checked: out of range is
// the argument error (err::kArgument) and changes nothing. The state lives at module level; a device
// (console/device.h) shows it, and with none at all it runs in memory only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/device.h"

// The BIOS clock: PlayTone's durations count its ticks.
constexpr double kClockTicksPerSecond = 18.2;

// The byte of the BIOS data area that holds the low byte of the CRT
// controller's port, and what it reads on a monochrome and a colour display.
constexpr int kBiosCrtPortByte = 0x63;
constexpr uint8_t kCrtPortMonochrome = 0xB4;
constexpr uint8_t kCrtPortColor = 0xD4;

// The text video memory: its segment on the monochrome and on the colour
// adapter, and the bytes of one row (a character and an attribute byte a cell).
constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColorSegment = 0xB800;
constexpr int kVideoRowBytes = kCols * 2;

// The attribute of a blank console: light grey on black.
constexpr uint8_t kNormalAttribute = 7;
// Black on light grey: the dialogs' own colours, the help viewer's highlight
// and the key-help box of the preview screens.
constexpr uint8_t kBlackOnGrey = 112;

// The colour numbers of SetColor that the program names.
namespace color {
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kYellow = 14;
}  // namespace color

struct ConsoleState {
  std::array<Page, 2> pages{};
  int drawPage = 0;
  int shownPage = 0;
  int colorSwitch = 1;               // the colour switch of SetTextMode
  uint8_t color = kNormalAttribute;  // current attribute for printing and clearing
  CursorState cursor;
  bool singlePage = false;           // a display with page 0 only
  bool monochrome = false;           // monochrome adapter: kCrtPortMonochrome, kMonochromeSegment
  int spareRow = kRows;              // the row a terminal of 24 rows leaves out
  ConsoleRow rowBelow{};             // the row under the picture, on a terminal of 26 rows or more
};

// The console's state, read by the windows (the shown page) and the tests;
// everything else changes it only through the operations below.
ConsoleState& Console();

// Starts afresh: blank pages and the current colour in kNormalAttribute, page
// 0 drawn and shown, the cursor at row 1, column 1. The device stays.
void ConsoleReset(bool singlePage = false, bool monochrome = false);

// The device that shows the console; nullptr means the null device.
void ConsoleSetDevice(ConsoleDevice* device);
ConsoleDevice& ConsoleGetDevice();

// Hands the shown page and the cursor to the device (done before every wait).
void ConsolePresent();

// The cell at (row, col) of page 0 or 1, both from 1; outside the page the
// argument error.
Cell& ConsoleCell(int page, int row, int col);

// The cursor as it is, and put back as it was (for a window that hides it
// while it shows and leaves it as it found it).
CursorState SaveCursor();
void RestoreCursor(const CursorState& cursor);

// Whether the display is monochrome: the CRT port byte and the video segment
// of the monochrome adapter then stand for it.
void SetMonochrome(bool monochrome);

// The row (1..25) that a terminal of only 24 rows leaves out of the picture;
// 25 unless a screen says which of its rows can go unseen.
void SetSpareRow(int row);

// Writes text (CP437, cut at column 80, blanks after it) in attr into the row
// under the 80 x 25 picture, which a terminal of 26 rows or more shows below
// it and a smaller one not at all; SetRowBelow("") blanks it. The row belongs
// to no page: it stands under whichever page is shown.
void SetRowBelow(std::string_view text, int attr = kNormalAttribute);
// Writes text (CP437) in attr into the row under the picture from column col
// on, cut at column 80; the rest of the row stays as it is.
void PrintRowBelow(int col, std::string_view text, int attr);

// SetTextMode's colour switch.
constexpr int kColorSwitchOff = 0;
constexpr int kColorSwitchOn = 1;
void SetTextMode(int colorSwitch);
void SetScreenSize(int columns, int rows);
void SelectPages(int drawing, int shown);
void CopyPage(int source, int destination);
// Switches off the function-key legend line; this console has no such line,
// so it does nothing.
void HideKeyLegend();
void SetColor(int foreground, int background);
void ClearScreen();
// MoveCursor's visibility argument.
constexpr int kCursorHidden = 0;
constexpr int kCursorShown = 1;
void MoveCursor(std::optional<int> row, std::optional<int> col,
                std::optional<int> visible = std::nullopt,
                std::optional<int> start = std::nullopt,
                std::optional<int> stop = std::nullopt);
int CursorColumn();
int CursorRow();
void PrintText(std::string_view text, bool lineEnd);
void Beep();
// Sounds hertz for ticks clock ticks (kClockTicksPerSecond a second).
void PlayTone(double hertz, double ticks);
void WaitSecondsOrKey(int seconds);
uint8_t ReadBiosDataByte(int offset);
void WriteVideoByte(int segment, int offset, int byte);

// Number to text as the console prints numbers: " 7", "-5".
std::string NumberText(long value);
