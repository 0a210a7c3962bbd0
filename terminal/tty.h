// The terminal's modes and restore: raw input with the signal keys kept, the
// strings that enter and leave the program's screen, and every end of the
// program (a normal end, Ctrl-Z and its resume, a fatal signal, an uncaught
// exception) leaving the terminal as it was. The restore string is prepared
// once, so that the signal handlers (signals/signals.cpp) only write it and
// reset the modes.
#pragma once

#include <string>
#include <string_view>

// Saves the terminal's modes, switches to raw input (Ctrl-C, Ctrl-Z and
// Ctrl-\ still signal), writes `enter`, and keeps `leave` as the restore
// string. Has the terminal's signals installed with that restore. False when
// the modes cannot be set.
bool TtyEnter(const std::string& enter, const std::string& leave);
// The signal that the terminal's modes send for the control character `key`
// (VINTR: SIGINT, VQUIT: SIGQUIT, VSUSP: SIGTSTP), 0 for any other key or
// before TtyEnter.
int TtySignalOfKey(int key);
// Writes the restore string and puts the saved modes back; safe to call twice.
void TtyLeave();
// Writes all of bytes to the terminal in one write where it can.
void TtyWrite(std::string_view bytes);
// The terminal's size; 0 x 0 when it cannot be asked.
void TtySize(int& rows, int& cols);
