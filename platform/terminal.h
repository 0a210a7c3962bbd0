// The terminal back end: the console device on ncursesw that shows the
// console's shown page on the real terminal, reads keys and the mouse, rings,
// and keeps the terminal sane on every end of the program.
#pragma once

// Opens the terminal and makes it the console's device. When standard input
// or output is not a terminal it writes one line on standard error and returns
// false (the program then ends, with status 0).
bool TerminalOpen();

// Restores the terminal (modes, mouse reporting, colours, cursor, the user's
// screen). Safe to call more than once and when the terminal was never opened.
void TerminalClose();
