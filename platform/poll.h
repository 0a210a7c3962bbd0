// Pacing of the polling loops: KeyReady and MouseStatus sleep when nothing has
// happened since the last poll, so that a dialog that polls them in a loop
// takes no CPU while idle, and a held mouse button repeats at a steady rate.
#pragma once

enum class PollKind { Keys, Mouse };

// Called at the start of each poll: returns at once when an input event came
// since the previous poll; otherwise waits for the next event, or while the
// left button is held for at most one repeat step (kRepeatMs).
void PollPace(PollKind kind);

// The mouse was reset: until it is polled again, its reports wake no poll.
void PollMouseReset();

constexpr int kRepeatMs = 50;  // 20 steps a second
