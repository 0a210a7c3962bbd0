// GNU screen for the end-to-end tests (gnu_screen.h).
#include "tests/e2e/gnu_screen.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// screen keeps the user name "nobody" for users it gives no rights: run as
// that user, each of its commands is refused, among them the one that
// passes on a key it has translated from the outer terminal's key strings to
// the inner one's, so that every cursor and function key is lost.
bool gnu_screen_user_is_nobody() {
  const passwd* user = getpwuid(geteuid());
  return user != nullptr && std::string(user->pw_name) == "nobody";
}

}  // namespace

ScreenDir::ScreenDir() {
  char pattern[] = "/tmp/qv-screen-XXXXXX";
  if (mkdtemp(pattern) != nullptr) path = pattern;
  chmod(path.c_str(), 0700);  // screen insists
  if (!gnu_screen_user_is_nobody()) return;
  // screen then passes every key on as the terminal sends it, which the
  // program reads as it reads xterm's keys.
  terminfo = path + "/terminfo";
  std::string command = "infocmp -1 -x xterm-256color | grep -Ev '^\\s*(k[A-Za-z0-9]+|smkx|rmkx)=' > " + path +
                        "/outer.src && tic -x -o " + terminfo + " " + path + "/outer.src";
  if (std::system(command.c_str()) != 0) terminfo.clear();
}

ScreenDir::~ScreenDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

PtyOptions InScreen(const ScreenDir& dir, const std::string& command, const std::string& rc) {
  PtyOptions o;
  o.program = kScreenBinary;
  o.args = {"-c", rc, "sh", "-c", command, QV_BINARY};
  o.env["SCREENDIR"] = dir.path;
  o.env["SYSSCREENRC"] = "/dev/null";
  if (!dir.terminfo.empty()) {
    o.env["TERMINFO"] = dir.terminfo;
    o.args[4] = "unset TERMINFO; " + command;  // the program inside looks up the system's entries
  }
  return o;
}
