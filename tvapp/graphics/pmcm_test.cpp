// The composition manager on the overlay's board with the chip model's 2D
// engine and screen: its life (the first PMCM_Initialize sets up, later ones
// count, the last PMCM_Terminate tears down), the OSD size from the output
// configuration, the render surfaces' slots and list, the caption
// environment's hand-over, the frame composed into both buffers, caption
// windows that move without a trace, the PIP frame and the frame counter;
// the visibility kept per slot and the ticker's step.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm_internal.h"
#include "tvapp/graphics/pmcm_testing.h"

// The graphics plane's destination windows as the manager sets them.
namespace {
std::atomic<uint32_t> g_dst_windows{0};
HWL_RECT g_dst_window{};
}  // namespace
VYR_STANDIN(int, HwlOvl_SetDstWindow, (HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect)) {
  if (rect != nullptr) g_dst_window = *rect;
  ++g_dst_windows;
  return VYR_REAL(HwlOvl_SetDstWindow)(handle, rect, preserve_aspect);
}
// The graphics planes' whole register records written (a flip writes only
// the source address, through the kernel).
namespace {
std::atomic<uint32_t> g_plane_records{0};
}  // namespace
VYR_STANDIN(void, WriteGraphicsRegFields, (HWL_HANDLE ovl, GrScalerRegFields* fields, uint32_t through_kernel)) {
  if (!through_kernel) ++g_plane_records;
  VYR_REAL(WriteGraphicsRegFields)(ovl, fields, through_kernel);
}

// The frame's read of its back buffer's pixel address: answered with none
// while frames are to go undrawn, as for a frame the 2D engine did not finish.
namespace {
std::atomic<uint32_t> g_undrawn_frames{0};
}  // namespace
VYR_STANDIN(int, bclGetSurfaceAttribute, (uint32_t surface, uint32_t code, uint32_t* value)) {
  const int r = VYR_REAL(bclGetSurfaceAttribute)(surface, code, value);
  const PmcmGlobal& g = pmcm_global();
  const bool composed = surface != 0 && (surface == g.buffers[0] || surface == g.buffers[1]);
  if (code == kBclCpuAddress && value != nullptr && composed && g_undrawn_frames.load() != 0) {
    g_undrawn_frames.fetch_sub(1);
    *value = 0;
  }
  return r;
}

