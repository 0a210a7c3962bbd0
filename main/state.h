// The program state that lives for the whole run: the colour-set table read
// from QV.CFG, the pick-list entries, the choice of the current pass and the
// ten colour slots of the set being edited.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/files.h"

// The colour-set lines of QV.CFG and their display names. Indices run from 1;
// entry 0 of each vector is unused. The table grows with the block.
struct ColorSetTable {
  std::vector<std::string> lineText{""};     // 1..setCount (+1 for a new set after a save)
  std::vector<std::string> displayName{""};  // 1..setCount
  std::vector<bool> recognized{false};       // 1..setCount: an active or inactive line
  int setCount = 0;
  int activeIndex = 0;       // the last active line, 0 when none
  long linesBeforeBlock = 0;  // file lines before the block's first line
  // For the save: the text of each unrecognised block line as read (written
  // back from here; empty for the recognised ones, whose text is lineText),
  // where the block stands in the file, and the file as it was read, to tell
  // when another program changed it since (the block's lines are compared
  // with the table's). No line is held twice.
  std::vector<std::string> unrecognizedText{""};  // 1..setCount
  long long blockStart = 0;     // the offset of the block's first line
  long long blockEnd = 0;       // the offset just after the block
  bool headVerbatim = false;    // the lines before the block are written back byte for byte
  FileIdentity source;          // QV.CFG (or the file it links to) as read
};

// The text of block line i as the table holds it: lineText for a
// recognised line, unrecognizedText for another.
inline const std::string& TableLineText(const ColorSetTable& table, int i) {
  return table.recognized[i] ? table.lineText[i] : table.unrecognizedText[i];
}

// Index 0: the text video segment; 1..10: the attributes of the set.
constexpr int kSlotCount = 10;
// The colour a slot takes when a line gives it none, and every slot of a new
// set: light grey on black, the console's normal attribute.
constexpr int16_t kPlainSlotColor = 7;
constexpr int kVideoSegmentIndex = 0;
constexpr int kTextSlot = 1;  // the screen text's colours and every cell no region covers
using ColorSlotArray = std::array<int16_t, kSlotCount + 1>;

// An attribute value is background * kColorBase + foreground, each 0..15 as
// the colour step keeps them; a value read from QV.CFG may hold any number.
constexpr int kColorBase = 16;
constexpr int kColorMax = 15;

extern ColorSetTable colorSetTable;
extern ColorSlotArray ColorSlots;  // the set being edited: the editor steps it, the painters show it
extern std::vector<std::string> pickEntries;  // 0 "Add New Color", then the display names
extern int chosenIndex;  // any table size: not 16 bits
extern int16_t isNewSet;
extern std::string setName;
// The folder of QV.CFG as the command line named it; empty: the current folder.
extern std::string workFolder;

// Puts every piece of program state back to its start (for tests).
void ResetProgramState();
