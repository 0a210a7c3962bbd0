// LineEntryField: the one-line editor at the cursor, with overwrite and insert
// modes, an allowed-character filter, masking, horizontal scrolling, the help
// viewer on F1 and the keys that end the field with their exit codes.
#include <array>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "entry/lineentry.h"
#include "platform/toolkit.h"
#include "screen/screen.h"

namespace {

// Keys that end the field, with the exit code each leaves (0: exitCode unchanged).
struct EndingKey {
  int key;
  int exitCode;
};
constexpr std::array<EndingKey, 9> kEndingKeys = {{
    {key::kEsc, 1},
    {key::F(2), 2},
    {key::kUp, 3},
    {key::kShiftTab, 3},
    {key::kDown, 4},
    {key::kTab, 4},
    {key::kPgUp, 5},
    {key::kPgDn, 6},
    {key::kEnter, 0},
}};

// text padded with spaces or cut to width.
std::string lineentry_fit(const std::string& text, int width) {
  std::string s = text;
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

// Removes leading and trailing blanks (32 only).
std::string lineentry_trim(const std::string& s) {
  size_t from = s.find_first_not_of(' ');
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// What the field shows for its text: the text, or asterisks up to the last
// non-blank character (or up to the cursor when it stands further right).
std::string lineentry_display(const LineEntryState& f) {
  if (!f.mask) return f.text;
  size_t end = f.text.find_last_not_of(' ');
  int n = end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  if (n < f.pos) n = f.pos - 1;
  return lineentry_fit(std::string(static_cast<size_t>(n), '*'), static_cast<int>(f.text.size()));
}

// Puts the typed character c in at pos by the typing rule.
void lineentry_type(LineEntryState& f, char c) {
  size_t at = static_cast<size_t>(f.pos - 1);
  if (f.insert) {
    f.text.insert(at, 1, c);
    f.text.pop_back();
  } else {
    f.text[at] = c;
  }
  if (f.pos < f.width) f.pos++;
}

// Acts on an editing key (not one that ends the field).
void lineentry_edit(LineEntryState& f, int k, const std::string& allowed, int helpTopicFlag,
                    const std::string& helpTopic) {
  size_t at = static_cast<size_t>(f.pos - 1);
  switch (k) {
    case key::kHome: f.pos = 1; break;
    case key::kEnd:
      f.pos = f.width;
      while (f.pos >= 2 && f.text[static_cast<size_t>(f.pos - 2)] == ' ') f.pos--;
      break;
    case key::kLeft: if (f.pos > 1) f.pos--; break;
    case key::kRight: if (f.pos < f.width) f.pos++; break;
    case key::kBackspace:
      if (f.pos > 1) {
        f.text[at - 1] = ' ';
        f.pos--;
      } else {
        Beep();
      }
      break;
    case key::kDel:
      f.text.erase(at, 1);
      f.text.push_back(' ');
      break;
    case key::kCtrlEnd: f.text.replace(at, std::string::npos, f.text.size() - at, ' '); break;
    case key::kIns:
      f.insert = !f.insert;
      f.start = f.insert ? 1 : f.normalStart;
      break;
    case key::kF1: ShowHelp(0, "", helpTopicFlag, helpTopic); break;
    default:
      if (k < 32 || k > 255) {
        Beep();
      } else if (!allowed.empty() && allowed.find(static_cast<char>(k)) == std::string::npos) {
        Beep();
      } else {
        lineentry_type(f, static_cast<char>(k));
      }
  }
}

}  // namespace

// Scrolls the window to the cursor, prints the visible part and places the cursor.
void RedrawLineEntry(LineEntryState& f) {
  if (f.pos < f.first) {
    f.first = f.pos;
    f.last = f.pos + f.visibleWidth - 1;
  } else if (f.pos > f.last) {
    f.last = f.pos;
    f.first = f.pos - f.visibleWidth + 1;
  }
  std::string shown = lineentry_display(f).substr(static_cast<size_t>(f.first - 1),
                                                  static_cast<size_t>(f.visibleWidth));
  MoveCursor(std::nullopt, f.column, 0);
  PrintText(shown, false);
  MoveCursor(std::nullopt, f.column + f.pos - f.first, 1, f.start, f.normalStop);
}

// Edits a text of width characters at the cursor until a key ends the field.
std::string LineEntryField(int width, int& visible, const std::string& defaultText,
                           std::string& allowed, int helpTopicFlag, const std::string& helpTopic,
                           int mask, int& exitCode) {
  if (width < 1) return std::string();  // no text to edit
  LineEntryState f;
  f.width = width;
  f.text = lineentry_fit(defaultText, width);
  allowed = lineentry_trim(allowed);

  int colorFlag = 0, screenMode = 0, videoMemoryKB = 0;
  DetectDisplay(colorFlag, screenMode, videoMemoryKB);
  f.normalStart = screenMode == 2 ? 6 : 11;
  f.normalStop = screenMode == 2 ? 7 : 12;
  f.start = f.normalStart;

  if (visible != 0 && visible >= width) visible = 0;
  f.visibleWidth = visible != 0 ? visible : width;
  f.first = 1;
  f.last = f.visibleWidth;
  f.mask = mask != 0;
  f.column = CursorColumn();
  SetColor(0, 7);
  PrintText(lineentry_display(f).substr(0, static_cast<size_t>(f.visibleWidth)), false);
  MoveCursor(std::nullopt, f.column, 1);

  const int extraKey = exitCode;
  for (bool ended = false; !ended;) {
    int k = WaitKey();
    if (k == extraKey) {
      exitCode = 7;
      ended = true;
    } else {
      for (const EndingKey& e : kEndingKeys)
        if (e.key == k) {
          if (e.exitCode != 0) exitCode = e.exitCode;
          ended = true;
        }
      if (!ended) lineentry_edit(f, k, allowed, helpTopicFlag, helpTopic);
    }
    RedrawLineEntry(f);
  }

  if (exitCode == 1) f.text = lineentry_fit(defaultText, width);
  f.pos = 1;
  RedrawLineEntry(f);
  MoveCursor(std::nullopt, f.column, 0, f.normalStart, f.normalStop);
  SetColor(7, 0);
  return f.text;
}
