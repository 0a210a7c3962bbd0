// Tests of the cell rendering: glyphs of CP437 bytes and attribute colours.
#include <gtest/gtest.h>

#include "console/cp437.h"
#include "platform/render.h"

namespace {

TEST(RenderGlyph, Utf8ShowsTheCp437CharacterOfEveryByte) {
  struct Case {
    uint8_t b;
    char32_t want;
  };
  const Case cases[] = {
      {0x00, U' '},    {0x01, U'☺'}, {0x1B, U'←'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x41, U'A'},
      {0x7F, U'⌂'},    {0x82, U'é'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b));
    EXPECT_EQ(RenderGlyph(c.b, true), (Glyph{Glyph::Unicode, c.want}));
  }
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
  struct Case {
    uint8_t b;
    Glyph want;
  };
  const Case cases[] = {
      {0xC4, {Glyph::LineDraw, 'q'}}, {0xCD, {Glyph::LineDraw, 'q'}}, {0xB3, {Glyph::LineDraw, 'x'}},
      {0xDA, {Glyph::LineDraw, 'l'}}, {0xBB, {Glyph::LineDraw, 'k'}}, {0xC8, {Glyph::LineDraw, 'm'}},
      {0xD9, {Glyph::LineDraw, 'j'}}, {0xC5, {Glyph::LineDraw, 'n'}}, {0xB0, {Glyph::LineDraw, 'a'}},
      {0xDB, {Glyph::LineDraw, '0'}}, {0x18, {Glyph::LineDraw, '-'}}, {0x19, {Glyph::LineDraw, '.'}},
      {0x41, {Glyph::Ascii, 'A'}},    {0x82, {Glyph::Ascii, 'e'}},    {0x8E, {Glyph::Ascii, 'A'}},
      {0x01, {Glyph::Ascii, '@'}},    {0x1B, {Glyph::LineDraw, ','}}, {0x00, {Glyph::Ascii, ' '}},
      {0x7F, {Glyph::Ascii, '^'}},    {0xFF, {Glyph::Ascii, ' '}},    {0xE1, {Glyph::Ascii, 'B'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b));
    EXPECT_EQ(RenderGlyph(c.b, false), c.want);
  }
}

