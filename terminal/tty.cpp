// Terminal modes with termios, the signals that concern the terminal, and the
// restore on every end.
#include "terminal/tty.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Signals of a fault in the program itself: they end the process at once (with
// the core that their default leaves), after the terminal is restored. The
// signals that merely ask for the end are stop signals (terminal/stop.h).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// The restore string lives in a fixed buffer: the signal handlers only read it.
constexpr size_t kRestoreMax = 512;
char restoreBytes[kRestoreMax];
size_t restoreLength = 0;
char enterBytes[kRestoreMax];
size_t enterLength = 0;

termios savedModes{};
termios rawModes{};
volatile sig_atomic_t entered = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t writing = 0;         // an update is being written
volatile sig_atomic_t suspendPending = 0;  // Ctrl-Z came during it

// write(2) of a whole buffer, safe in a signal handler.
void tty_write_all(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Leaves the program's screen; only async-signal-safe calls.
void tty_restore() {
  if (!entered) return;
  entered = 0;
  tty_write_all(restoreBytes, restoreLength);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
}

// Enters the program's screen again after a resume.
void tty_reenter() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
  tty_write_all(enterBytes, enterLength);
  entered = 1;
}

// A fatal signal: restore, then let the signal end the process.
void tty_on_fatal(int sig) {
  int saved = errno;
  tty_restore();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

// Ctrl-Z: the user's screen back, stop; on the resume the program's screen again.
void tty_on_suspend(int) {
  if (writing) {  // the update goes out whole first
    suspendPending = 1;
    return;
  }
  int saved = errno;
  bool wasEntered = entered;
  tty_restore();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = tty_on_suspend;
  sigaction(SIGTSTP, &sa, nullptr);
  if (wasEntered) tty_reenter();
  resumed = 1;
  errno = saved;
}

// The terminal changed its size.
void tty_on_resize(int) { resized = 1; }

// An uncaught exception: the terminal is restored before the program ends.
void tty_on_terminate() {
  tty_restore();
  std::_Exit(0);
}

// Copies s into a fixed buffer; false when it does not fit.
bool tty_keep(const std::string& s, char* buffer, size_t& length) {
  if (s.size() > kRestoreMax) return false;
  std::memcpy(buffer, s.data(), s.size());
  length = s.size();
  return true;
}

// Installs the handlers.
void tty_install_signals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = tty_on_fatal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  sa.sa_flags = 0;
  sa.sa_handler = tty_on_suspend;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = tty_on_resize;
  sigaction(SIGWINCH, &sa, nullptr);
  std::set_terminate(tty_on_terminate);
}

}  // namespace

bool TtyEnter(const std::string& enter, const std::string& leave) {
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return false;
  if (!tty_keep(leave, restoreBytes, restoreLength) || !tty_keep(enter, enterBytes, enterLength)) return false;
  rawModes = savedModes;
  // Bytes as they come: no line editing, echo, flow control or CR/LF changes;
  // the signal keys stay (Ctrl-C ends the run, Ctrl-Z suspends it).
  rawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT);
  rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  rawModes.c_lflag |= ISIG;
  rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  rawModes.c_cflag |= CS8;
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes) != 0) return false;
  tty_install_signals();
  tty_write_all(enterBytes, enterLength);
  entered = 1;
  return true;
}

void TtyLeave() {
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, &old);
  tty_restore();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TtyWrite(std::string_view bytes) {
  // Ctrl-Z waits until the update is out, so its restore never lands inside a sequence.
  writing = 1;
  tty_write_all(bytes.data(), bytes.size());
  writing = 0;
  if (suspendPending) {
    suspendPending = 0;
    raise(SIGTSTP);
  }
}

bool TtyTakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TtyTakeResume() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void TtySize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    rows = cols = 0;
    return;
  }
  rows = ws.ws_row;
  cols = ws.ws_col;
}
