// One row of a table test: an input and what it must give. ExpectCase checks
// a result against its row and, when they differ, prints the row's input, so
// a failing table names the case that failed.
//
//   const TableCase<std::string, int> cases[] = {{"12", 12}, {" -3", -3}};
//   for (const auto& c : cases) ExpectCase(c, ParseNumber(c.input));
#pragma once

#include <gtest/gtest.h>

template <class Input, class Expected>
struct TableCase {
  Input input;
  Expected expected;
};

// Expects actual to equal the row's expected result; names the input when not.
template <class Input, class Expected, class Actual>
void ExpectCase(const TableCase<Input, Expected>& row, const Actual& actual) {
  EXPECT_EQ(actual, row.expected) << "with the input " << ::testing::PrintToString(row.input);
}
