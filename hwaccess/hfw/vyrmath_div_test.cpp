// The engine's rounding divisions against python3's own: `//` for the
// floor, -(-a // b) for the ceiling and decimal's ROUND_HALF_UP for the
// rounding, over a grid of dividends and divisors in +-1000; the zero
// divisor's assertion and the snapped floating-point roundings.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

#include "hwaccess/hfw/vyrmath.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

class VyrDivision : public hkdtest::KernelBoard {};

// Returns one line per pair, holding a, b, floor, ceiling and rounded quotient. If the shell
// cannot be started the string is empty, which the row count in the grid test catches.
std::string python_grid() {
  // The program must contain no single quote, since the shell command wraps it in a pair of them.
  // ROUND_HALF_UP takes halves away from zero, the same rule as vyr_int_div_round.
  const std::string program =
      "import decimal\n"
      "for a in range(-1000, 1001, 7):\n"
      "  for b in range(-1000, 1001, 11):\n"
      "    if b == 0: continue\n"
      "    r = (decimal.Decimal(a) / decimal.Decimal(b)).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)\n"
      "    print(a, b, a // b, -(-a // b), int(r))\n";
  // Python's error text joins the output, so a failure ends the number parsing early instead of
  // passing unnoticed.
  const std::string command = std::string(VYR_PYTHON3) + " -c '" + program + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST_F(VyrDivision, TheThreeDivisionsEqualPythonsOverAGrid) {
  std::istringstream in(python_grid());
  int a = 0, b = 0, fl = 0, ce = 0, ro = 0;
  size_t rows = 0;
  while (in >> a >> b >> fl >> ce >> ro) {
    ++rows;
    // A fatal check stops at the first wrong pair rather than reporting thousands of them.
    ASSERT_EQ(vyr_int_div_floor(a, b), fl) << a << " // " << b;
    ASSERT_EQ(vyr_int_div_ceil(a, b), ce) << "ceil " << a << " / " << b;
    ASSERT_EQ(vyr_int_div_round(a, b), ro) << "round " << a << " / " << b;
  }
  // The steps give 286 dividends and 182 divisors, 52052 rows, as the divisors go from -10 to 1
  // and miss 0. The bound catches an absent interpreter or a cut-off grid.
  EXPECT_GT(rows, 40000u) << "python3 gave no grid";
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

// Covers mixed signs, exact quotients, halves and operands whose correction or negation would
// overflow 32 bits, such as INT_MAX / INT_MIN.
TEST_F(VyrDivision, NamedCasesAndTheEndsOfTheRange) {
  const struct {
    int32_t a, b, floor, ceil, round;
  } cases[] = {
      {-7, 2, -4, -3, -4},
      {7, -2, -4, -3, -4},
      {-6, 2, -3, -3, -3},
      {7, 2, 3, 4, 4},
      {5, 4, 1, 2, 1},
      {6, 4, 1, 2, 2},
      {0, 5, 0, 0, 0},
      {0, -5, 0, 0, 0},
      {INT_MAX, 2, INT_MAX / 2, INT_MAX / 2 + 1, INT_MAX / 2 + 1},
      {INT_MIN, 2, INT_MIN / 2, INT_MIN / 2, INT_MIN / 2},
      {INT_MIN + 1, INT_MAX, -1, -1, -1},
      {INT_MAX, INT_MIN, -1, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vyr_int_div_floor(c.a, c.b), c.floor) << c.a << " / " << c.b;
    EXPECT_EQ(vyr_int_div_ceil(c.a, c.b), c.ceil) << c.a << " / " << c.b;
    EXPECT_EQ(vyr_int_div_round(c.a, c.b), c.round) << c.a << " / " << c.b;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(VyrDivision, AZeroDivisorReturnsTheDividendWithOneAssertionEach) {
  EXPECT_EQ(vyr_int_div_floor(-17, 0), -17);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:vyrmath:"), 1u);
  EXPECT_EQ(hkdtest::tap_count("Attempt to divide by zero in vyr_int_div_floor()!"), 1u);
  EXPECT_EQ(vyr_int_div_ceil(23, 0), 23);
  EXPECT_EQ(hkdtest::tap_count("Attempt to divide by zero in vyr_int_div_ceil()!"), 1u);
  EXPECT_EQ(vyr_int_div_round(INT_MIN, 0), INT_MIN);
  EXPECT_EQ(hkdtest::tap_count("Attempt to divide by zero in vyr_int_div_round()!"), 1u);
  // The count runs on through the test, from 1 after the first call to 3 here, so each division
  // asserts exactly once.
  EXPECT_EQ(hkdtest::tap_count("ASSERT:vyrmath:"), 3u);
}

TEST_F(VyrDivision, FloorAndCeilSnapWithinAThousandth) {
  const struct {
    double x;
    int32_t floor, ceil;
  } cases[] = {
      {2.9995, 2, 3}, {-0.0005, 0, 0}, {-2.0, -2, -2}, {-1.5, -2, -1}, {1.0004, 1, 1},
      {1.2, 1, 2},    {0.0, 0, 0},     {2.0009, 2, 2}, {2.0011, 2, 3}, {-2.0011, -3, -2},
  };
  // 2.0009 lies within the tolerance of 2 and both results are 2, while 2.0011 lies outside and
  // its ceiling is 3. 2.9995 truncates to 2, so its nearness to 3 does not count.
  for (const auto& c : cases) {
    EXPECT_EQ(vyr_floor(c.x), c.floor) << c.x;
    EXPECT_EQ(vyr_ceil(c.x), c.ceil) << c.x;
  }
}

}  // namespace
