// The error number that an action raises, for tests of error paths.
#pragma once

#include "console/error.h"

// The error number that running action raises, 0 when it raises none.
template <typename F>
int ErrorOf(F action) {
  try {
    action();
  } catch (const QvError& e) {
    return e.number;
  }
  return 0;
}
