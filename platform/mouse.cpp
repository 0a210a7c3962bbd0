// The toolkit's mouse services on the terminal's mouse reporting.
#include "console/console.h"
#include "console/input.h"
#include "platform/poll.h"
#include "platform/toolkit.h"

namespace {

struct MouseDriver {
  bool reporting = false;
  bool pointerShown = false;
};

MouseDriver driver;
MouseDriver saved;
bool haveSaved = false;

}  // namespace

int MouseReset() {
  ConsoleDevice& d = ConsoleGetDevice();
  InputMouseReset();
  PollMouseReset();
  driver.pointerShown = false;
  driver.reporting = d.MouseAvailable();
  d.SetMouseReporting(driver.reporting);
  return driver.reporting ? -1 : 0;
}

void MouseShow() { driver.pointerShown = true; }

void MouseHide() { driver.pointerShown = false; }

void MouseStatus(int& left, int& right, int& x, int& y) {
  PollPace(PollKind::Mouse);
  const MouseButtons& m = InputMouse();
  left = m.left ? -1 : 0;
  right = m.right ? -1 : 0;
  x = 8 * (m.col - 1);
  y = 8 * (m.row - 1);
}

int MouseSaveState() {
  saved = driver;
  haveSaved = true;
  return -1;
}

int MouseRestoreState() {
  if (!haveSaved) return 0;
  driver = saved;
  ConsoleGetDevice().SetMouseReporting(driver.reporting);
  return -1;
}
