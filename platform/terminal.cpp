// The terminal back end: a console device on ncursesw. The shown page goes
// into ncurses' window and ncurses sends only what changed, once, when the
// program is about to wait. Keys come through keypad mode and terminfo, the
// mouse through ncurses' mouse support. Every end of the program (a normal
// end, the stop signals, fatal signals, an uncaught exception, the terminal
// going away) restores the terminal. All terminfo use lives in this file.
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "console/keycodes.h"
#include "platform/keymap.h"
#include "platform/render.h"

#include <curses.h>
#include <term.h>

// tstate.h defines macros named like terminfo capabilities; the code below uses none of them.
#undef lines
#undef columns

namespace {

using Clock = std::chrono::steady_clock;

constexpr mmask_t kMouseMask = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED;

// Mouse reports to input events.
struct MouseRow {
  mmask_t bit;
  InputEvent::Kind kind;
  int button;
};
constexpr MouseRow kMouseRows[] = {
    {BUTTON1_PRESSED, InputEvent::MouseDown, 0}, {BUTTON1_RELEASED, InputEvent::MouseUp, 0},
    {BUTTON3_PRESSED, InputEvent::MouseDown, 1}, {BUTTON3_RELEASED, InputEvent::MouseUp, 1},
};

// Signals that end the run quietly (the next wait ends it) and signals that
// end the process at once once the terminal is restored.
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGQUIT};

// Cursor shapes of the DECSCUSR-style Ss capability: blinking block, blinking underline.
constexpr int kShapeBlock = 1;
constexpr int kShapeUnderline = 3;

struct TerminalState {
  bool open = false;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  int colors = 0;  // 0: monochrome rendering
  bool linuxConsole = false;
  bool mouseAvailable = false;
  bool mouseOn = false;
  KeyMap keys;
  std::map<int, short> pairs;  // fg * 256 + bg -> colour pair
  short nextPair = 1;
  Page page{};
  CursorState cursor;
  bool havePage = false;
  bool small = false;       // the notice about the size is on view
  int shape = -1;           // cursor shape last sent through Ss
  const char* setShape = nullptr;
  const char* resetShape = nullptr;
  Clock::time_point toneEnd{};
  sigset_t stopMask{};      // the stop signals, blocked outside the waits
  sigset_t waitMask{};      // the signal mask during a wait
};

TerminalState tstate;
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t fatalSeen = 0;

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* terminal_cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') return nullptr;
  return s;
}

// Writes bytes straight to the terminal (after ncurses has flushed its own).
void terminal_write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The colour pair for ANSI colours fg on bg, made on first use; with the
// pairs used up, the reverse of an existing pair (reverse set) or pair 0.
short terminal_pair(int fg, int bg, bool& reverse) {
  auto it = tstate.pairs.find(fg * 256 + bg);
  if (it != tstate.pairs.end()) return it->second;
  if (tstate.nextPair < COLOR_PAIRS && init_pair(tstate.nextPair, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
    tstate.pairs[fg * 256 + bg] = tstate.nextPair;
    return tstate.nextPair++;
  }
  auto swapped = tstate.pairs.find(bg * 256 + fg);
  if (swapped == tstate.pairs.end()) return 0;
  reverse = !reverse;
  return swapped->second;
}

// The ncurses cell for one console cell.
cchar_t terminal_cell(const Cell& cell) {
  Glyph g = RenderGlyph(cell.ch, tstate.utf8);
  CellLook look = RenderAttribute(cell.attr, tstate.colors);
  bool reverse = look.reverse;
  short pair = tstate.colors ? terminal_pair(look.fg, look.bg, reverse) : 0;
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.blink) a |= A_BLINK;
  if (reverse) a |= A_REVERSE;
  if (look.underline) a |= A_UNDERLINE;
  wchar_t text[CCHARW_MAX + 1] = {static_cast<wchar_t>(g.ch), 0};
  if (g.kind == Glyph::LineDraw) {
    attr_t acsAttr = 0;
    short acsPair = 0;
    getcchar(NCURSES_WACS(g.ch), text, &acsAttr, &acsPair, nullptr);
    a |= acsAttr & A_ALTCHARSET;
  }
  cchar_t cc;
  setcchar(&cc, text, a, pair, nullptr);
  return cc;
}

// Shows the notice that the terminal is too small.
void terminal_draw_notice() {
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  std::string need = "qv-color needs a terminal of at least 80 x 25.";
  std::string now = "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
  mvwaddnstr(stdscr, 0, 0, need.c_str(), COLS);
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, now.c_str(), COLS);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

// Sends the cursor's shape where terminfo can set it.
void terminal_cursor_shape(bool block) {
  int shape = block ? kShapeBlock : kShapeUnderline;
  if (tstate.setShape) {
    if (shape != tstate.shape) terminal_write(tiparm(tstate.setShape, shape));
    tstate.shape = shape;
  } else {
    curs_set(block ? 2 : 1);
  }
}

