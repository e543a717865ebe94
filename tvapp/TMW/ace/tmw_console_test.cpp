// The middleware's console lines: the formatted text on the standard output,
// unchanged and in order with what printf writes on the same stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tvapp/TMW/ace/tmw_console.h"

namespace {

TEST(TmwConsole, WritesTheFormattedTextOnTheStandardOutput) {
  testing::internal::CaptureStdout();
  std::printf("[");
  const int n = tmw_console("%s %d %02X%%\n", "tuned", 7, 0xA);
  std::printf("]");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[tuned 7 0A%\n]");
  EXPECT_EQ(n, 12);
}

}  // namespace
