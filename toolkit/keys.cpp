// The key reader of the toolkit, on the console's key queue: KeyReady paces
// the loop that polls it (toolkit/poll.h), WaitKey takes the next key.
#include "console/input.h"
#include "toolkit/poll.h"
#include "toolkit/toolkit.h"

// -1 when a key waits (it stays queued), 0 when none came by the end of the poll's wait.
int KeyReady() {
  if (InputKeyQueued()) return -1;
  PollPace(PollKind::Keys);
  return InputKeyQueued() ? -1 : 0;
}

// The next key's KeyCode, waiting for one.
int16_t WaitKey() { return InputTakeKey(); }
