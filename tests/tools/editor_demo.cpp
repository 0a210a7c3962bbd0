// A test program for the colour editor on the real terminal: sets the ten
// colour slots from its arguments (7 where one is missing), runs the editor
// until Esc, restores the terminal and writes the slots, or "error N" when the
// editor failed, to slots.txt in the current folder and to standard output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "main/editor.h"
#include "main/preview.h"
#include "main/state.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  if (!TerminalOpen()) return 0;
  for (int s = 1; s <= 10; ++s) ColorSlots[s] = static_cast<int16_t>(s < argc ? std::atoi(argv[s]) : 7);
  ColorSlots[0] = static_cast<int16_t>(DetectVideoSegment());
  HideKeyLegend();
  SetScreenSize(80, 25);
  ClearScreen();
  std::string result;
  try {
    ColorEditor(ColorSlots);
    for (int s = 1; s <= 10; ++s) result += (s > 1 ? " " : "") + std::to_string(ColorSlots[s]);
  } catch (const QvError& e) {
    result = "error " + std::to_string(e.number);
  } catch (const TerminalLost&) {
    result = "terminal lost";
  }
  SelectPages(0, 0);
  TerminalClose();
  std::ofstream("slots.txt") << result << "\n";
  std::printf("slots: %s\n", result.c_str());
  return 0;
}
