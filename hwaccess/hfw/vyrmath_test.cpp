/*
 * Checks vyr_abs at zero, both signs and the range ends, where INT_MIN must return itself.
 */
#include "hwaccess/hfw/vyrmath.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(VyrMath, AbsoluteValue) {
  const struct {
    int32_t in, out;
  } cases[] = {{0, 0}, {7, 7}, {-7, 7}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(vyr_abs(c.in), c.out) << c.in;
}

}  // namespace
