// The terminal back end: the console device that shows the console's shown
// page on the real terminal, reads its keys and mouse, rings, and keeps the
// terminal sane on every end of the program.
#pragma once

// Opens the terminal and makes it the console's device. When standard input
// or output is not a terminal, or the terminal's type is unknown or cannot
// place the cursor, it writes one line on standard error and returns false
// before anything is drawn (the program then ends with status 1).
bool TerminalOpen();

// Restores the terminal (modes, mouse reporting, colours, cursor, the user's
// screen). Safe to call more than once and when the terminal was never opened.
void TerminalClose();
