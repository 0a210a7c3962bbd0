// The end-to-end harness: runs a program (the built qv-color by default) in a
// pseudo-terminal of 80 x 25 under TERM=xterm-256color, with libvterm as the
// terminal, in a fresh temporary folder prepared with given files. Tests send
// real key sequences and mouse clicks, wait for texts, and read back each
// cell's glyph and colours, the cursor, the terminal's modes and the files.
//
//   Pty pty({.files = {{"QV.CFG", bytes}}});
//   pty.Key("F1");
//   ASSERT_TRUE(pty.WaitText("Current Colors Defined"));
//   EXPECT_EQ(pty.Fg(10, 20), 14);
//
// Rows and columns count from 1. Waits take a generous limit and return false
// instead of hanging; nothing here measures time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
  std::string program = QV_BINARY;          // the program to start
  std::vector<std::string> args{};          // its arguments (argv[1]...)
  // Files of the temporary folder: name -> bytes; a name may hold folders ("fido/QV.CFG").
  std::map<std::string, std::string> files{};
  // Environment additions. The program gets ours without LANG, LC_*, ESCDELAY,
  // LINES and COLUMNS, with TERM from `term` and LC_ALL=C.UTF-8 unless set here.
  std::map<std::string, std::string> env{};
  std::string term = "xterm-256color";
  int rows = 25;
  int cols = 80;
  bool stdinTerminal = true;   // false: standard input is /dev/null
  bool stdoutTerminal = true;  // false: standard output goes to a file (StdoutText)
  bool stderrTerminal = true;  // false: standard error goes to a file (StderrText)
  bool utf8Terminal = true;    // false: the terminal takes each byte as one character (8-bit)
  // An existing folder to run in (its files stay, nothing is removed) in place
  // of a fresh temporary one; `files` are still written into it.
  std::string folder{};
};

// When the tests run as root, makes the program start as the user nobody
// (through setpriv; its terminal and folder are open to it already), for the
// cases that root's rights would hide. False when that cannot be done; as
// another user it changes nothing and gives true.
bool RunAsNobody(PtyOptions& options);

class Pty {
 public:
  explicit Pty(PtyOptions options = {});
  ~Pty();  // ends the program if it still runs and removes the folder
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // ---- input ----
  // Sends a named key as xterm sends it: "F1".."F12", "Shift+F1", "Ctrl+F1",
  // "Alt+F1", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
  // "Ins", "Del", "Enter", "KpEnter", "Esc", "Tab", "Shift+Tab", "Backspace",
  // "Ctrl+End", a single character ("a", "é"), or "Alt+x" / "Ctrl+x".
  void Key(std::string_view name);
  // Sends keys one after another.
  void Keys(std::initializer_list<std::string_view> names);
  // Sends text as the keyboard types it (UTF-8).
  void Type(std::string_view text);
  // Sends raw bytes.
  void Send(std::string_view bytes);
  // Mouse button (0 left, 1 right) pressed / released at a cell, sent in the
  // encoding the program enabled (SGR for xterm); nothing while it reports no mouse.
  void MouseDown(int row, int col, int button = 0);
  void MouseUp(int row, int col, int button = 0);
  void Click(int row, int col, int button = 0);
  // Lets the button up without the program hearing of it (a release lost
  // while the program was stopped, say).
  void LoseMouseUp(int row, int col, int button = 0);
  // Moves the mouse to a cell (reported while a button is held, in the modes the program enabled).
  void MouseMove(int row, int col);
  // Turns the wheel with the pointer at a cell, a report a notch: notches < 0 up, > 0 down.
  void Wheel(int row, int col, int notches);
  // Sets a new terminal size (the program gets SIGWINCH).
  void Resize(int rows, int cols);
  // Sends a signal to the program.
  void Signal(int sig);
  // Closes the terminal side (a hang-up for the program).
  void CloseMaster();

  // ---- waiting ----
  // Waits until text shows on the screen; false when it did not within timeoutMs.
  bool WaitText(std::string_view text, int timeoutMs = 10000);
  // Waits until text is no longer on the screen.
  bool WaitGone(std::string_view text, int timeoutMs = 10000);
  // Waits until the program has written nothing for quietMs (take in all output first).
  bool WaitQuiet(int quietMs = 150, int timeoutMs = 10000);
  // Waits for the program's end: its exit status, 128 + n when signal n ended
  // it, -1 when it did not end within timeoutMs.
  int WaitExit(int timeoutMs = 10000);
  bool Running();
  // Waits up to timeoutMs for output and takes it in; true when any came.
  bool WaitOutput(int timeoutMs);

  // ---- the screen ----
  std::string Glyph(int row, int col);  // UTF-8 text of a cell (" " when blank)
  int Fg(int row, int col);             // DOS colour 0..15 (default colour: 7)
  int Bg(int row, int col);             // DOS colour 0..15 (default colour: 0)
  int Attr(int row, int col);           // Bg * 16 + Fg
  bool Bold(int row, int col);
  bool Blink(int row, int col);
  bool Reverse(int row, int col);
  bool Underline(int row, int col);
  std::string RowText(int row);         // a row's text, trailing blanks cut
  std::string ScreenText();             // every row, each ending in '\n'
  std::string ColorMap();               // every row as 80 attributes in hex ("1e1e..."), '\n' each
  bool Contains(std::string_view text); // text somewhere on the screen
  int CursorRow();
  int CursorCol();
  bool CursorVisible();
  int CursorShape();   // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline, 3 bar
  bool AltScreen();    // the alternate screen is on
  int MouseMode();     // VTERM_PROP_MOUSE_*: 0 off
  bool PenReset();     // the current pen has no attributes and default colours
  int Bells();         // bells rung so far
  // Every row's glyphs and visible colours as one string (a blank's text colour is not
  // seen, so it is left out), read from the terminal as it
  // stands without taking in more output (cheap enough to compare after each read).
  std::string Snapshot();
  // Every cell as the terminal shows it, row by row, read like Snapshot.
  struct Cell {
    std::string glyph;  // UTF-8 (" " when blank)
    int fg = 7, bg = 0; // DOS colours as Fg and Bg give them
    bool bold = false, blink = false, reverse = false;
    int fgIndex = -1, bgIndex = -1;  // the colours as the terminal holds them: ANSI numbers, -1 its default
    bool underline = false;
  };
  std::vector<Cell> Cells();
  // The terminal's current pen (its glyph unused), read like Snapshot.
  Cell Pen();

  // ---- the program and its folder ----
  pid_t Pid() const;
  size_t BytesWritten();                  // output bytes the program wrote so far
  // Keeps a copy of the program's raw output from now on (earlier copy dropped).
  void StartCapture();
  std::string Captured();                 // the raw output since StartCapture
  long MaxRssKb();                        // peak resident memory of the ended program (kB), -1 before its end
  std::string Dir() const;                // the temporary folder (the program's cwd)
  std::string ReadFile(const std::string& name);  // "" when missing
  bool FileExists(const std::string& name);
  std::vector<std::string> Files();       // names in the folder, sorted
  std::string StdoutText();               // with stdoutTerminal false
  std::string StderrText();               // with stderrTerminal false

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};
