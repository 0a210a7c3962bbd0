// LineEntryField: the one-line editor at the cursor, with overwrite and insert
// modes, an allowed-character filter, masking, horizontal scrolling, the help
// viewer on F1, the text a terminal pastes typed in, and the keys that end
// the field with their exit codes.
#include <array>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/input.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "entry/lineentry.h"
#include "toolkit/toolkit.h"
#include "screen/screen.h"

namespace {

constexpr int kKeepExitCode = 0;  // an ending key that leaves exitCode as it came

// Keys that end the field, with the exit code each leaves.
struct EndingKey {
  int key;
  int exitCode;
};
constexpr std::array<EndingKey, 9> kEndingKeys = {{
    {key::kEsc, kLineExitEsc},
    {key::F(2), kLineExitF2},
    {key::kUp, kLineExitUp},
    {key::kShiftTab, kLineExitUp},
    {key::kDown, kLineExitDown},
    {key::kTab, kLineExitDown},
    {key::kPgUp, kLineExitPgUp},
    {key::kPgDn, kLineExitPgDn},
    {key::kEnter, kKeepExitCode},
}};

// The cursor's normal scan lines: 6 to 7 in the CGA's screen mode, 11 to 12 on every other display.
constexpr int kCgaScreenMode = 2;
constexpr int kCgaStart = 6, kCgaStop = 7;
constexpr int kOtherStart = 11, kOtherStop = 12;
constexpr int kInsertStart = 1;  // insert mode: a block from scan line 1 to the normal stop line

// The field's colours (black on light grey) and the colours it leaves (light grey on black).
constexpr int kFieldForeground = 0, kFieldBackground = 7;
constexpr int kPlainForeground = 7, kPlainBackground = 0;

// The KeyCodes of the characters that can be typed.
constexpr int kFirstCharacter = 32, kLastCharacter = 255;

// F1 opens the help viewer in its own colours and with its own title.
constexpr int kHelpOwnColors = 0;
constexpr const char* kHelpOwnTitle = "";

// text padded with spaces or cut to width.
std::string lineentry_fit(const std::string& text, int width) {
  std::string fitted = text;
  fitted.resize(static_cast<size_t>(width), ' ');
  return fitted;
}

// What the field shows for its text: the text, or asterisks up to the last
// non-blank character (or up to the cursor when it stands further right).
std::string lineentry_display(const LineEntryState& field) {
  if (!field.mask) return field.text;
  size_t end = field.text.find_last_not_of(' ');
  int stars = end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  if (stars < field.pos) stars = field.pos - 1;
  return lineentry_fit(std::string(static_cast<size_t>(stars), '*'), static_cast<int>(field.text.size()));
}

// Puts the typed character c in at pos: over the one there, or in insert mode
// pushing the rest right (the last character falls off); then one step right.
void lineentry_type(LineEntryState& field, char c) {
  size_t at = static_cast<size_t>(field.pos - 1);
  if (field.insert) {
    field.text.insert(at, 1, c);
    field.text.pop_back();
  } else {
    field.text[at] = c;
  }
  if (field.pos < field.width) field.pos++;
}

// Acts on an editing key (not one that ends the field).
void lineentry_edit(LineEntryState& field, int code, const std::string& allowed, int helpTopicFlag,
                    const std::string& helpTopic) {
  size_t at = static_cast<size_t>(field.pos - 1);
  switch (code) {
    case key::kHome: field.pos = 1; break;
    case key::kEnd:
      field.pos = field.width;
      while (field.pos >= 2 && field.text[static_cast<size_t>(field.pos - 2)] == ' ') field.pos--;
      break;
    case key::kLeft: if (field.pos > 1) field.pos--; break;
    case key::kRight: if (field.pos < field.width) field.pos++; break;
    case key::kBackspace:
      if (field.pos > 1) {
        field.text[at - 1] = ' ';
        field.pos--;
      } else {
        Beep();
      }
      break;
    case key::kDel:
      field.text.erase(at, 1);
      field.text.push_back(' ');
      break;
    case key::kCtrlEnd: field.text.replace(at, std::string::npos, field.text.size() - at, ' '); break;
    case key::kIns:
      field.insert = !field.insert;
      field.start = field.insert ? kInsertStart : field.normalStart;
      break;
    case key::kF1:
      InputTakePaste(false);  // a paste into the help viewer acts as no key there
      ShowHelp(kHelpOwnColors, kHelpOwnTitle, helpTopicFlag, helpTopic);
      InputTakePaste(true);
      break;
    default:
      if (code < kFirstCharacter || code > kLastCharacter) {
        Beep();
      } else if (!allowed.empty() && allowed.find(static_cast<char>(code)) == std::string::npos) {
        Beep();
      } else {
        lineentry_type(field, static_cast<char>(code));
      }
  }
}

}  // namespace

