// Test support of the composition manager (pmcm_testing.h).
#include "tvapp/graphics/pmcm_testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/graphics/bcl_2dm_context.h"

namespace {
uint32_t g_aspect = 3;
}  // namespace

// The output configuration as board control answers it.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = g_aspect;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace pmcmtest {

void set_output_aspect(uint32_t aspect) { g_aspect = aspect; }

// The parity of the two square indices picks the colour: (0, 0) gives 0 and is transparent, (32,
// 0) gives 1 and is blue, (32, 32) gives 2 and is transparent again. The seed is ignored.
uint32_t gui_pattern(uint32_t x, uint32_t y, uint32_t) { return ((x / 32 + y / 32) & 1) ? 0xFF2040E0u : 0x00000000u; }

void PmcmBoard::SetUp() {
  GraphicsBoard::SetUp();
  display_ = open_display(1);
  forget_timestamp_timer();
  ASSERT_EQ(HwlDisp_SetMode(display_, kFullHdMode), 0) << console_.text();
  ASSERT_EQ(bfs::chdir("/KOVA"), 0);
  // A test may have changed the aspect, and the variable outlives the fixture.
  g_aspect = 3;
}

void PmcmBoard::TearDown() {
  // Each terminate releases one user; one that releases none (a manager a
  // failed test left busy) ends the loop instead of spinning for ever.
  for (uint32_t users = pmcm_global().userCount; users != 0;) {
    terminate(kInstance0);
    const uint32_t left = pmcm_global().userCount;
    EXPECT_LT(left, users) << "a terminate released no user of the composition manager";
    if (left >= users) break;
    users = left;
  }
  // The slot keys are static state too, so they go back to base + slot for the next test.
  for (uint32_t slot = 0; slot < kPmcmSlots; ++slot) pmcm_statics().slotKeys[slot] = kPmcmSlotKeyBase + slot;
  bfs::chdir("/");
  GraphicsBoard::TearDown();
}

void PmcmBoard::initialize(uint32_t instance, uint32_t* handle, HWL_RECT main) {
  int32_t r = -1;
  ASSERT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Initialize(instance, handle, main, kPip); })) << "stuck";
  ASSERT_EQ(r, 0);
}

void PmcmBoard::terminate(uint32_t handle) {
  EXPECT_TRUE(ovltest::with_vblanks([&] { PMCM_Terminate(handle); })) << "stuck";
}

bool PmcmBoard::frames(uint32_t n) {
  bool ok = true;
  EXPECT_TRUE(ovltest::with_vblanks([&] {
    for (uint32_t i = 0; i < n && ok; ++i) {
      // Read before the refresh: a frame finished right after the call would otherwise already be
      // counted, and the wait would miss it.
      const uint32_t before = pmcm_load(pmcm_global().frameCounter);
      PMCM_Refresh();
      ok = vyrtest::wait_until([before] { return pmcm_load(pmcm_global().frameCounter) != before; },
                               "the frame asked for by the refresh");
    }
  }));
  settle();
  return ok;
}

void PmcmBoard::settle() {
  int finished = -1;
  EXPECT_TRUE(ovltest::with_vblanks([&] {
    // The lock is held across the finish, so no new frame can hand the engine work while it
    // drains.
    PMCM_LockCompEnv(kInstance0, 1);
    finished = bcl2dmFinish(bcl2dmContextOf(pmcm_global().context)->engine);
    PMCM_LockCompEnv(kInstance0, 0);
  }));
  EXPECT_EQ(finished, 0);
}

void PmcmBoard::compose_now(uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_TRUE(ovltest::with_vblanks([&] { PMCM_ComposeNow(0); })) << "stuck";
  }
  settle();
}

uint32_t PmcmBoard::buffer_pixel(uint32_t buffer, uint32_t x, uint32_t y) {
  return graphicstest::pixel(pmcm_global().buffers[buffer], x, y);
}

uint32_t PmcmBoard::surface(uint32_t width, uint32_t height) {
  return new_bcl_surface(nullptr, graphicstest::colour_format(kBclArgb8888),
                         graphicstest::size_attributes(width, height, 1));
}

std::vector<uint32_t> band(uint32_t buffer) {
  const PmcmGlobal& g = pmcm_global();
  uint32_t pitch = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(g.buffers[buffer], kBclPitch, &pitch), 0);
  const auto* p = static_cast<const uint32_t*>(bclGetSurfacePointer(g.buffers[buffer]));
  std::vector<uint32_t> out;
  // With a text height of 30 this takes rows 49 to 90, 42 in all. The pitch counts pixels here,
  // and only osdWidth of them are kept per row. A null surface pointer gives an empty vector.
  for (uint32_t y = 49; p != nullptr && y < 49 + g.tickerTextHeight + 12; ++y) {
    out.insert(out.end(), p + y * pitch, p + y * pitch + g.osdWidth);
  }
  return out;
}

}  // namespace pmcmtest
