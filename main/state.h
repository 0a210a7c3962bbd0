// The program state that lives for the whole run: the colour-set table read
// from QV.CFG, the pick-list entries, the choice of the current pass and the
// ten colour slots of the set being edited.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/files.h"

// The texts of the block's lines, index 0 unused: each a view into a few
// large pieces of memory that hold the lines one after the other (a line of
// a piece's size or more in a piece of its own), so that a block of a
// million short lines costs little more than its bytes. A line is changed in
// place (Room) or replaced by a new text (Replace), whose old bytes stay where
// they are until the lines go; so no long line is ever copied by a change.
// A line too long to be worth holding is held as its start and its place in
// QV.CFG (LinePlace): the rest is read from there when it is written, and
// checked against the digest of the line as read.
struct LinePlace {
  long long offset = 0;                    // the file offset of the line's start
  long long next = 0;                      // the file offset of the next line's start
  LineDigest digest;                       // of the line's whole text as read
  size_t restFrom = 0;                     // the text from here on is not held (the start held was this long)
  size_t wordAt = std::string_view::npos;  // where the block's word first stands in the text
  bool plain = false;                      // its bytes in the file are exactly its text, then CR LF
};
struct ColorSetLines {
  // Never moved once made: the shared ones at the back, where lines are
  // added, a line's own in front.
  std::deque<std::string> pieces;
  std::vector<std::string_view> lines{std::string_view()};  // into pieces
  // The lines held as their start and place, by line, in the order of the lines.
  std::vector<std::pair<size_t, LinePlace>> places;
  ColorSetLines() = default;
  ColorSetLines(const ColorSetLines& other);
  ColorSetLines& operator=(const ColorSetLines& other);
  ColorSetLines(ColorSetLines&&) = default;
  ColorSetLines& operator=(ColorSetLines&&) = default;
  std::string_view operator[](size_t i) const { return lines[i]; }
  size_t size() const { return lines.size(); }
  // Adds a copy of text as the next line.
  void push_back(std::string_view text);
  // Adds text as the next line: a long one moves in as it is, without a copy.
  void PushMoved(std::string&& text);
  // Adds the start of a line that is not held whole, and where it stands.
  void PushPlaced(std::string_view start, const LinePlace& place);
  // Where line i stands in QV.CFG when it is not held whole; nullptr when it is.
  const LinePlace* Place(size_t i) const;
  // Adds empty lines up to count lines (index 0 included), or drops the last ones.
  void resize(size_t count);
  // Line i becomes text, moved in; its old bytes stay where they are.
  void Replace(size_t i, std::string&& text);
  // The held start of line i becomes text (the rest of a line not held whole stays).
  void ReplaceStart(size_t i, std::string&& text);
  // The bytes of line i, to be changed in place (its length stays).
  char* Room(size_t i);
  // Line i becomes its bytes from from on.
  void DropFront(size_t i, size_t from) { lines[i].remove_prefix(from); }
};

// The colour-set lines of QV.CFG. Indices run from 1; entry 0 of each vector
// is unused. The table grows with the block.
struct ColorSetTable {
  // 1..setCount (+1 for a new set after a save): the text of every block line
  // as read, active, inactive or neither (recognized tells).
  ColorSetLines lineText;
  std::vector<bool> recognized{false};  // 1..setCount: an active or inactive line
  int setCount = 0;
  int activeIndex = 0;        // the last active line, 0 when none
  long linesBeforeBlock = 0;  // file lines before the block's first line
  // For the save: where the block stands in the file, and the file as it was
  // read, to tell when another program changed it since (the block's lines
  // are compared with the table's). No line is held twice.
  long long blockStart = 0;   // the offset of the block's first line
  long long blockEnd = 0;     // the offset just after the block
  bool headVerbatim = false;  // the lines before the block are written back byte for byte
  FileIdentity source;        // QV.CFG (or the file it links to) as read
};

// The text of block line i as the table holds it, set or not (written back
// from here): the whole line, or the start of one that is not held whole
// (TableLinePlace says where its rest stands).
inline std::string_view TableLineText(const ColorSetTable& table, int i) { return table.lineText[i]; }
inline const LinePlace* TableLinePlace(const ColorSetTable& table, int i) { return table.lineText.Place(i); }

// The line of set i: its text for an active or inactive line, empty for
// another (which holds no set).
inline std::string_view ColorSetText(const ColorSetTable& table, int i) {
  return table.recognized[i] ? table.lineText[i] : std::string_view();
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
extern int chosenIndex;            // any table size: not 16 bits
extern int16_t isNewSet;
extern std::string setName;
// The folder of QV.CFG as the command line named it; empty: the current folder.
extern std::string workFolder;

// Puts every piece of program state back to its start (for tests).
void ResetProgramState();
