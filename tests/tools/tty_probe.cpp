// A small program that exercises the terminal back end through a real
// terminal for the end-to-end tests. It draws a test pattern (colours, every
// control byte, ESC inside a text, box characters), shows each key code it
// reads, the mouse events and the cursor, and acts on a few command keys:
//   q quit   S raise SIGSEGV   A abort   U throw an uncaught exception
//   M mouse reporting on   m off   C block cursor   c underline cursor
//   H hide cursor   V show cursor   B bell   T tone
// Row 9 shows "last: <code> count: <n>"; a '.' (the test's sentinel) puts the
// codes since the previous '.' on row 10 as "group <k>: <codes> |".
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/input.h"
#include "terminal/terminal.h"

namespace {

// Forwards to the terminal and notes the mouse events for row 11.
struct ProbeDevice : ConsoleDevice {
  ConsoleDevice* inner = nullptr;
  std::vector<std::string> mouseLog;
  void PresentBeside(const ConsoleRow& below, int spare) override { inner->PresentBeside(below, spare); }
  void Present(const Page& p, const CursorState& c) override { inner->Present(p, c); }
  void Bell() override { inner->Bell(); }
  void Tone(double h, double ms) override { inner->Tone(h, ms); }
  bool MouseAvailable() override { return inner->MouseAvailable(); }
  void SetMouseReporting(bool on) override { inner->SetMouseReporting(on); }
  bool HasColors() override { return inner->HasColors(); }
  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    size_t before = out.size();
    bool got = inner->ReadInput(out, timeoutMs);
    for (size_t i = before; i < out.size(); ++i) {
      const InputEvent& e = out[i];
      if (e.kind == InputEvent::Key) continue;
      const char* what = e.kind == InputEvent::MouseDown ? "down" : e.kind == InputEvent::MouseUp ? "up" : "move";
      mouseLog.push_back(std::string(what) + " " + std::to_string(e.button) + " " + std::to_string(e.row) + "," +
                         std::to_string(e.col));
    }
    return got;
  }
};

ProbeDevice probe;

// Writes bytes at a cell in an attribute on the shown page.
void probe_put(int row, int col, const std::string& bytes, uint8_t attr = 7) {
  for (size_t i = 0; i < bytes.size() && col + static_cast<int>(i) <= kCols; ++i)
    ConsoleCell(0, row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(bytes[i]), attr};
}

// Blanks a row and writes a text at its start.
void probe_line(int row, const std::string& text) {
  for (int c = 1; c <= kCols; ++c) ConsoleCell(0, row, c) = Cell{' ', 7};
  probe_put(row, 1, text);
}

// The test pattern of rows 1 to 6.
void probe_pattern() {
  probe_line(1, "tty_probe ready");
  for (int n = 0; n < 16; ++n) probe_put(2, 1 + n, "X", static_cast<uint8_t>(n));             // 16 foregrounds
  for (int n = 0; n < 16; ++n) probe_put(3, 1 + n, "X", static_cast<uint8_t>(n << 4 | 0x0F)); // 16 backgrounds
  std::string low;
  for (int b = 0; b < 32; ++b) low += static_cast<char>(b);
  probe_put(4, 1, low);
  probe_put(4, 33, "\x7f");
  probe_put(5, 1, "\x1b[2J\x1b[31mRED\x07\x1b]0;title\x07|", 0x1E);
  probe_put(6, 1, "\xda\xc4\xbf\xb3\xc0\xd9\xc9\xcd\xbb\xba\xc8\xbc\xb0\xb1\xb2\xdb\x18\x19");
  probe_put(7, 1, "\x70\x80\x81\x82\xe1\xe3\xff", 0x07);
  probe_put(8, 1, "rev", 0x70);
  probe_put(8, 5, "bright", 0x0F);
  probe_put(8, 12, "blink", 0x87);
}

}  // namespace

int main() {
  if (!TerminalOpen()) return 0;
  probe.inner = &ConsoleGetDevice();
  ConsoleSetDevice(&probe);
  probe_pattern();
  std::vector<int> group;
  int count = 0, groups = 0;
  try {
    for (;;) {
      probe_line(12, std::string("mouse: ") + (probe.mouseLog.empty() ? "-" : ""));
      std::string log;
      for (size_t i = probe.mouseLog.size() > 4 ? probe.mouseLog.size() - 4 : 0; i < probe.mouseLog.size(); ++i)
        log += probe.mouseLog[i] + "; ";
      probe_put(12, 8, log);
      probe_line(13, std::string("mouse available: ") + (probe.MouseAvailable() ? "yes" : "no"));
      InputWait(-1);
      // Take in the mouse reports (the device has logged them) until the buttons stay put.
      for (MouseButtons prev = InputMouse();;) {
        const MouseButtons& now = InputMouse();
        if (now.left == prev.left && now.right == prev.right) break;
        prev = now;
      }
      if (!InputKeyQueued()) continue;  // mouse events only: shown on the next round
      int16_t k = InputTakeKey();
      count++;
      probe_line(9, "last: " + std::to_string(k) + " count: " + std::to_string(count) + " ");
      if (k == '.') {
        std::string text = "group " + std::to_string(++groups) + ":";
        for (int g : group) text += " " + std::to_string(g);
        probe_line(10, text + " |");
        group.clear();
        continue;
      }
      group.push_back(k);
      switch (k) {
        case 'q': TerminalClose(); return 0;
        case 'S': std::raise(SIGSEGV); break;
        case 'A': std::abort();
        case 'U': throw std::runtime_error("uncaught");
        case 'M': probe.SetMouseReporting(true); break;
        case 'm': probe.SetMouseReporting(false); break;
        case 'C': MoveCursor(std::nullopt, std::nullopt, 1, 1, 12); break;
        case 'c': MoveCursor(std::nullopt, std::nullopt, 1, 11, 12); break;
        case 'H': MoveCursor(std::nullopt, std::nullopt, 0); break;
        case 'V': MoveCursor(std::nullopt, std::nullopt, 1); break;
        case 'B': Beep(); break;
        case 'T': PlayTone(440, 4); break;
        default: break;
      }
    }
  } catch (const RunEnd&) {  // the terminal gone or a stop signal
    TerminalClose();
    return 0;
  }
}
