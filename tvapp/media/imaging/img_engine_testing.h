// The imaging engine's test fixture: every test starts with the engine
// terminated, the memory manager running in its plain kind, every medium
// present and a 32 MB media window (img_window_testing.h); at its end the
// window's guard bytes must be intact and the engine is terminated again.
#pragma once

#include <gtest/gtest.h>

#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/imaging/img_media_testing.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_pool.h"
#include "tvapp/media/imaging/img_window_testing.h"

namespace imgtest {

inline constexpr uint32_t kMb = 1u << 20;

class ImagingEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    img_terminate(kReaderPlain);
    mem_shutdown();
    media_test_reset_present();
    window_set_size(32 * kMb);
    ASSERT_EQ(mem_init(kMemPlain), 0);
  }
  void TearDown() override {
    EXPECT_TRUE(window_guards_intact());
    img_terminate(kReaderPlain);
    mem_shutdown();
    media_test_reset_present();
    mem_init(kMemPlain);
  }
  // Starts the engine on plain files (or a removable medium's id).
  void start(int32_t kind = kReaderPlain, int32_t medium = -1) {
    ASSERT_EQ(img_set_source(kind, medium), kImgOk);
    ASSERT_EQ(img_init(), kImgOk);
  }
};

}  // namespace imgtest
