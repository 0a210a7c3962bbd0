// Tests of the cell rendering: glyphs of CP437 bytes and attribute colours.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/cp437.h"
#include "terminal/render.h"
#include "tests/support/table_case.h"

// How a failing case shows a glyph and a cell's look.
void PrintTo(const Glyph& g, std::ostream* out) {
  static const char* const kKinds[] = {"Unicode", "LineDraw", "Ascii", "Byte"};
  *out << "{" << (g.kind < std::size(kKinds) ? kKinds[g.kind] : "?") << ", " << static_cast<uint32_t>(g.ch) << "}";
}

void PrintTo(const CellLook& l, std::ostream* out) {
  *out << "{fg " << l.fg << ", bg " << l.bg << (l.bold ? ", bold" : "") << (l.blink ? ", blink" : "")
       << (l.reverse ? ", reverse" : "") << (l.underline ? ", underline" : "") << "}";
}

namespace {

TEST(RenderGlyph, Utf8ShowsTheCp437CharacterOfEveryByte) {
  const TableCase<int, Glyph> cases[] = {
      {0x00, {Glyph::Unicode, U' '}}, {0x01, {Glyph::Unicode, U'☺'}}, {0x1B, {Glyph::Unicode, U'←'}},
      {0x07, {Glyph::Unicode, U'•'}}, {0x0A, {Glyph::Unicode, U'◙'}}, {0x41, {Glyph::Unicode, U'A'}},
      {0x7F, {Glyph::Unicode, U'⌂'}}, {0x82, {Glyph::Unicode, U'é'}}, {0xB3, {Glyph::Unicode, U'│'}},
      {0xC9, {Glyph::Unicode, U'╔'}}, {0xDB, {Glyph::Unicode, U'█'}}, {0xFF, {Glyph::Unicode, U'\u00A0'}},
  };
  for (const auto& c : cases) ExpectCase(c, RenderGlyph(static_cast<uint8_t>(c.input), true));
}

TEST(RenderGlyph, NoByteIsDrawnAsAControlCharacter) {
  for (bool utf8 : {true, false}) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(std::to_string(b) + (utf8 ? " utf8" : " ascii"));
      Glyph g = RenderGlyph(static_cast<uint8_t>(b), utf8);
      EXPECT_GE(g.ch, 32u);
      EXPECT_NE(g.ch, 0x7Fu);
      EXPECT_FALSE(g.ch >= 0x80 && g.ch < 0xA0);
      if (!utf8) {
        EXPECT_LT(g.ch, 0x7Fu);
      }
    }
  }
}

TEST(RenderGlyph, WithoutUtf8BoxesUseTheLineDrawingSet) {
  const TableCase<int, Glyph> cases[] = {
      {0xC4, {Glyph::LineDraw, 'q'}}, {0xCD, {Glyph::LineDraw, 'q'}}, {0xB3, {Glyph::LineDraw, 'x'}},
      {0xDA, {Glyph::LineDraw, 'l'}}, {0xBB, {Glyph::LineDraw, 'k'}}, {0xC8, {Glyph::LineDraw, 'm'}},
      {0xD9, {Glyph::LineDraw, 'j'}}, {0xC5, {Glyph::LineDraw, 'n'}}, {0xB0, {Glyph::LineDraw, 'a'}},
      {0xDB, {Glyph::LineDraw, '0'}}, {0x18, {Glyph::LineDraw, '-'}}, {0x19, {Glyph::LineDraw, '.'}},
      {0x41, {Glyph::Ascii, 'A'}},    {0x82, {Glyph::Ascii, 'e'}},    {0x8E, {Glyph::Ascii, 'A'}},
      {0x01, {Glyph::Ascii, '@'}},    {0x1B, {Glyph::LineDraw, ','}}, {0x00, {Glyph::Ascii, ' '}},
      {0x7F, {Glyph::Ascii, '^'}},    {0xFF, {Glyph::Ascii, ' '}},    {0xE1, {Glyph::Ascii, 'B'}},
  };
  for (const auto& c : cases) ExpectCase(c, RenderGlyph(static_cast<uint8_t>(c.input), false));
}

