// The pseudo-terminal + libvterm harness of the end-to-end tests.
#include "tests/e2e/harness.h"

#include "console/cp437.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The DOS colour of each of the terminal's sixteen palette colours.
constexpr int kDosOfAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Named keys and the libvterm key that types them.
struct NamedKey {
  std::string_view name;
  VTermKey key;
};
// Pty::Key compares these names whole and with case, after it has removed the modifiers. F1 to F12
// are not listed because Key works out their number.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VTERM_KEY_ENTER},  {"Tab", VTERM_KEY_TAB},         {"Backspace", VTERM_KEY_BACKSPACE},
    {"Esc", VTERM_KEY_ESCAPE},   {"Up", VTERM_KEY_UP},           {"Down", VTERM_KEY_DOWN},
    {"Left", VTERM_KEY_LEFT},    {"Right", VTERM_KEY_RIGHT},     {"Ins", VTERM_KEY_INS},
    {"Del", VTERM_KEY_DEL},      {"Home", VTERM_KEY_HOME},       {"End", VTERM_KEY_END},
    {"PgUp", VTERM_KEY_PAGEUP},  {"PgDn", VTERM_KEY_PAGEDOWN},   {"KpEnter", VTERM_KEY_KP_ENTER},
};

// Modifier prefixes of key names.
struct NamedModifier {
  std::string_view prefix;
  VTermModifier mod;
};
constexpr NamedModifier kModifiers[] = {
    {"Shift+", VTERM_MOD_SHIFT}, {"Ctrl+", VTERM_MOD_CTRL}, {"Alt+", VTERM_MOD_ALT}};


// Decodes the first UTF-8 character of s (0 when s is not one character).
uint32_t harness_single_char(std::string_view s) {
  if (s.empty()) return 0;
  auto b = static_cast<unsigned char>(s[0]);
  // The lead byte fixes the length, and the size check below rejects anything longer or shorter,
  // so a word such as "Foo" gives 0. For the bytes C3 A9 the length is 2 and the result (0x03 <<
  // 6) | 0x29 = 0xE9.
  size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (s.size() != len) return 0;
  uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

// The DOS colour of a vterm colour, or -1 for one outside the sixteen.
int harness_dos_color(const VTermColor& c, int defaultColor) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return defaultColor;
  // ANSI and DOS swap the red and blue bits: ANSI 1 (red) is DOS 4, ANSI 4 (blue) is DOS 1.
  // Palette entries from 16 up and RGB colours fall through to -1.
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return kDosOfAnsi[c.indexed.idx];
  return -1;
}

// The ANSI number of a vterm colour, -1 for the default one.
int harness_ansi_color(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  // -100 marks an RGB colour, kept apart from the -1 of the default colour and from the palette
  // numbers, which start at 0.
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -100;
}

// The bytes at the end of data that begin a character or an escape sequence
// and do not finish it: libvterm takes a sequence cut between two writes
// wrongly (a UTF-8 character cut after its second byte becomes U+FFFD, an
// ESC at the end of one write loses the rest), so they wait for the next output.
size_t harness_unfinished_tail(const std::string& data, bool utf8) {
  // An ESC further back than this no longer holds output back, so a sequence that never ends
  // cannot stop the screen from updating for good.
  constexpr size_t kLookBack = 64;
  size_t from = data.size() > kLookBack ? data.size() - kLookBack : 0;
  size_t esc = data.rfind('\x1b');
  if (esc != std::string::npos && esc >= from) {
    size_t i = esc + 1;
    if (i == data.size()) return data.size() - esc;
    if (data[i] == '[') {
      // Looks for the byte that ends a CSI sequence. "ESC [ 1 ; 3" has none, so all 5 bytes wait;
      // once an "m" follows, nothing is held back.
      for (++i; i < data.size(); ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x40 && b <= 0x7E) break;  // the final byte
      }
      if (i == data.size()) return data.size() - esc;
    } else if (data[i] == '(' || data[i] == ')' || data[i] == '#') {
      // These three introducers need exactly one more byte.
      if (i + 1 == data.size()) return data.size() - esc;
    }
  }
  // In a terminal without UTF-8 each byte is a character of its own, so none can be cut.
  if (!utf8) return 0;
  // A UTF-8 lead byte without all of its continuation bytes.
  for (size_t back = 1; back <= 3 && back <= data.size(); ++back) {
    auto b = static_cast<unsigned char>(data[data.size() - back]);
    // Steps back over continuation bytes to the lead byte. With E2 94 at the end, the lead is
    // found at back = 2 and wants 3 bytes, so 2 are held; with E2 94 80 it is found at back = 3
    // and nothing is held.
    if ((b & 0xC0) == 0x80) continue;
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return len > back ? back : 0;
  }
  return 0;
}

