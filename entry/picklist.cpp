// PickListDialog: the modal chooser. A framed window centred on the screen
// with a list of nine rows, a scroll bar, an OK and a Cancel button; driven by
// the keyboard and, when there is a mouse, by left-button clicks and the
// wheel. An arrow of the scroll bar steps once on the press and repeats while
// it is held, after a first delay, for as long as the list can scroll that
// way; a notch of the wheel steps as a click on an arrow does. Home, End,
// PgUp, PgDn and a typed letter or digit move the bar further. A caller may
// add keys that end the dialog on the selected entry (PickListKeys), where
// the bar starts, and what to show beside the list as the bar moves.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keycodes.h"
#include "entry/entry.h"
#include "toolkit/poll.h"
#include "toolkit/toolkit.h"
#include "screen/screen.h"

namespace {

// The item width: the longest entry, within these bounds.
constexpr int kMinItemWidth = 12, kMaxItemWidth = 36;

// The dialog: rows 5..20, as wide as the items and 24 columns more, centred.
constexpr int kDialogTop = 5, kDialogHeight = 16, kDialogExtraWidth = 24;
constexpr double kScreenMiddle = 40.0;
constexpr int kCaptionColumn = 36;      // " PickList " on the top border
constexpr int kTitleRow = 7;
constexpr int kTitleMiddle = 40;        // the title is centred on this column
constexpr int kTitleMargin = 8;         // the title is cut to the dialog's width less this

// The list box (rows 9..19) and the list rows inside it (10..18).
constexpr int kListBoxTop = 9, kListBoxHeight = 11;
constexpr int kListTop = 10, kListRows = 9, kListBottom = 18;
constexpr int kListBoxExtraWidth = 4;   // the list box is as wide as the items and 4 columns more

// Columns counted from the dialog's left column.
constexpr int kListBoxOffset = 3;       // the list box's left border
constexpr int kListInsideOffset = 4;    // the list box's inside, where the bar starts
constexpr int kTextOffset = 5;          // the entries' text
// Columns counted from the dialog's left column plus the item width.
constexpr int kListRightOffset = 5;     // the last column of the list box's inside
constexpr int kScrollBarOffset = 6;     // the scroll bar, on the list box's right border
constexpr int kButtonOffset = 10;       // the buttons' left border

// The buttons: boxes of 3 rows and 10 columns, their faces on the middle row,
// 6 columns from the second column inside the border.
constexpr int kOkBoxTop = 10, kCancelBoxTop = 16, kButtonHeight = 3, kButtonWidth = 10;
constexpr int kOkRow = 11, kCancelRow = 17;
constexpr int kFaceOffset = 2, kFaceWidth = 6;
constexpr int kOkLabelOffset = 4, kCancelLabelOffset = 2;

// The scroll bar: the arrows on the first and last list rows, the thumb on
// the track between them.
constexpr int kUpArrowRow = kListTop, kDownArrowRow = kListBottom;
constexpr int kTrackTop = 11, kTrackBottom = 17, kTrackRows = kTrackBottom - kTrackTop + 1;
constexpr char kUpArrow = '\x18', kDownArrow = '\x19', kThumb = '\xDB', kTrack = '\xB0';

// Attributes: the highlight on a colour display (yellow on black) and the
// arrows (white on black); the dialog's default colours and its thumb and
// track are black on light grey (kBlackOnGrey).
constexpr int kColorHighlight = 14, kArrowAttr = 15;


enum Focus { kFocusList = 1, kFocusOk = 2, kFocusCancel = 3 };
constexpr int kFocusCount = 3;
// The mouse hot zones, numbered in the order they are tested.
enum Zone { kZoneNone = 0, kZoneList = 1, kZoneOk = 2, kZoneCancel = 3, kZoneUp = 4, kZoneDown = 5 };

// One mouse hot zone: exclusive pixel bounds.
struct HotZone {
  int yLow, yHigh, xLow, xHigh;
};

// The dialog's geometry and run-time state for one call.
struct PickList {
  const PickListEntries* entries;
  int lowerBound, upperBound, count;
  int itemWidth;        // the characters of an entry that a list row shows
  int width, left;      // the dialog's width and left column
  int listLeft, listRight;  // the list box's inside
  int textColumn;
  int scrollBarColumn;
  int buttonColumn;     // the buttons' left border
  int attr, highlight;
  int selected;         // the index of the selected entry
  int barRow;           // the list row (0..8) that shows it, highlighted
  int focus = kFocusList;
  int thumbStep;        // entries a thumb row stands for
  bool mouse;
  bool held = false;       // the left button was down at the last poll
  bool repeating = false;  // a repeat of a held arrow is armed
  int wheel = 0;           // notches of the wheel not yet stepped: down less up
  std::array<HotZone, 5> hotZones{};
  PickListKeys* extra = nullptr;  // the caller's keys and calls, when it has any
  int reported = -1;              // the selection the caller was last told of
};

// Tells the caller of the selection when it has changed since last told.
void picklist_report(PickList& dialog) {
  if (dialog.extra == nullptr || !dialog.extra->shown || dialog.reported == dialog.selected) return;
  dialog.reported = dialog.selected;
  dialog.extra->shown(dialog.selected);
}

// The text of the entry at index i (lowerBound .. upperBound), made in room where it has to be.
std::string_view picklist_text(const PickList& dialog, int i, std::string& room) {
  return dialog.entries->text(i - dialog.lowerBound, room);
}

// The entry at index i cut or filled to the item width; blanks past the end.
std::string picklist_item(const PickList& dialog, int i) {
  std::string room;
  std::string text = i <= dialog.upperBound ? std::string(picklist_text(dialog, i, room)) : std::string();
  text.resize(static_cast<size_t>(dialog.itemWidth), ' ');
  return text;
}

// The left column: the middle less half the width, rounded to the nearest,
// ties to the even neighbour.
int picklist_left(int width) { return static_cast<int>(std::nearbyint(kScreenMiddle - width / 2.0)); }

// The pixel coordinate of the left or top edge of a column or row.
int picklist_pixel(int cell) { return kPixelsPerCell * (cell - 1); }

// The hot zone that holds exactly the cells of rows top..bottom, columns left..right.
HotZone picklist_zone(int top, int left, int bottom, int right) {
  return {picklist_pixel(top - 1), picklist_pixel(bottom + 1), picklist_pixel(left - 1), picklist_pixel(right + 1)};
}

// Recolours the button face on row (kOkRow or kCancelRow).
void picklist_face(int row, const PickList& dialog, int attr) {
  RecolorRect(row, dialog.buttonColumn + kFaceOffset, 1, kFaceWidth, attr);
}

// Puts the focus on a clicked button (kFocusOk or kFocusCancel): its face
// highlighted, the other one's plain.
void picklist_press(PickList& dialog, int button) {
  dialog.focus = button;
  picklist_face(kCancelRow, dialog, button == kFocusCancel ? dialog.highlight : dialog.attr);
  picklist_face(kOkRow, dialog, button == kFocusOk ? dialog.highlight : dialog.attr);
}

// Recolours the bar on its list row.
void picklist_bar(const PickList& dialog, int attr) {
  RecolorRect(kListTop + dialog.barRow, dialog.listLeft, 1, dialog.listRight - dialog.listLeft + 1, attr);
}

// Thumb and track after the list has scrolled.
void picklist_scroll_bar(const PickList& dialog) {
  for (int r = kTrackTop; r <= kTrackBottom; ++r)
    PrintAt(r, dialog.scrollBarColumn, std::string(1, kTrack), kBlackOnGrey);
  int thumbRow = std::min(kTrackBottom, (dialog.selected - dialog.lowerBound) / dialog.thumbStep + kTrackTop);
  PrintAt(thumbRow, dialog.scrollBarColumn, std::string(1, kThumb), kBlackOnGrey);
}

// The thumb after a move of the bar further than one row; a list of fewer
// entries than track rows has no step and never scrolls, so its thumb stays.
void picklist_thumb(const PickList& dialog) {
  if (dialog.thumbStep > 0) picklist_scroll_bar(dialog);
}

// Scrolls the list box's inside one line (direction 0 up, 1 down).
void picklist_scroll(const PickList& dialog, int direction) {
  ScrollRect(direction, kListTop, dialog.listLeft, kListBottom, dialog.listRight, 1, dialog.attr);
}

// Draws the window, the frames, the texts and the scroll bar.
void picklist_draw(const PickList& dialog, const std::string& title) {
  int left = dialog.left;
  OpenWindow(kDialogTop, left, kDialogHeight, dialog.width, dialog.attr, kWindowFrameStyle, kWindowShadowStyle,
             kDefaultDelay);
  DrawFrame(kDialogTop, left, kDialogHeight, dialog.width, kStyleRaised, dialog.attr);
  DrawFrame(kListBoxTop, left + kListBoxOffset, kListBoxHeight, dialog.itemWidth + kListBoxExtraWidth, kStyleSunken,
            dialog.attr);
  DrawFrame(kOkBoxTop, dialog.buttonColumn, kButtonHeight, kButtonWidth, kStyleRaised, dialog.attr);
  DrawFrame(kCancelBoxTop, dialog.buttonColumn, kButtonHeight, kButtonWidth, kStyleRaised, dialog.attr);
  PrintAt(kDialogTop, kCaptionColumn, " PickList ", dialog.attr);
  PrintAt(kTitleRow, kTitleMiddle - static_cast<int>(title.size()) / 2, title, dialog.attr);
  PrintAt(kOkRow, dialog.buttonColumn + kOkLabelOffset, "OK", dialog.attr);
  PrintAt(kCancelRow, dialog.buttonColumn + kCancelLabelOffset, "Cancel", dialog.attr);
  int scrollBar = dialog.scrollBarColumn;
  PrintAt(kUpArrowRow, scrollBar, std::string(1, kUpArrow), kArrowAttr);
  PrintAt(kTrackTop, scrollBar, std::string(1, kThumb), kBlackOnGrey);
  for (int r = kTrackTop + 1; r <= kTrackBottom; ++r) PrintAt(r, scrollBar, std::string(1, kTrack), kBlackOnGrey);
  PrintAt(kDownArrowRow, scrollBar, std::string(1, kDownArrow), kArrowAttr);
}

// Fills the hot zones, each by the cells it covers.
void picklist_fill_zones(PickList& dialog) {
  int faceLeft = dialog.buttonColumn + kFaceOffset, faceRight = faceLeft + kFaceWidth - 1;
  int scrollBar = dialog.scrollBarColumn;
  dialog.hotZones = {{
      // the list rows, from two columns left of the inside to one short of its right end
      picklist_zone(kListTop, dialog.left + 2, kListBottom, dialog.listRight - 1),
      picklist_zone(kOkRow, faceLeft, kOkRow, faceRight),
      picklist_zone(kCancelRow, faceLeft, kCancelRow, faceRight),
      picklist_zone(kUpArrowRow, scrollBar, kUpArrowRow, scrollBar),
      picklist_zone(kDownArrowRow, scrollBar, kDownArrowRow, scrollBar),
  }};
}

// The zone (kZoneList..kZoneDown) that strictly encloses (x, y) first, or kZoneNone.
int picklist_zone_hit(const PickList& dialog, int x, int y) {
  for (size_t i = 0; i < dialog.hotZones.size(); ++i) {
    const HotZone& zone = dialog.hotZones[i];
    if (y > zone.yLow && y < zone.yHigh && x > zone.xLow && x < zone.xHigh) return static_cast<int>(i) + kZoneList;
  }
  return kZoneNone;
}

// Waits for the left button to come up.
void picklist_await_release() {
  int left = -1, right = 0, x = 0, y = 0;
  while (left != 0) MouseStatus(left, right, x, y);
}

// Acts on a click in a zone (the list, OK or Cancel) at pixel row y: the key
// it stands for, or 0 when it only moved the bar (the button is then already up).
int picklist_click(PickList& dialog, int zone, int y) {
  MouseHide();
  int code = 0;
  switch (zone) {
    case kZoneList: {
      int clickedRow = y / kPixelsPerCell + 1 - kListTop;  // the list row, 0..8
      if (clickedRow != dialog.barRow) {
        picklist_bar(dialog, dialog.attr);
        int moved = clickedRow - dialog.barRow;
        if (dialog.selected + moved <= dialog.upperBound) {
          dialog.selected += moved;
          dialog.barRow = clickedRow;
        }
        dialog.focus = kFocusList;
        picklist_face(kOkRow, dialog, dialog.attr);
        picklist_face(kCancelRow, dialog, dialog.attr);
        picklist_bar(dialog, dialog.highlight);
        picklist_report(dialog);
        break;
      }
      [[fallthrough]];  // a click on the highlighted row chooses, as OK does
    }
    case kZoneOk:
      code = key::kEnter;
      picklist_press(dialog, kFocusOk);
      break;
    case kZoneCancel:
      code = key::kEsc;
      picklist_press(dialog, kFocusCancel);
      break;
    default:
      break;
  }
  MouseShow();
  picklist_await_release();
  return code;
}

// Gives the list the focus, as a click on an arrow or a notch of the wheel does.
void picklist_focus_list(PickList& dialog) {
  MouseHide();
  dialog.focus = kFocusList;
  picklist_face(kOkRow, dialog, dialog.attr);
  picklist_face(kCancelRow, dialog, dialog.attr);
  MouseShow();
}

// Arms the repeat of a held arrow for ms (0 disarms it).
void picklist_repeat(PickList& dialog, int ms) {
  if (ms == 0 && !dialog.repeating) return;
  PollRepeatAfter(ms);
  dialog.repeating = ms > 0;
}

// True when the selection can move delta entries from where it stands.
bool picklist_room(const PickList& dialog, int delta) {
  return dialog.selected + delta >= dialog.lowerBound && dialog.selected + delta <= dialog.upperBound;
}

// The left button down on an arrow: Up or Down on the press and whenever the
// armed repeat is due, 0 otherwise. The repeat is armed only while the list
// can go on scrolling that way, so a button held on an arrow at its end
// wakes nothing.
int picklist_arrow(PickList& dialog, int zone, bool pressed) {
  int delta = zone == kZoneUp ? -1 : +1;
  if (!pressed && !PollRepeatDue()) {
    // Back on the arrow with the button still down: the repeat starts again.
    if (!dialog.repeating && picklist_room(dialog, delta)) picklist_repeat(dialog, kRepeatDelayMs);
    return 0;
  }
  picklist_repeat(dialog, picklist_room(dialog, 2 * delta) ? (pressed ? kRepeatDelayMs : kRepeatMs) : 0);
  picklist_focus_list(dialog);
  return delta < 0 ? key::kUp : key::kDown;
}

// One of the wheel's notches: the list takes the focus and the key is Up or
// Down, as a click on an arrow gives it.
int picklist_wheel_step(PickList& dialog) {
  int notch = dialog.wheel < 0 ? -1 : 1;
  dialog.wheel -= notch;
  picklist_focus_list(dialog);
  return notch < 0 ? key::kUp : key::kDown;
}

// Polls keyboard and mouse until a key comes or a click or a notch of the
// wheel stands for one.
int picklist_next_key(PickList& dialog) {
  for (;;) {
    if (dialog.wheel != 0) return picklist_wheel_step(dialog);
    if (KeyReady()) return WaitKey();
    if (!dialog.mouse) continue;
    int left = 0, right = 0, x = 0, y = 0;
    MouseStatus(left, right, x, y);
    dialog.wheel += MouseWheel();
    if (dialog.wheel != 0) return picklist_wheel_step(dialog);  // a press that came with it is seen next round
    bool pressed = left != 0 && !dialog.held;
    dialog.held = left != 0;
    int zone = left == 0 ? kZoneNone : picklist_zone_hit(dialog, x, y);
    if (zone == kZoneUp || zone == kZoneDown) {
      if (int code = picklist_arrow(dialog, zone, pressed)) return code;
      continue;
    }
    picklist_repeat(dialog, 0);
    if (zone == kZoneNone) continue;
    int code = picklist_click(dialog, zone, y);
    dialog.held = false;  // the click waited for the release
    if (code) return code;
  }
}

// Moves the selection one entry down (+1) or up (-1), scrolling at the ends.
void picklist_move(PickList& dialog, int delta) {
  if (dialog.focus != kFocusList) return;
  if (delta > 0 ? dialog.selected >= dialog.upperBound : dialog.selected <= dialog.lowerBound) return;
  picklist_bar(dialog, dialog.attr);
  dialog.selected += delta;
  int edge = delta > 0 ? kListRows - 1 : 0;
  if (dialog.barRow != edge) {
    dialog.barRow += delta;
  } else {
    picklist_scroll(dialog, delta > 0 ? 0 : 1);
    PrintAt(kListTop + edge, dialog.textColumn, picklist_item(dialog, dialog.selected), dialog.attr);
    picklist_scroll_bar(dialog);
  }
  picklist_bar(dialog, dialog.highlight);
}

// Moves the selection to entry target. An entry in view only takes the bar;
// for one out of view the list moves and the bar stays on its row where it
// can, the list not ending in blank rows it could fill. The thumb then stands
// where the selection is.
void picklist_jump(PickList& dialog, int target) {
  if (dialog.focus != kFocusList || target == dialog.selected) return;
  const int top = dialog.selected - dialog.barRow;  // the entry on the first list row
  int newTop = top;
  if (target < top || target > top + kListRows - 1) {
    newTop = top + (target - dialog.selected);
    newTop = std::max(dialog.lowerBound, std::min(newTop, dialog.upperBound - (kListRows - 1)));
    newTop = std::clamp(newTop, target - (kListRows - 1), target);
  }
  picklist_bar(dialog, dialog.attr);
  dialog.selected = target;
  dialog.barRow = target - newTop;
  if (newTop != top) {
    for (int i = 0; i < kListRows; ++i)
      PrintAt(kListTop + i, dialog.textColumn, picklist_item(dialog, newTop + i), dialog.attr);
  }
  picklist_thumb(dialog);
  picklist_bar(dialog, dialog.highlight);
}

// The keys that move the bar further than one row, and the entry each moves it to.
struct PickListJumpKey {
  int16_t code;
  int (*target)(const PickList& dialog);
};
constexpr PickListJumpKey kJumpKeys[] = {
    {key::kHome, [](const PickList& d) { return d.lowerBound; }},
    {key::kEnd, [](const PickList& d) { return d.upperBound; }},
    {key::kPgUp, [](const PickList& d) { return std::max(d.lowerBound, d.selected - kListRows); }},
    {key::kPgDn, [](const PickList& d) { return std::min(d.upperBound, d.selected + kListRows); }},
};

// The frame of the active set's name, which a typed letter looks past.
constexpr std::string_view kActiveFrame = "** ";

// The next entry after the selection, going round, whose name without the
// active set's frame starts with the letter or digit c in either case; the
// selection itself when none does or c is neither.
int picklist_next_starting(const PickList& dialog, int c) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (!letter && !(c >= '0' && c <= '9')) return dialog.selected;
  const std::string wanted = UpperCase(std::string(1, static_cast<char>(c)));
  std::string room;
  for (int step = 1; step <= dialog.count; ++step) {
    int i = dialog.lowerBound + (dialog.selected - dialog.lowerBound + step) % dialog.count;
    std::string_view name = picklist_text(dialog, i, room);
    if (name.starts_with(kActiveFrame)) name.remove_prefix(kActiveFrame.size());
    if (!name.empty() && UpperCase(name.substr(0, 1)) == wanted) return i;
  }
  return dialog.selected;
}

