// The one line that the program leaves in the shell when it ends, written
// after the terminal has been restored: on standard output for the ordinary
// ends, on standard error for a failure, in yellow where that stream is a
// terminal whose entry has colours and NO_COLOR is unset or empty.
#pragma once

#include <string>

enum class ShellStream { Out, Err };

// Writes text and a line end on the stream; with highlight the text is yellow
// when the stream is a terminal with colours (and NO_COLOR is unset or
// empty), plain otherwise.
void WriteShellLine(const std::string& text, ShellStream stream, bool highlight);
