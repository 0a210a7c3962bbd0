// The text helpers: search, case, blanks, numbers both ways and the parts of
// a text, each on a table of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/support/error_of.h"
#include "tests/support/table_case.h"
#include "console/error.h"
#include "main/text.h"

namespace {

// A part of a text asked for.
struct Part {
  const char* text;
  long start;  // 0: LeftText, otherwise MiddleText's start
  // Empty asks MiddleText for the rest of the text. A row with start 0 must set it, because the
  // loop reads it unchecked for LeftText.
  std::optional<long> length;
};

// Names the part in a failure message.
std::ostream& operator<<(std::ostream& os, const Part& p) {
  os << '"' << p.text << "\" from " << p.start << " length ";
  return p.length ? os << *p.length : os << "(none)";
}

// Positions count from 1 and 0 means not found. Of several matches the first one counts, and an
// empty pattern is found at 1 in "abc".
TEST(TextTest, FindIsByteExact) {
  // {text, pattern} and the position of the pattern in the text.
  const TableCase<std::pair<std::string, std::string>, long> cases[] = {
      {{"  Colors  7", "Colors"}, 3}, {{"  COLORS", "Colors"}, 0}, {{"colors", "Colors"}, 0},
      {{"a b", " "}, 2},              {{"abc", ""}, 1},            {{"", "x"}, 0},
      {{"xColorsColors", "Colors"}, 2},
  };
  for (const auto& c : cases) ExpectCase(c, TextFind(c.input.first, c.input.second));
}

TEST(TextTest, UpperCaseChangesOnlyAToZ) {
  EXPECT_EQ(UpperCase("% colors azAZ09"), "% COLORS AZAZ09");
  // Bytes from 0x80 up stay as they are, and so do '`' and '{', the direct neighbours of 'a' and
  // 'z' in ASCII.
  EXPECT_EQ(UpperCase("\x84\xe9\x81 {`}"), "\x84\xe9\x81 {`}");
}

// Only spaces are cut. A tab stops the trimming, so "\t a \t" comes back whole from both sides.
TEST(TextTest, TrimmingRemovesBlanksOnly) {
  // A text and {TrimLeft, TrimRight} of it.
  const TableCase<std::string, std::pair<std::string, std::string>> cases[] = {
      {"  a b  ", {"a b  ", "  a b"}}, {"\t a \t", {"\t a \t", "\t a \t"}},
      {"    ", {"", ""}},              {"", {"", ""}},
  };
  for (const auto& c : cases) ExpectCase(c, std::pair{TrimLeft(c.input), TrimRight(c.input)});
}

// The first character is '-' or, for zero and above, a blank, so 7 takes two characters.
TEST(TextTest, NumberToTextHasASignPlace) {
  EXPECT_EQ(NumberText(7), " 7");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(112), " 112");
}

// Halves round to the even neighbour: 6.5 gives 6, 7.5 gives 8 and 25e-1 (2.5) gives 2. Values out
// of range stop at the int16_t limits, so &HFFFF is 32767 and not -1. Reading ends at the first
// character that cannot continue the number, and an exponent without digits is dropped, so "1e+"
// is 1. Leading blanks, tabs and newlines are skipped, but a vertical tab is not.
TEST(TextTest, TextToIntegerTable) {
  const TableCase<std::string, int16_t> cases[] = {
      {"7", 7},          {"  112", 112},     {"\t\n 14", 14},   {"-3", -3},
      {"+9", 9},         {"7.5", 8},         {"6.5", 6},        {"-6.5", -6},
      {"-7.5", -8},      {"0.5", 0},         {"1.5", 2},        {"2.4999", 2},
      {".75", 1},        {"1e2", 100},       {"1E+2", 100},     {"25e-1", 2},
      {"1D1", 10},       {"1e", 1},         {"1e+", 1},        {"12abc", 12},
      {"3-4", 3},        {"Blue", 0},        {"", 0},           {"-", 0},
      {".", 0},          {"&H1F", 31},       {"&h1f", 31},      {"&O17", 15},
      {"&HFG", 15},      {"&H", 0},          {"&", 0},          {"&17", 0},
      {"1 2", 1},        {"32767", 32767},   {"32767.5", 32767}, {"40000", 32767},
      {"-32768", -32768}, {"-99999", -32768}, {"1e400", 32767},  {"-1e400", -32768},
      {"1e-400", 0},     {"&HFFFF", 32767},  {"\v5", 0},
  };
  for (const auto& c : cases) ExpectCase(c, TextToInteger(c.input));
}

TEST(TextTest, TextToNumberKeepsTheFraction) {
  EXPECT_DOUBLE_EQ(TextToNumber(" -2.25e1x"), -22.5);
  EXPECT_DOUBLE_EQ(TextToNumber("&H10"), 16.0);
}

// MiddleText counts from 1, so start 3 with length 2 gives "lo". A length past the end is cut, and
// a start past the end gives an empty text, not an error.
TEST(TextTest, PartsOfATextTable) {
  const TableCase<Part, std::string> cases[] = {
      {{"Colors", 0, 3}, "Col"},   {{"Colors", 0, 9}, "Colors"}, {{"Colors", 0, 0}, ""},
      {{"Colors", 3, 2}, "lo"},
      {{"Colors", 3, {}}, "lors"}, {{"Colors", 6, 5}, "s"},      {{"Colors", 7, 1}, ""},
      {{"Colors", 99, {}}, ""},    {{"", 1, {}}, ""},
  };
  for (const auto& c : cases) {
    const Part& p = c.input;
    ExpectCase(c, p.start == 0 ? LeftText(p.text, *p.length) : MiddleText(p.text, p.start, p.length));
  }
}

// The limits are exact: length 0 and start 1 are accepted in the table above, one less is an
// error.
TEST(TextTest, BadPartArgumentsAreError5) {
  EXPECT_EQ(ErrorOf([] { LeftText("abc", -1); }), err::kArgument);
  EXPECT_EQ(ErrorOf([] { MiddleText("abc", 0); }), err::kArgument);
  EXPECT_EQ(ErrorOf([] { MiddleText("abc", 1, -1); }), err::kArgument);
}

}  // namespace
