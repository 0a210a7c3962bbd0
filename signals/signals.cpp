// Every signal of the program: the stop signals, the paced wait that they cut
// short and the hold that keeps them away from the save; Ctrl-Z, resize and
// the faults of the terminal; the one wait for input.
#include "signals/signals.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "console/error.h"

namespace {

// The signals that ask the run to end (the real-time signals join them). The
// first four are the user's stops; without a handler the others would end the
// process at once and leave the terminal in the program's modes (SIGXCPU a
// core file too).
constexpr int kStopSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
// Signals of a fault in the program itself: they end the process at once (with
// the core that their default leaves), after the terminal is restored.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// Signals that are ignored, so that the call that raised them fails instead:
// a write past the file-size limit gets EFBIG (a full disk to the save).
constexpr int kIgnoredSignals[] = {SIGXFSZ};

// The pauses between the retries of SignalsRetry: the first short (another save
// holds a lock for milliseconds), each next one twice as long, up to the longest.
constexpr int kFirstRetryMs = 10;
constexpr int kLongestRetryMs = 100;
constexpr long long kNsPerMs = 1'000'000;
constexpr long long kNsPerSecond = 1'000'000'000;

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t suspendHeld = 0;     // a write to the terminal is going out
volatile sig_atomic_t suspendPending = 0;  // Ctrl-Z came during it
bool (*terminalLeave)() = nullptr;
void (*terminalEnter)() = nullptr;
bool installed = false;
int holds = 0;
sigset_t heldBefore;  // the mask in force when the outermost hold began

// The handler: notes the request and nothing more.
void signals_on_stop(int sig) { stopSignal = sig; }

// The stop signals as one set.
const sigset_t& signals_stop_set() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : kStopSignals) sigaddset(&s, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
    return s;
  }();
  return set;
}

// Now on the monotonic clock, in nanoseconds.
long long signals_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The signals a wait for input lets through: the stop signals (outside a
// hold), resize and Ctrl-Z.
const sigset_t& signals_wait_set() {
  static const sigset_t set = [] {
    sigset_t s = signals_stop_set();
    sigaddset(&s, SIGWINCH);
    sigaddset(&s, SIGTSTP);
    return s;
  }();
  return set;
}

// Nanoseconds as a timespec (none below 0).
timespec signals_timespec(long long ns) {
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

// A fatal signal: restore, then let the signal end the process.
void signals_on_fatal(int sig) {
  int saved = errno;
  if (terminalLeave) terminalLeave();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

// Ctrl-Z: the user's screen back, stop; on the resume the program's screen again.
void signals_on_suspend(int) {
  if (suspendHeld) {  // the write goes out whole first
    suspendPending = 1;
    return;
  }
  int saved = errno;
  bool wasEntered = terminalLeave && terminalLeave();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = signals_on_suspend;
  sigaction(SIGTSTP, &sa, nullptr);
  if (wasEntered && terminalEnter) terminalEnter();
  resumed = 1;
  errno = saved;
}

// The terminal changed its size.
void signals_on_resize(int) { resized = 1; }

// True when a note that a wait must not sleep through is set: a stop, and
// for a wait for input a resize or a resume too.
bool signals_noted(bool input) { return stopSignal || (input && (resized || resumed)); }

}  // namespace

void SignalsInstall() {
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = signals_on_stop;
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR and sees the note
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&signals_stop_set(), sig) == 1) sigaction(sig, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  for (int sig : kIgnoredSignals) sigaction(sig, &sa, nullptr);
}

bool SignalsStopRequested() { return stopSignal != 0; }

void SignalsCheckStop() {
  if (stopSignal) throw StopRequest();
}

SignalsRetry::SignalsRetry(int waitMs) : deadlineNs(signals_now_ns() + waitMs * kNsPerMs), pauseMs(kFirstRetryMs) {}

bool SignalsRetry::Wait() {
  SignalsCheckStop();
  long long left = deadlineNs - signals_now_ns();
  if (left <= 0) return false;
  SignalsWaitInput(-1, std::min(left, pauseMs * kNsPerMs));
  pauseMs = std::min(pauseMs * 2, kLongestRetryMs);
  SignalsCheckStop();
  return true;
}

SignalsStopHold::SignalsStopHold() {
  if (holds++ == 0) sigprocmask(SIG_BLOCK, &signals_stop_set(), &heldBefore);
}

SignalsStopHold::~SignalsStopHold() {
  if (--holds == 0) sigprocmask(SIG_SETMASK, &heldBefore, nullptr);
}

void SignalsInstallTerminal(bool (*leave)(), void (*enter)()) {
  terminalLeave = leave;
  terminalEnter = enter;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = signals_on_fatal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  sa.sa_flags = 0;
  sa.sa_handler = signals_on_suspend;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = signals_on_resize;
  sigaction(SIGWINCH, &sa, nullptr);
}

bool SignalsTakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool SignalsTakeResume() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

SignalsSuspendHold::SignalsSuspendHold() { suspendHeld = 1; }

SignalsSuspendHold::~SignalsSuspendHold() {
  suspendHeld = 0;
  if (suspendPending) {
    suspendPending = 0;
    raise(SIGTSTP);
  }
}

SignalsWaitEnd SignalsWaitInput(int fd, long long waitNs) {
  const bool input = fd >= 0;
  pollfd p{fd, POLLIN, 0};
  timespec ts = signals_timespec(waitNs);
  int r = -1, error = EINTR;
  if (waitNs == 0) {
    // A look that does not sleep needs no mask: a signal that comes during
    // it is noted and seen at the next look.
    if (!signals_noted(input)) {
      r = ppoll(&p, input ? 1 : 0, &ts, nullptr);
      error = errno;
    }
  } else {
    const sigset_t& wake = input ? signals_wait_set() : signals_stop_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &wake, &old);
    sigset_t waitMask = old;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&wake, sig) == 1 && (holds == 0 || sigismember(&signals_stop_set(), sig) != 1))
        sigdelset(&waitMask, sig);
    if (!signals_noted(input)) {
      r = ppoll(&p, input ? 1 : 0, waitNs < 0 ? nullptr : &ts, &waitMask);
      error = errno;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  if (r < 0) return error == EINTR ? SignalsWaitEnd::kSignal : SignalsWaitEnd::kBroken;
  if (r == 0) return SignalsWaitEnd::kTimeUp;
  if (p.revents & (POLLERR | POLLNVAL)) return SignalsWaitEnd::kBroken;
  if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) return SignalsWaitEnd::kBroken;
  return SignalsWaitEnd::kReady;
}
