// How a console cell looks on a terminal: the glyph a CP437 byte is drawn as
// (Unicode in a UTF-8 locale; in a single-byte locale the character itself
// where its charset has it, else the line-drawing set or an ASCII stand-in)
// and the terminal colours and video attributes of a DOS attribute.
// Pure functions: the screen writer turns their answers into terminal cells.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

// What one cell byte is drawn as.
struct Glyph {
  enum Kind : uint8_t {
    Unicode,  // ch is a printable Unicode code point
    LineDraw, // ch is the terminal's line-drawing letter (acsc: 'q' horizontal line, ...)
    Ascii,    // ch is a printable ASCII character
    Byte,     // ch is a printable byte of the locale's single-byte charset
  };
  Kind kind = Ascii;
  char32_t ch = ' ';
  bool operator==(const Glyph&) const = default;
};

// The glyph of byte b: in a UTF-8 locale its CP437 character (bytes below 32 as
// the CP437 pictures); otherwise the line-drawing set for box characters and a
// readable ASCII stand-in for the rest. Never a control character.
Glyph RenderGlyph(uint8_t b, bool utf8);

// What the terminal can show: the locale's charset, and the line-drawing
// letters that the terminal's entry has.
struct OutputCharset {
  bool utf8 = true;
  // In a single-byte charset: the byte that shows each CP437 byte's
  // character, 0 where the charset lacks it.
  std::array<uint8_t, 256> byteOf{};
  // The line-drawing letters (acsc) the terminal draws; all of them unless told.
  std::bitset<128> lineDraw = std::bitset<128>().set();
  bool operator==(const OutputCharset&) const = default;
};

// The charset of the current locale (LC_CTYPE, as setlocale left it).
OutputCharset OutputCharsetForLocale();
// True when codeset (as nl_langinfo(CODESET) names it) is UTF-8, in any case
// and with or without its dash or an underscore: the one test of the program.
bool CodesetIsUtf8(const char* codeset);
// The charset named `codeset` (as nl_langinfo(CODESET) names it): UTF-8, or a
// single-byte one converted character by character.
OutputCharset OutputCharsetForCodeset(const char* codeset);
// Keeps only the line-drawing letters that the entry's acsc pairs name and
// draws with a printable byte (not a control byte); none when the entry cannot
// switch to its line-drawing set.
void OutputCharsetUseLineDrawing(OutputCharset& cs, const std::string& acsc, bool canSwitch);

// The glyph of byte b in charset cs: in UTF-8 as above; in a single-byte
// charset the character itself where the charset has it, else the
// line-drawing set where the terminal has the letter, else the ASCII stand-in.
Glyph RenderGlyph(uint8_t b, const OutputCharset& cs);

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
