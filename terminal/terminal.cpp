// The terminal back end: the console device that shows the console's shown
// page on the real terminal and reads its keys and mouse. It keeps what the
// terminal shows and sends only the difference (terminal/writer.h), decodes
// the terminal's bytes itself (terminal/keydecode.h), takes its strings from
// the terminfo entry in use (terminal/terminfo.h) and leaves the terminal as
// it was on every end (terminal/tty.h), its signals and its one wait in
// signals/signals.h. The 80 x 25 picture is centred on a
// larger terminal; on one of 24 rows the console's spare row is left out, and
// on one of 26 rows or more the console's row below stands under the picture.
#include "terminal/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/keycodes.h"
#include "signals/signals.h"
#include "terminal/keydecode.h"
#include "terminal/render.h"
#include "terminal/shellline.h"
#include "terminal/terminfo.h"
#include "terminal/tty.h"
#include "terminal/writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinRows = 24;            // the least the program runs in
constexpr int kDefaultEscDelayMs = 50;  // a lone Esc is Esc after this, unless ESCDELAY says otherwise
constexpr size_t kReadChunk = 4096;
constexpr long kLongestToneMs = 1999;                         // the console's bell takes no longer
constexpr int16_t kRedrawKey = 12;                            // Ctrl-L
constexpr auto kPastePause = std::chrono::milliseconds(500);  // a paste has no gap this long
// The row the cursor is sent to at the end: past any terminal's last row, so
// that the move stops at the last one, whatever the size is by then. Only
// where the entry writes rows as decimal numbers; elsewhere (a row as one
// byte) the last row of the size at the start.
constexpr int kLeaveRow = 999;

// Mouse reporting: button-event tracking (positions while a button is held)
// with SGR reports, and both switched off again.
constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";
// The Linux console's bell: pitch and length, and both back to their defaults.
constexpr const char* kLinuxBellReset = "\033[10]\033[11]";

// Terminals that hold a lone Esc back before they pass it on, named by the
// variable they set in the environment, and for how long: GNU screen for its
// maptimeout (300 ms by default), whether or not the mouse is reported;
// tmux for its escape-time (500 ms by default).
struct EscHold {
  const char* variable;
  int ms;
};
constexpr EscHold kEscHolds[] = {{"STY", 300}, {"TMUX", 500}};
constexpr int kEscHoldMarginMs = 50;  // the hold's timer and the way through the pseudo-terminals

struct TerminalState {
  bool open = false;
  TermStrings strings;
  OutputCharset charset;
  KeyDecoderSetup keys;
  KeyDecoderState keyState;  // a paste under way
  ScreenWriter writer;
  bool mouseOn = false;      // the terminal reports the mouse
  bool mouseWanted = false;  // ... as it should from the next wait on
  int escDelayMs = kDefaultEscDelayMs;
  std::string pending;  // input bytes not yet decoded
  Clock::time_point pendingSince{};
  Clock::time_point lastRead{};  // when the terminal last sent something
  // What was presented last, and the terminal picture made from it.
  Page page{};
  ConsoleRow rowBelow{};
  ConsoleRow rowBelowWanted{};  // ... and what the console hands over for the next Present
  int spareRow = kRows;         // the row a terminal of 24 rows leaves out
  CursorState cursor;
  bool havePage = false;
  Picture picture;
  ScreenLayout layout{};
  bool small = false;  // the notice about the size is on view
  // The mouse buttons (bit 0 left, bit 1 right) passed on as down and not yet
  // as up, and whether their releases are to be passed on (after a resume,
  // and once the notice is gone): a release that came while the program was
  // stopped or the notice showed is lost.
  unsigned buttonsDown = 0;
  bool releaseHeld = false;
  int mouseRow = 1, mouseCol = 1;  // where the pointer was last reported
  int rows = kRows, cols = kCols;  // the terminal's size, asked at the start and after a resize
  Clock::time_point toneEnd{};
};

TerminalState tstate;

// Where the 80 x 25 page sits on a terminal of rows x cols (from 80 x 24 up).
ScreenLayout terminal_layout(int rows, int cols) {
  ScreenLayout l{};
  l.termRows = rows;
  l.termCols = cols;
  l.left = (cols - kCols) / 2;
  l.top = rows >= kRows ? (rows - kRows) / 2 : 0;
  l.droppedRow = rows < kRows ? tstate.spareRow : 0;
  return l;
}

// The terminal row under the picture, 0 when the terminal has none.
int terminal_row_below(const ScreenLayout& l) { return l.termRows > kRows ? l.top + kRows + 1 : 0; }

