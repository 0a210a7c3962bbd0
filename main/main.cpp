// qv-color: the program entry. It takes no arguments; --help and --version
// answer on standard output without touching the terminal. Every end has
// exit status 0 and a restored terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "main/program.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kUsage = R"(Usage: qv-color

Edits the colour sets of the mail reader's configuration file QV.CFG in the
current folder: pick a set (or "Add New Color"), step its ten colours while
looking at four preview screens, and save it as the active set. The previous
file is kept as QV-CFG.BAK.

Keys in the editor:
  F1 .. F10            step the foreground of colour slot 1 .. 10
  Alt+F1 .. Alt+F10    step the background of colour slot 1 .. 10
  PgDn, Right          next preview screen
  PgUp, Left           previous preview screen
  Esc                  done; then Y saves, any other key goes back to the list
Stand-in keys for terminals that keep F-keys for themselves:
  ; and < .. D         F1 and F2 .. F10
  h .. q               Alt+F1 .. Alt+F10

Environment: HELP names the folder of the help files (*.HLP), else ./HELP.
)";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("qv-color %s\n", QV_VERSION);
      return 0;
    }
  }
  ConsoleReset();
  if (!TerminalOpen()) return 0;
  Console().monochrome = !ConsoleGetDevice().HasColors();
  std::string note;
  try {
    note = RunProgram();
  } catch (...) {
    note = "qv-color: internal failure";
  }
  TerminalClose();
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return 0;
}
