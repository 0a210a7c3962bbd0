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
