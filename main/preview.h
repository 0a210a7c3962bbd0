// The four preview screens of the colour editor (imitations of the mail
// reader's area list, message reader, reader with message list and help
// screen): the record that holds a screen, its region table, the key-help box,
// and the painters that draw a screen on display page 0 while page 1 is shown
// and then show it in one copy. The records themselves stand in
// main/preview_screens.h. The painters take the video segment and the colours
// from the program's ColorSlots (main/state.h), the one array that the editor
// steps.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/device.h"
#include "main/state.h"

constexpr int kPreviewScreenCount = 4;

// One preview screen: 25 lines of exactly 80 CP437 characters, line 1 on row 1.
using PreviewScreen = std::array<std::string, kRows>;

// The four screens in CP437 (index 0 is screen 1), converted from their UTF-8
// art on first use.
const std::array<PreviewScreen, kPreviewScreenCount>& PreviewScreens();

// One row of a region table: a rectangle of the screen (rows and columns from
// 1, both ends included) and the colour slot (1..10) that paints it.
struct RegionRow {
  int16_t top, left, bottom, right, slot;
};

// The first value of the row that ends a region table.
constexpr int16_t kRegionTableEnd = 99;

// A screen's region table: rows painted in order, a later row over an earlier
// one, up to the row whose top is kRegionTableEnd (that row included).
using RegionTable = std::span<const RegionRow>;

// The colour slots whose keys a screen accepts.
struct SlotSet {
  uint16_t bits = 0;  // bit n for slot n
  constexpr SlotSet() = default;
  constexpr SlotSet(std::initializer_list<int> slots) {
    for (int slot : slots) bits = static_cast<uint16_t>(bits | 1U << slot);
  }
  constexpr bool Has(int slot) const { return slot >= 1 && slot <= kSlotCount && ((bits >> slot) & 1U) != 0; }
};

// Everything one preview screen is: its art (25 lines of exactly 80
// characters in UTF-8, each after a line end), its region table, the row of it
// that a terminal of 24 rows leaves out (a row whose colour regions are those
// of the row above, so every slot stays in view, outside the key-help box and
// the bottom line), and the slots whose keys it accepts (those its key-help
// box names). The four records stand in main/preview_screens.h.
struct PreviewScreenRecord {
  std::string_view art;
  RegionTable regions;
  int16_t spareRow;
  SlotSet slots;
};

// A rectangle painted in a fixed attribute.
struct AttributeRect {
  int16_t top, left, bottom, right, attribute;
};

// The key-help box that every screen carries: always black on light grey.
constexpr AttributeRect KeyHelpBox{12, 51, 23, 78, kBlackOnGrey};

// What the key-help box of screen 1..4 calls the slot of F1..F10 ("Bottom
// line" for slot 3 on screen 1); "" when the box does not name the slot.
std::string KeyHelpName(int screen, int slot);

// The text video segment: kMonochromeSegment when the BIOS data area names the
// monochrome CRT controller (kBiosCrtPortByte reads kCrtPortMonochrome),
// kColorSegment otherwise.
uint16_t DetectVideoSegment();

// Writes the low 8 bits of attribute into the attribute byte of every cell of
// the rectangle, in text video memory at the segment in
// ColorSlots[kVideoSegmentIndex]. Only attribute bytes change; an empty
// rectangle writes nothing.
void FillAttributeRect(int top, int left, int bottom, int right, int attribute);

// Draws on page 0 (page 1 shown): clears it in slot 1's colours and prints the
// 25 lines of screen 1..4, and makes the screen's spare row the console's.
// A slot 1 value outside 0..255 is the argument error (err::kArgument).
void PaintScreenText(int screen);

// Rewrites every attribute of page 0 from slot 1, the screen's region table
// and the key-help box, then copies page 0 to the shown page 1.
void PaintRegions(int screen);