// libvterm acts only on the first mode of a DEC private mode set or reset
// ("CSI ? 1006 ; 1000 h"); this splits such sequences into one a mode. An
// unfinished sequence at the end stays in carry for the next output.
std::string harness_split_modes(std::string& carry, std::string_view data) {
  // The held bytes go in front of the new ones, so a sequence cut between two reads is whole again
  // here.
  std::string in = carry + std::string(data);
  carry.clear();
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t esc = in.find("\x1b[?", i);
    if (esc == std::string::npos) {
      out.append(in, i, std::string::npos);
      break;
    }
    out.append(in, i, esc - i);
    size_t j = esc + 3;
    while (j < in.size() && (std::isdigit(static_cast<unsigned char>(in[j])) || in[j] == ';')) ++j;
    // Only digits and semicolons up to the end of the data: the final byte is still to come. A cut
    // before the "?" does not match the search above; harness_unfinished_tail catches that one in
    // Pump.
    if (j == in.size()) {
      carry = in.substr(esc);
      break;
    }
    std::string params = in.substr(esc + 3, j - esc - 3);
    if ((in[j] == 'h' || in[j] == 'l') && params.find(';') != std::string::npos) {
      std::stringstream ps(params);
      // "ESC [ ? 1006 ; 1000 h" becomes "ESC [ ? 1006 h" and "ESC [ ? 1000 h": same order, same
      // final byte.
      for (std::string mode; std::getline(ps, mode, ';');) out += "\x1b[?" + mode + in[j];
    } else {
      out.append(in, esc, j + 1 - esc);
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

// Joins the emulated terminal, the master side of the pseudo-terminal and the child process.
// Output travels from master through Pump into libvterm, which calls back for properties and
// bells; keys and answers travel from libvterm through OnOutput and Write to master. The callbacks
// hold this object's address, so it must not move while vt lives.
struct Pty::Impl {
  PtyOptions options;
  std::string base;  // the temporary folder; the program runs in base/run
  std::string dir;
  int master = -1;
  pid_t pid = -1;
  // Set by Reap alone. From then on the system may give the process number to another process, so
  // pid must not be signalled or waited for again.
  bool exited = false;
  int status = -1;
  long maxRssKb = -1;  // from the ended program's resource usage
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool cursorVisible = true;
  bool altScreen = false;
  int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int mouseMode = VTERM_PROP_MOUSE_NONE;
  int bells = 0;
  size_t bytes = 0;
  bool capturing = false;
  std::string captured;  // raw output since StartCapture
  std::string carry;  // an unfinished mode sequence of the last output
  bool muted = false;  // what the terminal answers or types is dropped

  static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible = val->boolean; break;
      case VTERM_PROP_ALTSCREEN: self->altScreen = val->boolean; break;
      case VTERM_PROP_CURSORSHAPE: self->cursorShape = val->number; break;
      case VTERM_PROP_MOUSE: self->mouseMode = val->number; break;
      default: break;
    }
    return 1;
  }
  static int OnBell(void* user) {
    static_cast<Impl*>(user)->bells++;
    return 1;
  }
  // What the terminal answers or types goes to the program.
  static void OnOutput(const char* s, size_t len, void* user) {
    auto* self = static_cast<Impl*>(user);
    // Called for keys and mouse events, and also from within vterm_input_write when the program
    // asks the terminal a question, so Write can run in the middle of a Pump.
    if (!self->muted) self->Write(std::string_view(s, len));
  }

  // Writes bytes to the program's terminal, taking in its output meanwhile.
  void Write(std::string_view data) {
    // The master does not block. When its buffer is full, the program may itself be stuck writing
    // output that nobody reads, so Pump drains that side before the next try. With the master
    // closed the bytes are dropped, and any other error drops the rest.
    while (!data.empty() && master >= 0) {
      ssize_t n = write(master, data.data(), data.size());
      if (n > 0) {
        data.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        Pump(10);
      } else {
        return;
      }
    }
  }

  // Takes in the program's output, waiting up to timeoutMs for the first
  // bytes; true when any came.
  bool Pump(int timeoutMs) {
    if (master < 0) return false;
    bool got = false;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // Only the wait for the first bytes uses the timeout; after that the loop takes what is
      // already there and returns.
      int r = poll(&p, 1, got ? 0 : timeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || !(p.revents & POLLIN)) return got;
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return got;  // EIO: the program's side is closed
      bytes += static_cast<size_t>(n);
      // Captured before the sequences are split or held back, so tests see exactly the bytes the
      // program sent.
      if (capturing) captured.append(buf, static_cast<size_t>(n));
      std::string fed = harness_split_modes(carry, std::string_view(buf, static_cast<size_t>(n)));
      // A non-empty carry already holds a cut mode sequence and must not be overwritten. Otherwise
      // the unfinished end of this output moves into carry and is put in front of the next read.
      if (carry.empty()) {
        size_t keep = harness_unfinished_tail(fed, options.utf8Terminal);
        carry = fed.substr(fed.size() - keep);
        fed.resize(fed.size() - keep);
      }
      vterm_input_write(vt, fed.data(), fed.size());
      got = true;
    }
  }

  // Notes the program's end if it has ended.
  bool Reap() {
    // A process can be waited for only once, so its result is kept and later calls answer from it.
    if (exited || pid < 0) return exited;
    int st = 0;
    rusage usage{};
    if (wait4(pid, &st, WNOHANG, &usage) == pid) {
      exited = true;
      maxRssKb = usage.ru_maxrss;
      // The shell's convention: an ordinary exit gives its own code, and death by signal 9 gives
      // 128 + 9 = 137.
      status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    }
    return exited;
  }

  VTermScreenCell CellAt(int row, int col) {
    // Takes in waiting output first, so two calls in a row may see different screens. Rows and
    // columns count from 1 here and from 0 in libvterm.
    Pump(0);
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }

  // Where standard output goes when it is no terminal.
  std::string StdoutPath() const { return base.empty() ? dir + "/.stdout" : base + "/stdout"; }
  // Where standard error goes when it is no terminal.
  std::string StderrPath() const { return base.empty() ? dir + "/.stderr" : base + "/stderr"; }

  void Start();
};

