// The caption renderer on the overlay's board with the chip model's 2D
// engine and screen and the real composition manager (a 16:9 OSD on
// display 1's 1920 x 1080 mode): a running digital instance whose decoder
// is played as its recorded steps (adcc_decoder_testing). Windows are
// made by the window commands; what they show is read from the composed
// plane (and the set's screenshot), on the manual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/graphics/pmcm_internal.h"

// The output configuration is 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

constexpr uint32_t kFullHdMode = 51;
constexpr HWL_RECT kMain{0, 0, 1080, 1920};
constexpr HWL_RECT kPip{540, 1440, 270, 480};
constexpr uint32_t kService = 1;

class Renderer : public graphicstest::GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    if (HasFatalFailure()) return;
    display_ = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display_, kFullHdMode), 0);
    ASSERT_EQ(bfs::chdir("/KOVA"), 0);
    int32_t r = -1;
    ASSERT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Initialize(0, &pmcm_, kMain, kPip); }));
    ASSERT_EQ(r, 0);
    for (uint32_t i = 0; i < ADCC_PREFERENCES; ++i) ADCC_SetUserPreferences(i, ADCC_AS_BROADCAST);
    ADCC_SetCaptionAspectRatio(3);
    const ADCC_INSTANCE_CONFIG config{0, 1, 1, 0};
    ASSERT_EQ(ADCC_Initialize(0, 1, 0, &config, &handle_), 0);
    inst_ = adcc_instance_of(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_NE(inst_->render, nullptr);
  }
  void TearDown() override {
    if (inst_) {
      EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_Terminate(handle_), 0); }));
    }
    if (pmcm_) {
      EXPECT_TRUE(ovltest::with_vblanks([&] { PMCM_Terminate(pmcm_); }));
    }
    bfs::chdir("/");
    GraphicsBoard::TearDown();
  }
  // Starts decoding (the digital services shown) for the picture's aspect.
  void start(uint32_t video_aspect, uint8_t wide) {
    inst_->video_aspect = video_aspect;
    inst_->wide_708[kService] = wide;
    ADCC_DECODE_CONFIG config{0x31, 0, 0, 0};
    ASSERT_EQ(ADCC_SetDecodeConfig(handle_, &config), 0);
    ASSERT_EQ(inst_->stream->active_slot, kService);
  }
  // A window command on the service shown, under the serviceLock, while
  // the display runs (a command may wait until its window was composed).
  template <typename F>
  int32_t command(F f) {
    int32_t r = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] {
      if (adccState_Lock(inst_) != 0) return;
      r = f();
      adccState_Unlock(inst_);
    })) << "stuck";
    return r;
  }
  void define(const AdccWindowDefinition& d) {
    EXPECT_EQ(command([&] { return adccState_DefineWindow(inst_, kService, &d); }), 0);
  }
  void write(const std::string& text) {
    EXPECT_EQ(command([&] {
                return adccState_WriteText(inst_, kService, reinterpret_cast<const uint8_t*>(text.data()),
                                           static_cast<uint32_t>(text.size()), 1);
              }),
              0);
  }
  void attributes(uint8_t justification) {
    AdccWindowAttributes a = g_adcc_window_styles[0];
    a.justification = justification;
    EXPECT_EQ(command([&] { return adccState_SetWindowAttributes(inst_, kService, &a); }), 0);
  }
  void delete_windows(uint32_t set) {
    EXPECT_EQ(command([&] { return adccState_DeleteWindows(inst_, kService, set); }), 0);
  }
  AdccWindow* window(uint32_t id) {
    AdccService* s = adccStream_GetService(inst_, kService);
    return s ? s->windows[id] : nullptr;
  }
  // One frame composed at once, the engine finished.
  void compose() {
    ASSERT_TRUE(ovltest::with_vblanks([&] { PMCM_ComposeNow(0); }));
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      PMCM_LockCompEnv(0, 1);
      bcl2dmFinish(bcl2dmContextOf(pmcm_global().context)->engine);
      PMCM_LockCompEnv(0, 0);
    }));
  }
  // The pixel of the buffer composed last.
  static uint32_t plane(uint32_t x, uint32_t y) {
    const PmcmGlobal& g = pmcm_global();
    return graphicstest::pixel(g.buffers[g.frontIndex], x, y);
  }
  HWL_HANDLE display_ = nullptr;
  uint32_t pmcm_ = 0;
  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
};

