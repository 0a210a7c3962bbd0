// The key queue and mouse state, taken in from the device's input events.
#include "console/input.h"

#include <deque>

#include "console/console.h"

namespace {

std::deque<int16_t> keys;
MouseButtons mouse;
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
        (e.button == 0 ? mouse.left : mouse.right) = e.kind == InputEvent::MouseDown;
        [[fallthrough]];
      case InputEvent::MouseMove:
        mouse.row = e.row;
        mouse.col = e.col;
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
  return mouse;
}

uint64_t InputEventCount() { return eventCount; }

void InputReset() {
  keys.clear();
  mouse = MouseButtons{};
  eventCount = 0;
}