// Prepares folder, emulated terminal, pseudo-terminal, environment and argument list before the
// fork, so the child has little left to do but system calls until it becomes the program. Throws
// when a temporary folder, a pseudo-terminal or a process cannot be had.
void Pty::Impl::Start() {
  if (!options.folder.empty()) {
    dir = options.folder;  // base stays empty: nothing is removed at the end
  } else {
    char tmpl[] = "/tmp/qv-e2e-XXXXXX";
    // mkdtemp writes the final name over the X's, which is why the template is a writable array.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    base = tmpl;
    dir = base + "/run";
    fs::create_directory(dir);
  }
  for (const auto& [name, content] : options.files) {
    // A file name may contain folders, such as "a/b.txt"; they are made first.
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << content;
  }

  vt = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt, options.utf8Terminal ? 1 : 0);
  vterm_output_set_callback(vt, OnOutput, this);
  screen = vterm_obtain_screen(vt);
  state = vterm_obtain_state(vt);
  // Static because libvterm keeps the pointer and does not copy the table.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, OnTermProp, OnBell, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  // Keeps bold from turning a dark colour into its bright one, so Fg gives the colour the program
  // chose and Bold is reported separately.
  vterm_state_set_bold_highbright(state, 0);

  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal. O_CLOEXEC
  // closes the child's copy of the master at exec; if the program held one, closing ours would not
  // hang up its terminal.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pty");
  char slave[128];
  if (ptsname_r(master, slave, sizeof slave) != 0) throw std::runtime_error("no pty name");
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  // Set before the fork, so the program finds the right size from its first query.
  ioctl(master, TIOCSWINSZ, &ws);

  // The environment: ours, with TERM, a UTF-8 locale unless one is given, and the additions.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string_view::npos) env[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
  }
  for (auto it = env.begin(); it != env.end();) {
    // Variables that would let the tester's own session show through: curses, for one, prefers
    // LINES and COLUMNS to the size of the terminal.
    static const std::set<std::string> kDropped = {"ESCDELAY", "LINES", "COLUMNS", "TMUX", "STY", "LANG", "LANGUAGE"};
    bool drop = it->first.rfind("LC_", 0) == 0 || kDropped.count(it->first);
    it = drop ? env.erase(it) : std::next(it);
  }
  env["TERM"] = options.term;
  env["LC_ALL"] = "C.UTF-8";
  // The test's additions come last and win. LC_ALL overrides LANG and the other LC_ variables, so
  // a test that wants another locale must set LC_ALL itself.
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers lead into the strings of envText, which must not change or grow until execve. The
  // same holds for argText below.
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = {options.program};
  argText.insert(argText.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argText) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string stdoutPath = StdoutPath();
  std::string stderrPath = StderrPath();

  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only the leader of a session without a terminal can take one with TIOCSCTTY. The program
    // then gets the terminal's signals, such as those for a resize or a hang-up.
    setsid();
    int s = open(slave, O_RDWR);
    if (s < 0) _exit(126);
    ioctl(s, TIOCSCTTY, 0);
    int in = options.stdinTerminal ? s : open("/dev/null", O_RDONLY);
    int out = options.stdoutTerminal ? s : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = options.stderrTerminal ? s : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(errors, 2);
    // Ignored signals and the signal mask survive exec, so without this the program would inherit
    // whatever the test runner has set.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // execve does not search PATH, so options.program has to be a path. It is looked up after the
    // chdir, which makes a relative one count from the run folder.
    execve(argv[0], argv.data(), envp.data());
    // 127 tells that the program could not be started, 126 that its terminal or folder failed.
    // _exit skips the exit handlers and buffered output copied from the test process.
    _exit(127);
  }
  // Write relies on this: a full buffer must give EAGAIN, not block the test.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