// The terminal row of a page row, 0 when the layout leaves it out.
int terminal_row_of(const ScreenLayout& l, int pageRow) {
  if (l.droppedRow == 0) return pageRow + l.top;
  if (pageRow == l.droppedRow) return 0;
  return pageRow < l.droppedRow ? pageRow : pageRow - 1;
}

// The page row of a terminal row, 0 outside the page.
int terminal_page_row(const ScreenLayout& l, int termRow) {
  if (l.droppedRow == 0) {
    int r = termRow - l.top;
    return r >= 1 && r <= kRows ? r : 0;
  }
  if (termRow < 1 || termRow > kMinRows) return 0;
  return termRow < l.droppedRow ? termRow : termRow + 1;
}

// The rows of text wrapped to width columns: broken after the last blank
// that fits, or where no blank does, at the width.
std::vector<std::string> terminal_wrap(const std::string& text, int width) {
  std::vector<std::string> rows;
  const size_t w = static_cast<size_t>(std::max(width, 1));
  size_t at = 0;
  while (at < text.size()) {
    size_t rest = text.size() - at;
    if (rest <= w) {
      rows.push_back(text.substr(at));
      break;
    }
    size_t blank = text.rfind(' ', at + w);
    size_t end = blank != std::string::npos && blank > at ? blank : at + w;
    rows.push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return rows;
}

// The notice of a terminal below 80 x 24, each line wrapped to the width.
void terminal_notice(Picture& picture, int rows, int cols) {
  const int colors = tstate.strings.colors;
  PictureReset(picture, rows, cols, colors);
  const std::string lines[] = {
      "qv-color needs a terminal of at least 80 x 24.",
      "This one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
      "Ctrl-C quits.",
  };
  int row = 1;
  for (const std::string& line : lines)
    for (const std::string& part : terminal_wrap(line, cols))
      if (row <= rows) PictureText(picture, row++, 1, part, colors);
}

// The bitmask of page rows that differ between two pages.
uint32_t terminal_changed_rows(const Page& before, const Page& after) {
  uint32_t mask = 0;
  for (int r = 0; r < kRows; ++r)
    if (std::memcmp(&before[r * kCols], &after[r * kCols], kCols * sizeof(Cell)) != 0) mask |= 1u << r;
  return mask;
}

constexpr uint32_t kAllRows = (1u << kRows) - 1;

// The switch of the mouse reporting that is due, "" when none: the terminal
// follows the wanted state when the program waits, so that a switch off and
// on again without a wait between (around a click) sends nothing.
std::string terminal_mouse_switch() {
  if (tstate.mouseWanted == tstate.mouseOn) return "";
  tstate.mouseOn = tstate.mouseWanted;
  return tstate.mouseOn ? kMouseOn : kMouseOff;
}

// Brings the terminal up to date with the last presented page (or the notice).
void terminal_draw(uint32_t changedRows) {
  const int rows = tstate.rows, cols = tstate.cols;
  bool small = rows < kMinRows || cols < kCols;
  TermCursor cursor{};
  if (small) {
    terminal_notice(tstate.picture, rows, cols);
    tstate.layout = ScreenLayout{rows, cols, 0, 0, 0};
    tstate.small = true;
    cursor.visible = false;
    TtyWrite(terminal_mouse_switch() + tstate.writer.Update(tstate.picture, cursor));
    return;
  }
  ScreenLayout l = terminal_layout(rows, cols);
  if (tstate.small || !(l == tstate.layout)) changedRows = kAllRows;
  if (tstate.small) tstate.releaseHeld = true;  // a release under the notice was thrown away
  tstate.small = false;
  tstate.layout = l;
  if (!tstate.havePage) return;
  ComposePicture(tstate.page, l, tstate.charset, tstate.strings.colors, changedRows, tstate.picture);
  if (int below = terminal_row_below(l))
    ComposeRow(tstate.rowBelow.data(), below, l.left, tstate.charset, tstate.strings.colors, tstate.picture);
  const CursorState& c = tstate.cursor;
  int row = terminal_row_of(l, c.row);
  cursor.visible = c.visible && row != 0;
  cursor.row = row == 0 ? 1 : row;
  cursor.col = std::min(c.col, kCols) + l.left;
  cursor.block = CursorIsBlock(c);
  TtyWrite(terminal_mouse_switch() + tstate.writer.Update(tstate.picture, cursor));
}

// Asks the terminal its size (at the start and after a resize or a resume).
void terminal_measure() {
  TtySize(tstate.rows, tstate.cols);
  if (tstate.rows == 0) tstate.rows = kRows, tstate.cols = kCols;  // no answer: the classic size
}

// A resize, a resume from Ctrl-Z: the terminal's picture is unknown, so all of it is drawn again.
void terminal_redraw() {
  tstate.writer.Invalidate();
  terminal_draw(kAllRows);
}

// Takes in the signals of the terminal that came since the last look.
void terminal_take_signals() {
  bool resumed = SignalsTakeResume();
  bool resized = SignalsTakeResize();
  if (resumed || resized) terminal_measure();
  if (resumed && tstate.mouseOn) TtyWrite(kMouseOn);
  if (resumed) tstate.releaseHeld = true;
  if (resumed || resized) terminal_redraw();
}

// Passes on a release of every button still down, where one may have been lost.
void terminal_release_held(std::vector<InputEvent>& out) {
  if (!tstate.releaseHeld) return;
  tstate.releaseHeld = false;
  for (int button = 0; tstate.buttonsDown != 0; ++button) {
    unsigned bit = 1u << button;
    if (!(tstate.buttonsDown & bit)) continue;
    tstate.buttonsDown &= ~bit;
    InputEvent up;
    up.kind = InputEvent::MouseUp;
    up.button = button;
    up.row = tstate.mouseRow;
    up.col = tstate.mouseCol;
    out.push_back(up);
  }
}

// Passes decoded events on in page coordinates; keys and clicks while the
// notice shows are thrown away, Ctrl-L redraws the screen. The terminal's
// signal keys (Ctrl-C, Ctrl-\, Ctrl-Z) reach the program as keys only in the
// forms that bypass the terminal's own signals (CSI u, modifyOtherKeys):
// they raise the signal the terminal would have sent, so they end or
// suspend the run exactly as the signals do.
void terminal_pass(const std::vector<InputEvent>& events, std::vector<InputEvent>& out) {
  for (InputEvent e : events) {
    if (e.kind == InputEvent::Key) {
      if (int sig = TtySignalOfKey(e.key)) {
        raise(sig);
        continue;
      }
    }
    if (tstate.small) continue;
    if (e.kind == InputEvent::Key || e.kind == InputEvent::Paste) {
      if (e.kind == InputEvent::Key && e.key == kRedrawKey) {
        terminal_redraw();
        continue;
      }
      out.push_back(e);
      continue;
    }
    const ScreenLayout& l = tstate.layout;
    int row = terminal_page_row(l, e.row);
    int col = e.col - l.left;
    bool inside = row != 0 && col >= 1 && col <= kCols;
    if (!inside && e.kind == InputEvent::MouseDown) continue;  // a press beside the picture
    if (row == 0) row = e.row - l.top < 1 ? 1 : kRows;         // a move or release beside it: the nearest edge
    e.row = std::clamp(row, 1, kRows);
    e.col = std::clamp(col, 1, kCols);
    bool press = e.kind == InputEvent::MouseDown, release = e.kind == InputEvent::MouseUp;
    if (press || release) {
      unsigned bit = 1u << e.button;
      tstate.buttonsDown = press ? tstate.buttonsDown | bit : tstate.buttonsDown & ~bit;
    }
    tstate.mouseRow = e.row;
    tstate.mouseCol = e.col;
    out.push_back(e);
  }
}

// Decodes what is pending; with delayPassed an unfinished tail is decided too.
void terminal_decode(bool delayPassed, std::vector<InputEvent>& out) {
  std::vector<InputEvent> events;
  size_t used = DecodeInput(tstate.keys, tstate.keyState, tstate.pending, delayPassed, events);
  tstate.pending.erase(0, used);
  tstate.pendingSince = Clock::now();
  terminal_pass(events, out);
}

// Reads what standard input has; throws TerminalLost at its end or on an error.
void terminal_read() {
  char buffer[kReadChunk];
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) throw TerminalLost();
  const auto now = Clock::now();
  // A terminal sends a paste in one burst: bytes after a pause are typed,
  // the paste's end marker was lost.
  if (tstate.keyState.pasting && tstate.pending.empty() && now - tstate.lastRead > kPastePause)
    tstate.keyState.pasting = false;
  tstate.lastRead = now;
  if (tstate.pending.empty()) tstate.pendingSince = now;
  tstate.pending.append(buffer, static_cast<size_t>(n));
}

