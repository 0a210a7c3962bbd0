// The stop signals and the hold that keeps them away from the save.
#include "platform/stop.h"

#include <signal.h>

#include "console/error.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t stopSignal = 0;
bool installed = false;
int holds = 0;
sigset_t stopSet;
sigset_t heldBefore;  // the mask in force when the outermost hold began

// The handler: notes the request and nothing more.
void stop_on_signal(int sig) { stopSignal = sig; }

}  // namespace

void StopInstall() {
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = stop_on_signal;
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR and sees the note
  sigemptyset(&stopSet);
  for (int sig : kStopSignals) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&stopSet, sig);
  }
}

bool StopRequested() { return stopSignal != 0; }

void StopCheck() {
  if (stopSignal) throw TerminalLost();
}

void StopAddSignals(sigset_t& set) {
  for (int sig : kStopSignals) sigaddset(&set, sig);
}

StopHold::StopHold() {
  if (holds++ == 0) {
    sigemptyset(&stopSet);
    for (int sig : kStopSignals) sigaddset(&stopSet, sig);
    sigprocmask(SIG_BLOCK, &stopSet, &heldBefore);
  }
}

StopHold::~StopHold() {
  if (--holds == 0) sigprocmask(SIG_SETMASK, &heldBefore, nullptr);
}
