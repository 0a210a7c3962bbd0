// A test program for the dialog widgets on the real terminal.
//   widget_demo pick ENTRY...             runs the pick list (mouse as the reset gives it)
//   widget_demo line WIDTH VISIBLE TEXT   runs the line-entry field after "Enter Name for Colors: "
// It restores the terminal and writes the result, or "error N", to result.txt
// in the current folder and to standard output:
//   "choice N" for the pick list, "text [TEXT] exit N" for the line-entry field.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "entry/entry.h"
#include "terminal/terminal.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kExitDone = 0;   // the demo ran, or there was no terminal to run it in
constexpr int kExitUsage = 2;  // the arguments were wrong

// Runs the pick list on the entries; its result line.
std::string widget_demo_pick(const std::vector<std::string>& entries) {
  std::string title = "Current Colors Defined";
  int attr = 0, choice = -99;
  int mouse = MouseReset();
  PickListDialog(choice, title, entries, attr, mouse);
  MouseHide();
  return "choice " + std::to_string(choice);
}

// Runs the line-entry field where the program asks for a new set's name; its result line.
std::string widget_demo_line(int width, int visible, const std::string& text) {
  MoveCursor(10, 5);
  PrintText("Enter Name for Colors: ", false);
  std::string allowed;
  int exitCode = 0;
  std::string got = LineEntryField(width, visible, text, allowed, 0, "", 0, exitCode);
  return "text [" + got + "] exit " + std::to_string(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || (args[0] != "pick" && args[0] != "line") || (args[0] == "line" && args.size() < 4)) {
    std::fprintf(stderr, "usage: widget_demo pick ENTRY... | widget_demo line WIDTH VISIBLE TEXT\n");
    return kExitUsage;
  }
  if (!TerminalOpen()) return kExitDone;
  ClearScreen();
  std::string result;
  try {
    if (args[0] == "pick")
      result = widget_demo_pick(std::vector<std::string>(args.begin() + 1, args.end()));
    else
      result = widget_demo_line(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), args[3]);
  } catch (const QvError& e) {
    result = "error " + std::to_string(e.number);
  } catch (const TerminalLost&) {
    result = "terminal lost";
  } catch (const StopRequest&) {
    result = "stopped";
  }
  TerminalClose();
  std::ofstream("result.txt") << result << "\n";
  std::printf("%s\n", result.c_str());
  return kExitDone;
}
