// The window-and-input toolkit that the dialog widgets and the program flow
// use: framed windows that save and restore the screen beneath, printing and
// recolouring on rectangles, the key reader, the mouse, the help viewer and
// display adapter detection. Rows and columns count from 1; pixel positions
// are x = 8 * (column - 1), y = 8 * (row - 1). Everything draws on the shown
// page of the console.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

// ---- windows and rectangles (toolkit/window.cpp) ----

// The characters of one line kind of a frame (code page 437 bytes): corners,
// then across and down.
struct FrameChars {
  char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
// The line kinds, by number: 0 blanks, 1 single, 2 double, 3 single across
// and double down, 4 double across and single down. A window's frame is kind
// kWindowLineKind; the frames of the screen module draw every kind.
constexpr std::array<FrameChars, 5> kFrameKinds = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'},
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'},
}};
constexpr int kWindowLineKind = 3;

// The one frame style of a window: single lines across, double lines down.
constexpr int kWindowFrameStyle = 4;
// The one shadow style: the column right of the window and the row below it darkened.
constexpr int kWindowShadowStyle = 4;
// The delay of the default pace of a window's opening.
constexpr int kDefaultDelay = -1;

// Opens a framed window with a shadow, saving the cells beneath (and the
// shadow's extra row and column) on a stack. Non-zero (refused, nothing drawn)
// when it would reach row 25 or column 80. Another frame or shadow style
// draws no frame or no shadow. The window is there at once: delay paces nothing.
int OpenWindow(int top, int left, int height, int width, int attr, int frameStyle,
               int shadowStyle, int delay);
// Puts back the screen saved under the most recent window and drops it, in
// one step whatever the delay.
void CloseWindow(int delay);
// Writes text with attr from (row, col) on, past column 80 at column 1 of the
// next row; bytes below 32 are shown as characters. The cursor does not move.
void PrintAt(int row, int col, std::string_view text, int attr);
// Sets the attribute bytes of a rectangle, cut at row 25 and column 80.
void RecolorRect(int row, int col, int height, int width, int attr);
// Direction 0 moves the contents up, 1 down, by lines (0 blanks it all);
// freed lines blank in attr. Nothing unless top < bottom and left < right on screen.
void ScrollRect(int direction, int top, int left, int bottom, int right, int lines, int attr);

// ---- keys (toolkit/keys.cpp) ----

// -1 when a key is waiting (it stays queued), 0 otherwise. Called in a polling
// loop: when nothing has happened since the last poll it sleeps until the next
// input event (or, while the repeat of a held mouse button is armed, until its
// next step; toolkit/poll.h), so such a loop never spins the CPU.
int KeyReady();
// Waits for one key and returns its KeyCode.
int16_t WaitKey();

// ---- mouse (toolkit/mouse.cpp) ----

// Resets the mouse with the pointer hidden: -1 when the terminal has a mouse, 0 otherwise.
int MouseReset();
// Show and hide the pointer. The terminal draws its own pointer over the
// cells; it reports the mouse only while the pointer is shown.
void MouseShow();
void MouseHide();
// Mouse positions are pixels, 8 to a cell each way.
constexpr int kPixelsPerCell = 8;
// Left and right button (-1 down, 0 up) and the position in pixels. Paced
// like KeyReady when called in a loop.
void MouseStatus(int& left, int& right, int& x, int& y);
// The notches of the wheel since the last call: those down less those up.
int MouseWheel();
// Keeps the mouse state (-1; 0 when it cannot) and puts it back (0 when none was kept).
int MouseSaveState();
int MouseRestoreState();

// ---- help viewer (toolkit/help.cpp) ----

// The context-help viewer over the screen; restores the screen, the cursor
// position and its shape on return.
void ShowHelp(int attr, const std::string& title, int topicFlag, const std::string& topic);
// Error 70 when the folder that the environment variable HELP names lies
// behind a link that the link rule refuses (FollowPath); the viewer passes
// such a folder over, and a run is told at its start.
void CheckHelpVariable();

// The installed help folders, looked in after the one HELP names and the
// folder HELP beside QV.CFG: share/qv-color/HELP beside the program's bin
// folder, then under the prefix it was built for. Tests put their own in
// place, so that what is installed on the machine never reaches them.
std::vector<std::string>& InstalledHelpFolders();

// ---- adapter detection (toolkit/adapter.cpp) ----

// The detection code: low byte the adapter kind (8 VGA), bit 7 of the high
// byte set for a monochrome display, bits 0-6 the video memory in 16 KB units.
// The console device's own code when it reports one (ConsoleDevice::AdapterCode),
// otherwise a VGA with 256 KB, monochrome when the terminal shows no colours.
uint16_t DetectAdapter();
