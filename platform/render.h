// How a console cell looks on a terminal: the glyph a CP437 byte is drawn as
// (Unicode in a UTF-8 locale, the line-drawing set or an ASCII stand-in
// otherwise) and the terminal colours and video attributes of a DOS attribute.
// Pure functions: the terminal back end turns their answers into ncurses cells.
#pragma once

#include <cstdint>

// What one cell byte is drawn as.
struct Glyph {
  enum Kind : uint8_t {
    Unicode,  // ch is a printable Unicode code point
    LineDraw, // ch is the terminal's line-drawing letter (acsc: 'q' horizontal line, ...)
    Ascii,    // ch is a printable ASCII character
  };
  Kind kind = Ascii;
  char32_t ch = ' ';
  bool operator==(const Glyph&) const = default;
};

// The glyph of byte b: in a UTF-8 locale its CP437 character (bytes below 32 as
// the CP437 pictures); otherwise the line-drawing set for box characters and a
// readable ASCII stand-in for the rest. Never a control character.
Glyph RenderGlyph(uint8_t b, bool utf8);

// The ANSI colour number (0 black, 1 red, ..., 4 blue, 8..15 bright) of a DOS colour 0..15.
int DosToAnsiColor(int dos);
// The DOS colour of an ANSI colour number 0..15 (the same swap both ways).
int AnsiToDosColor(int ansi);

// The terminal rendering of one attribute byte.
struct CellLook {
  int fg = 7;  // ANSI colour numbers; unused without colours
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool operator==(const CellLook&) const = default;
};

// Renders attr for a terminal with `colors` colours (0: none, a monochrome
// rendering). With 16 colours or more: 16 foregrounds and bit 7 as a bright
// background; with 8: the intensity bit as bold and bit 7 as blink.
CellLook RenderAttribute(uint8_t attr, int colors);