// Puts the last presented page and cursor on the terminal (or the notice).
void terminal_draw() {
  if (LINES < kRows || COLS < kCols) {
    tstate.small = true;
    terminal_draw_notice();
    return;
  }
  if (tstate.small) clearok(curscr, TRUE);
  tstate.small = false;
  if (!tstate.havePage) return;
  cchar_t row[kCols];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) row[c] = terminal_cell(tstate.page[r * kCols + c]);
    mvwadd_wchnstr(stdscr, r, 0, row, kCols);
  }
  const CursorState& cur = tstate.cursor;
  wmove(stdscr, cur.row - 1, std::min(cur.col, kCols) - 1);
  leaveok(stdscr, !cur.visible);  // a hidden cursor need not be moved back into place
  wnoutrefresh(stdscr);
  doupdate();
  if (cur.visible) {
    if (tstate.setShape) curs_set(1);
    terminal_cursor_shape(CursorIsBlock(cur));
  } else {
    curs_set(0);
  }
}

// Takes in the mouse reports ncurses holds. It hands them out newest first
// (a press and its release read together come release, press), so they are
// collected and put out oldest first.
void terminal_mouse(std::vector<InputEvent>& out) {
  std::vector<MEVENT> reports;
  MEVENT ev;
  while (reports.size() < 64 && getmouse(&ev) == OK) reports.push_back(ev);
  for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
    for (const MouseRow& m : kMouseRows) {
      if (!(it->bstate & m.bit)) continue;
      InputEvent e;
      e.kind = m.kind;
      e.button = m.button;
      e.row = std::clamp(it->y + 1, 1, kRows);
      e.col = std::clamp(it->x + 1, 1, kCols);
      out.push_back(e);
    }
  }
}

// Takes in one wget_wch result; false when it was no key (a resize, the mouse).
bool terminal_key(int status, wint_t value, std::optional<int16_t>& key, std::vector<InputEvent>& out) {
  if (status == KEY_CODE_YES && value == KEY_RESIZE) {
    clearok(curscr, TRUE);
    terminal_draw();
    return false;
  }
  if (status == KEY_CODE_YES && value == KEY_MOUSE) {
    terminal_mouse(out);
    return false;
  }
  key = DecodeKey(tstate.keys, status == KEY_CODE_YES, static_cast<uint32_t>(value));
  return true;
}

// Appends a key event.
void terminal_push(std::vector<InputEvent>& out, int16_t code) {
  InputEvent e;
  e.kind = InputEvent::Key;
  e.key = code;
  out.push_back(e);
}

// Reads everything ncurses has without waiting (beyond its escape delay).
// Esc followed at once by a function key is that key with Alt.
void terminal_drain(std::vector<InputEvent>& out) {
  for (;;) {
    wint_t value = 0;
    int status = wget_wch(stdscr, &value);
    if (status == ERR) return;
    std::optional<int16_t> k;
    if (!terminal_key(status, value, k, out) || !k) continue;
    if (*k == key::kEsc && status == OK) {
      wint_t nextValue = 0;
      int nextStatus = wget_wch(stdscr, &nextValue);
      std::optional<int16_t> next;
      if (nextStatus != ERR && terminal_key(nextStatus, nextValue, next, out) && next) {
        if (std::optional<int16_t> alt = AltOf(*next)) {
          terminal_push(out, *alt);
        } else {
          terminal_push(out, key::kEsc);
          terminal_push(out, *next);
        }
        continue;
      }
    }
    terminal_push(out, *k);
  }
}

// Throws TerminalLost when a stop signal came.
void terminal_check_stop() {
  if (stopSignal) throw TerminalLost();
}

// True when standard input is at its end or hung up: readable with nothing to read.
bool terminal_input_dead() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLERR | POLLNVAL)) return true;
  int pending = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) < 0) return true;
  return pending == 0;
}

struct TerminalDevice : ConsoleDevice {
  void Present(const Page& shown, const CursorState& cursor) override {
    if (!tstate.open) return;
    tstate.page = shown;
    tstate.cursor = cursor;
    tstate.havePage = true;
    terminal_draw();
  }

  void Bell() override {
    if (tstate.open) beep();
  }

