// The pacing of the polling loops: KeyReady and MouseStatus call PollPace at
// the start of each poll, and a held mouse button repeats while its owner
// keeps a repeat armed.
#include "toolkit/poll.h"

#include <cstdint>

#include "console/input.h"

namespace {
uint64_t seenEvents = ~0ull;       // InputEventCount at the end of the last poll
PollKind lastKind = PollKind::Keys;
bool mousePolling = false;  // a loop polls the mouse beside the keys
int repeatMs = 0;           // the armed repeat time, 0 when none is armed
bool repeatDue = false;     // the armed time ran out with nothing happening
}  // namespace

// Forgets that a loop polls the mouse and disarms the repeat.
void PollMouseReset() {
  mousePolling = false;
  PollRepeatAfter(0);
}

// Arms the repeat for ms (0 or less disarms it) and clears a due repeat.
void PollRepeatAfter(int ms) {
  repeatMs = ms > 0 ? ms : 0;
  repeatDue = false;
}

// Whether an armed repeat came due since the last call; clears it.
bool PollRepeatDue() {
  bool due = repeatDue;
  repeatDue = false;
  return due;
}

// Waits, when nothing happened since the last poll, for the next input event
// or for the armed repeat time.
void PollPace(PollKind kind) {
  // Two key polls in a row: whatever polled the mouse has stopped doing so.
  if (kind == PollKind::Mouse) mousePolling = true;
  if (kind == PollKind::Keys && lastKind == PollKind::Keys) mousePolling = false;
  bool fresh = InputEventCount() != seenEvents;
  // A mouse poll right after a key poll belongs to the same round of the loop.
  bool sameRound = kind == PollKind::Mouse && lastKind == PollKind::Keys;
  // A press or release that came with other input still waits for a mouse poll.
  bool mouseWaiting = mousePolling && InputMousePending();
  lastKind = kind;
  if (!fresh && !sameRound && !mouseWaiting) {
    bool timed = repeatMs > 0 && kind == PollKind::Keys;
    if (!InputWait(timed ? repeatMs : -1) && timed) repeatDue = true;
  }
  seenEvents = InputEventCount();
}
