// The key reader of the toolkit, on the console's key queue.
#include "console/input.h"
#include "platform/poll.h"
#include "platform/toolkit.h"

namespace {
uint64_t seen = ~0ull;
PollKind lastKind = PollKind::Keys;
}  // namespace

void PollPace(PollKind kind) {
  bool fresh = InputEventCount() != seen;
  // A mouse poll right after a key poll belongs to the same round of the loop.
  bool sameRound = kind == PollKind::Mouse && lastKind == PollKind::Keys;
  lastKind = kind;
  if (!fresh && !sameRound) {
    bool held = InputLeftHeld();
    if (InputEventCount() == seen) InputWait(held && kind == PollKind::Keys ? kRepeatMs : -1);
  }
  seen = InputEventCount();
}

int KeyReady() {
  if (InputKeyQueued()) return -1;
  PollPace(PollKind::Keys);
  return InputKeyQueued() ? -1 : 0;
}

int16_t WaitKey() { return InputTakeKey(); }
