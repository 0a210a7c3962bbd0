// Cell glyphs and attribute colours for the terminal back end.
#include "terminal/render.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp437.h"

namespace {

// Readable ASCII stand-ins for the bytes that are not printable ASCII, for a
// locale that cannot show the CP437 characters: 0x00..0x1F, then 0x80..0xFF.
constexpr std::string_view kAsciiLow = " @@****.oooMFdd*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--24!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++#####"  // D0
    "aBGpSsutFTOd8fen"  // E0
    "=+><()/~o..vn2# "; // F0
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// The bytes that the terminal's line-drawing set shows, with its acsc letters
// (double and mixed lines fall back to the single ones).
constexpr std::pair<uint8_t, char> kLineDraw[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},                // lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},                // top left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},                // top right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},                // bottom left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},                // bottom right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},                // tee pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},                // tee pointing left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},                // tee pointing down
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},                // tee pointing up
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},                // crossings
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},                // shades, block
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},                // up, down
    {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},                // right, left
    {0x04, '`'}, {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'},                // diamond, bullets
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},
};

// The line-drawing letter of each byte, 0 where the set has none.
constexpr std::array<char, 256> render_line_draw_table() {
  std::array<char, 256> t{};
  for (auto [b, letter] : kLineDraw) t[b] = letter;
  return t;
}
constexpr std::array<char, 256> kLineDrawOf = render_line_draw_table();

// Relative brightness of the eight base colours (DOS order), for the monochrome rendering.
constexpr int kBrightness[8] = {0, 1, 3, 4, 2, 3, 5, 7};

// Bytes of a single-byte charset that a terminal takes as controls (C0, DEL, C1).
bool render_control_byte(unsigned v) { return v < 0x20 || (v >= 0x7F && v < 0xA0); }

// The ASCII stand-in of byte b.
Glyph render_ascii(uint8_t b) {
  if (b < 32) return {Glyph::Ascii, static_cast<char32_t>(kAsciiLow[b])};
  if (b == 0x7F) return {Glyph::Ascii, U'^'};
  if (b < 0x80) return {Glyph::Ascii, static_cast<char32_t>(b)};
  return {Glyph::Ascii, static_cast<char32_t>(kAsciiHigh[b - 0x80])};
}

// The one byte that code point u is in the charset of cd, 0 when it is none.
uint8_t render_convert(iconv_t cd, char32_t u) {
  char in[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (outp - out != 1) return 0;
  auto v = static_cast<unsigned char>(out[0]);
  return render_control_byte(v) ? 0 : v;
}

}  // namespace

OutputCharset OutputCharsetForLocale() { return OutputCharsetForCodeset(nl_langinfo(CODESET)); }

bool CodesetIsUtf8(const char* codeset) {
  if (codeset == nullptr) return false;
  std::string letters;
  for (const char* c = codeset; *c; ++c)
    if (*c != '-' && *c != '_') letters += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
  return letters == "UTF8";
}

OutputCharset OutputCharsetForCodeset(const char* codeset) {
  OutputCharset cs;
  cs.utf8 = CodesetIsUtf8(codeset);
  if (cs.utf8) return cs;
  for (int b = 0x20; b < 0x7F; ++b) cs.byteOf[b] = static_cast<uint8_t>(b);
  if (codeset == nullptr) return cs;
  iconv_t cd = iconv_open(codeset, "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return cs;
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (u >= 0x20) cs.byteOf[b] = render_convert(cd, u);
  }
  iconv_close(cd);
  return cs;
}

void OutputCharsetUseLineDrawing(OutputCharset& cs, const std::string& acsc, bool canSwitch) {
  cs.lineDraw.reset();
  if (!canSwitch) return;
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    auto letter = static_cast<unsigned char>(acsc[i]);
    // A letter drawn with a control byte (the arrows of some entries) would not
    // show, and the rest of the row would shift: it takes its ASCII stand-in.
    if (letter < 128 && !render_control_byte(static_cast<unsigned char>(acsc[i + 1]))) cs.lineDraw.set(letter);
  }
}

Glyph RenderGlyph(uint8_t b, const OutputCharset& cs) {
  if (cs.utf8) return RenderGlyph(b, true);
  if (uint8_t v = cs.byteOf[b]) return {v < 0x80 ? Glyph::Ascii : Glyph::Byte, static_cast<char32_t>(v)};
  char letter = kLineDrawOf[b];
  if (letter && cs.lineDraw.test(static_cast<unsigned char>(letter))) return {Glyph::LineDraw, static_cast<char32_t>(letter)};
  return render_ascii(b);
}

Glyph RenderGlyph(uint8_t b, bool utf8) {
  if (utf8) {
    char32_t u = Cp437ToUnicode(b);
    return {Glyph::Unicode, u < 32 || u == 0x7F ? U' ' : u};
  }
  if (kLineDrawOf[b]) return {Glyph::LineDraw, static_cast<char32_t>(kLineDrawOf[b])};
  return render_ascii(b);
}

int DosToAnsiColor(int dos) {
  // DOS counts blue, green, red in bits 0..2; ANSI counts red, green, blue.
  return (dos & 0x8) | ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

int AnsiToDosColor(int ansi) { return DosToAnsiColor(ansi); }

CellLook RenderAttribute(uint8_t attr, int colors) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x0F;
  CellLook look;
  if (colors >= 16) {
    look.fg = DosToAnsiColor(fg);
    look.bg = DosToAnsiColor(bg);
    return look;
  }
  look.blink = (bg & 8) != 0;
  look.bold = (fg & 8) != 0;
  if (colors >= 8) {
    look.fg = DosToAnsiColor(fg & 7);
    look.bg = DosToAnsiColor(bg & 7);
    return look;
  }
  // Monochrome: a background at least as bright as the text is reverse video; blue
  // text on black is the monochrome adapter's underline.
  look.fg = 7;
  look.bg = 0;
  look.reverse = (bg & 7) != 0 && kBrightness[bg & 7] >= kBrightness[fg & 7];
  look.underline = !look.reverse && (fg & 7) == 1 && (bg & 7) == 0;
  return look;
}
