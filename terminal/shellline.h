// The lines that the program leaves in the shell when it ends, written
// after the terminal has been restored: on standard output for the ordinary
// ends, on standard error for a failure, in yellow where that stream is a
// terminal whose entry has colours and NO_COLOR is unset or empty. Every
// line passes one escape, so that no name from outside (a file, a folder, a
// set name) can send the terminal a control.
#pragma once

#include <string>
#include <string_view>

enum class ShellStream { Out, Err };

// Writes text, its control bytes escaped (EscapeControlBytes), and a line end
// on the stream; with highlight the text is yellow when the stream is a
// terminal with colours (and NO_COLOR is unset or empty), plain otherwise.
void WriteShellLine(const std::string& text, ShellStream stream, bool highlight);

// text with every byte that a terminal could take for a control written as
// `ls -b` writes it: \a \b \t \n \v \f \r for those, three octal digits
// after a backslash (\033) for the other C0 controls, DEL, the C1 controls
// (U+0080..U+009F in UTF-8) and every byte that is no part of a well-formed
// UTF-8 character. Everything else, other UTF-8 characters among it, stays.
std::string EscapeControlBytes(std::string_view text);
