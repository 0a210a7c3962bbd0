// Pacing of the polling loops: KeyReady and MouseStatus sleep when nothing has
// happened since the last poll, so that a dialog that polls them in a loop
// takes no CPU while idle. A held mouse button repeats only when its owner
// asks for it: the first repeat after kRepeatDelayMs, then every kRepeatMs.
// Implemented in toolkit/poll.cpp.
#pragma once

enum class PollKind { Keys, Mouse };

// Called at the start of each poll: returns at once when an input event came
// since the previous poll; otherwise waits for the next event, or, while a
// repeat is armed, for at most the armed time.
void PollPace(PollKind kind);

// The mouse was reset: until it is polled again, its reports wake no poll,
// and no repeat is armed.
void PollMouseReset();

// Arms the repeat of a held button: from now on a key poll that finds nothing
// new waits at most ms, and when that time runs out with nothing happening
// the repeat is due. 0 disarms it (nothing then wakes an idle poll).
void PollRepeatAfter(int ms);
// True once after an armed time ran out with nothing happening; the call clears it.
bool PollRepeatDue();

constexpr int kRepeatDelayMs = 400;  // a held button's first repeat, after the step of the press
constexpr int kRepeatMs = 50;        // then 20 steps a second