namespace {

using namespace pmcmtest;

constexpr uint64_t kMs = 1000000ull;

constexpr uint32_t kPanelMode = 95;  // 1360 x 768, 60 Hz

// Whether the band `after` is `before` moved left by `shift` pixels, up to
// `margin` columns short of its right end; the first pixel that differs is
// reported. Rows are compared whole (a pixel-by-pixel assertion over 600
// frames took most of the test's time).
::testing::AssertionResult moved_left(const std::vector<uint32_t>& after, const std::vector<uint32_t>& before,
                                      uint32_t width, uint32_t rows, uint32_t shift, uint32_t margin = 0) {
  if (shift + margin >= width) return ::testing::AssertionSuccess();
  const uint32_t span = width - shift - margin;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint32_t* a = after.data() + y * width;
    const uint32_t* b = before.data() + y * width + shift;
    if (std::memcmp(a, b, span * sizeof *a) == 0) continue;
    uint32_t x = 0;
    while (a[x] == b[x]) ++x;
    return ::testing::AssertionFailure() << "moved left by " << shift << " at " << x << "," << y << ": 0x" << std::hex
                                         << a[x] << " where 0x" << b[x] << " was";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PmcmBoard, ASecondInitializeCountsAndOnlyTheLastTerminateTearsDown) {
  uint32_t h0 = 0, h1 = 0;
  initialize(0, &h0);
  EXPECT_EQ(h0, kInstance0);
  PmcmGlobal& g = pmcm_global();
  EXPECT_EQ(g.osdWidth, 960);
  EXPECT_EQ(g.osdHeight, 540);
  EXPECT_NE(g.thread, nullptr);
  uint16_t w = 0, h = 0;
  ASSERT_EQ(HwlOvl_GetSrcWindowSize(g.overlay, &w, &h), 0);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  HWL_RECT window{};
  ASSERT_EQ(HwlOvl_GetDstWindow(g.overlay, &window), 0);
  EXPECT_EQ(window.width, 1920);
  EXPECT_EQ(window.height, 1080);
  uint32_t offset = 0, pitch = 0, shown = 0;
  ASSERT_EQ(HwlOvl_GetSrcOffset(g.overlay, &offset, &pitch), 0);
  ASSERT_EQ(bclGetSurfaceAttribute(g.buffers[0], kBclVideoOffset, &shown), 0);
  EXPECT_EQ(offset, shown) << "the first buffer is shown";

  ovltest::clear_messages();
  const uint64_t configs = steps::count("BCM_GetOutputConfig");
  initialize(1, &h1);
  EXPECT_EQ(h1, kInstance1);
  EXPECT_EQ(g.userCount, 2);
  EXPECT_TRUE(ovltest::messages().empty()) << "the plane is not touched again";
  EXPECT_EQ(steps::count("BCM_GetOutputConfig"), configs);

  terminate(h1);
  EXPECT_EQ(g.userCount, 1);
  EXPECT_NE(g.thread, nullptr) << "one user is left";
  EXPECT_TRUE(frames(1));
  terminate(h0);
  EXPECT_EQ(g.userCount, 0);
  EXPECT_EQ(g.thread, nullptr);
  EXPECT_EQ(g.context, nullptr);
  EXPECT_EQ(bclGetGlobal(), nullptr) << "the library went with the last user";
}

TEST_F(PmcmBoard, ResetWindowsThePlaneOnlyWhenTheAspectOrTheModeChanged) {
  uint32_t h = 0;
  initialize(0, &h);
  PmcmGlobal& g = pmcm_global();
  auto reset = [&](uint32_t aspect) {
    int32_t r = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Reset(h, aspect); })) << "stuck";
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pmcm_load(g.threadCommand), kThreadRun) << "the thread runs again";
  };
  // Read while the display runs: a frame the thread still composes after a
  // reset holds the overlay until its flip at the next blank.
  auto window = [&] {
    HWL_RECT w{};
    EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(HwlOvl_GetDstWindow(g.overlay, &w), 0); }));
    return w;
  };
  // The configuration's word 3 is not yet the flag 1 of a 16:9 output.
  g_dst_windows = 0;
  reset(3);
  EXPECT_EQ(g.aspect, 1u);
  EXPECT_EQ(g.displayMode, kFullHdMode);
  ASSERT_EQ(g_dst_windows.load(), 1u);
  EXPECT_EQ(g_dst_window.width, 1920);
  EXPECT_EQ(g_dst_window.height, 1080);
  EXPECT_EQ(g_dst_window.top, 0);
  EXPECT_EQ(g_dst_window.left, 0);

  // Unchanged: the plane is not touched.
  const OvlGrPlane before = *Ovl_GrPlane(shared(), HWL_OVL_GR0);
  const uint32_t records = g_plane_records.load();
  reset(3);
  EXPECT_EQ(g_dst_windows.load(), 1u);
  EXPECT_EQ(g_plane_records.load(), records) << "no register of the plane written";
  const OvlGrPlane& after = *Ovl_GrPlane(shared(), HWL_OVL_GR0);
  EXPECT_EQ(after.dst_left, before.dst_left);
  EXPECT_EQ(after.dst_right, before.dst_right);
  EXPECT_EQ(after.dst_top, before.dst_top);
  EXPECT_EQ(after.dst_bottom, before.dst_bottom);
  EXPECT_EQ(after.state.DstLeft, before.state.DstLeft);
  EXPECT_EQ(after.state.DstRight, before.state.DstRight);
  EXPECT_EQ(after.state.DstTop, before.state.DstTop);
  EXPECT_EQ(after.state.DstBottom, before.state.DstBottom);

  // A 4:3 output on the same mode windows again, to the same whole mode.
  reset(2);
  EXPECT_EQ(g.aspect, 0u);
  EXPECT_EQ(g_dst_windows.load(), 2u);

  // The panel's 1360 x 768 mode: its stored width 1360 stands for 1366.
  // The plane is connected: the display's kernel service fences the change.
  disptest::script_reply(DISP_HKI_INITIATE_VBLANK_CHANGE, DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 0, false),
                         {});
  ASSERT_TRUE(ovltest::with_vblanks([&] { ASSERT_EQ(HwlDisp_SetMode(display_, kPanelMode), 0) << console_.text(); }));
  reset(2);
  EXPECT_EQ(g.displayMode, kPanelMode);
  ASSERT_EQ(g_dst_windows.load(), 3u);
  EXPECT_EQ(g_dst_window.width, 1366);
  EXPECT_EQ(g_dst_window.height, 768);
  EXPECT_GT(g_plane_records.load(), records);
  const HWL_RECT shown = window();
  EXPECT_EQ(shown.top, 0);
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.height, 768);
  EXPECT_TRUE(frames(1)) << "the thread composes after the reset";
}

