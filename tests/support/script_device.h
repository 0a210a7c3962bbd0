// A console device for tests: it plays a script of input events and records
// what the program sent (bells, tones, presents). A wait without limit on an
// exhausted script fails the test instead of hanging; timed waits return at once.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/device.h"

// Not a std::exception, so that no error trap of the program mistakes it for a failure of the run.
struct ScriptExhausted {
  const char* what() const { return "the test script has no more input"; }
};

struct ScriptDevice : ConsoleDevice {
  // The script: input events, and pauses of virtual time between them.
  struct Step {
    InputEvent event;
    int pauseMs = 0;  // > 0: a pause, not an event
  };
  std::deque<Step> script;
  long virtualMs = 0;  // virtual time that timed waits have spent
  int bells = 0;
  std::vector<std::pair<double, double>> tones;  // hertz, milliseconds
  int presents = 0;
  int blockingWaits = 0;  // waits without limit
  bool mouse = true;
  bool colors = true;
  bool reporting = false;

  ScriptDevice() { ConsoleSetDevice(this); }
  ~ScriptDevice() override { ConsoleSetDevice(nullptr); }

  // Queues keys (KeyCodes).
  ScriptDevice& Keys(std::initializer_list<int> codes) {
    for (int k : codes) script.push_back({InputEvent{InputEvent::Key, static_cast<int16_t>(k)}});
    return *this;
  }
  // Queues the bytes of a text as character keys.
  ScriptDevice& Type(const std::string& text) {
    for (unsigned char ch : text) script.push_back({InputEvent{InputEvent::Key, static_cast<int16_t>(ch)}});
    return *this;
  }
  ScriptDevice& Press(int row, int col, int button = 0) {
    script.push_back({InputEvent{InputEvent::MouseDown, 0, button, row, col}});
    return *this;
  }
  ScriptDevice& Release(int row, int col, int button = 0) {
    script.push_back({InputEvent{InputEvent::MouseUp, 0, button, row, col}});
    return *this;
  }
  // Virtual time in which nothing happens: timed waits use it up.
  ScriptDevice& Pause(int ms) {
    script.push_back({InputEvent{}, ms});
    return *this;
  }
  // One notch of the wheel at a cell: -1 up, +1 down.
  ScriptDevice& Wheel(int notch, int row = 1, int col = 1) {
    script.push_back({InputEvent{InputEvent::MouseWheel, 0, notch, row, col}});
    return *this;
  }
  // A press and a release at one cell.
  ScriptDevice& Click(int row, int col) { return Press(row, col).Release(row, col); }

  void Present(const Page&, const CursorState&) override { presents++; }
  void Bell() override { bells++; }
  void Tone(double hertz, double ms) override { tones.emplace_back(hertz, ms); }
  bool MouseAvailable() override { return mouse; }
  void SetMouseReporting(bool on) override { reporting = on; }
  bool HasColors() override { return colors; }

  bool ReadInput(std::vector<InputEvent>& out, int timeoutMs) override {
    if (timeoutMs < 0) blockingWaits++;
    // A non-blocking read sees nothing new: events arrive only when the program waits.
    if (timeoutMs == 0) return false;
    while (!script.empty() && script.front().pauseMs > 0) {
      Step& pause = script.front();
      if (timeoutMs > 0 && pause.pauseMs > timeoutMs) {
        pause.pauseMs -= timeoutMs;
        virtualMs += timeoutMs;
        return false;
      }
      virtualMs += pause.pauseMs;
      script.pop_front();
    }
    if (script.empty()) {
      if (timeoutMs < 0) throw ScriptExhausted();
      virtualMs += timeoutMs;
      return false;
    }
    out.push_back(script.front().event);
    script.pop_front();
    return true;
  }
};

// The text of a row of a console page, columns from..to (both from 1).
inline std::string RowText(int page, int row, int from = 1, int to = kCols) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(ConsoleCell(page, row, c).ch);
  return s;
}