// A definition: id, anchor point, anchor vertical and horizontal, column
// and row fields (count - 1), visible, window and pen style 1.
AdccWindowDefinition at(uint8_t id, uint8_t point, uint8_t v, uint8_t h, uint8_t columns, uint8_t rows) {
  return AdccWindowDefinition{id, 0, point, 0, v, h, columns, rows, 0, 0, 1, 1, 1};
}

TEST(CaptionAreas, TheAreaFollowsThePlaneTheSourceThePictureAndTheWideFlag) {
  struct Case {
    uint32_t plane_16_9;
    bool analogue;
    uint32_t aspect;
    uint32_t wide;
    uint32_t area;
  };
  const Case cases[] = {
      {0, true, ADCC_ASPECT_16_9, 0, ADCC_AREA_A},       {0, false, ADCC_ASPECT_4_3, 1, ADCC_AREA_A},
      {0, false, ADCC_ASPECT_16_9, 0, ADCC_AREA_B_NARROW}, {0, false, ADCC_ASPECT_UNKNOWN, 1, ADCC_AREA_B_WIDE},
      {1, true, ADCC_ASPECT_16_9, 1, ADCC_AREA_C},       {1, false, ADCC_ASPECT_4_3, 0, ADCC_AREA_C},
      {1, false, ADCC_ASPECT_16_9, 0, ADCC_AREA_D},      {1, false, ADCC_ASPECT_UNKNOWN, 1, ADCC_AREA_D},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adccrender::choose_area(c.plane_16_9, c.analogue, c.aspect, c.wide), c.area)
        << c.plane_16_9 << c.analogue << c.aspect << c.wide;
  }
  EXPECT_EQ(adccrender::kAreas[ADCC_AREA_B_NARROW].width, 408u);
  EXPECT_EQ(adccrender::kAreas[ADCC_AREA_C].x, 181u);
}

TEST_F(Renderer, A708WindowAnchoredBottomRightEndsAtAreaDsCorner) {
  start(ADCC_ASPECT_16_9, 1);
  AdccRenderContext* r = inst_->render;
  EXPECT_EQ(r->area, ADCC_AREA_D);
  EXPECT_EQ(r->digital, 1u);
  EXPECT_EQ(r->column_unit, (803u << 16) / 209u);
  define(at(0, 8, 74, 209, 9, 1));
  write("HELLO");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  const PmcmEnvNode& n = w->surface->node;
  EXPECT_EQ(n.x + n.area->width, 882u);
  EXPECT_EQ(n.y + n.area->height, 514u);
  EXPECT_EQ(w->surface->width, 803u) << "a new surface is the area's width";
}

TEST_F(Renderer, AWindowAnchoredTopRightAtColumnZeroStaysAtTheAreasLeftEdge) {
  start(ADCC_ASPECT_4_3, 0);
  EXPECT_EQ(inst_->render->area, ADCC_AREA_C);
  define(at(0, 2, 0, 0, 9, 0));
  write("ABC");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  EXPECT_EQ(w->surface->node.x, 181u);
  EXPECT_EQ(w->surface->node.y, 44u);
}

TEST_F(Renderer, ALine21WindowOf32ColumnsInAreaCIs544WideAndCentred) {
  start(ADCC_ASPECT_4_3, 0);
  inst_->in_use_708 = 0;  // the line-21 services
  AdccRenderContext* r = inst_->render;
  adccRender_SelectLayout(inst_);
  ASSERT_EQ(r->area, ADCC_AREA_C);
  ASSERT_EQ(r->digital, 0u);
  // One row anchored bottom-left at row 14 (cells and rows count as the units).
  ASSERT_EQ(adccState_Lock(inst_), 0);
  AdccWindowDefinition d = at(0, 6, 14, 0, 32, 1);  // the stored window's real counts
  AdccService* service = adccStream_GetService(inst_, kService);
  ASSERT_NE(service, nullptr);
  AdccWindow* w = adccWin_Create(service, &d);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(adccRender_CreateSurface(inst_, w), 0);
  adccState_Unlock(inst_);
  EXPECT_EQ(w->surface->width, 544u) << "34 cells of 16";
  EXPECT_EQ(w->surface->node.x, 181u + 29u) << "(602 - 544) / 2";
  EXPECT_EQ(w->surface->node.y, 450u) << "44 + 15 x 29 - 29";
  EXPECT_EQ(w->surface->node.y + w->grid->rows[0]->height, 479u);
  adccRender_ReleaseSurface(inst_, w);
  adccWin_Destroy(w);
}

