// qv-color: the program entry. It takes one optional argument, the folder of
// QV.CFG; --help and --version answer on standard output without touching the
// terminal, and "--" ends the options. Every run ends with a restored
// terminal, one line in the shell and exit status 0; a start that cannot
// happen at all (no terminal to run in) ends with status 1, a command line it
// does not understand with status 2 and one line on standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "main/program.h"
#include "main/state.h"
#include "terminal/shellline.h"
#include "terminal/terminal.h"

namespace {

constexpr const char* kUsage = R"(Usage: qv-color [FOLDER]

Edits the colour sets of the mail reader's configuration file QV.CFG in
FOLDER (the current folder when none is given): pick a set (or "Add New
Color"), step its ten colours while looking at four preview screens, and save
it as the active set. The previous file is kept beside it as QV-CFG.BAK.

Options:
  -h, --help           show this text
  --version            show the version
  --                   end of the options (for a FOLDER that begins with -)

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
HELP names, then in the folder HELP beside QV.CFG, then in
)" QV_HELP_DIR R"(.

More: 'man qv-color' (every key, file and error number); 'qv-color --version'.
)";

constexpr int kExitRun = 0;       // every run, whatever its end
constexpr int kExitNoStart = 1;   // no terminal to run in
constexpr int kExitUsage = 2;     // a command line the program does not understand

// What the command line asks for.
struct CommandLine {
  enum Action { Run, Help, Version, Wrong } action = Run;
  std::string folder;   // Run: the folder of QV.CFG, empty for the current one
  std::string problem;  // Wrong: the line for standard error
};

// The options, each with what it asks for.
struct OptionRow {
  std::string_view name;
  CommandLine::Action action;
};
constexpr OptionRow kOptions[] = {
    {"--help", CommandLine::Help}, {"-h", CommandLine::Help}, {"--version", CommandLine::Version}};

// The line for a command line that is not understood.
std::string main_wrong(const std::string& what) { return "qv-color: " + what + "; try 'qv-color --help'"; }

// Reads the arguments from left to right: the first option or problem met decides.
CommandLine main_parse(int argc, char** argv) {
  CommandLine line;
  bool haveFolder = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      for (const OptionRow& option : kOptions)
        if (arg == option.name) return {option.action, "", ""};
      return {CommandLine::Wrong, "", main_wrong("unknown option '" + arg + "'")};
    }
    if (haveFolder)
      return {CommandLine::Wrong, "", main_wrong("one folder only, and '" + arg + "' is a second one")};
    line.folder = arg;
    haveFolder = true;
  }
  if (haveFolder && line.folder.empty()) return {CommandLine::Wrong, "", main_wrong("the folder name is empty")};
  return line;
}

// A relative HELP names a folder seen from where the program was started;
// it keeps that meaning after the program has entered the folder of QV.CFG.
void main_anchor_help_variable() {
  const char* help = std::getenv("HELP");
  if (help == nullptr || *help == '\0' || help[0] == '/') return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(help, ec);
  if (!ec) ::setenv("HELP", absolute.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine command = main_parse(argc, argv);
  switch (command.action) {
    case CommandLine::Help:
      std::fputs(kUsage, stdout);
      return kExitRun;
    case CommandLine::Version:
      std::printf("qv-color %s\n", QV_VERSION);
      return kExitRun;
    case CommandLine::Wrong:
      WriteShellLine(command.problem, ShellStream::Err, false);
      return kExitUsage;
    case CommandLine::Run:
      break;
  }
  if (!command.folder.empty()) main_anchor_help_variable();
  workFolder = command.folder;
  ConsoleReset();
  if (!TerminalOpen()) return kExitNoStart;
  SetMonochrome(!ConsoleGetDevice().HasColors());
  RunOutcome end;
  try {
    end = RunProgram();
  } catch (...) {
    end = {"qv-color: internal failure", true, false};
  }
  TerminalClose();
  WriteShellLine(end.line, end.failure ? ShellStream::Err : ShellStream::Out, end.highlight);
  for (const std::string& note : end.notes) WriteShellLine(note, ShellStream::Err, false);
  return kExitRun;
}
