// The key queue and mouse state, taken in from the device's input events.
#include "console/input.h"

#include <deque>

#include "console/console.h"

namespace {

std::deque<int16_t> keys;
MouseButtons mouse;
// Mouse reports not yet seen by a poll of the buttons. They are applied one
// change of a button at a time, so that every press and every release is seen
// by some poll, however quickly they come after one another.
std::deque<InputEvent> mouseEvents;
constexpr size_t kMouseQueueLimit = 64;
uint64_t eventCount = 0;
std::vector<InputEvent> pending;

// Takes in the events that the device delivered.
void input_take(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    eventCount++;
    switch (e.kind) {
      case InputEvent::Key:
        keys.push_back(e.key);
        break;
      case InputEvent::MouseDown:
      case InputEvent::MouseUp:
      case InputEvent::MouseMove:
        if (mouseEvents.size() == kMouseQueueLimit) mouseEvents.pop_front();
        mouseEvents.push_back(e);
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

bool InputKeyQueued() {
  if (keys.empty()) input_read(0);
  return !keys.empty();
}

int16_t InputTakeKey() {
  while (keys.empty()) input_read(-1);
  int16_t k = keys.front();
  keys.pop_front();
  return k;
}

bool InputWait(int timeoutMs) {
  if (!keys.empty()) return true;
  return input_read(timeoutMs);
}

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

bool InputMousePending() {
  for (const InputEvent& e : mouseEvents)
    if (e.kind != InputEvent::MouseMove) return true;
  return false;
}

void InputMouseReset() {
  mouseEvents.clear();
  mouse = MouseButtons{};
}

uint64_t InputEventCount() { return eventCount; }

void InputReset() {
  keys.clear();
  mouseEvents.clear();
  mouse = MouseButtons{};
  eventCount = 0;
}
