// Stop requests: Ctrl-C, SIGTERM, SIGHUP and SIGQUIT ask the run to end, and
// so does every other signal whose default would end the process without a
// word (SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals): the terminal is
// restored and no core is left. SIGXFSZ is ignored, so that a write past the
// file-size limit fails with EFBIG (disk full) instead. The handler only
// notes the request; blocking reads and waits return early for it (no
// SA_RESTART), and the code that reads or waits checks the note and ends the
// run through TerminalLost. Only the save holds the requests back, so that it
// is never cut in half.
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

// Paces the retries of something that another program keeps busy (a lock):
// the first retry comes soon, later ones less often, all within waitMs.
struct StopRetry {
  explicit StopRetry(int waitMs);
  // Waits before the next try, returning early for a stop signal; false when
  // the time is up. A stop (before or during the wait) ends the run through
  // StopCheck. Nothing but a signal and the time wakes it.
  bool Wait();

 private:
  long long deadlineNs;
  int pauseMs;
};

// Holds the stop signals back for its lifetime (the save); one that came
// meanwhile is noted when the hold ends.
struct StopHold {
  StopHold();
  ~StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
};