// PMCM_Reset's handshake with the thread, by hand: a pause asked again in
// the moment after its caller ended the last one, while the thread still
// sits in its pause loop and has not looked at the word again, is
// acknowledged too (taken for the old one, it kept PMCM_Reset waiting for
// ever).
TEST_F(PmcmBoard, APauseAskedAgainWhileTheThreadStillSitsInItsPauseIsAcknowledged) {
  uint32_t h = 0;
  initialize(0, &h);
  PmcmGlobal& g = pmcm_global();
  auto acknowledged = [] { return pmcm_load(pmcm_global().threadCommand) == kThreadPaused; };
  pmcm_store(g.threadCommand, kThreadPause);
  ASSERT_TRUE(ovltest::with_vblanks([&] {
    PMCM_Refresh();  // the thread ends its frame first
    vyrtest::wait_until(acknowledged, "the pause acknowledged");
  }));
  ASSERT_EQ(pmcm_load(g.threadCommand), kThreadPaused);
  ASSERT_TRUE(vyrtest::wait_until([] { return pmcm_load(pmcm_global().paused) == 1; }, "the thread in its pause loop"))
      << "the thread sits in its pause loop";
  // The last caller's run and the next one's request fell between two of
  // the thread's looks: all it sees is the new request.
  pmcm_store(g.threadCommand, kThreadPause);
  EXPECT_TRUE(vyrtest::wait_until(acknowledged, "the second pause acknowledged"))
      << "the second request is acknowledged";
  pmcm_store(g.threadCommand, kThreadRun);
  EXPECT_TRUE(frames(1)) << "and the thread composes again once it runs";
  int32_t r = -1;
  EXPECT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Reset(h, 3); })) << "stuck";
  EXPECT_EQ(r, 0);
}

TEST_F(PmcmBoard, AnUnreadableOutputConfigurationGivesA640x480Osd) {
  steps::answer_once("BCM_GetOutputConfig", 5);
  uint32_t h = 0;
  testing::internal::CaptureStdout();
  initialize(0, &h);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n BCM_GetOutputConfig returned brc = 5, setting aspect ratio to 4x3\n"), std::string::npos)
      << out;
  EXPECT_EQ(pmcm_global().osdWidth, 640);
  EXPECT_EQ(pmcm_global().osdHeight, 480);
  EXPECT_EQ(pmcm_global().aspect, 2u);
  uint16_t w = 0, hh = 0;
  ASSERT_EQ(HwlOvl_GetSrcWindowSize(pmcm_global().overlay, &w, &hh), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(hh, 480);
}

TEST_F(PmcmBoard, ADirtyRectangleOfTheGuiSurfaceReachesBothBuffersAndTheScreen) {
  uint32_t h = 0;
  initialize(0, &h);
  library();
  const uint32_t pixels = surface(960, 540);
  ASSERT_NE(pixels, 0u);
  graphicstest::fill(pixels, gui_pattern, 0);
  PmcmDirtyRect& dirty = dirty_;
  dirty = {400, 200, 100, 100, nullptr};  // below the ticker band (rows 49 to 60 are cleared once)
  PmcmSurface& gui = gui_;
  gui.width = 960;
  gui.height = 540;
  gui.surface = pixels;
  gui.dirtyRects = &dirty;
  gui.visible = 1;
  gui.dirty = 1;
  gui.copyMode = 1;
  ASSERT_EQ(PMCM_SetRendSurface(h, &gui, 0), 0);
  EXPECT_EQ(gui.index, 0xB00B0000u);
  ASSERT_TRUE(frames(2));
  EXPECT_EQ(gui.dirty, 0u);
  EXPECT_EQ(dirty.width, 0u) << "consumed once drawn into both buffers";
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t y = 100; y < 300; y += 3) {
      for (uint32_t x = 100; x < 500; x += 3) {
        ASSERT_EQ(buffer_pixel(b, x, y), gui_pattern(x, y, 0)) << "buffer " << b << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(buffer_pixel(b, 500, 300), 0u) << "outside the rectangle";
    EXPECT_EQ(buffer_pixel(b, 99, 110), 0u);
  }
  // The screen shows the buffer on the plane: the rectangle, doubled.
  std::vector<uint32_t> expect(960 * 540, 0);
  for (uint32_t y = 100; y < 300; ++y) {
    for (uint32_t x = 100; x < 500; ++x) expect[y * 960 + x] = gui_pattern(x, y, 0);
  }
  expect[0] = 0;  // the frame counter, transparent
  EXPECT_EQ(graphicstest::screen_differs(file("gui.png"), expect.data(), 960, 540, 960), "");
}

// A frame the 2D engine did not finish is not shown; the GUI has drawn and
// may not draw again for long, so the frame is composed again of itself:
// the thread's own frame after the retry's wait (on the board's clock), a
// frame composed at once by asking the thread. The area reaches both
// buffers and the screen without another draw or refresh.
TEST_F(PmcmBoard, AnUndrawnFrameIsComposedAgainAndItsAreaReachesTheScreenWithoutAnotherDraw) {
  uint32_t h = 0;
  initialize(0, &h);
  library();
  const uint32_t pixels = surface(960, 540);
  ASSERT_NE(pixels, 0u);
  graphicstest::fill(pixels, gui_pattern, 0);
  gui_.width = 960;
  gui_.height = 540;
  gui_.surface = pixels;
  gui_.visible = 1;
  gui_.copyMode = 1;
  gui_.dirtyRects = &dirty_;
  ASSERT_EQ(PMCM_SetRendSurface(h, &gui_, 0), 0);
  PmcmGlobal& g = pmcm_global();
  const struct {
    const char* how;
    PmcmDirtyRect rect;
    bool at_once;
  } cases[] = {
      {"the thread's frame", {400, 200, 100, 100, nullptr}, false},
      {"a frame composed at once", {200, 100, 600, 320, nullptr}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    dirty_ = c.rect;
    gui_.dirty = 1;
    const uint32_t shown = shown_buffer();
    const uint32_t counter = pmcm_load(g.frameCounter);
    g_undrawn_frames = 1;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    if (c.at_once) {
      compose_now();
    } else {
      ASSERT_TRUE(frames(1));
    }
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not drawn by the 2D engine"), std::string::npos) << out;
    ASSERT_EQ(g_undrawn_frames.load(), 0u);
    if (!c.at_once) {  // (the thread may already compose the frame asked of it)
      EXPECT_EQ(shown_buffer(), shown) << "not shown";
      EXPECT_EQ(gui_.dirty, 1u) << "still dirty";
      EXPECT_EQ(dirty_.width, c.rect.width) << "the rectangle waits";
    }

    // No draw and no refresh: the board's clock goes on, the display runs.
    bool again = false;
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      again = advance_until([&] { return pmcm_load(g.frameCounter) - counter >= 2 && pmcm_load(g.frameUndrawn) == 0; },
                            600000, "the undrawn frame composed again");
    }));
    settle();
    ASSERT_TRUE(again) << "the undrawn frame was composed again";
    EXPECT_EQ(gui_.dirty, 0u);
    EXPECT_EQ(dirty_.width, 0u) << "consumed once drawn into both buffers";
    EXPECT_NE(shown_buffer(), shown) << "shown";
    const PmcmDirtyRect& r = c.rect;
    for (uint32_t b = 0; b < 2; ++b) {
      for (uint32_t y = r.y; y < r.y + r.height; y += 7) {
        for (uint32_t x = r.x; x < r.x + r.width; x += 5) {
          ASSERT_EQ(buffer_pixel(b, x, y), gui_pattern(x, y, 0)) << "buffer " << b << " at " << x << "," << y;
        }
      }
    }
    if (!c.at_once) {  // the screen shows the buffer on the plane: the rectangle, doubled
      std::vector<uint32_t> expect(960 * 540, 0);
      for (uint32_t y = r.y; y < r.y + r.height; ++y) {
        for (uint32_t x = r.x; x < r.x + r.width; ++x) expect[y * 960 + x] = gui_pattern(x, y, 0);
      }
      expect[0] = 0;  // the frame counter, transparent
      EXPECT_EQ(graphicstest::screen_differs(file("undrawn.png"), expect.data(), 960, 540, 960), "");
    }

    // A frame drawn in full asks for none after it.
    const uint32_t drawn = pmcm_load(g.frameCounter);
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      pc::advance(10 * kPmcmRetryTicks * kMs);
      board::settle();
    }));
    settle();
    EXPECT_EQ(pmcm_load(g.frameCounter), drawn) << "no frame without a refresh";
  }
}