TEST(RenderGlyph, SingleByteLocalesShowTheCharactersTheirCharsetHas) {
  struct Case {
    const char* codeset;
    uint8_t b;
    Glyph want;
  };
  const Case cases[] = {
      // Latin-1: the letters and signs it has as themselves, boxes from the line-drawing set.
      {"ISO-8859-1", 0x81, {Glyph::Byte, 0xFC}},   // ü
      {"ISO-8859-1", 0x82, {Glyph::Byte, 0xE9}},   // é
      {"ISO-8859-1", 0xE1, {Glyph::Byte, 0xDF}},   // ß
      {"ISO-8859-1", 0xAB, {Glyph::Byte, 0xBD}},   // ½
      {"ISO-8859-1", 0x9C, {Glyph::Byte, 0xA3}},   // £
      {"ISO-8859-1", 0x14, {Glyph::Byte, 0xB6}},   // ¶
      {"ISO-8859-1", 0xF8, {Glyph::Byte, 0xB0}},   // °, the charset's own before the line-drawing set's
      {"ISO-8859-1", 0xFF, {Glyph::Byte, 0xA0}},   // no-break space
      {"ISO-8859-1", 0xC4, {Glyph::LineDraw, 'q'}},
      {"ISO-8859-1", 0xB1, {Glyph::LineDraw, 'a'}},
      {"ISO-8859-1", 0xE2, {Glyph::Ascii, 'G'}},   // Γ: neither
      {"ISO-8859-1", 0x41, {Glyph::Ascii, 'A'}},
      {"ISO-8859-1", 0x00, {Glyph::Ascii, ' '}},
      // ASCII (the C locale): stand-ins as without a charset.
      {"ANSI_X3.4-1968", 0x81, {Glyph::Ascii, 'u'}},
      {"ANSI_X3.4-1968", 0xC4, {Glyph::LineDraw, 'q'}},
      // KOI8-R has double lines of its own; its single lines sit where terminals take C1 controls.
      {"KOI8-R", 0xCD, {Glyph::Byte, 0xA0}},
      {"KOI8-R", 0xBA, {Glyph::Byte, 0xA1}},
      {"KOI8-R", 0xC4, {Glyph::LineDraw, 'q'}},
      // UTF-8 named as the codeset: as in a UTF-8 locale.
      {"UTF-8", 0xC4, {Glyph::Unicode, U'─'}},
      {"utf8", 0x81, {Glyph::Unicode, U'ü'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + std::to_string(c.b));
    EXPECT_EQ(RenderGlyph(c.b, OutputCharsetForCodeset(c.codeset)), c.want);
  }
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

TEST(RenderGlyph, OnlyTheLineDrawingLettersTheTerminalHas) {
  struct Case {
    const char* acsc;
    bool canSwitch;
    uint8_t b;
    Glyph want;
  };
  const Case cases[] = {
      {"qqxx", true, 0xC4, {Glyph::LineDraw, 'q'}},
      {"qqxx", true, 0xDA, {Glyph::Ascii, '+'}},  // no corner letter: the stand-in
      {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", true, 0x18, {Glyph::Ascii, '^'}},  // no arrows
      {"++,,--..00``aaqq", true, 0x18, {Glyph::LineDraw, '-'}},
      {"qqxx", false, 0xC4, {Glyph::Ascii, '-'}},  // no way to switch to the set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acsc) + " " + std::to_string(c.b));
    OutputCharset cs = OutputCharsetForCodeset("ANSI_X3.4-1968");
    OutputCharsetUseLineDrawing(cs, c.acsc, c.canSwitch);
    EXPECT_EQ(RenderGlyph(c.b, cs), c.want);
  }
}

TEST(RenderColor, DosColoursMapToTheirAnsiNumbers) {
  // DOS: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 light grey, +8 bright.
  // ANSI: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white, +8 bright.
  const int ansiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) {
    SCOPED_TRACE(dos);
    EXPECT_EQ(DosToAnsiColor(dos), ansiOfDos[dos]);
    EXPECT_EQ(AnsiToDosColor(ansiOfDos[dos]), dos);
  }
}

TEST(RenderAttribute, EachKindOfTerminal) {
  struct Case {
    uint8_t attr;
    int colors;
    CellLook want;
  };
  const Case cases[] = {
      // 16 colours and more: sixteen foregrounds, bit 7 a bright background.
      {0x1E, 256, {11, 4, false, false, false, false}},  // yellow on blue
      {0x07, 16, {7, 0, false, false, false, false}},
      {0x08, 16, {8, 0, false, false, false, false}},    // dark grey
      {0x6F, 256, {15, 3, false, false, false, false}},  // white on brown
      {0xC7, 256, {7, 9, false, false, false, false}},   // light grey on bright red
      // 8 colours: intensity as bold, bit 7 as blink.
      {0x1E, 8, {3, 4, true, false, false, false}},
      {0xC7, 8, {7, 1, false, true, false, false}},
      // Monochrome: reverse video and intensity.
      {0x70, 0, {7, 0, false, false, true, false}},
      {0x7F, 0, {7, 0, true, false, true, false}},
      {0x07, 0, {7, 0, false, false, false, false}},
      {0x0F, 0, {7, 0, true, false, false, false}},
      {0x1E, 0, {7, 0, true, false, false, false}},
      {0x01, 0, {7, 0, false, false, false, true}},
      {0x87, 0, {7, 0, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.attr) + " with " + std::to_string(c.colors) + " colours");
    EXPECT_EQ(RenderAttribute(c.attr, c.colors), c.want);
  }
}

}  // namespace
