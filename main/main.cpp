// qv-color: the program entry. It takes one optional argument, the folder of
// QV.CFG or QV.CFG itself; --help and --version answer on standard output
// without touching the terminal, and "--" ends the options. Every run ends
// with a restored terminal, one line in the shell and exit status 0; a start
// that cannot happen at all (no terminal to run in) ends with status 1, a
// command line it does not understand with status 2 and one line on standard
// error. A QV.CFG the mail reader could not read either (Unix line ends, a
// name in another case) gets a hint on standard error after the run.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/cp437.h"  // UpperCase
#include "console/error.h"
#include "main/colorset.h"
#include "main/program.h"
#include "main/state.h"
#include "terminal/shellline.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = R"(Usage: qv-color [OPTION]... [FOLDER]
       qv-color [OPTION]... FOLDER/QV.CFG

Edits the colour sets of the mail reader's configuration file QV.CFG in
FOLDER (the current folder when none is given): pick a set (or "Add New
Color"), step its ten colours while looking at four preview screens, and save
it as the active set. The previous file is kept beside it as QV-CFG.BAK.

Options:
  -h, --help           show this text
  -V, --version        show the version, the copyright and the licence
  --                   end of the options (for a FOLDER that begins with -)

Keys in the list, on the set under the bar:
  Ins                  copy it into a new set, opened in the editor
  F2                   rename it (written at once)
  Del                  delete it (Y at the question; not the active set)
  Space                make it the active set (written at once)

Keys in the editor:
  F1 .. F10            step the foreground of colour slot 1 .. 10
  Alt+F1 .. Alt+F10    step the background of colour slot 1 .. 10
  Backspace            undo the last step, step by step back to the opened set
  Ctrl-Y               redo the step undone last (until a new step is made)
  PgDn, Right          next preview screen
  PgUp, Left           previous preview screen
  Esc                  done; then Y saves, any other key goes back to the list
Stand-in keys for terminals that keep F-keys for themselves:
  ; and < .. D         F1 and F2 .. F10
  h .. q               Alt+F1 .. Alt+F10
Any other key in the editor (Shift+F-keys and Ctrl+F-keys too) gives a tone.

Ctrl-C ends the program at once; QV.CFG is then left as it is.

Help files (*.HLP, F1 in the name field) are looked for in the folder that
the environment variable HELP names, then in the folder HELP beside QV.CFG,
then in )" QV_HELP_DIR R"(.

More: 'man qv-color' (every key, file and error number); 'qv-color --version'.
)";

constexpr const char* kVersion = R"(qv-color )" QV_VERSION R"(
Copyright (C) 2026 qv-color maintainers
License: MIT (Expat). This is free software: you may change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

constexpr int kExitRun = 0;      // every run, whatever its end
constexpr int kExitNoStart = 1;  // no terminal to run in
constexpr int kExitUsage = 2;    // a command line the program does not understand

// What the command line asks for.
struct CommandLine {
  enum Action { Run, Help, Version, Wrong } action = Run;
  std::string folder;   // Run: the folder of QV.CFG, empty for the current one
  std::string problem;  // Wrong: the line for standard error
};

// The options; each long one may be shortened to any prefix that names it alone.
// clang-format off
constexpr option kOptions[] = {
    {"help",    no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr,   0,           nullptr, 0},
};
// clang-format on
constexpr const char* kShortOptions = "hV";

// The line for a command line that is not understood.
std::string main_wrong(const std::string& what) { return "qv-color: " + what + "; try 'qv-color --help'"; }

// An argument in quotes, as the line shows it (WriteShellLine escapes its
// control bytes, so that none reaches the terminal).
std::string main_quoted(const std::string& text) { return "'" + text + "'"; }

