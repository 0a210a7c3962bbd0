// What the fuzz targets share: the stop of a run whose property failed, and
// the one rule of the reading window that the colour-set targets allow for.
#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run with a message naming the target when a property does not hold.
inline void FuzzCheck(const char* target, bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// Slot 1 at or below this value makes the reading window lose the tenth value
// (an opened set's slot 1 is always 0..255, so no saved line has it).
constexpr int kSlotOneJoinsWindow = -100;
