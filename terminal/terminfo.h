// The terminfo entry in use: the strings, numbers and flags that the terminal
// back end needs, read once from the database (libtinfo) and kept as plain
// strings, with the padding of old entries taken out. After loading nothing of
// the database stays open; parameterised strings are expanded on their own.
#pragma once

#include <functional>
#include <string>

// The quirks of a terminal that the back end and the writer go by, named
// once when the entry is loaded (TermFeaturesOf), from the entry's strings
// and the terminal's name: nothing else tests a name or a capability for them.
struct TermFeatures {
  bool wrapsAtOnce = false;       // writing the last column wraps at once (am without xenl)
  bool pendingWrap = false;       // ... or waits for the next glyph (am with xenl)
  bool hidesCursor = false;       // civis: the cursor can be hidden (else it is parked out of the way)
  bool repeatsGlyph = false;      // rep is REP (the glyph, then CSI n b); only glyphs of one byte are repeated
  bool erasesInColour = false;    // bce: an erase fills with the current background
  bool shapesByDecscusr = false;  // Ss is DECSCUSR, whose shape 0 is the user's own
  bool rowsInDecimal = false;     // cup writes rows as decimal numbers: a row past the last stops at the last
  bool linuxConsole = false;      // the Linux console: its bell plays tones, set back at the end
  bool reportsMouse = false;      // kmous: the terminal reports the mouse
  bool operator==(const TermFeatures&) const = default;
};

// The capabilities of one entry; an empty string is a capability the entry lacks.
struct TermStrings {
  // Cursor moves: address, column and row address, relative moves and their 1-forms.
  std::string cup, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr, home;
  // Clearing: the whole screen (cursor home), to the end of the line and of the
  // screen, n characters from the cursor on.
  std::string clear, el, ed, ech;
  // Inserting one or n blank characters at the cursor; insert mode on and off.
  std::string ich1, ich, smir, rmir;
  // The character %p1 written %p2 times.
  std::string rep;
  // Video attributes and colours (setf/setb count colours in the other order).
  std::string setaf, setab, setf, setb, sgr0, bold, blink, rev, smul, rmul, rmso;
  // The cursor: hidden, normal, very visible; its shape (Ss) and the default shape (Se).
  std::string civis, cnorm, cvvis, ss, se;
  // Start and end of the full-screen mode, the line-drawing set, the bell.
  std::string smcup, rmcup, smacs, rmacs, enacs, bel;
  // Automatic margins off and on.
  std::string rmam, smam;
  // The line-drawing pairs: our letter, then the byte the terminal draws it with.
  std::string acsc;
  // The start of a mouse report: the entry says that the terminal reports the mouse.
  std::string kmous;
  int colors = 0;               // colours the entry has (0: none)
  bool autoMargin = false;      // am: writing the last column wraps
  bool eatNewline = false;      // xenl: the wrap waits for the next character
  bool backColorErase = false;  // bce: clearing fills with the current background
  std::string name;             // the entry's name as asked for ($TERM)
  TermFeatures features;        // its quirks, as TermFeaturesOf names them
};

// The quirks of an entry (made by TermStringsLoad; again after changing strings).
TermFeatures TermFeaturesOf(const TermStrings& strings);
// The names of the quirks an entry has, in the table's order ("pending-wrap civis rep bce ...").
std::string TermFeaturesText(const TermFeatures& features);

// A look-up into the loaded entry: a string capability, nullptr when it lacks it.
using TermLookup = std::function<const char*(const char*)>;

// Reads the entry `term` (nullptr: $TERM). False when the database has no such
// entry. alsoRead, when given, reads more of the entry (the key strings)
// through a look-up that is valid only during the call.
bool TermStringsLoad(const char* term, TermStrings& out, const std::function<void(const TermLookup&)>& alsoRead = {});

// Expands a parameterised string with the parameters a and b.
std::string TermParam(const std::string& cap, int a = 0, int b = 0);

// True when the entry can place the cursor anywhere (cup, or hpa with vpa).
bool TermCanAddress(const TermStrings& strings);

// Removes the delays ("$<5>", "$<2*/>") that old entries put into their strings.
std::string TermStripPadding(const std::string& cap);
