// Every signal of the program, in one place: their handlers, their masks and
// the one wait that they cut short.
//
// Stop requests: Ctrl-C, SIGTERM, SIGHUP and SIGQUIT ask the run to end, and
// so does every other signal whose default would end the process without a
// word (SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals): the terminal is
// restored and no core is left. SIGXFSZ is ignored, so that a write past the
// file-size limit fails with EFBIG (disk full) instead. The handler only
// notes the request; blocking reads and waits return early for it (no
// SA_RESTART), and the code that reads or waits checks the note and ends the
// run through StopRequest. Only the save holds the requests back, so that it
// is never cut in half.
//
// The terminal's signals: Ctrl-Z leaves the program's screen, stops, and on
// the resume enters it again; a resize is noted; a fault in the program
// (SIGSEGV and the like) restores the terminal and then ends the process as
// its default would.
#pragma once

// Installs the handlers of the stop signals (once; later calls do nothing).
void SignalsInstall();
// True once a stop signal has come (and not been held back).
bool SignalsStopRequested();
// Throws StopRequest when a stop was requested.
void SignalsCheckStop();

// Paces the retries of something that another program keeps busy (a lock):
// the first retry comes soon, later ones less often, all within waitMs.
struct SignalsRetry {
  explicit SignalsRetry(int waitMs);
  // Waits before the next try, returning early for a stop signal; false when
  // the time is up. A stop (before or during the wait) ends the run through
  // SignalsCheckStop. Nothing but a signal and the time wakes it.
  bool Wait();

 private:
  long long deadlineNs;
  int pauseMs;
};

// Holds the stop signals back for its lifetime (the save); one that came
// meanwhile is noted when the hold ends.
struct SignalsStopHold {
  SignalsStopHold();
  ~SignalsStopHold();
  SignalsStopHold(const SignalsStopHold&) = delete;
  SignalsStopHold& operator=(const SignalsStopHold&) = delete;
};

// Installs the handlers of Ctrl-Z, resize and the faults. leave restores the
// user's screen and says whether the program's was on view; enter brings the
// program's back. Both only make async-signal-safe calls.
void SignalsInstallTerminal(bool (*leave)(), void (*enter)());
// True once after the terminal changed its size.
bool SignalsTakeResize();
// True once after the program came back from Ctrl-Z.
bool SignalsTakeResume();

// Holds Ctrl-Z back for its lifetime (a write to the terminal goes out whole,
// so that the restore never lands inside a sequence); one that came meanwhile
// takes effect when the hold ends.
struct SignalsSuspendHold {
  SignalsSuspendHold();
  ~SignalsSuspendHold();
  SignalsSuspendHold(const SignalsSuspendHold&) = delete;
  SignalsSuspendHold& operator=(const SignalsSuspendHold&) = delete;
};

// What ended a wait for input.
enum class SignalsWaitEnd { kReady, kTimeUp, kSignal, kBroken };

// Waits up to waitNs nanoseconds (-1: without limit) for input on fd (-1:
// none, a plain pause). The stop, resize and Ctrl-Z signals are blocked
// around the look at their notes and let through only inside the wait, so
// none can come between the two unseen: kSignal when one had come or comes
// (the caller looks at the notes), kBroken when fd hung up or failed.
// Inside a SignalsStopHold the stop signals stay blocked.
SignalsWaitEnd SignalsWaitInput(int fd, long long waitNs);
