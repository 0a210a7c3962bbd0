// The stop signals, the paced wait that they cut short, and the hold that
// keeps them away from the save.
#include "terminal/stop.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "console/error.h"

namespace {

// The signals that ask the run to end (the real-time signals join them). The
// first four are the user's stops; without a handler the others would end the
// process at once and leave the terminal in the program's modes (SIGXCPU a
// core file too).
constexpr int kStopSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
// Signals that are ignored, so that the call that raised them fails instead:
// a write past the file-size limit gets EFBIG (a full disk to the save).
constexpr int kIgnoredSignals[] = {SIGXFSZ};

// The pauses between the retries of StopRetry: the first short (another save
// holds a lock for milliseconds), each next one twice as long, up to the longest.
constexpr int kFirstRetryMs = 10;
constexpr int kLongestRetryMs = 100;
constexpr long long kNsPerMs = 1'000'000;
constexpr long long kNsPerSecond = 1'000'000'000;

volatile sig_atomic_t stopSignal = 0;
bool installed = false;
int holds = 0;
sigset_t heldBefore;  // the mask in force when the outermost hold began

// The handler: notes the request and nothing more.
void stop_on_signal(int sig) { stopSignal = sig; }

// The stop signals as one set.
const sigset_t& stop_set() {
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
long long stop_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sleeps up to ns, woken early by a signal. The stop signals are blocked
// around the look at the note and let through only inside the wait, so none
// can come between the two unseen; inside a hold they stay blocked.
void stop_pause(long long ns) {
  sigset_t old, waitMask;
  sigprocmask(SIG_BLOCK, &stop_set(), &old);
  waitMask = old;
  if (holds == 0)
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&stop_set(), sig) == 1) sigdelset(&waitMask, sig);
  if (!stopSignal) {
    timespec ts{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    ppoll(nullptr, 0, &ts, &waitMask);  // 0 at the time, -1 EINTR for a signal: both end the pause
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void StopInstall() {
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = stop_on_signal;
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR and sees the note
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&stop_set(), sig) == 1) sigaction(sig, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  for (int sig : kIgnoredSignals) sigaction(sig, &sa, nullptr);
}

bool StopRequested() { return stopSignal != 0; }

void StopCheck() {
  if (stopSignal) throw TerminalLost();
}

void StopAddSignals(sigset_t& set) { sigorset(&set, &set, &stop_set()); }

StopRetry::StopRetry(int waitMs) : deadlineNs(stop_now_ns() + waitMs * kNsPerMs), pauseMs(kFirstRetryMs) {}

bool StopRetry::Wait() {
  StopCheck();
  long long left = deadlineNs - stop_now_ns();
  if (left <= 0) return false;
  stop_pause(std::min(left, pauseMs * kNsPerMs));
  pauseMs = std::min(pauseMs * 2, kLongestRetryMs);
  StopCheck();
  return true;
}

StopHold::StopHold() {
  if (holds++ == 0) sigprocmask(SIG_BLOCK, &stop_set(), &heldBefore);
}

StopHold::~StopHold() {
  if (--holds == 0) sigprocmask(SIG_SETMASK, &heldBefore, nullptr);
}
