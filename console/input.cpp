// The key queue and mouse state, taken in from the device's input events.
#include "console/input.h"

#include <deque>

#include "console/console.h"

namespace {

std::deque<int16_t> keys;
MouseButtons mouse;
// A press that no poll of the buttons has seen yet keeps its button down when
// the release comes with it; the release takes effect at the next poll, so no
// poll misses a quick click.
struct ButtonLatch {
  bool seen = true;
  bool releaseDeferred = false;
};
ButtonLatch latches[2];
uint64_t eventCount = 0;
std::vector<InputEvent> pending;

// The state of button b (0 left, 1 right).
bool& input_button_state(int b) { return b == 0 ? mouse.left : mouse.right; }

// Takes in a press or a release of button b.
void input_button(int b, bool down) {
  ButtonLatch& l = latches[b != 0];
  if (down) {
    input_button_state(b) = true;
    l = ButtonLatch{false, false};
  } else if (input_button_state(b) && !l.seen) {
    l.releaseDeferred = true;
  } else {
    input_button_state(b) = false;
  }
}

// True when a deferred release is due at the next poll.
bool input_release_due() {
  for (const ButtonLatch& l : latches)
    if (l.releaseDeferred && l.seen) return true;
  return false;
}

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
        input_button(e.button, e.kind == InputEvent::MouseDown);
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
  if (!keys.empty() || input_release_due()) return true;
  return input_read(timeoutMs);
}

const MouseButtons& InputMouse() {
  input_read(0);
  for (int b = 0; b < 2; ++b) {
    ButtonLatch& l = latches[b];
    if (l.releaseDeferred && l.seen) {
      input_button_state(b) = false;
      l.releaseDeferred = false;
    }
    l.seen = true;
  }
  return mouse;
}

bool InputLeftHeld() { return mouse.left; }

uint64_t InputEventCount() { return eventCount; }

void InputReset() {
  keys.clear();
  latches[0] = latches[1] = ButtonLatch{};
  mouse = MouseButtons{};
  eventCount = 0;
}
