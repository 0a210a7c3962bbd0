// The seam between the text console and whatever shows it: the terminal back
// end in production, nothing at all (NullDevice) or a scripted device in tests.
// The console owns the cells; a device only receives the shown page and the
// cursor, rings, and reports input events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kRows = 25;
constexpr int kCols = 80;

// One text cell: a code page 437 character byte and an attribute byte.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// 25 rows of 80 cells, row-major; cell (row, col), both from 1, is at
// (row - 1) * kCols + (col - 1).
using Page = std::array<Cell, kRows * kCols>;
// A row of cells outside the pages: the row under the 80 x 25 picture.
using ConsoleRow = std::array<Cell, kCols>;

// The cursor: position (col may be 81, one past the row's end), visibility and
// its shape as start and stop scan lines.
struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = true;
  int start = 11;
  int stop = 12;
  bool operator==(const CursorState&) const = default;
};

// True when the cursor shape is a block (insert mode), false for an underline.
inline bool CursorIsBlock(const CursorState& c) { return c.start <= c.stop / 2; }

// Something that happened at the terminal.
struct InputEvent {
  enum Kind : uint8_t {
    Key,          // key holds a KeyCode
    MouseDown,    // button 0 left, 1 right, at row, col
    MouseUp,
    MouseMove,
    MouseWheel,   // one notch: button -1 up (away from the user), +1 down
    Paste,        // key holds the CP437 code of a character the terminal pasted
  };
  Kind kind = Key;
  int16_t key = 0;
  int button = 0;
  int row = 1;
  int col = 1;
};

struct ConsoleDevice {
  virtual ~ConsoleDevice() = default;
  // Makes the terminal show this page and cursor (only what changed is sent).
  virtual void Present(const Page& shown, const CursorState& cursor) = 0;
  // What the console holds beside the shown page: the row under the picture
  // (for a terminal of 26 rows or more) and the row that a terminal of 24
  // rows leaves out. ConsolePresent hands them over just before Present.
  virtual void PresentBeside(const ConsoleRow& rowBelow, int spareRow) { (void)rowBelow; (void)spareRow; }
  // Rings the bell.
  virtual void Bell() {}
  // Sounds a tone without waiting for it; rings the bell where tones are not possible.
  virtual void Tone(double hertz, double milliseconds) { (void)hertz; (void)milliseconds; Bell(); }
  // Waits up to timeoutMs (-1: without limit) for input and appends what came to
  // out. Returns false when the time ran out with nothing. Throws TerminalLost
  // when the terminal has gone away, StopRequest for a stop signal.
  virtual bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) = 0;
  // Whether the terminal has a mouse, and switching its reporting (a device
  // may put the switch off until the program next waits for input).
  virtual bool MouseAvailable() { return false; }
  virtual void SetMouseReporting(bool on) { (void)on; }
  // Whether the terminal shows colours (false: a monochrome rendering).
  virtual bool HasColors() { return true; }
  // The display adapter's detection code when the device stands for a
  // particular adapter; none for a terminal, whose adapter the toolkit's
  // detection derives from HasColors.
  virtual std::optional<uint16_t> AdapterCode() { return std::nullopt; }
};

// A device that shows nothing and has no input: waits return at once, a wait
// without limit has nothing to wait for and raises TerminalLost.
struct NullDevice : ConsoleDevice {
  void Present(const Page&, const CursorState&) override {}
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override;
};
