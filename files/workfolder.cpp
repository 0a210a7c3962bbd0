// The work folder: entered with chdir at start-up, so that the folder cannot
// change meaning during the run (a rename or a new folder under the old name
// does not move the program), and named in the messages of file failures.
#include "files/workfolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/error.h"
#include "files/files.h"

namespace {

// The folder as the command line gave it; empty when none was entered.
std::string shownFolder;

}  // namespace

void EnterWorkFolder(const std::string& folder) {
  // Followed name by name, so that the link rule holds for every link on
  // the way; the folder found is the one entered.
  FollowedPath walk;
  FollowPath(folder, walk);
  int hostErrno = walk.hostErrno;
  if (walk.fd >= 0 && ::fchdir(walk.fd) != 0) hostErrno = errno;
  if (walk.fd < 0 || hostErrno != 0) {
    int number = hostErrno == ENOENT ? err::kPathNotFound : HostErrorNumber(hostErrno);
    RaiseError(number, "cannot open the folder " + folder + ": " + HostReason(hostErrno));
  }
  shownFolder = folder;
}

std::string ShownPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  if (shownFolder.empty()) {
    if (path != ".") return path;
    char* here = ::getcwd(nullptr, 0);
    std::string shown = here != nullptr ? here : path;
    std::free(here);
    return shown;
  }
  if (path == ".") return shownFolder;
  return shownFolder.back() == '/' ? shownFolder + path : shownFolder + "/" + path;
}

std::string HostReason(int hostErrno) { return std::strerror(hostErrno); }

void ResetWorkFolder() { shownFolder.clear(); }