TEST_F(Renderer, AReleasedSurfaceOfTheSameSizeIsReused) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 0, 0, 9, 1));
  write("A");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  const uint32_t pixels = w->surface->node.surface;
  delete_windows(1);
  EXPECT_NE(inst_->render->spare, nullptr) << "kept as the spare";
  define(at(1, 0, 10, 10, 9, 1));
  write("B");
  AdccWindow* again = window(1);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->surface, nullptr);
  EXPECT_EQ(again->surface->node.surface, pixels) << "no new 2D surface";
  EXPECT_EQ(inst_->render->spare, nullptr);
}

// The window's background fills its rectangle on the plane in its fill
// colour (style 1: solid black), its text lies inside the row, and the
// plane around it is untouched; the erase leaves nothing.
TEST_F(Renderer, AWindowsBackgroundFillsItsRectangleAndItsTextStaysInItsRow) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 20, 40, 9, 0));
  write("HELLO");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  compose();
  const PmcmEnvNode& n = w->surface->node;
  const uint32_t x0 = n.x, y0 = n.y, width = n.area->width, height = n.area->height;
  ASSERT_GT(width, 0u);
  ASSERT_GT(height, 0u);
  const uint32_t fill = adcc_argb32(w->fill_color);
  uint32_t text = 0;
  for (uint32_t y = y0; y < y0 + height; ++y) {
    for (uint32_t x = x0; x < x0 + width; ++x) {
      const uint32_t p = plane(x, y);
      if (p != fill) ++text;
      ASSERT_EQ(p >> 24, 0xFFu) << "opaque at " << x << "," << y;
    }
  }
  EXPECT_GT(text, 20u) << "the text's pixels";
  for (uint32_t x = x0 - 3; x < x0 + width + 3; ++x) {
    EXPECT_EQ(plane(x, y0 - 1), 0u) << "above the window at " << x;
    EXPECT_EQ(plane(x, y0 + height), 0u) << "below the window at " << x;
  }
  ASSERT_EQ(graphicstest::screenshot(file("caption.png")), 0);

  delete_windows(1);
  compose();
  compose();
  for (uint32_t y = y0; y < y0 + height; y += 3) {
    for (uint32_t x = x0; x < x0 + width; x += 3) ASSERT_EQ(plane(x, y), 0u) << "erased at " << x << "," << y;
  }
}

TEST_F(Renderer, JustifiedRowsArePlacedInTheirWindow) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 0, 0, 31, 0));
  attributes(2);  // centre
  write("AB");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  AdccWindowSurface* s = w->surface;
  const AdccRowRect& row = s->rows[0];
  EXPECT_EQ(s->copy_mode, 1u);
  EXPECT_EQ(row.src_x, (s->size.area.width - row.width) / 2) << "centred in the content width";
  attributes(1);  // right
  write("CDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(s->copy_mode, 2u);
  EXPECT_EQ(s->rows[0].src_x + s->rows[0].width <= s->size.area.width || s->rows[0].src_x == 0, true);
}

TEST_F(Renderer, TheSampleRowTwoLiesAt206And105) {
  start(ADCC_ASPECT_16_9, 0);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 1, 2), 0); }));
  AdccWindow* w = inst_->sample_window;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  EXPECT_EQ(w->surface->node.x, 206u) << "175 + round(8 x 252251 / 65536)";
  EXPECT_EQ(w->surface->node.y, 105u) << "45 + 10 x 6";
  EXPECT_EQ(inst_->render->area, ADCC_AREA_SAMPLE);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 0, 0), 0); }));
  EXPECT_EQ(inst_->render->area, ADCC_AREA_D) << "the caption area again";
}

}  // namespace