  void Tone(double hertz, double milliseconds) override {
    if (!tstate.open) return;
    if (!tstate.linuxConsole) {
      Bell();
      return;
    }
    // The console's bell plays the tone by itself; a tone still sounding is let finish first.
    auto now = Clock::now();
    if (tstate.toneEnd > now) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(tstate.toneEnd - now);
      timespec ts{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      ppoll(nullptr, 0, &ts, &tstate.waitMask);
    }
    long ms = std::clamp(std::lround(milliseconds), 0L, 1999L);
    if (ms == 0) return;
    long hz = std::lround(hertz);
    terminal_write("\033[10;" + std::to_string(hz) + "]\033[11;" + std::to_string(ms) + "]\a");
    tstate.toneEnd = Clock::now() + std::chrono::milliseconds(ms);
  }

  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (!tstate.open) throw TerminalLost();
    size_t before = out.size();
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      terminal_check_stop();
      terminal_drain(out);
      if (out.size() > before) return true;
      if (timeoutMs == 0) return false;
      timespec ts{};
      timespec* limit = nullptr;
      if (timeoutMs > 0) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        ts = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        limit = &ts;
      }
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int r = ppoll(&p, 1, limit, &tstate.waitMask);
      if (r < 0) {
        if (errno == EINTR) continue;  // a stop signal, a resize (its key comes next)
        throw TerminalLost();
      }
      if (r == 0) continue;  // the deadline check above ends it
      if (p.revents & (POLLERR | POLLNVAL)) throw TerminalLost();
      if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) throw TerminalLost();
      terminal_drain(out);
      if (out.size() > before) return true;
      if (terminal_input_dead()) throw TerminalLost();
    }
  }

  bool MouseAvailable() override { return tstate.open && tstate.mouseAvailable; }

  void SetMouseReporting(bool on) override {
    if (!tstate.open || !tstate.mouseAvailable || on == tstate.mouseOn) return;
    mousemask(on ? kMouseMask : 0, nullptr);
    tstate.mouseOn = on;
  }

  bool HasColors() override { return tstate.colors != 0; }
};

TerminalDevice device;

// A stop signal: remembered; the wait it interrupts ends the run.
void terminal_on_stop(int sig) { stopSignal = sig; }

// A fatal signal: the terminal is restored, then the signal ends the process.
void terminal_on_fatal(int sig) {
  if (!fatalSeen) {
    fatalSeen = 1;
    TerminalClose();
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// An uncaught exception: the terminal is restored before the program ends.
void terminal_on_terminate() {
  TerminalClose();
  std::_Exit(0);  // every end of the program has status 0
}

// Installs the signal handling.
void terminal_install_signals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = terminal_on_stop;
  sigemptyset(&tstate.stopMask);
  for (int sig : kStopSignals) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&tstate.stopMask, sig);
  }
  sigset_t old;
  sigprocmask(SIG_BLOCK, &tstate.stopMask, &old);
  tstate.waitMask = old;
  for (int sig : kStopSignals) sigdelset(&tstate.waitMask, sig);
  sa.sa_handler = terminal_on_fatal;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  std::set_terminate(terminal_on_terminate);
}

}  // namespace

bool TerminalOpen() {
  if (tstate.open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qv-color: standard input and output must be a terminal\n", stderr);
    return false;
  }
  std::setlocale(LC_ALL, "");
  tstate.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  use_extended_names(TRUE);
  tstate.screen = newterm(nullptr, stdout, stdin);
  if (!tstate.screen) {
    const char* name = std::getenv("TERM");
    std::fprintf(stderr, "qv-color: the terminal type \"%s\" is not known\n", name ? name : "");
    return false;
  }
  if (!std::getenv("ESCDELAY")) set_escdelay(50);  // Esc alone within 50 ms unless the user chose otherwise
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  wtimeout(stdscr, 0);
  mouseinterval(0);
  typeahead(-1);  // each update is sent whole, never cut short by pending input
  if (has_colors() && start_color() == OK && COLORS >= 8) tstate.colors = COLORS;
  const char* name = std::getenv("TERM");
  tstate.linuxConsole = name && std::strncmp(name, "linux", 5) == 0;
  tstate.mouseAvailable = terminal_cap("kmous") != nullptr;
  tstate.setShape = terminal_cap("Ss");
  tstate.resetShape = terminal_cap("Se");
  FKeyLayout layout = FKeyLayoutOf(terminal_cap("kf49") != nullptr, terminal_cap("kf20") != nullptr);
  tstate.keys = BuildKeyMap(layout, [](const char* cap) {
    const char* s = terminal_cap(cap);
    return s ? key_defined(s) : 0;
  });
  stopSignal = 0;
  tstate.pairs.clear();  // a new screen has none of the pairs of an earlier one
  tstate.nextPair = 1;
  tstate.open = true;
  terminal_install_signals();
  ConsoleSetDevice(&device);
  return true;
}

void TerminalClose() {
  if (!tstate.open) return;
  tstate.open = false;
  ConsoleSetDevice(nullptr);
  if (tstate.mouseOn) mousemask(0, nullptr);
  tstate.mouseOn = false;
  if (tstate.resetShape && tstate.shape != -1) terminal_write(tstate.resetShape);
  if (tstate.linuxConsole) terminal_write("\033[10]\033[11]");
  curs_set(1);
  endwin();
  sigprocmask(SIG_UNBLOCK, &tstate.stopMask, nullptr);
}