Pty::Pty(PtyOptions options) : impl(std::make_unique<Impl>()) {
  impl->options = std::move(options);
  impl->Start();
}

Pty::~Pty() {
  // Reap comes first, so a process that has already ended is neither killed nor waited for again.
  // SIGKILL cannot be caught, so the waitpid below does not hang on a program that ignores other
  // signals.
  if (impl->pid > 0 && !impl->Reap()) {
    kill(impl->pid, SIGKILL);
    waitpid(impl->pid, nullptr, 0);
  }
  if (impl->master >= 0) close(impl->master);
  if (impl->vt) vterm_free(impl->vt);
  std::error_code ec;
  // The error_code form does not throw for a file that cannot be removed, which matters in a
  // destructor. A folder given by the test has an empty base and is left alone.
  if (!impl->base.empty()) fs::remove_all(impl->base, ec);
}

void Pty::Key(std::string_view name) {
  VTermModifier mod = VTERM_MOD_NONE;
  // Strips prefixes until none fits, so modifiers may come in either order: "Ctrl+Shift+Left"
  // equals "Shift+Ctrl+Left". A prefix must have something after it, so "Ctrl++" is Ctrl with the
  // plus key.
  for (bool again = true; again;) {
    again = false;
    for (const NamedModifier& m : kModifiers) {
      if (name.size() > m.prefix.size() && name.substr(0, m.prefix.size()) == m.prefix) {
        mod = static_cast<VTermModifier>(mod | m.mod);
        name.remove_prefix(m.prefix.size());
        again = true;
      }
    }
  }
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) {
      // libvterm picks the bytes by the modes it has seen the program set, and sends them through
      // OnOutput. Key does not take in output itself, so a test that depends on a mode should
      // first wait for the program's screen.
      vterm_keyboard_key(impl->vt, k.key, mod);
      return;
    }
  }
  if (name.size() >= 2 && name[0] == 'F') {
    // "F10" gives 10. A name such as "Foo" gives 0, falls through to the single character and ends
    // in the exception; a lone "F" is too short for this branch and is typed as a letter.
    int n = std::atoi(std::string(name.substr(1)).c_str());
    if (n >= 1 && n <= 12) {
      vterm_keyboard_key(impl->vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
      return;
    }
  }
  uint32_t c = harness_single_char(name);
  if (!c) throw std::invalid_argument("unknown key name: " + std::string(name));
  vterm_keyboard_unichar(impl->vt, c, mod);
}

