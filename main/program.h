// The program's run: start-up, the pick-edit-confirm cycle, the farewell and
// the two error traps with their screens.
#pragma once

#include <string>

// Runs the program on the console once, from reading QV.CFG to its end.
// Every end returns here (the exit status is always 0). Returns the line to
// repeat once the terminal is restored, where the run ended on a message (the
// restored terminal takes the program's screen away): "" after a normal end.
std::string RunProgram();
