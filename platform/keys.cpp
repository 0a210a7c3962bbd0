// The key reader of the toolkit, on the console's key queue, and the pacing
// of the polling loops with the repeat of a held mouse button.
#include "console/input.h"
#include "platform/poll.h"
#include "platform/toolkit.h"

namespace {
uint64_t seen = ~0ull;
PollKind lastKind = PollKind::Keys;
bool mousePolling = false;  // a loop polls the mouse beside the keys
int repeatMs = 0;           // the armed repeat time, 0 when none is armed
bool repeatDue = false;     // the armed time ran out with nothing happening
}  // namespace

void PollMouseReset() {
  mousePolling = false;
  PollRepeatAfter(0);
}

void PollRepeatAfter(int ms) {
  repeatMs = ms > 0 ? ms : 0;
  repeatDue = false;
}

bool PollRepeatDue() {
  bool due = repeatDue;
  repeatDue = false;
  return due;
}

void PollPace(PollKind kind) {
  // Two key polls in a row: whatever polled the mouse has stopped doing so.
  if (kind == PollKind::Mouse) mousePolling = true;
  if (kind == PollKind::Keys && lastKind == PollKind::Keys) mousePolling = false;
  bool fresh = InputEventCount() != seen;
  // A mouse poll right after a key poll belongs to the same round of the loop.
  bool sameRound = kind == PollKind::Mouse && lastKind == PollKind::Keys;
  // A press or release that came with other input still waits for a mouse poll.
  bool mouseWaiting = mousePolling && InputMousePending();
  lastKind = kind;
  if (!fresh && !sameRound && !mouseWaiting) {
    bool timed = repeatMs > 0 && kind == PollKind::Keys;
    if (!InputWait(timed ? repeatMs : -1) && timed) repeatDue = true;
  }
  seen = InputEventCount();
}

int KeyReady() {
  if (InputKeyQueued()) return -1;
  PollPace(PollKind::Keys);
  return InputKeyQueued() ? -1 : 0;
}

int16_t WaitKey() { return InputTakeKey(); }