// A byte shown in the charset of a locale.
struct CodesetByte {
  const char* codeset;
  int b;
};

std::ostream& operator<<(std::ostream& out, const CodesetByte& c) { return out << c.codeset << " " << c.b; }

TEST(RenderGlyph, SingleByteLocalesShowTheCharactersTheirCharsetHas) {
  const TableCase<CodesetByte, Glyph> cases[] = {
      // Latin-1: the letters and signs it has as themselves, boxes from the line-drawing set.
      {{"ISO-8859-1", 0x81}, {Glyph::Byte, 0xFC}},   // ü
      {{"ISO-8859-1", 0x82}, {Glyph::Byte, 0xE9}},   // é
      {{"ISO-8859-1", 0xE1}, {Glyph::Byte, 0xDF}},   // ß
      {{"ISO-8859-1", 0xAB}, {Glyph::Byte, 0xBD}},   // ½
      {{"ISO-8859-1", 0x9C}, {Glyph::Byte, 0xA3}},   // £
      {{"ISO-8859-1", 0x14}, {Glyph::Byte, 0xB6}},   // ¶
      {{"ISO-8859-1", 0xF8}, {Glyph::Byte, 0xB0}},   // °, the charset's own before the line-drawing set's
      {{"ISO-8859-1", 0xFF}, {Glyph::Byte, 0xA0}},   // no-break space
      {{"ISO-8859-1", 0xC4}, {Glyph::LineDraw, 'q'}},
      {{"ISO-8859-1", 0xB1}, {Glyph::LineDraw, 'a'}},
      {{"ISO-8859-1", 0xE2}, {Glyph::Ascii, 'G'}},   // Γ: neither
      {{"ISO-8859-1", 0x41}, {Glyph::Ascii, 'A'}},
      {{"ISO-8859-1", 0x00}, {Glyph::Ascii, ' '}},
      // ASCII (the C locale): stand-ins as without a charset.
      {{"ANSI_X3.4-1968", 0x81}, {Glyph::Ascii, 'u'}},
      {{"ANSI_X3.4-1968", 0xC4}, {Glyph::LineDraw, 'q'}},
      // KOI8-R has double lines of its own; its single lines sit where terminals take C1 controls.
      {{"KOI8-R", 0xCD}, {Glyph::Byte, 0xA0}},
      {{"KOI8-R", 0xBA}, {Glyph::Byte, 0xA1}},
      {{"KOI8-R", 0xC4}, {Glyph::LineDraw, 'q'}},
      // UTF-8 named as the codeset: as in a UTF-8 locale.
      {{"UTF-8", 0xC4}, {Glyph::Unicode, U'─'}},
      {{"utf8", 0x81}, {Glyph::Unicode, U'ü'}},
  };
  for (const auto& c : cases)
    ExpectCase(c, RenderGlyph(static_cast<uint8_t>(c.input.b), OutputCharsetForCodeset(c.input.codeset)));
}

TEST(RenderGlyph, NoSingleByteCharsetGivesAControlByte) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "ANSI_X3.4-1968", "no-such-codeset"}) {
    OutputCharset cs = OutputCharsetForCodeset(codeset);
    EXPECT_FALSE(cs.utf8);
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(std::string(codeset) + " " + std::to_string(b));
      char32_t ch = RenderGlyph(static_cast<uint8_t>(b), cs).ch;
      EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && ch <= 0xFF);
    }
  }
}

// The line-drawing letters a terminal lists (acsc), whether it can switch to
// the set, and a byte shown there.
struct LineDrawingByte {
  const char* acsc;
  bool canSwitch;
  int b;
};

std::ostream& operator<<(std::ostream& out, const LineDrawingByte& c) {
  return out << c.acsc << (c.canSwitch ? "" : " (no switch)") << " " << c.b;
}

