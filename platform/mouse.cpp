// The toolkit's mouse services on the terminal's mouse reporting. The terminal
// draws its own pointer, so showing and hiding it is nothing to do.
#include "console/console.h"
#include "console/input.h"
#include "platform/poll.h"
#include "platform/toolkit.h"

namespace {

// What the driver's saved state holds: whether the terminal reports the mouse.
struct MouseDriver {
  bool reporting = false;
};

constexpr int kPixelsPerCell = 8;  // a cell is 8 x 8 pixels

MouseDriver driver;
MouseDriver saved;
bool haveSaved = false;

}  // namespace

// Forgets the buttons and switches reporting on when the terminal has a mouse.
int MouseReset() {
  ConsoleDevice& d = ConsoleGetDevice();
  InputMouseReset();
  PollMouseReset();
  driver.reporting = d.MouseAvailable();
  d.SetMouseReporting(driver.reporting);
  return driver.reporting ? -1 : 0;
}

// Nothing: the terminal shows its own pointer.
void MouseShow() {}

// Nothing: the terminal's pointer is never drawn into the cells.
void MouseHide() {}

// The buttons and the pointer's cell as pixels, after pacing the poll.
void MouseStatus(int& left, int& right, int& x, int& y) {
  PollPace(PollKind::Mouse);
  const MouseButtons& m = InputMouse();
  left = m.left ? -1 : 0;
  right = m.right ? -1 : 0;
  x = kPixelsPerCell * (m.col - 1);
  y = kPixelsPerCell * (m.row - 1);
}

// The wheel's notches, taken from what the terminal reported.
int MouseWheel() { return InputTakeWheel(); }

// Keeps the driver's state; it always fits.
int MouseSaveState() {
  saved = driver;
  haveSaved = true;
  return -1;
}

// Puts the kept state back and switches reporting as it was.
int MouseRestoreState() {
  if (!haveSaved) return 0;
  driver = saved;
  ConsoleGetDevice().SetMouseReporting(driver.reporting);
  return -1;
}
