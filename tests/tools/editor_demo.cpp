// A test program for the colour editor on the real terminal: sets the ten
// colour slots from its arguments (7 where one is missing), runs the
// program's own editor step (EditColorSlots) until Esc, restores the terminal
// and writes the slots, or "error N" when the editor failed, to slots.txt in
// the current folder and to standard output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "main/program.h"
#include "main/state.h"
#include "terminal/terminal.h"

namespace {
constexpr int16_t kMissingSlot = 7;  // the value of a slot without an argument
}  // namespace

int main(int argc, char** argv) {
  if (!TerminalOpen()) return 0;
  for (int s = 1; s <= kSlotCount; ++s)
    ColorSlots[s] = static_cast<int16_t>(s < argc ? std::atoi(argv[s]) : kMissingSlot);
  std::string result;
  try {
    EditColorSlots();
    for (int s = 1; s <= kSlotCount; ++s) result += (s > 1 ? " " : "") + std::to_string(ColorSlots[s]);
  } catch (const QvError& e) {
    result = "error " + std::to_string(e.number);
  } catch (const TerminalLost&) {
    result = "terminal lost";
  } catch (const StopRequest&) {
    result = "stopped";
  }
  SelectPages(0, 0);  // after a failure the editor's two pages are still in use
  TerminalClose();
  std::ofstream("slots.txt") << result << "\n";
  std::printf("slots: %s\n", result.c_str());
  return 0;
}