TEST(RenderGlyph, OnlyTheLineDrawingLettersTheTerminalHas) {
  const TableCase<LineDrawingByte, Glyph> cases[] = {
      {{"qqxx", true, 0xC4}, {Glyph::LineDraw, 'q'}},
      {{"qqxx", true, 0xDA}, {Glyph::Ascii, '+'}},  // no corner letter: the stand-in
      {{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", true, 0x18}, {Glyph::Ascii, '^'}},  // no arrows
      {{"++,,--..00``aaqq", true, 0x18}, {Glyph::LineDraw, '-'}},
      {{"qqxx", false, 0xC4}, {Glyph::Ascii, '-'}},  // no way to switch to the set
  };
  for (const auto& c : cases) {
    OutputCharset cs = OutputCharsetForCodeset("ANSI_X3.4-1968");
    OutputCharsetUseLineDrawing(cs, c.input.acsc, c.input.canSwitch);
    ExpectCase(c, RenderGlyph(static_cast<uint8_t>(c.input.b), cs));
  }
}

TEST(RenderColor, DosColoursMapToTheirAnsiNumbers) {
  // DOS: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 light grey, +8 bright.
  // ANSI: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white, +8 bright.
  const TableCase<int, int> ansiOfDos[] = {
      {0, 0}, {1, 4},  {2, 2},   {3, 6},   {4, 1},  {5, 5},   {6, 3},   {7, 7},
      {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15},
  };
  for (const auto& c : ansiOfDos) {
    ExpectCase(c, DosToAnsiColor(c.input));
    EXPECT_EQ(AnsiToDosColor(c.expected), c.input) << "back from ANSI " << c.expected;
  }
}

// An attribute byte on a terminal with a number of colours.
struct AttributeOn {
  int attr;
  int colors;
};

std::ostream& operator<<(std::ostream& out, const AttributeOn& a) {
  return out << a.attr << " with " << a.colors << " colours";
}

TEST(RenderAttribute, EachKindOfTerminal) {
  const TableCase<AttributeOn, CellLook> cases[] = {
      // 16 colours and more: sixteen foregrounds, bit 7 a bright background.
      {{0x1E, 256}, {11, 4, false, false, false, false}},  // yellow on blue
      {{0x07, 16}, {7, 0, false, false, false, false}},
      {{0x08, 16}, {8, 0, false, false, false, false}},    // dark grey
      {{0x6F, 256}, {15, 3, false, false, false, false}},  // white on brown
      {{0xC7, 256}, {7, 9, false, false, false, false}},   // light grey on bright red
      // 8 colours: intensity as bold, bit 7 as blink.
      {{0x1E, 8}, {3, 4, true, false, false, false}},
      {{0xC7, 8}, {7, 1, false, true, false, false}},
      // Monochrome: reverse video and intensity.
      {{0x70, 0}, {7, 0, false, false, true, false}},
      {{0x7F, 0}, {7, 0, true, false, true, false}},
      {{0x07, 0}, {7, 0, false, false, false, false}},
      {{0x0F, 0}, {7, 0, true, false, false, false}},
      {{0x1E, 0}, {7, 0, true, false, false, false}},
      {{0x01, 0}, {7, 0, false, false, false, true}},
      {{0x87, 0}, {7, 0, false, true, false, false}},
  };
  for (const auto& c : cases) ExpectCase(c, RenderAttribute(static_cast<uint8_t>(c.input.attr), c.input.colors));
}

}  // namespace

namespace {

TEST(RenderTest, OneRuleTellsAUtf8CodesetByAnyOfItsSpellings) {
  const TableCase<const char*, bool> cases[] = {
      {"UTF-8", true},  {"utf-8", true},  {"UTF8", true},        {"utf8", true},       {"Utf_8", true},
      {"ISO-8859-1", false}, {"ANSI_X3.4-1968", false}, {"UTF-16", false}, {"", false}, {nullptr, false},
  };
  for (const auto& c : cases) ExpectCase(c, CodesetIsUtf8(c.input));
}

}  // namespace