TEST_F(PmcmBoard, WithoutASurfaceEachFrameClearsTheBackBuffer) {
  uint32_t h = 0;
  initialize(0, &h);
  for (const uint32_t buffer : pmcm_global().buffers) {
    graphicstest::fill(buffer, [](uint32_t, uint32_t, uint32_t) { return 0xFF123456u; }, 0);
  }
  ASSERT_TRUE(frames(2));
  for (uint32_t b = 0; b < 2; ++b) {
    EXPECT_EQ(buffer_pixel(b, 1, 0), 0u) << b;
    EXPECT_EQ(buffer_pixel(b, 959, 539), 0u) << b;
    EXPECT_EQ(buffer_pixel(b, 480, 270), 0u) << b;
  }
}

TEST_F(PmcmBoard, AMovedCaptionWindowLeavesNoTraceInEitherBuffer) {
  uint32_t h = 0;
  initialize(0, &h);
  library();
  const uint32_t pixels = surface(960, 540);
  graphicstest::fill(pixels, gui_pattern, 0);
  PmcmSurface& gui = gui_;
  gui.width = 960;
  gui.height = 540;
  gui.surface = pixels;
  gui.visible = 1;
  gui.copyMode = 1;
  dirty_ = {960, 540, 0, 0, nullptr};  // drawn once, into both buffers
  gui.dirtyRects = &dirty_;
  ASSERT_EQ(PMCM_SetRendSurface(h, &gui, 0), 0);
  const uint32_t caption = surface(32, 32);
  graphicstest::fill(caption, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF0000u; }, 0);
  PmcmEnvArea& area = area_;
  area = {32, 32, 0, 0};
  PmcmEnvNode& node = node_;
  node.x = 64;  // over one of the GUI's transparent squares
  node.y = 64;
  node.surface = caption;
  node.area = &area;
  node.enabled = 1;
  node.dirty = 1;
  ASSERT_EQ(PMCM_LockCaptionEnv(h, 1), 0);
  ASSERT_EQ(PMCM_SetCompEnv(h, &node), 0);
  ASSERT_EQ(PMCM_LockCaptionEnv(h, 0), 0);
  compose_now(2);
  EXPECT_EQ(node.dirty, 0u);
  for (uint32_t b = 0; b < 2; ++b) EXPECT_EQ(buffer_pixel(b, 70, 70), 0xFFFF0000u) << "drawn into buffer " << b;

  node.x = 576;  // from one transparent square to another
  node.y = 320;
  compose_now(2);
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t y = 64; y < 96; y += 7) {
      for (uint32_t x = 64; x < 96; x += 5) {
        ASSERT_EQ(buffer_pixel(b, x, y), gui_pattern(x, y, 0)) << "buffer " << b << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(buffer_pixel(b, 580, 330), 0xFFFF0000u) << "drawn at its new place in buffer " << b;
    EXPECT_EQ(buffer_pixel(b, 620, 330), gui_pattern(620, 330, 0)) << "beside it the GUI, buffer " << b;
  }
  ASSERT_EQ(PMCM_SetCompEnv(h, nullptr), 0);
  EXPECT_EQ(node.inEnvironment, 0u);
}