// Where a key that is none of the six of the dialog moves the selection: a
// jump key's entry, a letter's or digit's next entry, else the selection itself.
int picklist_key_target(const PickList& dialog, int code) {
  for (const PickListJumpKey& k : kJumpKeys)
    if (k.code == code) return k.target(dialog);
  return picklist_next_starting(dialog, code);
}

// Tab (+1) and Shift-Tab (-1) walk the focus ring list -> OK -> Cancel.
void picklist_focus_step(PickList& dialog, int delta) {
  int next = (dialog.focus - kFocusList + delta + kFocusCount) % kFocusCount + kFocusList;
  auto faceAttr = [&](int f) { return f == next ? dialog.highlight : dialog.attr; };
  if (dialog.focus == kFocusOk || next == kFocusOk) picklist_face(kOkRow, dialog, faceAttr(kFocusOk));
  if (dialog.focus == kFocusCancel || next == kFocusCancel)
    picklist_face(kCancelRow, dialog, faceAttr(kFocusCancel));
  dialog.focus = next;
}

// The dialog's geometry for entries: the item width, the columns of its
// parts, the thumb's step; the title is cut to the room it has.
PickList picklist_geometry(const PickListEntries& entries, int lowerBound, std::string& title) {
  PickList dialog;
  dialog.entries = &entries;
  dialog.lowerBound = lowerBound;
  dialog.count = entries.count;
  dialog.upperBound = dialog.lowerBound + dialog.count - 1;
  dialog.itemWidth = kMinItemWidth;
  std::string room;
  for (int n = 0; n < entries.count; ++n)
    dialog.itemWidth = std::max(dialog.itemWidth, static_cast<int>(entries.text(n, room).size()));
  dialog.itemWidth = std::min(dialog.itemWidth, kMaxItemWidth);
  dialog.width = dialog.itemWidth + kDialogExtraWidth;
  dialog.left = picklist_left(dialog.width);
  dialog.listLeft = dialog.left + kListInsideOffset;
  dialog.listRight = dialog.left + dialog.itemWidth + kListRightOffset;
  dialog.textColumn = dialog.left + kTextOffset;
  dialog.scrollBarColumn = dialog.left + dialog.itemWidth + kScrollBarOffset;
  dialog.buttonColumn = dialog.left + dialog.itemWidth + kButtonOffset;
  int titleWidth = dialog.width - kTitleMargin;
  if (static_cast<int>(title.size()) > titleWidth) title.resize(static_cast<size_t>(titleWidth));
  dialog.thumbStep = dialog.count / kTrackRows;
  return dialog;
}

