// The terminal's modes, signals and restore: raw input with the signal keys
// kept, the strings that enter and leave the program's screen, and every end
// of the program (a normal end, Ctrl-Z and its resume, a fatal signal) leaving
// the terminal as it was. The restore string is prepared once, so that the
// fatal-signal handler only writes it and resets the modes.
#pragma once

#include <string>
#include <string_view>

// Saves the terminal's modes, switches to raw input (Ctrl-C, Ctrl-Z and
// Ctrl-\ still signal), writes `enter`, and keeps `leave` as the restore
// string. Installs the handlers of Ctrl-Z, resume, resize and the fatal
// signals. False when the modes cannot be set.
bool TtyEnter(const std::string& enter, const std::string& leave);
// Writes the restore string and puts the saved modes back; safe to call twice.
void TtyLeave();
// Writes all of bytes to the terminal in one write where it can.
void TtyWrite(std::string_view bytes);
// True once after the terminal changed its size.
bool TtyTakeResize();
// True once after the program came back from Ctrl-Z.
bool TtyTakeResume();
// The terminal's size; 0 x 0 when it cannot be asked.
void TtySize(int& rows, int& cols);