void Pty::Keys(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) Key(n);
}

// The bytes go straight to the program and bypass libvterm's keyboard, so nothing is translated: a
// line feed stays a line feed, unlike the Enter key.
void Pty::Type(std::string_view text) { impl->Write(text); }

void Pty::Send(std::string_view bytes) { impl->Write(bytes); }

void Pty::MouseDown(int row, int col, int button) {
  // Takes in any request for mouse reports first; libvterm sends none until it has seen one.
  impl->Pump(0);
  // A button report carries the pointer's last position, so the move must come before the button.
  // It can cause a report of its own if the program asked for motion.
  vterm_mouse_move(impl->vt, row - 1, col - 1, VTERM_MOD_NONE);
  vterm_mouse_button(impl->vt, button == 0 ? 1 : 3, true, VTERM_MOD_NONE);
}

void Pty::MouseUp(int row, int col, int button) {
  impl->Pump(0);
  vterm_mouse_move(impl->vt, row - 1, col - 1, VTERM_MOD_NONE);
  vterm_mouse_button(impl->vt, button == 0 ? 1 : 3, false, VTERM_MOD_NONE);
}

void Pty::LoseMouseUp(int row, int col, int button) {
  // libvterm still notes the release, so its next press counts as a new one, but the report never
  // reaches the program. Answers to queries that arrive during this call are dropped as well.
  impl->muted = true;
  MouseUp(row, col, button);
  impl->muted = false;
}

void Pty::MouseMove(int row, int col) {
  impl->Pump(0);
  vterm_mouse_move(impl->vt, row - 1, col - 1, VTERM_MOD_NONE);
}

void Pty::Wheel(int row, int col, int notches) {
  constexpr int kWheelUp = 4, kWheelDown = 5;  // libvterm's buttons of the wheel
  impl->Pump(0);
  vterm_mouse_move(impl->vt, row - 1, col - 1, VTERM_MOD_NONE);
  // One press for each notch and no release, as terminals report a wheel. Negative counts turn it
  // up, positive ones down, and 0 only moves the pointer.
  for (int i = 0; i < std::abs(notches); ++i)
    vterm_mouse_button(impl->vt, notches < 0 ? kWheelUp : kWheelDown, true, VTERM_MOD_NONE);
}

void Pty::Click(int row, int col, int button) {
  MouseDown(row, col, button);
  MouseUp(row, col, button);
}

