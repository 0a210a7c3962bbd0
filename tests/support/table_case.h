// One row of a table test: an input and what it must give. ExpectCase checks
// a result against its row and, when they differ, prints the row's input, so
// a failing table names the case that failed. A row with further checks
// beside its one result names itself to them with SCOPED_TRACE(CaseName(row)).
//
//   const TableCase<std::string, int> cases[] = {{"12", 12}, {" -3", -3}};
//   for (const auto& c : cases) ExpectCase(c, ParseNumber(c.input));
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class Input, class Expected>
struct TableCase {
  Input input;
  Expected expected;
};

// The words a failure message names the row by: its input as gtest prints it.
template <class Input, class Expected>
std::string CaseName(const TableCase<Input, Expected>& row) {
  return "with the input " + ::testing::PrintToString(row.input);
}

// Expects actual to equal the row's expected result; names the input when not.
template <class Input, class Expected, class Actual>
void ExpectCase(const TableCase<Input, Expected>& row, const Actual& actual) {
  EXPECT_EQ(actual, row.expected) << CaseName(row);
}
