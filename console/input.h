// The key queue and the mouse state of the console, fed by the device's input
// events. Waiting hands the screen to the device first, so the terminal is
// current whenever the program waits.
#pragma once

#include <cstdint>

#include "console/device.h"

struct MouseButtons {
  bool left = false;
  bool right = false;
  int row = 1;
  int col = 1;
};

// True when a key is queued; takes in what the device already has, without waiting.
bool InputKeyQueued();
// Waits for the next key and removes it from the queue.
int16_t InputTakeKey();
// Waits up to timeoutMs (-1: without limit, 0: not at all) for the next input
// event of any kind; true when one came (or a key is already queued).
bool InputWait(int timeoutMs);
// Takes in the next change of the mouse buttons (and the moves before it) and
// returns the buttons and position as it left them: each press and release
// is seen by one call, however quickly they came. A key that comes while a
// button is down lets the button up (its release was lost).
const MouseButtons& InputMouse();
// True when a change of a button waits for InputMouse.
bool InputMousePending();
// Takes in what the device has and takes the notches the wheel turned since
// the last call (or since the mouse was forgotten): down less up.
int InputTakeWheel();
// Forgets the mouse: no button down, nothing waiting.
void InputMouseReset();
// Whether text that the terminal pastes is queued as typed keys (on: the
// name field takes it) or dropped as it comes (off, the start: pasted text
// acts as no key anywhere else).
void InputTakePaste(bool on);
// Counts the events taken in so far; a poll compares it to see whether anything happened.
uint64_t InputEventCount();
// Empties the queue, forgets the mouse state and counts the events from 0 again.
void InputReset();