void Pty::Resize(int rows, int cols) {
  // Output drawn for the old size is taken in while the screen still has that size. libvterm is
  // resized before the ioctl, because the ioctl makes the kernel send SIGWINCH and the program may
  // redraw at once.
  impl->Pump(0);
  vterm_set_size(impl->vt, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(impl->master, TIOCSWINSZ, &ws);
}

void Pty::Signal(int sig) {
  if (impl->pid > 0 && !impl->Reap()) kill(impl->pid, sig);
}

void Pty::CloseMaster() {
  // Saves the last output, since nothing can be read after the close. The screen stays readable:
  // with master at -1, Pump returns false at once and Write drops its bytes.
  impl->Pump(0);
  if (impl->master >= 0) close(impl->master);
  impl->master = -1;
}

bool Pty::WaitText(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Contains(text)) return true;
    if (Clock::now() >= deadline) return false;
    // Gives up before the deadline once the program has ended. The second Pump fetches what it
    // wrote between the first Pump and its end; only when that is empty too is the answer final.
    if (!impl->Pump(50) && impl->Reap() && !impl->Pump(0)) return Contains(text);
  }
}

// Mirrors WaitText. The text may well stay on the screen after the program ends, and then the
// answer is false without waiting for the deadline.
bool Pty::WaitGone(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!Contains(text)) return true;
    if (Clock::now() >= deadline) return false;
    if (!impl->Pump(50) && impl->Reap() && !impl->Pump(0)) return !Contains(text);
  }
}

bool Pty::WaitQuiet(int quietMs, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    // Any output starts the quiet period afresh. The deadline is checked only between periods, so
    // the call can last up to quietMs beyond it.
    if (!impl->Pump(quietMs)) return true;
  }
  return false;
}

int Pty::WaitExit(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!impl->Reap()) {
    if (Clock::now() >= deadline) return -1;
    if (impl->master >= 0) {
      // Keeps reading while it waits: a program blocked on a full terminal buffer would never
      // reach its exit. With the master closed Pump does not wait, so the sleep below keeps the
      // loop from spinning.
      impl->Pump(20);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The program can end with output still in the buffer, which the screen checks after this call
  // need.
  while (impl->Pump(0)) {
  }
  return impl->status;
}

bool Pty::Running() { return !impl->Reap(); }

bool Pty::WaitOutput(int timeoutMs) { return impl->Pump(timeoutMs); }

std::string Pty::Glyph(int row, int col) {
  VTermScreenCell cell = impl->CellAt(row, col);
  // A cell never written to, or erased, holds no character; it reads as a blank.
  if (cell.chars[0] == 0) return " ";
  std::string s;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) Utf8Append(s, cell.chars[i]);
  return s;
}

int Pty::Fg(int row, int col) { return harness_dos_color(impl->CellAt(row, col).fg, 7); }
int Pty::Bg(int row, int col) { return harness_dos_color(impl->CellAt(row, col).bg, 0); }
// The layout of a DOS attribute: 14 on 1 gives 1 * 16 + 14 = 30. It means something only when both
// colours are among the sixteen, as either may be -1.
int Pty::Attr(int row, int col) { return Bg(row, col) * 16 + Fg(row, col); }
bool Pty::Bold(int row, int col) { return impl->CellAt(row, col).attrs.bold; }
bool Pty::Blink(int row, int col) { return impl->CellAt(row, col).attrs.blink; }
bool Pty::Reverse(int row, int col) { return impl->CellAt(row, col).attrs.reverse; }
bool Pty::Underline(int row, int col) { return impl->CellAt(row, col).attrs.underline != 0; }

