// Module ENTRY: the pick-list dialog and the line-entry field. Arguments that
// the widgets correct or report through are passed by reference and written
// back into the caller's variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a caller adds to the pick list's own keys: keys that end the dialog
// on the selected entry (only from firstEntry on and with the focus on the
// list; elsewhere they are ignored silently, as every key the dialog does not
// use), the entry the bar starts on, and a call whenever the selection changes.
struct PickListKeys {
  std::vector<int16_t> endKeys;
  int firstEntry = 0;
  // Asked for an end key on the selected entry: true ends the dialog with
  // that entry and key; false goes on (the caller has said why, or there was
  // nothing to do). None: every end key ends it.
  std::function<bool(int key, int selected)> takes;
  // Called with the selected entry once the list is drawn and after each move.
  std::function<void(int selected)> shown;
  int start = 0;  // the entry the bar starts on (lowerBound when outside the entries)
  int key = 0;    // out: the end key that ended the dialog, 0 for any other end
};

// The entries of a pick list, read where their owner holds them: how many,
// and the text of entry n (0 .. count - 1), a view valid until the next call
// (into room where the text has to be made).
struct PickListEntries {
  int count = 0;
  std::function<std::string_view(int n, std::string& room)> text;
};

// The modal chooser: choice gets the chosen index (lowerBound ..
// lowerBound + entries.size() - 1) or -1. title is cut in place to the
// dialog's width - 8; attr 0 becomes kBlackOnGrey (112); a non-zero mouse flag becomes the
// result of the mouse reset. extra, when given, adds its end keys, its start
// entry and its call on each move.
void PickListDialog(int& choice, std::string& title, const PickListEntries& entries, int& attr, int& mouse,
                    int lowerBound = 0, PickListKeys* extra = nullptr);
// The same for entries held as strings.
void PickListDialog(int& choice, std::string& title, const std::vector<std::string>& entries, int& attr, int& mouse,
                    int lowerBound = 0, PickListKeys* extra = nullptr);

// How the line-entry field was left: its exitCode on return (Enter leaves
// exitCode as it came).
constexpr int kLineExitEsc = 1;        // the text is also put back to the default
constexpr int kLineExitF2 = 2;
constexpr int kLineExitUp = 3;         // Up or Shift-Tab
constexpr int kLineExitDown = 4;       // Down or Tab
constexpr int kLineExitPgUp = 5;
constexpr int kLineExitPgDn = 6;
constexpr int kLineExitExtraKey = 7;   // the key whose KeyCode came in exitCode

// The one-line editor at the cursor; returns the text, exactly width characters.
// visible >= width becomes 0; allowed is trimmed of spaces in place; exitCode
// brings an extra exit key and returns how the field was left.
std::string LineEntryField(int width, int& visible, const std::string& defaultText,
                           std::string& allowed, int helpTopicFlag, const std::string& helpTopic,
                           int mask, int& exitCode);

// The field's redraw step (see entry/lineentry.cpp).
struct LineEntryState;
void RedrawLineEntry(LineEntryState& field);