// Scrolls the window to the cursor, prints the visible part and places the cursor.
void RedrawLineEntry(LineEntryState& field) {
  if (field.pos < field.first) {
    field.first = field.pos;
    field.last = field.pos + field.visibleWidth - 1;
  } else if (field.pos > field.last) {
    field.last = field.pos;
    field.first = field.pos - field.visibleWidth + 1;
  }
  std::string shown = lineentry_display(field).substr(static_cast<size_t>(field.first - 1),
                                                      static_cast<size_t>(field.visibleWidth));
  MoveCursor(std::nullopt, field.startColumn, kCursorHidden);
  PrintText(shown, false);
  MoveCursor(std::nullopt, field.startColumn + field.pos - field.first, kCursorShown, field.start,
             field.normalStop);
}

// Edits a text of width characters at the cursor until a key ends the field.
std::string LineEntryField(int width, int& visible, const std::string& defaultText,
                           std::string& allowed, int helpTopicFlag, const std::string& helpTopic,
                           int mask, int& exitCode) {
  if (width < 1) return std::string();  // no text to edit
  LineEntryState field;
  field.width = width;
  field.text = lineentry_fit(defaultText, width);
  allowed = TrimLeft(TrimRight(allowed));

  int colorFlag = 0, screenMode = 0, videoMemoryKB = 0;
  DetectDisplay(colorFlag, screenMode, videoMemoryKB);
  field.normalStart = screenMode == kCgaScreenMode ? kCgaStart : kOtherStart;
  field.normalStop = screenMode == kCgaScreenMode ? kCgaStop : kOtherStop;
  field.start = field.normalStart;

  if (visible != 0 && visible >= width) visible = 0;
  field.visibleWidth = visible != 0 ? visible : width;
  field.first = 1;
  field.last = field.visibleWidth;
  field.mask = mask != 0;
  field.startColumn = CursorColumn();
  SetColor(kFieldForeground, kFieldBackground);
  PrintText(lineentry_display(field).substr(0, static_cast<size_t>(field.visibleWidth)), false);
  MoveCursor(std::nullopt, field.startColumn, kCursorShown);

  // Text that the terminal pastes is typed into the field, and only here.
  struct PasteTaken {
    PasteTaken() { InputTakePaste(true); }
    ~PasteTaken() { InputTakePaste(false); }
  } pasteTaken;
  const int extraKey = exitCode;
  for (bool ended = false; !ended;) {
    int code = WaitKey();
    if (code == extraKey) {
      exitCode = kLineExitExtraKey;
      ended = true;
    } else {
      for (const EndingKey& ending : kEndingKeys)
        if (ending.key == code) {
          if (ending.exitCode != kKeepExitCode) exitCode = ending.exitCode;
          ended = true;
        }
      if (!ended) lineentry_edit(field, code, allowed, helpTopicFlag, helpTopic);
    }
    RedrawLineEntry(field);
  }

  if (exitCode == kLineExitEsc) field.text = lineentry_fit(defaultText, width);
  field.pos = 1;
  RedrawLineEntry(field);
  MoveCursor(std::nullopt, field.startColumn, kCursorHidden, field.normalStart, field.normalStop);
  SetColor(kPlainForeground, kPlainBackground);
  return field.text;
}