// How long the next wait may sleep, in nanoseconds (-1: without limit): until
// the deadline (none when timeoutMs < 0, a mere look when it is 0), and with
// bytes of an unfinished sequence pending, no longer than the escape delay.
// False when that delay has passed already.
bool terminal_wait_ns(Clock::time_point deadline, int timeoutMs, long long& waitNs) {
  auto now = Clock::now();
  waitNs = timeoutMs < 0 ? -1 : std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
  if (tstate.pending.empty()) {
    if (timeoutMs == 0) waitNs = 0;
    return true;
  }
  auto escEnd = tstate.pendingSince + std::chrono::milliseconds(tstate.escDelayMs);
  long long escNs = std::chrono::duration_cast<std::chrono::nanoseconds>(escEnd - now).count();
  if (escNs <= 0) return false;
  if (waitNs < 0 || escNs < waitNs) waitNs = escNs;
  return true;
}

// Waits for events as ReadInput does: the signals' notes are looked at before
// every wait, and the wait ends for input, a signal, the deadline or the
// escape delay.
bool terminal_wait_events(std::vector<InputEvent>& out, int timeoutMs) {
  const size_t before = out.size();
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const auto nothing = [&] { return timeoutMs == 0 && tstate.pending.empty(); };
  for (;;) {
    SignalsCheckStop();
    terminal_take_signals();
    terminal_release_held(out);
    if (out.size() > before) return true;
    long long waitNs = 0;
    if (!terminal_wait_ns(deadline, timeoutMs, waitNs)) {
      terminal_decode(true, out);
      continue;
    }
    if (timeoutMs > 0 && waitNs <= 0 && tstate.pending.empty()) return false;
    switch (SignalsWaitInput(STDIN_FILENO, waitNs)) {
      case SignalsWaitEnd::kSignal:  // a stop signal, a resize or a resume: looked at above
        continue;
      case SignalsWaitEnd::kBroken: throw TerminalLost();
      case SignalsWaitEnd::kTimeUp:
        if (nothing()) return false;
        continue;
      case SignalsWaitEnd::kReady: break;
    }
    terminal_read();
    terminal_decode(false, out);
    if (out.size() > before) return true;
    if (nothing()) return false;
  }
}

