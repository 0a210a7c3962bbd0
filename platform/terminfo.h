// The terminfo entry in use: the strings, numbers and flags that the terminal
// back end needs, read once from the database (libtinfo) and kept as plain
// strings, with the padding of old entries taken out. After loading nothing of
// the database stays open; parameterised strings are expanded on their own.
#pragma once

#include <map>
#include <string>
#include <vector>

// The capabilities of one entry; an empty string is a capability the entry lacks.
struct TermStrings {
  // Cursor moves: address, column and row address, relative moves and their 1-forms.
  std::string cup, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr, home;
  // Clearing: the whole screen (cursor home), to the end of the line and of the screen.
  std::string clear, el, ed;
  // Video attributes and colours (setf/setb count colours in the other order).
  std::string setaf, setab, setf, setb, sgr0, bold, blink, rev, smul, rmul, rmso;
  // The cursor: hidden, normal, very visible; its shape (Ss) and the default shape (Se).
  std::string civis, cnorm, cvvis, ss, se;
  // Start and end of the full-screen mode, the line-drawing set, keypad mode, the bell.
  std::string smcup, rmcup, smacs, rmacs, enacs, smkx, rmkx, bel;
  // Automatic margins off and on.
  std::string rmam, smam;
  // The line-drawing pairs: our letter, then the byte the terminal draws it with.
  std::string acsc;
  int colors = 0;               // colours the entry has (0: none)
  bool autoMargin = false;      // am: writing the last column wraps
  bool eatNewline = false;      // xenl: the wrap waits for the next character
  bool backColorErase = false;  // bce: clearing fills with the current background
  // Further string capabilities asked for by name (keys, say), only those the entry has.
  std::map<std::string, std::string> extra;
};

// Reads the entry `term` (nullptr: $TERM), and the string capabilities named
// in extraNames into out.extra. False when the database has no such entry.
bool TermStringsLoad(const char* term, TermStrings& out, const std::vector<std::string>& extraNames = {});

// A string capability of out.extra, empty when the entry lacks it.
const std::string& TermExtra(const TermStrings& strings, const std::string& name);

// Expands a parameterised string with the parameters a and b.
std::string TermParam(const std::string& cap, int a = 0, int b = 0);

// True when the entry can place the cursor anywhere (cup, or hpa with vpa).
bool TermCanAddress(const TermStrings& strings);

// Removes the delays ("$<5>", "$<2*/>") that old entries put into their strings.
std::string TermStripPadding(const std::string& cap);