// The dialog's colours: attr (0: the default, which attr then holds) and the
// highlight, which is yellow on black on a colour display or with the default.
void picklist_colors(PickList& dialog, int& attr) {
  int colorFlag = 0, screenMode = 0, videoMemoryKB = 0;
  DetectDisplay(colorFlag, screenMode, videoMemoryKB);
  if (attr == 0) attr = kBlackOnGrey;
  dialog.attr = attr;
  dialog.highlight = (attr == kBlackOnGrey || colorFlag != 0) ? kColorHighlight : kBlackOnGrey;
}

// The first entries in the list box, the bar on the first of them.
void picklist_fill_list(PickList& dialog) {
  dialog.selected = dialog.lowerBound;
  dialog.barRow = 0;
  ScrollRect(1, kListTop, dialog.listLeft, kListBottom, dialog.listRight, 0, dialog.attr);
  for (int i = 0; i < kListRows; ++i)
    PrintAt(kListTop + i, dialog.textColumn, picklist_item(dialog, dialog.selected + i), dialog.attr);
  picklist_bar(dialog, dialog.highlight);
}

// True when code is one of the caller's end keys and ends the dialog here:
// on an entry from its first one on, with the focus on the list, and taken
// by the caller. It is then kept as the key that ended it.
bool picklist_ends_on(PickList& dialog, int code) {
  PickListKeys* extra = dialog.extra;
  if (extra == nullptr || dialog.focus != kFocusList || dialog.selected < extra->firstEntry) return false;
  if (std::find(extra->endKeys.begin(), extra->endKeys.end(), code) == extra->endKeys.end()) return false;
  if (extra->takes && !extra->takes(code, dialog.selected)) return false;
  extra->key = code;
  return true;
}