TEST_F(PmcmBoard, ThePipFrameIsGreyRoundTheSecondWindowAndCutShortAtTheEdge) {
  struct Case {
    HWL_RECT pip;
    PmcmFrameRect frame;
  };
  // 1920 x 1080 onto 960 x 540: halves; one touching the right and bottom
  // edges ends 2 px short of them.
  const Case cases[] = {
      {{540, 1200, 270, 480}, {270, 600, 240, 135}},
      {{540, 1440, 270, 480}, {270, 720, 238, 135}},
      {{810, 1440, 270, 480}, {405, 720, 238, 133}},
      {{0, 0, 100, 100}, {1, 1, 50, 50}},
  };
  PmcmGlobal g{};
  g.osdWidth = 960;
  g.osdHeight = 540;
  g.primaryRect = kMain;
  for (const Case& c : cases) {
    g.pipRect = c.pip;
    PmcmFrameRect f{};
    ASSERT_TRUE(pmcm_PipFrameRect(g, &f));
    EXPECT_EQ(f.x, c.frame.x);
    EXPECT_EQ(f.y, c.frame.y);
    EXPECT_EQ(f.width, c.frame.width);
    EXPECT_EQ(f.height, c.frame.height);
  }
  g.primaryRect = {0, 0, 0, 0};
  PmcmFrameRect f{};
  EXPECT_FALSE(pmcm_PipFrameRect(g, &f)) << "a zero main window maps nothing (no division by 0)";

  uint32_t h = 0;
  initialize(0, &h);
  ASSERT_EQ(PMCM_SetPIP(h, 1), 0);
  compose_now(1);
  const uint32_t drawn = pmcm_global().frontIndex ? 1 : 0;  // the buffer just shown
  EXPECT_EQ(buffer_pixel(drawn, 719, 300), 0xFFAAAAAAu) << "left edge";
  EXPECT_EQ(buffer_pixel(drawn, 800, 269), 0xFFAAAAAAu) << "top edge";
  EXPECT_EQ(buffer_pixel(drawn, 800, 300), 0u) << "inside";
  ASSERT_EQ(PMCM_SetPIP(h, 0), 0);
  compose_now(2);
  for (uint32_t b = 0; b < 2; ++b) EXPECT_EQ(buffer_pixel(b, 719, 300), 0u) << "the frame goes from buffer " << b;
}