std::string Pty::RowText(int row) {
  std::string s;
  int cols = 0, rows = 0;
  vterm_get_size(impl->vt, &rows, &cols);
  for (int c = 1; c <= cols; ++c) s += Glyph(row, c);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Pty::ScreenText() {
  int cols = 0, rows = 0;
  vterm_get_size(impl->vt, &rows, &cols);
  std::string s;
  // RowText has cut the blanks at the end of each row, and the line feeds keep rows apart. So
  // Contains and the waits built on it cannot find a text that runs over two rows or one that ends
  // in a row's trailing blanks.
  for (int r = 1; r <= rows; ++r) s += RowText(r) + "\n";
  return s;
}

std::string Pty::ColorMap() {
  int cols = 0, rows = 0;
  vterm_get_size(impl->vt, &rows, &cols);
  std::string s;
  char hex[4];
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      int fg = Fg(r, c), bg = Bg(r, c);
      // Two characters a cell, background first: 14 on 1 prints as "1e". If either colour is
      // outside the sixteen, both turn into question marks.
      std::snprintf(hex, sizeof hex, "%c%c", fg < 0 || bg < 0 ? '?' : "0123456789abcdef"[bg],
                    fg < 0 || bg < 0 ? '?' : "0123456789abcdef"[fg]);
      s += hex;
    }
    s += '\n';
  }
  return s;
}

bool Pty::Contains(std::string_view text) { return ScreenText().find(text) != std::string::npos; }

int Pty::CursorRow() {
  impl->Pump(0);
  VTermPos pos;
  vterm_state_get_cursorpos(impl->state, &pos);
  return pos.row + 1;
}

int Pty::CursorCol() {
  impl->Pump(0);
  VTermPos pos;
  vterm_state_get_cursorpos(impl->state, &pos);
  return pos.col + 1;
}

bool Pty::CursorVisible() {
  impl->Pump(0);
  return impl->cursorVisible;
}

int Pty::CursorShape() {
  impl->Pump(0);
  return impl->cursorShape;
}

bool Pty::AltScreen() {
  impl->Pump(0);
  return impl->altScreen;
}

int Pty::MouseMode() {
  impl->Pump(0);
  return impl->mouseMode;
}

// Looks at the attributes the next character would get, not at the cells on the screen: this is
// what a program leaves to whatever writes to the terminal after it.
bool Pty::PenReset() {
  impl->Pump(0);
  VTermValue v;
  for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_ITALIC}) {
    vterm_state_get_penattr(impl->state, a, &v);
    if (v.boolean) return false;
  }
  vterm_state_get_penattr(impl->state, VTERM_ATTR_UNDERLINE, &v);
  if (v.number) return false;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_FOREGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) return false;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_BACKGROUND, &v);
  return VTERM_COLOR_IS_DEFAULT_BG(&v.color);
}

int Pty::Bells() {
  impl->Pump(0);
  return impl->bells;
}

// Three characters a cell: the glyph, then text and background colour as letters from 'A' for 0,
// so 7 is 'H' and a colour outside the sixteen is '@'. Reads the screen without a Pump, so all
// cells belong to one moment; waiting for the output is up to the caller.
std::string Pty::Snapshot() {
  int cols = 0, rows = 0;
  vterm_get_size(impl->vt, &rows, &cols);
  std::string s;
  VTermScreenCell cell{};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      vterm_screen_get_cell(impl->screen, VTermPos{r, c}, &cell);
      // Erased cells and written spaces look the same, so they must compare as equal.
      bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
      if (blank) {
        s += ' ';
      } else {
        Utf8Append(s, cell.chars[0]);
      }
      // A blank's text colour cannot be seen (unless it is reversed into the background).
      bool fgSeen = !blank || cell.attrs.reverse || cell.attrs.underline;
      s += fgSeen ? static_cast<char>(harness_dos_color(cell.fg, 7) + 'A') : '-';
      s += static_cast<char>(harness_dos_color(cell.bg, 0) + 'A');
    }
    s += '\n';
  }
  return s;
}