// The folder an argument names: a folder as it is, a file called QV.CFG (in
// any case) its folder ("" for the current one); nullopt for anything else.
std::optional<std::string> main_folder_of(const std::string& arg) {
  std::error_code ec;
  if (fs::is_directory(arg, ec)) return arg;
  fs::path path(arg);
  if (UpperCase(path.filename().string()) != kConfigFile) return std::nullopt;
  std::string folder = path.parent_path().string();
  if (folder.empty()) return std::string();
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

// Reads the options wherever they stand (an unknown one is an error wherever
// it is), then the one folder.
CommandLine main_parse(int argc, char** argv) {
  CommandLine line;
  ::opterr = 0;
  bool help = false, version = false;
  int c;
  while ((c = ::getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1) {
    if (c == 'h') {
      help = true;
    } else if (c == 'V') {
      version = true;
    } else {
      // A long option is the argument as it stands, a short one its letter.
      std::string arg = argv[::optind - 1];
      bool isLong = arg.rfind("--", 0) == 0;
      if (!isLong) arg = std::string("-") + static_cast<char>(::optopt);
      if (isLong && ::optopt != 0)  // a known option given a value
        return {CommandLine::Wrong, "",
                main_wrong("the option " + main_quoted(arg.substr(0, arg.find('='))) + " takes no value")};
      return {CommandLine::Wrong, "", main_wrong("unknown option " + main_quoted(arg))};
    }
  }
  if (help) return {CommandLine::Help, "", ""};
  if (version) return {CommandLine::Version, "", ""};
  if (argc - ::optind > 1)
    return {CommandLine::Wrong, "",
            main_wrong("one folder only, and " + main_quoted(argv[::optind + 1]) + " is a second one")};
  if (argc - ::optind == 0) return line;
  std::string arg = argv[::optind];
  if (arg.empty()) return {CommandLine::Wrong, "", main_wrong("the folder name is empty")};
  std::optional<std::string> folder = main_folder_of(arg);
  if (!folder)
    return {CommandLine::Wrong, "",
            main_wrong(main_quoted(arg) + " is neither a folder nor a file QV.CFG; name the folder that holds QV.CFG")};
  line.folder = *folder;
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

// True when QV.CFG in the current folder has line feeds and no carriage
// return: a file with Unix line ends, which reads as one line.
bool main_has_unix_line_ends() {
  std::FILE* file = std::fopen(kConfigFile, "rb");
  if (file == nullptr) return false;
  bool lineFeed = false, carriageReturn = false;
  char buffer[1 << 16];
  size_t n;
  while (!carriageReturn && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    std::string_view part(buffer, n);
    lineFeed = lineFeed || part.find('\n') != std::string_view::npos;
    carriageReturn = part.find('\r') != std::string_view::npos;
  }
  std::fclose(file);
  return lineFeed && !carriageReturn;
}

// A file of the current folder whose name is QV.CFG in another case ("" when none).
std::string main_config_in_another_case() {
  std::error_code ec;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name != kConfigFile && UpperCase(name) == kConfigFile) return name;
  }
  return "";
}

// The hint after a run that found QV.CFG in a form the mail reader does not
// read, or not under its name ("" when there is nothing to say).
std::string main_hint(const RunOutcome& end) {
  if (end.line == kNoBlockShellLine && main_has_unix_line_ends())
    return "qv-color: QV.CFG has Unix line ends (LF only); the mail reader writes CR LF: convert it with unix2dos "
           "QV.CFG";
  const std::string notFound = "qv-color: error " + std::to_string(err::kFileNotFound) + ":";
  if (end.line.rfind(notFound, 0) == 0) {
    std::string other = main_config_in_another_case();
    if (!other.empty())
      return "qv-color: there is no QV.CFG but a " + other + "; the mail reader reads QV.CFG: rename it with mv " +
             other + " QV.CFG";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine command = main_parse(argc, argv);
  switch (command.action) {
    case CommandLine::Help: std::fputs(kUsage, stdout); return kExitRun;
    case CommandLine::Version: std::fputs(kVersion, stdout); return kExitRun;
    case CommandLine::Wrong: WriteShellLine(command.problem, ShellStream::Err, false); return kExitUsage;
    case CommandLine::Run: break;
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
  std::string hint = main_hint(end);
  if (!hint.empty()) WriteShellLine(hint, ShellStream::Err, false);
  return kExitRun;
}