TEST_F(PmcmBoard, TheTickerTextScrolls5PixelsAComposedFrameOnABlackBand) {
  uint32_t h = 0;
  initialize(0, &h);
  PmcmGlobal& g = pmcm_global();
  static const char kText[] = "Take shelter now";
  ASSERT_EQ(PMCM_Scroll(h, PMCM_SCROLL, kText), 0);
  EXPECT_NE(g.tickerSurface, 0u);
  EXPECT_GT(g.tickerTextHeight, 10u);
  EXPECT_GT(g.tickerTextWidth, 100u);
  EXPECT_EQ(g.tickerCharStep, g.tickerTextWidth / 45);
  const uint32_t width = g.osdWidth, rows = g.tickerTextHeight + 12;

  compose_now();
  ASSERT_EQ(pmcm_load(g.tickerState), kTickerRunning);
  uint32_t shown = g.frontIndex ? 1 : 0;
  std::vector<uint32_t> before = band(shown);
  uint32_t counter = g.frameCounter;
  int32_t dst = g.tickerDstX;
  EXPECT_LE(dst, 235) << "entering at a quarter of the width";
  // Opaque black where the text is not, its ink white.
  EXPECT_EQ(before[0], 0xFF000000u);
  EXPECT_EQ(before[(rows - 1) * width + width - 1], 0xFF000000u);
  uint32_t ink = 0;
  for (const uint32_t p : before) ink += p != 0xFF000000u;
  EXPECT_GT(ink, 100u) << "the text is drawn";
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(dst); ++x) {
      ASSERT_EQ(before[y * width + x], 0xFF000000u) << "left of the text " << x << "," << y;
    }
  }

  for (int round = 0; round < 6; ++round) {
    compose_now();
    shown = g.frontIndex ? 1 : 0;
    const std::vector<uint32_t> after = band(shown);
    const uint32_t frames_between = g.frameCounter - counter;
    ASSERT_GE(frames_between, 1u);
    const uint32_t shift = 5 * frames_between;
    EXPECT_EQ(g.tickerDstX, dst - static_cast<int32_t>(shift)) << "5 px per composed frame";
    ASSERT_TRUE(moved_left(after, before, width, rows, shift));
    before = after;
    counter = g.frameCounter;
    dst = g.tickerDstX;
  }
  // While the display runs: a frame the thread began of its own before the
  // stop (the scroll's start asks for one) waits for its flip's vertical
  // blank, and the stop waits for the frame after it (outside the blanks
  // both waited for ever).
  int32_t stopped = -1;
  ASSERT_TRUE(ovltest::with_vblanks([&] { stopped = PMCM_Scroll(h, PMCM_SCROLL_STOP, nullptr); })) << "stuck";
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(pmcm_load(g.tickerState), kTickerIdle) << "the next frame takes the band away";
}

// 60 characters of 28 px: the first 45 (1260 px) are drawn, and each time
// the band has shown the drawn window to its end the next 45 from the
// character reached are drawn, going on from the text's start after its
// end; on the band the text moves on without a jump.
TEST_F(PmcmBoard, ALongTickerTextGoesOnInWindowsOf45CharactersThatWrap) {
  uint32_t h = 0;
  initialize(0, &h);
  PmcmGlobal& g = pmcm_global();
  static const char kText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(PMCM_Scroll(h, PMCM_SCROLL, kText), 0);
  EXPECT_EQ(std::string(g.tickerWindow.data()), std::string(kText, 45)) << "measured on its first 45";
  const uint32_t step = g.tickerCharStep;
  ASSERT_GT(g.tickerTextWidth, g.osdWidth) << "the window is wider than the band";
  ASSERT_EQ(step, g.tickerTextWidth / 45u);
  compose_now();
  const uint32_t width = g.osdWidth, rows = g.tickerTextHeight + 12;
  std::vector<uint32_t> before = band(g.frontIndex ? 1 : 0);
  uint32_t counter = g.frameCounter;
  std::vector<uint32_t> offsets;
  for (int frame = 0; frame < 600 && g.tickerPasses == 0; ++frame) {
    const uint32_t offset = g.charOffset;
    compose_now();
    if (g.charOffset != offset) {
      offsets.push_back(g.charOffset);
      EXPECT_EQ(g.tickerDstX, 0);
      EXPECT_EQ(g.tickerCopyWidth, static_cast<int32_t>(width));
      EXPECT_EQ(g.tickerSrcX, g.pixelRemainder) << "the next window starts inside its first character";
    }
    const std::vector<uint32_t> after = band(g.frontIndex ? 1 : 0);
    // The thread may compose a frame of its own between two asked ones:
    // each frame moves the text 5 px.
    const uint32_t shift = 5 * (g.frameCounter - counter);
    ASSERT_GE(g.frameCounter - counter, 1u);
    // Up to the band's last 40 columns, where a new window first shows.
    ASSERT_TRUE(moved_left(after, before, width, rows, shift, 40))
        << "frame " << frame << " (characters from " << g.charOffset << ")";
    before = after;
    counter = g.frameCounter;
  }
  EXPECT_EQ(g.tickerPasses, 1u) << "the character offset went past the text's end";
  ASSERT_GE(offsets.size(), 5u);
  EXPECT_EQ(offsets[0], 300u / step) << "the band had shown 300 px of the first window";
  for (size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i] > offsets[i - 1]) {
      EXPECT_LE(offsets[i] - offsets[i - 1], 12u) << i;
    }
  }
  EXPECT_LT(offsets.back(), 60u) << "past the end, counted from the start again";
  ASSERT_TRUE(ovltest::with_vblanks([&] { PMCM_Scroll(h, PMCM_SCROLL_STOP, nullptr); }));
}

