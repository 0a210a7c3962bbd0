// File steps that only the tests take: a plain new file for writing, a line
// read as a value, a file deleted through the table of system calls. They
// go through the same system-call table and error mapping as the program's
// own steps, so faults injected into them fail as the program's would.
#pragma once

#include <string>

#include "files/files.h"

// Creates path, or empties it when it exists, for writing (mode 0666 less umask).
void CreateForWriting(OutputFile& file, const std::string& path);
// Reads the next line without its line end; error 62 past the end.
std::string ReadLine(InputFile& file);
// Deletes a file.
void DeleteFile(const std::string& path);