// Takes keys until Enter or Esc (or an end key of the caller); true when the
// dialog was cancelled (Esc, or Enter on Cancel).
bool picklist_run(PickList& dialog) {
  for (;;) {
    picklist_report(dialog);
    const int code = picklist_next_key(dialog);
    if (picklist_ends_on(dialog, code)) return false;
    switch (code) {
      case key::kDown: picklist_move(dialog, +1); break;
      case key::kUp: picklist_move(dialog, -1); break;
      case key::kTab: picklist_focus_step(dialog, +1); break;
      case key::kShiftTab: picklist_focus_step(dialog, -1); break;
      case key::kEnter: return dialog.focus == kFocusCancel;
      case key::kEsc: return true;
      default:  // the keys that move the bar further; any other key is ignored silently
        picklist_jump(dialog, picklist_key_target(dialog, code));
        break;
    }
  }
}

}  // namespace

// Runs the dialog: choice gets the chosen index or -1; the screen under it is
// restored before it returns.
void PickListDialog(int& choice, std::string& title, const PickListEntries& entries, int& attr, int& mouse,
                    int lowerBound, PickListKeys* extra) {
  if (entries.count <= 0) {  // nothing to choose from
    choice = -1;
    return;
  }
  PickList dialog = picklist_geometry(entries, lowerBound, title);
  picklist_colors(dialog, attr);
  picklist_draw(dialog, title);
  dialog.mouse = mouse != 0;
  if (dialog.mouse) {
    picklist_fill_zones(dialog);
    MouseSaveState();
    mouse = MouseReset();
    dialog.mouse = mouse != 0;
  }
  picklist_fill_list(dialog);
  dialog.extra = extra;
  if (extra != nullptr) {
    extra->key = 0;
    if (extra->start > dialog.lowerBound && extra->start <= dialog.upperBound) picklist_jump(dialog, extra->start);
  }
  if (dialog.mouse) MouseShow();

  bool cancelled = picklist_run(dialog);
  choice = cancelled ? -1 : dialog.selected;
  picklist_repeat(dialog, 0);
  CloseWindow(kDefaultDelay);
  if (mouse != 0) MouseRestoreState();
}

void PickListDialog(int& choice, std::string& title, const std::vector<std::string>& entries, int& attr, int& mouse,
                    int lowerBound, PickListKeys* extra) {
  const PickListEntries held{static_cast<int>(entries.size()), [&entries](int n, std::string&) {
                               return std::string_view(entries[static_cast<size_t>(n)]);
                             }};
  PickListDialog(choice, title, held, attr, mouse, lowerBound, extra);
}