TEST_F(PmcmBoard, FinishingTheTickerReturnsAfterThePassWithTheBandClearedInBothBuffers) {
  uint32_t h = 0;
  initialize(0, &h);
  PmcmGlobal& g = pmcm_global();
  ASSERT_EQ(PMCM_Scroll(h, PMCM_SCROLL, "Alert"), 0);
  compose_now();
  ASSERT_EQ(pmcm_load(g.tickerState), kTickerRunning);
  const uint32_t rows = g.tickerTextHeight + 12;
  // The composition thread runs the frames the finish asks for.
  int32_t r = -1;
  ASSERT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Scroll(h, PMCM_SCROLL_FINISH, nullptr); })) << "stuck";
  EXPECT_EQ(r, 0);
  EXPECT_EQ(pmcm_load(g.tickerState), kTickerIdle);
  EXPECT_GE(g.tickerPasses, 1u) << "returned only after a whole pass";
  settle();  // the frame that ended the pass has ended too
  EXPECT_EQ(g.tickerSurface, 0u) << "the ticker's surface is gone";
  for (uint32_t b = 0; b < 2; ++b) {
    bool clear = true;
    for (uint32_t y = 49; y < 49 + rows && clear; ++y) {
      for (uint32_t x = 0; x < g.osdWidth && clear; x += 3) clear = buffer_pixel(b, x, y) == 0;
    }
    if (!clear) {
      ASSERT_TRUE(frames(1));  // the other buffer's band goes in the frame after
      for (uint32_t y = 49; y < 49 + rows; ++y) {
        for (uint32_t x = 0; x < g.osdWidth; x += 3) ASSERT_EQ(buffer_pixel(b, x, y), 0u) << "buffer " << b;
      }
    }
  }
  EXPECT_EQ(g.bandFlag, 0u);
}

TEST_F(PmcmBoard, TheFrameCounterInPixelZeroWrapsTo0) {
  uint32_t h = 0;
  initialize(0, &h);
  pmcm_global().frameCounter = 0xFFFFFE;
  compose_now(1);
  EXPECT_EQ(buffer_pixel(pmcm_global().frontIndex ? 1 : 0, 0, 0), 0xFFFFFFu);
  compose_now(1);
  EXPECT_EQ(pmcm_global().frameCounter, 0u);
  EXPECT_EQ(buffer_pixel(pmcm_global().frontIndex ? 1 : 0, 0, 0), 0u);
}

TEST_F(PmcmBoard, SurfacesKeepPriorityOrderAndAFifthIsRefused) {
  uint32_t h = 0;
  initialize(0, &h);
  std::array<PmcmSurface, 5> s{};
  ASSERT_EQ(PMCM_SetRendSurface(h, &s[0], 5), 0);
  ASSERT_EQ(PMCM_SetRendSurface(h, &s[1], 9), 0);
  ASSERT_EQ(PMCM_SetRendSurface(h, &s[2], 5), 0);
  ASSERT_EQ(PMCM_SetRendSurface(h, &s[3], 0x105), 0);
  EXPECT_EQ(s[3].priority, 5u) << "cut to 8 bits";
  auto order = [&] {
    std::vector<PmcmSurface*> v;
    for (PmcmSurface* p = pmcm_global().instances[0].surfaces; p; p = p->next) v.push_back(p);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<PmcmSurface*>{&s[1], &s[0], &s[2], &s[3]}))
      << "equal priorities in registration order";
  EXPECT_EQ(s[2].index, 0xB00B0002u);
  EXPECT_NE(s[2].lock, 0u);
  EXPECT_EQ(PMCM_SetRendSurface(h, &s[4], 1), PMCM_REFUSED) << "four slots";
  EXPECT_EQ(s[4].index, 0u);
  EXPECT_EQ(pmcm_global().instances[0].surfaceCount, 4u);

  ASSERT_EQ(PMCM_SetRendSurface(h, &s[2], 10), 0) << "registered again: only the priority";
  EXPECT_EQ(order(), (std::vector<PmcmSurface*>{&s[2], &s[1], &s[0], &s[3]}));
  EXPECT_EQ(s[2].index, 0xB00B0002u);
  EXPECT_EQ(pmcm_global().instances[0].surfaceCount, 4u);

  ASSERT_EQ(PMCM_RemoveRendSurface(h, &s[0]), 0);
  ASSERT_EQ(PMCM_SetRendSurface(h, &s[4], 1), 0) << "the freed slot";
  EXPECT_EQ(s[4].index, 0xB00B0000u);
  for (PmcmSurface& x : s) {
    if (x.index != 0) PMCM_RemoveRendSurface(h, &x);
  }
}

