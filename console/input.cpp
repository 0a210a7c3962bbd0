// The key queue and mouse state, taken in from the device's input events.
#include "console/input.h"

#include <deque>
#include <vector>

#include "console/console.h"

namespace {

std::deque<int16_t> keys;
MouseButtons mouse;
// Mouse reports not yet seen by a poll of the buttons. They are applied one
// change of a button at a time, so that every press and every release is seen
// by some poll, however quickly they come after one another.
std::deque<InputEvent> mouseEvents;
constexpr size_t kMouseQueueLimit = 64;  // beyond it the oldest report is dropped
// The buttons as the reports taken in so far leave them (the queued ones too).
MouseButtons reported;
int wheelNotches = 0;  // notches not yet taken: each down adds one, each up takes one off
uint64_t eventCount = 0;
bool pasteTaken = false;          // pasted characters are queued as keys (else dropped)
std::vector<InputEvent> pending;  // what one read of the device delivered

// Queues a mouse report and notes the buttons it leaves.
void input_queue_mouse(const InputEvent& e) {
  if (mouseEvents.size() == kMouseQueueLimit) mouseEvents.pop_front();
  mouseEvents.push_back(e);
  reported.row = e.row;
  reported.col = e.col;
  if (e.kind == InputEvent::MouseMove) return;
  (e.button == 0 ? reported.left : reported.right) = e.kind == InputEvent::MouseDown;
}

// A key while a button is down: its release was lost (no terminal holds a
// button through typing), so the button counts as released.
void input_release_for_key() {
  for (int button : {0, 1}) {
    if (!(button == 0 ? reported.left : reported.right)) continue;
    InputEvent up;
    up.kind = InputEvent::MouseUp;
    up.button = button;
    up.row = reported.row;
    up.col = reported.col;
    input_queue_mouse(up);
  }
}

// Takes in the events that the device delivered.
void input_take(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Paste && !pasteTaken) continue;  // pasted text acts as no key
    eventCount++;
    switch (e.kind) {
      case InputEvent::Key:
      case InputEvent::Paste:
        input_release_for_key();
        keys.push_back(e.key);
        break;
      case InputEvent::MouseDown:
      case InputEvent::MouseUp:
      case InputEvent::MouseMove:
        input_queue_mouse(e);
        break;
      case InputEvent::MouseWheel:
        wheelNotches += e.button;
        break;
    }
  }
}

// Asks the device for input, waiting up to timeoutMs; true when something came.
bool input_read(int timeoutMs) {
  if (timeoutMs != 0) ConsolePresent();
  pending.clear();
  bool got = ConsoleGetDevice().ReadInput(pending, timeoutMs);
  input_take(pending);
  return got && !pending.empty();
}

}  // namespace

// Takes in what the device has without waiting, unless a key is already queued.
bool InputKeyQueued() {
  if (keys.empty()) input_read(0);
  return !keys.empty();
}

// Reads the device, waiting without limit, until a key is queued; takes it.
int16_t InputTakeKey() {
  while (keys.empty()) input_read(-1);
  int16_t k = keys.front();
  keys.pop_front();
  return k;
}

// A queued key answers at once; otherwise one read of the device.
bool InputWait(int timeoutMs) {
  if (!keys.empty()) return true;
  return input_read(timeoutMs);
}

// Applies the queued mouse reports up to and including the next change of a button.
const MouseButtons& InputMouse() {
  input_read(0);
  while (!mouseEvents.empty()) {
    InputEvent e = mouseEvents.front();
    mouseEvents.pop_front();
    mouse.row = e.row;
    mouse.col = e.col;
    if (e.kind == InputEvent::MouseMove) continue;
    bool& button = e.button == 0 ? mouse.left : mouse.right;
    bool down = e.kind == InputEvent::MouseDown;
    if (button != down) {
      button = down;
      break;
    }
  }
  return mouse;
}

// Whether a queued report presses or releases a button.
bool InputMousePending() {
  for (const InputEvent& e : mouseEvents)
    if (e.kind != InputEvent::MouseMove) return true;
  return false;
}

// The notches the wheel turned since the last call, and none left behind.
int InputTakeWheel() {
  input_read(0);
  int notches = wheelNotches;
  wheelNotches = 0;
  return notches;
}

// Drops the queued reports and the wheel's notches and lets the buttons up.
void InputMouseReset() {
  mouseEvents.clear();
  mouse = reported = MouseButtons{};
  wheelNotches = 0;
}

// Pasted characters from now on queued as keys (on) or dropped (off).
void InputTakePaste(bool on) { pasteTaken = on; }

// The events taken in since the last InputReset.
uint64_t InputEventCount() { return eventCount; }

// Forgets keys, mouse and the event count.
void InputReset() {
  keys.clear();
  InputMouseReset();
  eventCount = 0;
}
