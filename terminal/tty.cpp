// Terminal modes with termios and the restore on every end (the signals that
// call for it are in signals/signals.cpp).
#include "terminal/tty.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "signals/signals.h"

namespace {

// The restore string lives in a fixed buffer: the signal handlers only read it.
constexpr size_t kRestoreMax = 512;
char restoreBytes[kRestoreMax];
size_t restoreLength = 0;
char enterBytes[kRestoreMax];
size_t enterLength = 0;

termios savedModes{};
termios rawModes{};
volatile sig_atomic_t entered = 0;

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

// Leaves the program's screen; only async-signal-safe calls. True when it was on view.
bool tty_restore() {
  if (!entered) return false;
  entered = 0;
  tty_write_all(restoreBytes, restoreLength);
  // The modes back once the restore is out; what was typed for the program
  // and not read yet goes with them, so that it never reaches the shell.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
  return true;
}

// Enters the program's screen again after a resume; only async-signal-safe calls.
void tty_reenter() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
  tty_write_all(enterBytes, enterLength);
  entered = 1;
}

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
  SignalsInstallTerminal(tty_restore, tty_reenter);
  std::set_terminate(tty_on_terminate);
  tty_write_all(enterBytes, enterLength);
  entered = 1;
  return true;
}

int TtySignalOfKey(int key) {
  // clang-format off
  const std::pair<int, int> signalKeys[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
  // clang-format on
  constexpr int kLastControl = 0x1F;
  if (!entered || key <= 0 || key > kLastControl) return 0;
  for (auto [index, sig] : signalKeys) {
    cc_t c = savedModes.c_cc[index];
    if (c != _POSIX_VDISABLE && c == key) return sig;
  }
  return 0;
}

void TtyLeave() {
  SignalsSuspendHold hold;
  tty_restore();
}

void TtyWrite(std::string_view bytes) {
  SignalsSuspendHold hold;  // Ctrl-Z waits until the update is out
  tty_write_all(bytes.data(), bytes.size());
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