// Row after row, so the cell at row r and column c, counted from 1, has the index (r - 1) * cols +
// c - 1. Like Snapshot it takes in no new output, and it keeps every attribute and all combining
// characters.
std::vector<Pty::Cell> Pty::Cells() {
  int cols = 0, rows = 0;
  vterm_get_size(impl->vt, &rows, &cols);
  std::vector<Cell> cells;
  cells.reserve(static_cast<size_t>(rows * cols));
  VTermScreenCell cell{};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      vterm_screen_get_cell(impl->screen, VTermPos{r, c}, &cell);
      Cell out;
      if (cell.chars[0] != 0) {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) Utf8Append(out.glyph, cell.chars[i]);
      } else {
        out.glyph = " ";
      }
      out.fg = harness_dos_color(cell.fg, 7);
      out.bg = harness_dos_color(cell.bg, 0);
      out.bold = cell.attrs.bold;
      out.blink = cell.attrs.blink;
      out.reverse = cell.attrs.reverse;
      out.underline = cell.attrs.underline != 0;
      // Tells the default colour (-1) from palette colour 7, which fg reports as 7 in both cases.
      out.fgIndex = harness_ansi_color(cell.fg);
      out.bgIndex = harness_ansi_color(cell.bg);
      cells.push_back(std::move(out));
    }
  }
  return cells;
}

// The pen as it stands after the output taken in so far; unlike PenReset it does not read more.
// The glyph is left empty.
Pty::Cell Pty::Pen() {
  Cell pen;
  VTermValue v;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_BOLD, &v);
  pen.bold = v.boolean;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_BLINK, &v);
  pen.blink = v.boolean;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_REVERSE, &v);
  pen.reverse = v.boolean;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_UNDERLINE, &v);
  pen.underline = v.number != 0;
  vterm_state_get_penattr(impl->state, VTERM_ATTR_FOREGROUND, &v);
  pen.fgIndex = harness_ansi_color(v.color);
  pen.fg = harness_dos_color(v.color, 7);
  vterm_state_get_penattr(impl->state, VTERM_ATTR_BACKGROUND, &v);
  pen.bgIndex = harness_ansi_color(v.color);
  pen.bg = harness_dos_color(v.color, 0);
  return pen;
}

pid_t Pty::Pid() const { return impl->pid; }

void Pty::StartCapture() {
  // Output already waiting belongs to the time before the capture and must be read before the flag
  // is set.
  impl->Pump(0);
  impl->captured.clear();
  impl->capturing = true;
}

std::string Pty::Captured() {
  impl->Pump(0);
  return impl->captured;
}

long Pty::MaxRssKb() {
  // The figure comes with the end of the process, so the result stays -1 while the program runs.
  impl->Reap();
  return impl->maxRssKb;
}

size_t Pty::BytesWritten() {
  impl->Pump(0);
  return impl->bytes;
}

std::string Pty::Dir() const { return impl->dir; }

std::string Pty::ReadFile(const std::string& name) {
  // A missing file reads as empty text, just like an empty one; FileExists tells them apart.
  std::ifstream f(impl->dir + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Pty::FileExists(const std::string& name) { return fs::exists(impl->dir + "/" + name); }

std::vector<std::string> Pty::Files() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(impl->dir)) names.push_back(e.path().filename().string());
  // The directory iterator promises no order, so the names are sorted for comparison. Subfolders
  // appear by name, without their contents.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pty::StdoutText() {
  // The file exists only if the program ran with stdoutTerminal off; otherwise the text is empty
  // and the output is on the screen.
  std::ifstream f(impl->StdoutPath(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Pty::StderrText() {
  std::ifstream f(impl->StderrPath(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Call before building the Pty, as it rewrites the options. False means the test runs as root but
// cannot drop to the other user, and the options are then unchanged; for a user other than root
// there is nothing to do.
bool RunAsNobody(PtyOptions& options) {
  if (::geteuid() != 0) return true;
  constexpr const char* kSetpriv = "/usr/bin/setpriv";
  if (::access(kSetpriv, X_OK) != 0 || ::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr)
    return false;
  // The program and its arguments become setpriv's own. setpriv replaces itself with the program,
  // so the process number, signals and exit status still belong to the program under test.
  std::vector<std::string> args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  options.program = kSetpriv;
  options.args = std::move(args);
  return true;
}
