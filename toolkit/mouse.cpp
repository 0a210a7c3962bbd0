// The toolkit's mouse services on the terminal's mouse reporting. The terminal
// draws its own pointer; a shown pointer is a mouse the program takes, so the
// terminal reports the mouse only while the pointer is shown (a dialog that
// takes clicks waits) and nowhere else: some terminals (GNU screen) hold a
// lone Esc back while the mouse is reported.
#include "console/console.h"
#include "console/input.h"
#include "toolkit/poll.h"
#include "toolkit/toolkit.h"

namespace {

// What the driver's saved state holds: whether the terminal has a mouse and
// whether the pointer is shown.
struct MouseDriver {
  bool present = false;
  bool shown = false;
};


MouseDriver driver;
MouseDriver saved;
bool haveSaved = false;

// Switches the terminal's reporting to what the driver's state asks for.
void mouse_report() { ConsoleGetDevice().SetMouseReporting(driver.present && driver.shown); }

}  // namespace

// Forgets the buttons and hides the pointer; -1 when the terminal has a mouse.
int MouseReset() {
  InputMouseReset();
  PollMouseReset();
  driver.present = ConsoleGetDevice().MouseAvailable();
  driver.shown = false;
  mouse_report();
  return driver.present ? -1 : 0;
}

// Shows the pointer: the terminal reports the mouse.
void MouseShow() {
  driver.shown = true;
  mouse_report();
}

// Hides the pointer: the terminal stops reporting the mouse.
void MouseHide() {
  driver.shown = false;
  mouse_report();
}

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
  mouse_report();
  return -1;
}