// The string that enters the program's screen, and the one that leaves it.
// The keypad stays in the user's mode (the decoder reads the cursor keys in
// either form, and the keypad's application strings as its characters).
std::string terminal_enter_string() { return tstate.writer.Enter(); }
std::string terminal_leave_string() {
  int rows = kLeaveRow, cols = 0;
  if (!tstate.strings.features.rowsInDecimal) TtySize(rows, cols);
  std::string leave = kMouseOff + tstate.writer.Leave(rows);
  if (tstate.strings.features.linuxConsole) leave += kLinuxBellReset;
  return leave;
}

struct TerminalDevice : ConsoleDevice {
  // The row below and the spare row, for the Present that follows.
  void PresentBeside(const ConsoleRow& rowBelow, int spareRow) override {
    tstate.rowBelowWanted = rowBelow;
    tstate.spareRow = spareRow;
  }

  // The shown page and the cursor, and with them the console's row below.
  void Present(const Page& shown, const CursorState& cursor) override {
    if (!tstate.open) return;
    uint32_t changed = tstate.havePage ? terminal_changed_rows(tstate.page, shown) : kAllRows;
    bool sameLayout = !tstate.small && terminal_layout(tstate.rows, tstate.cols) == tstate.layout;
    const ConsoleRow& below = tstate.rowBelowWanted;
    if (tstate.havePage && changed == 0 && cursor == tstate.cursor && sameLayout && below == tstate.rowBelow) return;
    tstate.page = shown;
    tstate.rowBelow = below;
    tstate.cursor = cursor;
    tstate.havePage = true;
    terminal_draw(changed);
  }

  void Bell() override {
    if (tstate.open) TtyWrite(tstate.strings.bel.empty() ? "\a" : tstate.strings.bel);
  }