TEST(PmcmCaptionEnvironment, NewNodesJoinAndTheOldOnesLeave) {
  std::array<PmcmEnvNode, 4> nodes{};
  nodes[0].next = &nodes[1];
  nodes[2].next = &nodes[3];
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &nodes[0]), 0);
  EXPECT_EQ(nodes[0].inEnvironment, 1u);
  EXPECT_EQ(nodes[1].inEnvironment, 1u);
  EXPECT_EQ(nodes[2].inEnvironment, 0u);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &nodes[2]), 0);
  EXPECT_EQ(nodes[0].inEnvironment, 0u);
  EXPECT_EQ(nodes[1].inEnvironment, 0u);
  EXPECT_EQ(nodes[2].inEnvironment, 1u);
  EXPECT_EQ(nodes[3].inEnvironment, 1u);
  PmcmEnvNode* got = nullptr;
  ASSERT_EQ(PMCM_GetCompEnv(kInstance0, &got), 0);
  EXPECT_EQ(got, &nodes[2]);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, nullptr), 0) << "an empty list";
  EXPECT_EQ(nodes[2].inEnvironment, 0u);
  ASSERT_EQ(PMCM_GetCompEnv(kInstance0, &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST(PmcmCaptionEnvironment, EachInstanceKeepsItsOwnListAndAMissingOneIsRefused) {
  PmcmEnvNode a{}, b{}, c{};
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &a), 0);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance1 | 0xFF, &b), 0) << "the low byte is not checked";
  EXPECT_EQ(a.inEnvironment, 1u);
  EXPECT_EQ(PMCM_SetCompEnv(0x030C, &c), PMCM_REFUSED) << "instances 0 to 2 exist";
  EXPECT_EQ(c.inEnvironment, 0u);
  PmcmEnvNode* got = &c;
  EXPECT_EQ(PMCM_GetCompEnv(0x030C, &got), PMCM_REFUSED);
  EXPECT_EQ(got, nullptr);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, nullptr), 0);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance1, nullptr), 0);
  EXPECT_EQ(b.inEnvironment, 0u);
}

TEST(PmcmVisibility, EachSlotKeepsItsFlagAndAKeyNamingNoSlotIsRefused) {
  for (uint32_t slot = 0; slot < 4; ++slot)
    ASSERT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, 0xB00B0000 + slot, slot & 1), 0);
  for (uint32_t slot = 0; slot < 4; ++slot) {
    uint32_t visible = 7;
    ASSERT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, 0xB00B0000 + slot, &visible), 0);
    EXPECT_EQ(visible, slot & 1) << slot;
  }
  for (const uint32_t key : {0x0000FFFFu, 0xFFFFFFFFu, 0xB00B0004u}) {
    EXPECT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, key, 0), PMCM_REFUSED) << std::hex << key;
    uint32_t visible = 7;
    EXPECT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, key, &visible), PMCM_REFUSED) << std::hex << key;
    EXPECT_EQ(visible, 0u);
  }
  uint32_t visible = 0;
  ASSERT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, 0xB00B0003, &visible), 0);
  EXPECT_EQ(visible, 1u) << "no refused call wrote into the table";
}

TEST(PmcmTicker, ALongTextGoesIn45CharacterWindowsThatWrapToItsStart) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";  // 60
  ASSERT_EQ(text.size(), 60u);
  const struct {
    const char* text;
    uint32_t offset;
    std::string window;
  } cases[] = {
      {text.c_str(), 0, text.substr(0, 45)},
      {text.c_str(), 30, text.substr(30) + text.substr(0, 15)},
      {text.c_str(), 59, text.substr(59) + text.substr(0, 44)},
      {text.c_str(), 75, text.substr(15, 45)},  // past the end: from the start again
      {"Take shelter", 0, "Take shelter"},      // a short text is drawn once
      {"Take shelter", 5, "shelter"},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    char window[46];
    std::memset(window, 'x', sizeof window);
    pmcm_TickerWindow(c.text, c.offset, window);
    EXPECT_EQ(std::string(window), c.window) << c.text << " from " << c.offset;
    EXPECT_EQ(window[45], '\0');
  }
}

TEST(PmcmTicker, TheTextEntersAtAQuarterAndMoves5PixelsAFrame) {
  PmcmGlobal g{};
  g.osdWidth = 960;
  g.tickerStep = 5;
  g.tickerTextWidth = 300;
  g.tickerCopyWidth = 720;
  g.tickerDstX = 240;
  for (int frame = 1; frame <= 48; ++frame) {
    pmcm_TickerAdvance(g);
    ASSERT_EQ(g.tickerDstX, 240 - 5 * frame) << frame;
    ASSERT_EQ(g.tickerCopyWidth, 300) << "never wider than the text";
  }
  EXPECT_EQ(g.tickerDstX, 0);
  for (int frame = 1; frame <= 60 && g.tickerPasses == 0; ++frame) pmcm_TickerAdvance(g);
  EXPECT_EQ(g.tickerPasses, 1u) << "the pass ends once the text has left on the left";
  EXPECT_EQ(g.tickerDstX, 240) << "and starts again at a quarter";
  EXPECT_EQ(g.tickerSrcX, 0u);
}

}  // namespace
