// What the parts of the file services share among themselves and show no
// caller: raising a host error with what failed, the path helpers, and the
// buffered writes of an output file.
#pragma once

#include <string>
#include <string_view>

#include "files/files.h"

// Raises the error number of the host error hostErrno, with the detail
// "<what> <path>: <the system's reason>" ("cannot open QV.CFG: Permission denied").
[[noreturn]] void RaiseHostError(int hostErrno, std::string_view what, const std::string& path);
// folder joined with a name ("." joins to the bare name).
std::string JoinPath(const std::string& folder, const std::string& name);
// Writes the buffered bytes of file to the host.
void FlushOutput(OutputFile& file);
// Writes bytes straight to the host after the buffered ones.
void WriteThrough(OutputFile& file, std::string_view bytes);
// Closes fd (the last step of both kinds of file); a failure is raised for path.
void CloseDescriptor(int fd, const std::string& path);
