// PickListDialog: the modal chooser. A framed window centred on the screen
// with a list of nine rows, a scroll bar, an OK and a Cancel button; driven by
// the keyboard and, when there is a mouse, by left-button clicks. An arrow of
// the scroll bar steps once on the press and repeats while it is held, after
// a first delay, for as long as the list can scroll that way.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "console/keycodes.h"
#include "entry/entry.h"
#include "platform/poll.h"
#include "platform/toolkit.h"
#include "screen/screen.h"

namespace {

constexpr int kTop = 5, kHeight = 16;
constexpr int kListTop = 10, kListRows = 9, kListBottom = 18;
constexpr int kOkRow = 11, kCancelRow = 17;
constexpr int kArrowAttr = 15, kBarAttr = 112;
constexpr char kUpArrow = '\x18', kDownArrow = '\x19', kThumb = '\xDB', kTrack = '\xB0';

enum Focus { kFocusList = 1, kFocusOk = 2, kFocusCancel = 3 };
// The mouse hot zones, numbered in the order they are tested.
enum Zone { kZoneNone = 0, kZoneList = 1, kZoneOk = 2, kZoneCancel = 3, kZoneUp = 4, kZoneDown = 5 };

// One mouse hot zone: exclusive pixel bounds.
struct HotZone {
  int yLow, yHigh, xLow, xHigh;
};

// The dialog's geometry and run-time state for one call.
struct PickList {
  const std::vector<std::string>* entries;
  int lb, ub, count;
  int s;          // item width
  int width, left;
  int attr, highlight;
  int d, e;       // button column, scroll-bar column
  int sel, bar;   // selected index D and bar row p (0..8)
  int focus = kFocusList;
  int step;       // thumb step
  bool mouse;
  bool held = false;       // the left button was down at the last poll
  bool repeating = false;  // a repeat of a held arrow is armed
  std::array<HotZone, 5> zones{};
};

// The entry at index i cut or filled to s characters; s blanks past the end.
std::string picklist_item(const PickList& p, int i) {
  std::string text = i <= p.ub ? (*p.entries)[static_cast<size_t>(i - p.lb)] : std::string();
  text.resize(static_cast<size_t>(p.s), ' ');
  return text;
}

// The left column: 40 - W / 2 rounded to the nearest, ties to the even neighbour.
int picklist_left(int width) { return static_cast<int>(std::nearbyint(40.0 - width / 2.0)); }

// Recolours the button face on row (OK 11, Cancel 17).
void picklist_face(int row, const PickList& p, int attr) { RecolorRect(row, p.d + 2, 1, 6, attr); }

// Recolours the bar on list row p.
void picklist_bar(const PickList& p, int attr) {
  RecolorRect(kListTop + p.bar, p.left + 4, 1, p.s + 2, attr);
}

// Thumb and track after the list has scrolled.
void picklist_scroll_bar(const PickList& p) {
  for (int r = 11; r <= 17; ++r) PrintAt(r, p.e, std::string(1, kTrack), kBarAttr);
  PrintAt(std::min(17, (p.sel - p.lb) / p.step + 11), p.e, std::string(1, kThumb), kBarAttr);
}

// Scrolls the list interior one line (direction 0 up, 1 down).
void picklist_scroll(const PickList& p, int direction) {
  ScrollRect(direction, kListTop, p.left + 4, kListBottom, p.left + p.s + 5, 1, p.attr);
}

// Draws the window, the frames, the texts and the scroll bar; fills the zones.
void picklist_draw(PickList& p, const std::string& title) {
  int l = p.left;
  OpenWindow(kTop, l, kHeight, p.width, p.attr, 4, 4, -1);
  DrawFrame(kTop, l, kHeight, p.width, 5, p.attr);
  DrawFrame(9, l + 3, 11, p.s + 4, 9, p.attr);
  DrawFrame(10, p.d, 3, 10, 5, p.attr);
  DrawFrame(16, p.d, 3, 10, 5, p.attr);
  PrintAt(kTop, 36, " PickList ", p.attr);
  PrintAt(7, 40 - static_cast<int>(title.size()) / 2, title, p.attr);
  PrintAt(kOkRow, p.d + 4, "OK", p.attr);
  PrintAt(kCancelRow, p.d + 2, "Cancel", p.attr);
  PrintAt(10, p.e, std::string(1, kUpArrow), kArrowAttr);
  PrintAt(11, p.e, std::string(1, kThumb), kBarAttr);
  for (int r = 12; r <= 17; ++r) PrintAt(r, p.e, std::string(1, kTrack), kBarAttr);
  PrintAt(18, p.e, std::string(1, kDownArrow), kArrowAttr);
}

// The number (1..5) of the first zone that strictly encloses (x, y), or 0.
int picklist_zone_hit(const PickList& p, int x, int y) {
  for (size_t i = 0; i < p.zones.size(); ++i) {
    const HotZone& z = p.zones[i];
    if (y > z.yLow && y < z.yHigh && x > z.xLow && x < z.xHigh) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Waits for the left button to come up.
void picklist_await_release() {
  int left = -1, right = 0, x = 0, y = 0;
  while (left != 0) MouseStatus(left, right, x, y);
}

// Acts on a click in zone z (the list, OK or Cancel) at pixel row y: the key
// it stands for, or 0 when it only moved the bar (the button is then already up).
int picklist_click(PickList& p, int z, int y) {
  MouseHide();
  int k = 0;
  switch (z) {
    case kZoneList: {
      int r = y / 8 - 9;
      if (r != p.bar) {
        picklist_bar(p, p.attr);
        if (p.sel + (r - p.bar) <= p.ub) {
          p.sel += r - p.bar;
          p.bar = r;
        }
        p.focus = kFocusList;
        picklist_face(kOkRow, p, p.attr);
        picklist_face(kCancelRow, p, p.attr);
        picklist_bar(p, p.highlight);
        break;
      }
      [[fallthrough]];  // a click on the highlighted row chooses, as OK does
    }
    case kZoneOk:
      k = key::kEnter;
      p.focus = kFocusOk;
      picklist_face(kCancelRow, p, p.attr);
      picklist_face(kOkRow, p, p.highlight);
      break;
    case kZoneCancel:
      k = key::kEsc;
      p.focus = kFocusCancel;
      picklist_face(kCancelRow, p, p.highlight);
      picklist_face(kOkRow, p, p.attr);
      break;
    default:
      break;
  }
  MouseShow();
  picklist_await_release();
  return k;
}

// Arms the repeat of a held arrow for ms (0 disarms it).
void picklist_repeat(PickList& p, int ms) {
  if (ms == 0 && !p.repeating) return;
  PollRepeatAfter(ms);
  p.repeating = ms > 0;
}

// True when the selection can move delta entries from where it stands.
bool picklist_room(const PickList& p, int delta) { return p.sel + delta >= p.lb && p.sel + delta <= p.ub; }

// The left button down on an arrow: Up or Down on the press and whenever the
// armed repeat is due, 0 otherwise. The repeat is armed only while the list
// can go on scrolling that way, so a button held on an arrow at its end
// wakes nothing.
int picklist_arrow(PickList& p, int zone, bool pressed) {
  int delta = zone == kZoneUp ? -1 : +1;
  if (!pressed && !PollRepeatDue()) {
    // Back on the arrow with the button still down: the repeat starts again.
    if (!p.repeating && picklist_room(p, delta)) picklist_repeat(p, kRepeatDelayMs);
    return 0;
  }
  picklist_repeat(p, picklist_room(p, 2 * delta) ? (pressed ? kRepeatDelayMs : kRepeatMs) : 0);
  MouseHide();
  p.focus = kFocusList;
  picklist_face(kOkRow, p, p.attr);
  picklist_face(kCancelRow, p, p.attr);
  MouseShow();
  return delta < 0 ? key::kUp : key::kDown;
}

// Polls keyboard and mouse until a key comes or a click stands for one.
int picklist_next_key(PickList& p) {
  for (;;) {
    if (KeyReady()) return WaitKey();
    if (!p.mouse) continue;
    int left = 0, right = 0, x = 0, y = 0;
    MouseStatus(left, right, x, y);
    bool pressed = left != 0 && !p.held;
    p.held = left != 0;
    int z = left == 0 ? kZoneNone : picklist_zone_hit(p, x, y);
    if (z == kZoneUp || z == kZoneDown) {
      if (int k = picklist_arrow(p, z, pressed)) return k;
      continue;
    }
    picklist_repeat(p, 0);
    if (z == kZoneNone) continue;
    int k = picklist_click(p, z, y);
    p.held = false;  // the click waited for the release
    if (k) return k;
  }
}

// Moves the selection one entry down (+1) or up (-1), scrolling at the ends.
void picklist_move(PickList& p, int delta) {
  if (p.focus != kFocusList) return;
  if (delta > 0 ? p.sel >= p.ub : p.sel <= p.lb) return;
  picklist_bar(p, p.attr);
  p.sel += delta;
  int edge = delta > 0 ? kListRows - 1 : 0;
  if (p.bar != edge) {
    p.bar += delta;
  } else {
    picklist_scroll(p, delta > 0 ? 0 : 1);
    PrintAt(kListTop + edge, p.left + 5, picklist_item(p, p.sel), p.attr);
    picklist_scroll_bar(p);
  }
  picklist_bar(p, p.highlight);
}

// Tab (+1) and Shift-Tab (-1) walk the focus ring list -> OK -> Cancel.
void picklist_focus_step(PickList& p, int delta) {
  int next = (p.focus - 1 + delta + 3) % 3 + 1;
  auto faceAttr = [&](int f) { return f == next ? p.highlight : p.attr; };
  if (p.focus == kFocusOk || next == kFocusOk) picklist_face(kOkRow, p, faceAttr(kFocusOk));
  if (p.focus == kFocusCancel || next == kFocusCancel) picklist_face(kCancelRow, p, faceAttr(kFocusCancel));
  p.focus = next;
}

}  // namespace

// Runs the dialog: choice gets the chosen index or -1; the screen under it is
// restored before it returns.
void PickListDialog(int& choice, std::string& title, const std::vector<std::string>& entries,
                    int& attr, int& mouse, int lowerBound) {
  if (entries.empty()) {  // nothing to choose from
    choice = -1;
    return;
  }
  PickList p;
  p.entries = &entries;
  p.lb = lowerBound;
  p.count = static_cast<int>(entries.size());
  p.ub = p.lb + p.count - 1;
  p.s = 12;
  for (const std::string& entry : entries) p.s = std::max(p.s, static_cast<int>(entry.size()));
  p.s = std::min(p.s, 36);

  int colorFlag = 0, screenMode = 0, videoMemoryKB = 0;
  DetectDisplay(colorFlag, screenMode, videoMemoryKB);
  if (attr == 0) attr = 112;
  p.attr = attr;
  p.highlight = (attr == 112 || colorFlag != 0) ? 14 : 112;

  p.width = p.s + 24;
  p.left = picklist_left(p.width);
  p.d = p.left + p.s + 10;
  p.e = p.left + p.s + 6;
  if (static_cast<int>(title.size()) > p.width - 8) title.resize(static_cast<size_t>(p.width - 8));
  p.step = p.count / 7;

  picklist_draw(p, title);
  p.mouse = mouse != 0;
  if (p.mouse) {
    int l8 = 8 * p.left, d8 = 8 * p.d, e8 = 8 * p.e;
    p.zones = {{{64, 144, l8, l8 + 8 * (p.s + 4)},
                {72, 88, d8, d8 + 56},
                {120, 136, d8, d8 + 56},
                {64, 80, e8 - 16, e8},
                {128, 144, e8 - 16, e8}}};
    MouseSaveState();
    mouse = MouseReset();
    p.mouse = mouse != 0;
  }

  p.sel = p.lb;
  p.bar = 0;
  ScrollRect(1, kListTop, p.left + 4, kListBottom, p.left + p.s + 5, 0, p.attr);
  for (int i = 0; i < kListRows; ++i) PrintAt(kListTop + i, p.left + 5, picklist_item(p, p.sel + i), p.attr);
  picklist_bar(p, p.highlight);
  if (p.mouse) MouseShow();

  bool cancelled = false;
  for (bool done = false; !done;) {
    switch (picklist_next_key(p)) {
      case key::kDown: picklist_move(p, +1); break;
      case key::kUp: picklist_move(p, -1); break;
      case key::kTab: picklist_focus_step(p, +1); break;
      case key::kShiftTab: picklist_focus_step(p, -1); break;
      case key::kEnter:
        done = true;
        cancelled = p.focus == kFocusCancel;
        break;
      case key::kEsc:
        done = cancelled = true;
        break;
      default: break;  // other keys are ignored silently
    }
  }

  choice = cancelled ? -1 : p.sel;
  picklist_repeat(p, 0);
  CloseWindow(-1);
  if (mouse != 0) MouseRestoreState();
}
