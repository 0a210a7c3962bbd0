// qv-color: the program entry. It takes no arguments; --help and --version
// answer on standard output without touching the terminal. Every run ends with
// a restored terminal, one line in the shell and exit status 0; a start that
// cannot happen at all (no terminal to run in) ends with status 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "main/program.h"
#include "platform/shellline.h"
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
  Shift+F1 .. F10      step the foreground back; Ctrl+F1 .. F10 the background
  PgDn, Right          next preview screen
  PgUp, Left           previous preview screen
  Esc                  done; then Y saves, any other key goes back to the list
Stand-in keys for terminals that keep F-keys for themselves:
  ; and < .. D         F1 and F2 .. F10
  h .. q               Alt+F1 .. Alt+F10
  T .. ] and ^ .. g    Shift+F1 .. F10 and Ctrl+F1 .. F10

Ctrl-C ends the program at once; QV.CFG is then left as it is.

Help files (*.HLP, F1 in the name field) are looked for in the folder that
HELP names, then in ./HELP, then in )" QV_HELP_DIR R"(.
)";

constexpr int kExitRun = 0;       // every run, whatever its end
constexpr int kExitNoStart = 1;   // no terminal to run in

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return kExitRun;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("qv-color %s\n", QV_VERSION);
      return kExitRun;
    }
  }
  ConsoleReset();
  if (!TerminalOpen()) return kExitNoStart;
  Console().monochrome = !ConsoleGetDevice().HasColors();
  RunOutcome end;
  try {
    end = RunProgram();
  } catch (...) {
    end = {"qv-color: internal failure", true, false};
  }
  TerminalClose();
  WriteShellLine(end.line, end.failure ? ShellStream::Err : ShellStream::Out, end.highlight);
  return kExitRun;
}
