// The terminfo entry in use: the strings, numbers and flags that the terminal
// back end needs, read once from the database (libtinfo) and kept as plain
// strings, with the padding of old entries taken out. After loading nothing of
// the database stays open; parameterised strings are expanded on their own.
#pragma once

#include <functional>
#include <string>

// The capabilities of one entry; an empty string is a capability the entry lacks.
struct TermStrings {
  // Cursor moves: address, column and row address, relative moves and their 1-forms.
  std::string cup, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr, home;
  // Tabs forward and back (stops every tabWidth columns).
  std::string ht, cbt;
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
  int tabWidth = 0;             // it: the columns between the initial tab stops (0: not known)
  bool autoMargin = false;      // am: writing the last column wraps
  bool eatNewline = false;      // xenl: the wrap waits for the next character
  bool backColorErase = false;  // bce: clearing fills with the current background
};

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
