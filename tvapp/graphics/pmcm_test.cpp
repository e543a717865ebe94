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
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm_internal.h"

// The output configuration as board control answers it: scripted through
// the step "BCM_GetOutputConfig" (its result) and g_aspect.
namespace {
uint32_t g_aspect = 3;
}
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = g_aspect;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::size_attributes;

constexpr uint32_t kFullHdMode = 51;
constexpr uint32_t kInstance0 = 0x000C;
constexpr uint32_t kInstance1 = 0x010C;
constexpr HWL_RECT kMain{0, 0, 1080, 1920};
constexpr HWL_RECT kPip{540, 1440, 270, 480};

uint32_t gui_pattern(uint32_t x, uint32_t y, uint32_t) { return ((x / 32 + y / 32) & 1) ? 0xFF2040E0u : 0x00000000u; }

class PmcmBoard : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    display_ = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display_, kFullHdMode), 0) << console_.text();
    ASSERT_EQ(bfs::chdir("/KOVA"), 0);
    g_aspect = 3;
  }
  void TearDown() override {
    while (pmcm_global().userCount != 0) terminate(kInstance0);
    for (uint32_t slot = 0; slot < kPmcmSlots; ++slot) pmcm_statics().slotKeys[slot] = kPmcmSlotKeyBase + slot;
    bfs::chdir("/");
    GraphicsBoard::TearDown();
  }
  // The entries that flip or wait for the thread run while the display
  // gives vertical blanks.
  void initialize(uint32_t instance, uint32_t* handle, HWL_RECT main = kMain) {
    int32_t r = -1;
    ASSERT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Initialize(instance, handle, main, kPip); })) << "stuck";
    ASSERT_EQ(r, 0);
  }
  void terminate(uint32_t handle) {
    EXPECT_TRUE(ovltest::with_vblanks([&] { PMCM_Terminate(handle); })) << "stuck";
  }
  // `n` frames of the composition thread, each asked for by a refresh.
  bool frames(uint32_t n) {
    bool ok = true;
    EXPECT_TRUE(ovltest::with_vblanks([&] {
      for (uint32_t i = 0; i < n && ok; ++i) {
        const uint32_t before = pmcm_load(pmcm_global().frameCounter);
        PMCM_Refresh();
        ok = false;
        for (int spin = 0; spin < 20000000 && !ok; ++spin) ok = pmcm_load(pmcm_global().frameCounter) != before;
      }
    }));
    settle();
    return ok;
  }
  // The frame under way ended (it holds the composition lock) and the
  // engine has drawn all it was given: the buffers can be read.
  static void settle() {
    int finished = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] {
      PMCM_LockCompEnv(kInstance0, 1);
      finished = bcl2dmFinish(bcl2dmContextOf(pmcm_global().context)->engine);
      PMCM_LockCompEnv(kInstance0, 0);
    }));
    EXPECT_EQ(finished, 0);
  }
  void compose_now(uint32_t n = 1) {
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_TRUE(ovltest::with_vblanks([&] { PMCM_ComposeNow(0); })) << "stuck";
    }
    settle();
  }
  static uint32_t buffer_pixel(uint32_t buffer, uint32_t x, uint32_t y) {
    return graphicstest::pixel(pmcm_global().buffers[buffer], x, y);
  }
  // A 32-bit shareable surface (any context may read it, as the
  // composition's does the GUI's).
  uint32_t surface(uint32_t width, uint32_t height) {
    return new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(width, height, 1));
  }
  HWL_HANDLE display_ = nullptr;
  // Records lent to the manager live as long as the fixture: the thread may
  // compose them until tear-down.
  PmcmSurface gui_{};
  PmcmDirtyRect dirty_{};
  PmcmEnvArea area_{};
  PmcmEnvNode node_{};
};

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

TEST_F(PmcmBoard, AnUnreadableOutputConfigurationGivesA640x480Osd) {
  steps::answer_once("BCM_GetOutputConfig", 5);
  uint32_t h = 0;
  testing::internal::CaptureStdout();
  initialize(0, &h);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n BCM_GetOutputConfig returned brc = 5, setting aspect ratio to 4x3\n"), std::string::npos) << out;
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
  EXPECT_EQ(order(), (std::vector<PmcmSurface*>{&s[1], &s[0], &s[2], &s[3]})) << "equal priorities in registration order";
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
  for (uint32_t slot = 0; slot < 4; ++slot) ASSERT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, 0xB00B0000 + slot, slot & 1), 0);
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
