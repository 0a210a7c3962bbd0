// The program run inside GNU screen for the end-to-end tests: screen's own
// folder for its sockets, and the options that start a command line inside
// it with screen's default settings, the same for root and for every user.
#pragma once

#include <string>

#include "tests/e2e/harness.h"

inline constexpr const char* kScreenBinary = "/usr/bin/screen";

// A folder of screen's own for its sockets, removed at the end. For the user
// nobody it also holds an outer terminal entry without key strings and
// keypad mode (see InScreen).
struct ScreenDir {
  std::string path;
  std::string terminfo;  // the folder of that entry, or empty
  ScreenDir();
  ~ScreenDir();
  ScreenDir(const ScreenDir&) = delete;
  ScreenDir& operator=(const ScreenDir&) = delete;
};

// A shell command line run inside GNU screen, with screen's default settings
// and no configuration of the machine's (/etc/screenrc) nor the user's but
// `rc`; "$0" in it is the program. No files are set: the caller's test adds
// them.
PtyOptions InScreen(const ScreenDir& dir, const std::string& command, const std::string& rc = "/dev/null");
