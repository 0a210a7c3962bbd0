// Stop requests: Ctrl-C, SIGTERM, SIGHUP and SIGQUIT ask the run to end. The
// handler only notes the request; blocking reads and waits return early for
// it (no SA_RESTART), and the code that reads or waits checks the note and
// ends the run through TerminalLost. Only the save holds the requests back,
// so that it is never cut in half.
#pragma once

#include <signal.h>

// Installs the handlers of the stop signals (once; later calls do nothing).
void StopInstall();
// True once a stop signal has come (and not been held back).
bool StopRequested();
// Throws TerminalLost when a stop was requested.
void StopCheck();
// Adds the stop signals to set (to block them around a check and let a wait take them).
void StopAddSignals(sigset_t& set);

// Holds the stop signals back for its lifetime (the save); one that came
// meanwhile is noted when the hold ends.
struct StopHold {
  StopHold();
  ~StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
};
