// The middleware's settings file through board control.
#include "tvapp/TMW/ace/ace_nvm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tvapp/BCM/nvm/bcm_testing.h"

namespace {

using bcmtest::Bytes;

class AceNvm : public bcmtest::NvmBoard {};

TEST_F(AceNvm, OffsetsAboveTheFileAnswer3AndRefusedRanges22) {
  g_bcmDbg |= BCM_DBG_ENTRY;
  uint8_t buf[2] = {0xEE, 0xEE};
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ace_NvmReadBuffer(0x10000, buf, 2), 3);
  EXPECT_EQ(Ace_NvmWriteBuffer(0x10000, buf, 2), 3);
  // Board control was not called: no entry trace.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  g_bcmDbg = 0;
  EXPECT_EQ(Ace_NvmReadBuffer(0xFFFF, buf, 2), 22);
  EXPECT_EQ(Ace_NvmWriteBuffer(0xFFFF, buf, 2), 22);
  EXPECT_EQ(Ace_NvmReadBuffer(0, nullptr, 2), 22);
  EXPECT_EQ(Ace_NvmReadBuffer(0xFFFF, buf, 1), 0);
}

TEST_F(AceNvm, TheSettingsBlockIsWrittenReadAndFlushed) {
  const Bytes block = bcmtest::pattern(648, 1);
  ASSERT_EQ(Ace_NvmWriteBuffer(0, block.data(), 648), 0);
  Bytes back(700, 0xEE);
  ASSERT_EQ(Ace_NvmReadBuffer(0, back.data(), 700), 0);  // beyond the end: zeros
  EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
  EXPECT_EQ(std::count(back.begin() + 648, back.end(), 0), 52);
  EXPECT_EQ(Ace_NvmFlush(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/TMW_NVRAM.dat"), block);
  // A flush that fails is passed on as board control answers it.
  ASSERT_EQ(Ace_NvmWriteBuffer(10, "x", 1), 0);
  take_away("/mnt/nvram");
  EXPECT_EQ(Ace_NvmFlush(), 4);
  bring_back("/mnt/nvram");
}

}  // namespace
