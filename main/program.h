// The program's run: start-up, the pick-edit-confirm cycle, the farewell and
// the two error traps with their screens.
#pragma once

#include <exception>

// Runs the program on the console once, from reading QV.CFG to its end.
// Every end returns here (the exit status is always 0).
void RunProgram();

// The error number that a failure in flight stands for: its own number, 7 for
// memory exhausted, 51 for an internal failure of any other kind.
int ErrorNumberOf(const std::exception_ptr& failure);
