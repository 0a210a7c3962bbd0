// The key reader of the toolkit, on the console's key queue.
#include "console/input.h"
#include "platform/poll.h"
#include "platform/toolkit.h"

namespace {
uint64_t seen = ~0ull;
PollKind lastKind = PollKind::Keys;
bool mousePolling = false;  // a loop polls the mouse beside the keys
}  // namespace

void PollMouseReset() { mousePolling = false; }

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
    InputWait(InputLeftHeld() && kind == PollKind::Keys ? kRepeatMs : -1);
  }
  seen = InputEventCount();
}

int KeyReady() {
  if (InputKeyQueued()) return -1;
  PollPace(PollKind::Keys);
  return InputKeyQueued() ? -1 : 0;
}

int16_t WaitKey() { return InputTakeKey(); }