  void Tone(double hertz, double milliseconds) override {
    if (!tstate.open) return;
    if (!tstate.strings.features.linuxConsole) {
      Bell();
      return;
    }
    // The console's bell plays the tone by itself; a tone still sounding is let finish first.
    auto now = Clock::now();
    while (tstate.toneEnd > now && !SignalsStopRequested()) {
      SignalsWaitInput(-1, std::chrono::duration_cast<std::chrono::nanoseconds>(tstate.toneEnd - now).count());
      now = Clock::now();
    }
    long ms = std::clamp(std::lround(milliseconds), 0L, kLongestToneMs);
    if (ms == 0) return;
    // The pitch and length go back to the defaults at once: the tone already
    // sounding keeps its own, and every later bell is the plain one.
    TtyWrite("\033[10;" + std::to_string(std::lround(hertz)) + "]\033[11;" + std::to_string(ms) + "]\a" +
             kLinuxBellReset);
    tstate.toneEnd = Clock::now() + std::chrono::milliseconds(ms);
  }

  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (!tstate.open) throw TerminalLost();
    if (timeoutMs != 0) {
      std::string mouse = terminal_mouse_switch();
      if (!mouse.empty()) TtyWrite(mouse);
    }
    bool got = terminal_wait_events(out, timeoutMs);
    // A stop that came with the keys (Ctrl-C and y in one write: the wait then
    // ends for the key, the signal is taken only as the mask comes back) wins
    // over them.
    SignalsCheckStop();
    return got;
  }

  bool MouseAvailable() override { return tstate.open && tstate.strings.features.reportsMouse; }

  void SetMouseReporting(bool on) override {
    if (tstate.open && tstate.strings.features.reportsMouse) tstate.mouseWanted = on;
  }

  bool HasColors() override { return tstate.strings.colors >= 8; }
};

TerminalDevice device;

// The escape delay in milliseconds: ESCDELAY when set to a number, else the default.
int terminal_esc_delay() {
  const char* text = std::getenv("ESCDELAY");
  if (!text || !*text) return kDefaultEscDelayMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultEscDelayMs;
  return static_cast<int>(ms);
}

}  // namespace

bool TerminalOpen() {
  if (tstate.open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qv-color: standard input and output must be a terminal\n", stderr);
    return false;
  }
  // Only the categories the program uses: the charset, and the language of the system's reasons.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  const char* name = std::getenv("TERM");
  std::string term = name ? name : "";
  TerminalState& t = tstate;
  t = TerminalState{};
  std::vector<KeyString> keys;
  if (term.empty()) {
    std::fputs(name ? "qv-color: TERM is empty; set it to the terminal type (such as xterm)\n"
                    : "qv-color: TERM is not set; set it to the terminal type (such as xterm)\n",
               stderr);
    return false;
  }
  if (!TermStringsLoad(nullptr, t.strings, [&](const TermLookup& look) { keys = KeyStringsFromTerminfo(look); })) {
    WriteShellLine("qv-color: the terminal type \"" + term + "\" is not known", ShellStream::Err, false);
    return false;
  }
  if (!TermCanAddress(t.strings)) {
    WriteShellLine("qv-color: the terminal type \"" + term + "\" cannot place the cursor", ShellStream::Err, false);
    return false;
  }
  t.charset = OutputCharsetForLocale();
  OutputCharsetUseLineDrawing(t.charset, t.strings.acsc, !t.strings.smacs.empty());
  t.keys = KeyDecoderForLocale(std::move(keys));
  t.writer.Setup(t.strings, t.charset, true);  // raw output: a line feed keeps the column
  t.escDelayMs = terminal_esc_delay();
  SignalsInstall();
  if (!TtyEnter(terminal_enter_string(), terminal_leave_string())) {
    std::fputs("qv-color: the terminal's modes cannot be set\n", stderr);
    return false;
  }
  t.open = true;
  terminal_measure();
  ConsoleSetDevice(&device);
  terminal_redraw();
  return true;
}

namespace {

// Takes, and drops, what reaches the program in the time that the terminal
// may hold back an Esc typed before the end (in the farewell, say): it was
// typed for the program and must not reach the shell. A stop ends the wait.
void terminal_take_held_keys() {
  int holdMs = 0;
  for (const EscHold& h : kEscHolds)
    if (std::getenv(h.variable) != nullptr) holdMs = std::max(holdMs, h.ms + kEscHoldMarginMs);
  const auto end = Clock::now() + std::chrono::milliseconds(holdMs);
  for (;;) {
    long long leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
    if (leftNs <= 0 || SignalsStopRequested()) return;
    switch (SignalsWaitInput(STDIN_FILENO, leftNs)) {
      case SignalsWaitEnd::kSignal:  // a resize or a resume changes nothing now
        SignalsTakeResize();
        SignalsTakeResume();
        continue;
      case SignalsWaitEnd::kReady: {
        char buffer[kReadChunk];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
        return;
      }
      case SignalsWaitEnd::kTimeUp:
      case SignalsWaitEnd::kBroken: return;
    }
  }
}

}  // namespace

void TerminalClose() {
  if (!tstate.open) return;
  tstate.open = false;
  ConsoleSetDevice(nullptr);
  terminal_take_held_keys();
  TtyLeave();
}
