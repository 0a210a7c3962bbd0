// The folder the program works in (the one given on the command line, or the
// current one), and how messages name the files in it. The folder is entered
// once, with chdir: from then on every relative name means a file of that
// folder, whatever happens to the path that named it.
#pragma once

#include <string>

// Makes folder the current folder and the one that messages name relative
// paths in. A folder that cannot be entered is raised with its error number
// (76 when it does not exist) and "cannot open the folder <folder>: <reason>".
void EnterWorkFolder(const std::string& folder);

// path as messages show it: an absolute path as it is; a relative one in the
// folder entered ("fido/QV.CFG"), or as it is when none was; the folder "."
// as the folder entered, or the current folder's absolute path.
std::string ShownPath(const std::string& path);

// The system's reason for the host error hostErrno ("Permission denied").
std::string HostReason(int hostErrno);

// Forgets the folder entered (for tests; the current folder stays).
void ResetWorkFolder();
