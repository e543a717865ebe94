// The caption renderer on the overlay's board with the chip model's 2D
// engine and screen and the real composition manager (a 16:9 OSD on
// display 1's 1920 x 1080 mode): a running digital instance whose decoder
// is played as its recorded steps (adcc_decoder_testing). Windows are
// made by the window commands; what they show is read from the composed
// plane (and the set's screenshot), on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/font_engine.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"
#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/drawing_engine.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/graphics/pmcm_internal.h"

// The output configuration is 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

// The 2D library's surface creation, failing while a test says so.
namespace {
bool g_fail_surfaces = false;
}
VYR_STANDIN(int, bclCreateSurface,
            (BclContext* context, const BclConfig* config, const uint32_t* attributes, uint32_t* surface)) {
  if (g_fail_surfaces) return kBclOutOfMemory;
  return VYR_REAL(bclCreateSurface)(context, config, attributes, surface);
}

namespace {

// The render thread's 22 ms sleeps are a gate the test opens one pass at
// a time (every other sleep of the board returns at once, as before).
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  uint32_t permits = 0;
  uint32_t asleep = 0;
  bool open = true;
  std::thread::id sleeper;   // the render thread, once it slept at the gate
  uint32_t state_locks = 0;  // the caption state's lock asked for by that thread
};
Gate& gate() {
  static Gate g;
  return g;
}
void gated_sleep(uint32_t microseconds) {
  if (microseconds != 22000) return;
  Gate& g = gate();
  std::unique_lock<std::mutex> l(g.m);
  if (g.open) return;
  g.sleeper = std::this_thread::get_id();
  ++g.asleep;
  g.cv.notify_all();
  g.cv.wait(l, [&] { return g.open || g.permits > 0; });
  if (g.permits > 0) --g.permits;
  --g.asleep;
  g.cv.notify_all();
}

}  // namespace

// The caption state's lock, counted when the render thread asks for it.
VYR_STANDIN(int32_t, adccState_Lock, (AdccInstance* instance)) {
  {
    Gate& g = gate();
    std::lock_guard<std::mutex> l(g.m);
    if (!g.open && g.sleeper == std::this_thread::get_id()) ++g.state_locks;
  }
  gate().cv.notify_all();
  return VYR_REAL(adccState_Lock)(instance);
}

namespace {

constexpr uint32_t kFullHdMode = 51;
constexpr HWL_RECT kMain{0, 0, 1080, 1920};
constexpr HWL_RECT kPip{540, 1440, 270, 480};
constexpr uint32_t kService = 1;

// A definition: id, anchor point, anchor vertical and horizontal, column
// and row fields (count - 1), visible, window and pen style 1.
AdccWindowDefinition at(uint8_t id, uint8_t point, uint8_t v, uint8_t h, uint8_t columns, uint8_t rows) {
  return AdccWindowDefinition{id, 0, point, 0, v, h, columns, rows, 0, 0, 1, 1, 1};
}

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
    open_gate();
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
  // The render thread's sleeps wait for pass(); the gate is open again at
  // the end.
  void close_gate() {
    std::lock_guard<std::mutex> l(gate().m);
    gate().open = false;
    gate().permits = 0;
    VyrCore_HostSetSleeper(gated_sleep);
  }
  static void open_gate() {
    {
      std::lock_guard<std::mutex> l(gate().m);
      gate().open = true;
    }
    gate().cv.notify_all();
  }
  // The render thread resting at its gate, and a window of 4:3 video
  // whose third line has started a smooth scroll; null when it has not.
  AdccWindow* scrolling() {
    close_gate();
    start(ADCC_ASPECT_4_3, 0);
    define(at(0, 0, 10, 10, 9, 1));
    write("ONE\rTWO\rSIX");
    AdccWindow* w = window(0);
    return w && w->surface && w->scroll_active == 1 ? w : nullptr;
  }
  // The thread asleep before its next pass.
  static bool thread_asleep(std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until(
        [] {
          std::lock_guard<std::mutex> l(gate().m);
          return gate().asleep == 1 && gate().permits == 0;
        },
        "the render thread asleep before its next pass", 0, where);
  }
  // One pass of the render thread, while the display runs; it is asleep
  // again afterwards.
  void pass() {
    ASSERT_TRUE(thread_asleep());
    EXPECT_TRUE(ovltest::with_vblanks([&] {
      {
        std::lock_guard<std::mutex> l(gate().m);
        gate().permits = 1;
      }
      gate().cv.notify_all();
      // It has left the gate and come back to it.
      EXPECT_TRUE(thread_asleep());
    }));
  }
  // What the renderer drew has been executed by the engine.
  void drawn() {
    EXPECT_TRUE(ovltest::with_vblanks([&] { bcl2dmFinish(bcl2dmContextOf(inst_->render->context)->engine); }));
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

// The glyph of a cell's code: none for code 0 and the transparent space,
// the music note for 0x7F, the character itself in the printable ranges.
TEST(CaptionGlyphs, EmptyCellsHaveNoGlyphAndTheSpecialCodesTheirCharacters) {
  struct Case {
    uint32_t code, glyph;
  };
  for (const Case& c : {Case{0, 0}, Case{0x120, 0}, Case{0x121, 0xA0}, Case{'W', 'W'}, Case{0x20, 0x20},
                        Case{0x7F, 0x266A}, Case{0xE9, 0xE9}, Case{0x125, 0x2026}}) {
    EXPECT_EQ(adccRender_Glyph(nullptr, c.code), c.glyph) << std::hex << c.code;
  }
}

TEST(CaptionAreas, TheAreaFollowsThePlaneTheSourceThePictureAndTheWideFlag) {
  struct Case {
    uint32_t plane_16_9;
    bool analogue;
    uint32_t aspect;
    uint32_t wide;
    uint32_t area;
  };
  // clang-format off
  const Case cases[] = {
      {0, true, ADCC_ASPECT_16_9, 0, ADCC_AREA_A},       {0, false, ADCC_ASPECT_4_3, 1, ADCC_AREA_A},
      {0, false, ADCC_ASPECT_16_9, 0, ADCC_AREA_B_NARROW}, {0, false, ADCC_ASPECT_UNKNOWN, 1, ADCC_AREA_B_WIDE},
      {1, true, ADCC_ASPECT_16_9, 1, ADCC_AREA_C},       {1, false, ADCC_ASPECT_4_3, 0, ADCC_AREA_C},
      {1, false, ADCC_ASPECT_16_9, 0, ADCC_AREA_D},      {1, false, ADCC_ASPECT_UNKNOWN, 1, ADCC_AREA_D},
  };
  // clang-format on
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
  write("CDEFGHIJ");
  EXPECT_EQ(s->copy_mode, 2u);
  EXPECT_EQ(s->rows[0].src_x + s->rows[0].width, s->size.area.width) << "ends at the content's right edge";
  // A content narrower than the row: the row starts at 0.
  ASSERT_EQ(adccState_Lock(inst_), 0);
  s->size.area.width = 100;
  for (AdccCell& c : w->grid->rows[0]->cells) c.flags |= ADCC_REDRAW;
  adccRender_DrawRow(inst_, w, 0);
  adccState_Unlock(inst_);
  EXPECT_GT(s->rows[0].width, 100u);
  EXPECT_EQ(s->rows[0].src_x, 0u) << "a right-justified row wider than the content starts at 0";
  // Centred in a content of 300 pixels: (300 - width) / 2.
  ASSERT_EQ(adccState_Lock(inst_), 0);
  s->size.area.width = 300;
  w->justification = 2;
  for (AdccCell& c : w->grid->rows[0]->cells) c.flags |= ADCC_REDRAW;
  adccRender_DrawRow(inst_, w, 0);
  adccState_Unlock(inst_);
  EXPECT_EQ(s->copy_mode, 1u);
  EXPECT_EQ(s->rows[0].src_x, (300u - s->rows[0].width) / 2);
}

TEST_F(Renderer, TheSampleRowTwoLiesAt206And105) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  write("CAPTION");
  AdccWindow* caption = window(0);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->surface, nullptr);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 1, 2), 0); }));
  AdccWindow* w = inst_->sample_window;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  EXPECT_EQ(w->surface->node.x, 206u) << "175 + round(8 x 252251 / 65536)";
  EXPECT_EQ(w->surface->node.y, 105u) << "45 + 10 x 6";
  EXPECT_EQ(inst_->render->area, ADCC_AREA_SAMPLE);
  PmcmEnvNode* list = nullptr;
  ASSERT_EQ(PMCM_GetCompEnv(0, &list), 0);
  EXPECT_EQ(list, &w->surface->node) << "the sample alone";
  EXPECT_EQ(list ? list->next : nullptr, nullptr);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 0, 0), 0); }));
  EXPECT_EQ(inst_->render->area, ADCC_AREA_D) << "the caption area again";
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 1, 14), 0); }));
  EXPECT_EQ(w->definition.anchor_v, 70u) << "row 14";
  EXPECT_EQ(w->surface->node.y, 45u + 70u * 6u);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_ShowSampleText(handle_, 0, 0), 0); }));
  caption = window(0);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->surface, nullptr);
  ASSERT_EQ(PMCM_GetCompEnv(0, &list), 0);
  EXPECT_EQ(list, &caption->surface->node) << "the captions are back";
  EXPECT_EQ(caption->surface->node.enabled, 1u);
}

// A row redrawn after more text is written draws only from its first
// marked cell: what lies before it in the surface stays as it was.
TEST_F(Renderer, OnlyCellsFromTheFirstMarkedOneAreRedrawn) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 19, 0));
  write("HELLO");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  drawn();
  const uint32_t surface = w->surface->node.surface;
  uint32_t pitch = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(surface, kBclPitch, &pitch), 0);
  auto* px = static_cast<uint32_t*>(bclGetSurfacePointer(surface));
  ASSERT_NE(px, nullptr);
  px[1 * pitch + 1] = 0xFF123456u;  // a mark in the first cell
  const uint32_t first = w->grid->rows[0]->cells[0].width * 5;
  px[1 * pitch + first + 2] = 0xFF123456u;  // and one in the sixth
  write(" WORLD");
  drawn();
  EXPECT_EQ(px[1 * pitch + 1], 0xFF123456u) << "the clean prefix is not drawn again";
  EXPECT_NE(px[1 * pitch + first + 2], 0xFF123456u) << "the cells from the sixth on are";
}

// A line-21 row with characters in columns 3 and 4 only: pad cells in
// columns 2 and 5 in the pen's background, the rest in the window fill.
TEST_F(Renderer, Line21CharactersInColumns3And4ArePaddedOnBothSides) {
  start(ADCC_ASPECT_4_3, 0);
  inst_->in_use_708 = 0;
  adccRender_SelectLayout(inst_);
  ASSERT_EQ(inst_->render->digital, 0u);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  AdccWindowDefinition d = at(0, 0, 0, 0, 32, 1);
  d.window_style = 2;  // a transparent fill
  AdccWindow* w = adccWin_Create(adccStream_GetService(inst_, kService), &d);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(adccRender_CreateSurface(inst_, w), 0);
  w->grid->cursor_row = 0;
  w->grid->cursor_column = 3;
  adccGrid_Write(inst_, w, reinterpret_cast<const uint8_t*>("AB"), 2);
  adccRender_DrawRow(inst_, w, 0);
  adccState_Unlock(inst_);
  drawn();
  const uint32_t c = 16;  // the analogue font's cell in area C
  const uint32_t surface = w->surface->node.surface;
  const uint32_t pen_bg = adcc_argb32(w->pens->bg), fill = adcc_argb32(w->fill_color);
  ASSERT_NE(pen_bg, fill);
  const uint32_t y = 4;
  auto at_column = [&](uint32_t column) { return graphicstest::pixel(surface, (column + 1) * c + c / 2, y); };
  EXPECT_EQ(at_column(2), pen_bg) << "the leading pad";
  EXPECT_EQ(at_column(5), pen_bg) << "the trailing pad";
  EXPECT_EQ(graphicstest::pixel(surface, 3 * c + 1, y), pen_bg) << "a character cell's background";
  for (uint32_t column : {0u, 1u, 6u, 10u})
    EXPECT_EQ(at_column(column), fill) << "the window fill in column " << column;
  adccRender_ReleaseSurface(inst_, w);
  adccWin_Destroy(w);
}

// A pen selected for a row: its colours, font, size and underline reach
// the pen state and its size raises the row's largest pen size (a pen of
// no row, a line-21 pad's, leaves it); a flashing colour in its off phase
// takes the row's background or stops the text.
TEST_F(Renderer, SelectingAPenSetsThePenStateAndTheRowsLargestSize) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 19, 0));
  write("A");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->pens, nullptr);
  AdccRenderContext* r = inst_->render;
  AdccRow* row = w->grid->rows[0];
  constexpr uint32_t kRowBackground = 0xFF102030;
  struct Case {
    const char* what;
    uint8_t size, font_style, underline, fg_flashes, bg_flashes;
    uint32_t phase;
    bool in_row;
    uint32_t largest_before, largest_after, font;
    bool row_background, draw_text;
  };
  const Case cases[] = {
      {"a large underlined pen", 2, 3, 1, 0, 0, 0, true, 0, 2, 3, false, true},
      {"a small pen under a larger one", 0, 1, 0, 0, 0, 0, true, 1, 1, 1, false, true},
      {"a pen of no row", 2, 5, 0, 0, 0, 0, false, 0, 0, 5, false, true},
      {"a font style past 7", 1, 9, 0, 0, 0, 0, true, 0, 1, 7, false, true},
      {"a flashing background, off", 1, 0, 0, 0, 1, 1, true, 0, 1, 0, true, true},
      {"a flashing background, on", 1, 0, 0, 0, 1, 0, true, 0, 1, 0, false, true},
      {"flashing text, off", 1, 0, 0, 1, 0, 1, true, 0, 1, 0, false, false},
  };
  ASSERT_EQ(adccState_Lock(inst_), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdccPen pen = *w->pens;
    pen.size = c.size;
    pen.font_style = c.font_style;
    pen.attributes.underline = c.underline;
    pen.attributes.italics = 0;
    pen.fg_flashes = c.fg_flashes;
    pen.bg_flashes = c.bg_flashes;
    pen.fg = 0xFF00;
    pen.bg = 0xF00F;
    r->pen.flash_phase = c.phase;
    r->pen.row_background = kRowBackground;
    r->pen.largest_pen = c.largest_before;
    adccRender_SelectPen(r, &pen, c.in_row ? row : nullptr, w);
    EXPECT_EQ(r->pen.foreground, adcc_argb32(0xFF00));
    EXPECT_EQ(r->pen.background, c.row_background ? kRowBackground : adcc_argb32(0xF00F));
    EXPECT_EQ(r->pen.draw_text, c.draw_text ? 1u : 0u);
    EXPECT_EQ(r->pen.font, c.font);
    EXPECT_EQ(r->pen.pen_size, c.size);
    EXPECT_EQ(r->pen.largest_pen, c.largest_after);
    EXPECT_EQ(r->pen.underline_y, c.underline ? adccrender::font(r, c.font).baseline[c.size] + 2 : 0);
  }
  r->pen.flash_phase = 0;
  adccState_Unlock(inst_);
}

// A pen's edge reaches the drawing engine: the edge mode of its edge type (none, raised, depressed, uniform, left
// and right drop shadow: 0x3E01101, 0x3E01102, 0x3E01103, 0x3E01106, 0x3E01104, 0x3E01105, which the engine
// keeps as 0, 1, 2, 4, 7 and 8), its colour as the edge colour for the three edges and as the shadow colour for
// the two shadows, the other colour left as it was.
TEST_F(Renderer, SelectingAPenSetsTheEdgeModeAndItsEdgeOrShadowColour) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 19, 0));
  write("A");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->pens, nullptr);
  AdccRenderContext* r = inst_->render;
  Bcl2dmContext* engine = bcl2dmContextOf(r->context);
  ASSERT_NE(engine, nullptr);
  DrawingEngineGc* gc = engine->gc;
  ASSERT_NE(gc, nullptr);
  constexpr uint32_t kEdgeBefore = 0x11223344, kShadowBefore = 0x55667788;
  constexpr uint16_t kPenEdge = 0xF4A2;
  struct Case {
    const char* what;
    uint8_t edge_type;
    uint32_t effect;
    bool edge_colour, shadow_colour;
  };
  // clang-format off
  const Case cases[] = {
      {"no edge",          0, 0, false, false},
      {"raised",           1, 1, true,  false},
      {"depressed",        2, 2, true,  false},
      {"uniform",          3, 4, true,  false},
      {"left drop shadow", 4, 7, false, true},
      {"right drop shadow", 5, 8, false, true},
  };
  // clang-format on
  ASSERT_EQ(adccState_Lock(inst_), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdccPen pen = *w->pens;
    pen.edge_type = c.edge_type;
    pen.edge = kPenEdge;
    pen.attributes.italics = 0;
    gc->effect = 99;
    gc->effectColorA = kEdgeBefore;
    gc->effectColorB = kShadowBefore;
    adccRender_SelectPen(r, &pen, nullptr, w);
    EXPECT_EQ(gc->effect, c.effect);
    EXPECT_EQ(gc->effectColorA, c.edge_colour ? adcc_argb32(kPenEdge) : kEdgeBefore) << "the edge colour";
    EXPECT_EQ(gc->effectColorB, c.shadow_colour ? adcc_argb32(kPenEdge) : kShadowBefore) << "the shadow colour";
  }
  adccState_Unlock(inst_);
}

// One cell drawn at the pen's x into the work surface: a character in its
// pen's background over the monospaced cell, its underline in the
// foreground; measured only, nothing drawn; an empty cell in the row's
// background, moving x but not the end of the text.
TEST_F(Renderer, DrawingACellFillsItAdvancesThePenAndKeepsItsWidth) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 19, 0));
  write("A");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  AdccRenderContext* r = inst_->render;
  constexpr uint32_t kBefore = 0xFF445566, kRowBackground = 0xFF102030;
  struct Case {
    const char* what;
    uint32_t code;
    uint8_t underline;
    bool advance_only;
    uint32_t colour;  // at the cell's top left, kBefore: not drawn
    bool moves_end;
  };
  const Case cases[] = {
      {"a space", ' ', 0, false, 0, true},
      {"an underlined space", ' ', 1, false, 0, true},
      {"a space measured only", ' ', 0, true, kBefore, true},
      {"an empty cell", 0, 0, false, kRowBackground, false},
      {"an empty cell measured only", 0, 0, true, kBefore, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t x = 0, end_x = 0, underline_y = 0;
    uint32_t cell_width = 0, background = 0, foreground = 0, fill_height = 0;
    AdccCell cell{c.code, w->pens, 0, 0};
    ASSERT_EQ(adccState_Lock(inst_), 0);
    AdccPen pen = *w->pens;
    pen.font_style = 3;  // monospaced: every character takes the whole cell
    pen.size = 1;
    pen.attributes.italics = 0;
    pen.attributes.underline = c.underline;
    pen.fg = 0xFFFF;
    pen.bg = 0xF0F0;
    bclBindSurface(r->context, r->work_surface, kBclBindDraw, 0);
    bclSetColor(r->context, kBefore);
    bclFillRect(r->context, 0, 0, static_cast<int32_t>(r->work_width), static_cast<int32_t>(r->work_height));
    r->pen.flash_phase = 0;
    r->pen.row_background = kRowBackground;
    adccRender_SelectPen(r, &pen, nullptr, w);
    r->pen.x = 20;
    r->pen.end_x = 20;
    r->pen.y = 0;
    adccRender_DrawCell(r, &cell, w, c.advance_only);
    x = r->pen.x;
    end_x = r->pen.end_x;
    underline_y = r->pen.underline_y;
    background = r->pen.background;
    foreground = r->pen.foreground;
    cell_width = adccrender::scaled(r, w, adccrender::cell_width(r, 3, 1, 0));
    fill_height = adccrender::font(r, 3).fill_height[1];
    adccState_Unlock(inst_);
    drawn();
    EXPECT_EQ(cell.width, cell_width) << "the monospaced cell";
    EXPECT_EQ(x, static_cast<int32_t>(20 + cell_width));
    EXPECT_EQ(end_x, c.moves_end ? x : 20);
    const uint32_t want = c.colour ? c.colour : background;
    EXPECT_EQ(graphicstest::pixel(r->work_surface, 21, 1), want);
    EXPECT_EQ(graphicstest::pixel(r->work_surface, 20 + cell_width - 1, fill_height - 1 - (c.underline ? 4 : 0)), want)
        << "towards its far corner";
    EXPECT_EQ(graphicstest::pixel(r->work_surface, 19, 1), kBefore) << "left of the cell";
    EXPECT_EQ(graphicstest::pixel(r->work_surface, 20 + cell_width, 1), kBefore) << "right of the cell";
    if (c.underline) {
      ASSERT_GT(underline_y, 0);
      EXPECT_EQ(graphicstest::pixel(r->work_surface, 22, underline_y + 2), foreground) << "the underline";
      EXPECT_EQ(graphicstest::pixel(r->work_surface, 22, underline_y + 1), background) << "one line above it";
    }
  }
}

// An italic W in the monospaced sans font: the glyph width is narrowed
// until it fits the cell, and the cell keeps the cell width.
TEST_F(Renderer, AnItalicWFitsItsCell) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  AdccPenAttributes p = g_adcc_pen_styles[0];
  p.font_style = 3;
  p.italics = 1;
  EXPECT_EQ(command([&] { return adccState_SetPenAttributes(inst_, kService, &p); }), 0);
  write("W");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  const AdccRenderContext* r = inst_->render;
  ASSERT_EQ(r->italic.valid, 1u);
  const uint32_t cell = adccrender::cell_width(r, 3, 1, 0);
  EXPECT_LT(r->italic.width, r->italic.glyph_width) << "narrowed from the table's width";
  EXPECT_EQ(w->grid->rows[0]->cells[0].width, cell) << "the W fits its cell";
}

// Closing the captions leaves the composition manager to its users: the
// renderer drops no use it never took.
TEST_F(Renderer, TerminatingTheCaptionsLeavesTheCompositionRunning) {
  start(ADCC_ASPECT_16_9, 0);
  const uint32_t users = pmcm_global().userCount;
  ASSERT_GE(users, 1u);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_Terminate(handle_), 0); }));
  inst_ = nullptr;
  EXPECT_EQ(pmcm_global().userCount, users);
}

// A caption font the board lacks: the drawing engine cannot load it, its
// window is drawn without its text, and a window in another font keeps
// its text.
TEST_F(Renderer, AMissingFontLeavesTheOtherWindowsDrawn) {
  ASSERT_EQ(bfs::unlink("/KOVA/fonts/cctv_sfp.ttf"), 0);  // font style 2
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  write("AAAA");
  define(at(1, 0, 40, 10, 9, 0));
  AdccPenAttributes p = g_adcc_pen_styles[0];
  p.font_style = 2;
  EXPECT_EQ(command([&] { return adccState_SetPenAttributes(inst_, kService, &p); }), 0);
  write("BBBB");
  EXPECT_EQ(inst_->render->fonts[ADCC_AREA_D][2].font, nullptr) << "not loaded";
  EXPECT_NE(inst_->render->fonts[ADCC_AREA_D][1].font, nullptr);
  compose();
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  const PmcmEnvNode& n = w->surface->node;
  uint32_t text = 0;
  for (uint32_t y = n.y; y < n.y + n.area->height; ++y) {
    for (uint32_t x = n.x; x < n.x + n.area->width; ++x) text += plane(x, y) != adcc_argb32(w->fill_color);
  }
  EXPECT_GT(text, 20u) << "the first window's text";
  AdccWindow* other = window(1);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->surface, nullptr);
  EXPECT_EQ(plane(other->surface->node.x + 1, other->surface->node.y + 1), adcc_argb32(other->fill_color))
      << "the other window's background";
}

// Hiding empties the composition's caption list; showing the service
// hands its display list over again.
TEST_F(Renderer, HideAllAndShowServiceEmptyAndRefillTheCaptionList) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  write("SHOWN");
  AdccWindow* w = window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->surface, nullptr);
  PmcmEnvNode* list = nullptr;
  ASSERT_EQ(PMCM_GetCompEnv(0, &list), 0);
  ASSERT_EQ(list, &w->surface->node);
  EXPECT_EQ(adccRender_HideAll(inst_), 0);
  ASSERT_EQ(PMCM_GetCompEnv(0, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(w->surface->node.inEnvironment, 0u);
  EXPECT_EQ(adccRender_ShowService(inst_), 0);
  ASSERT_EQ(PMCM_GetCompEnv(0, &list), 0);
  EXPECT_EQ(list, &w->surface->node);
  EXPECT_EQ(w->surface->node.inEnvironment, 1u);
}

// A window whose surface cannot be made answers the library's failure and
// is left without one; the window drawn before it stays on the plane.
TEST_F(Renderer, AFailedSurfaceLeavesTheOtherWindowsDrawn) {
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  write("FIRST");
  AdccWindow* first = window(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->surface, nullptr);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  AdccWindowDefinition d = at(1, 0, 40, 40, 9, 1);
  AdccWindow* w = adccWin_Create(adccStream_GetService(inst_, kService), &d);
  ASSERT_NE(w, nullptr);
  g_fail_surfaces = true;
  EXPECT_EQ(adccRender_CreateSurface(inst_, w), 2) << "the 2D library's refusal";
  g_fail_surfaces = false;
  EXPECT_EQ(w->surface, nullptr);
  EXPECT_EQ(inst_->render->spare, nullptr) << "nothing half made is kept";
  adccWin_Destroy(w);
  adccState_Unlock(inst_);
  compose();
  const PmcmEnvNode& n = first->surface->node;
  EXPECT_EQ(plane(n.x + 1, n.y + 1), adcc_argb32(first->fill_color)) << "the first window is still shown";
}

// A pen whose text flashes: the phase turns on the 15th pass and the
// 30th, the background staying.
TEST_F(Renderer, FlashingTextTurnsOnThe15thPass) {
  close_gate();
  start(ADCC_ASPECT_16_9, 0);
  define(at(0, 0, 10, 10, 9, 0));
  AdccPenColor c = g_adcc_pen_style_colors[0];
  c.fg_opacity = 1;  // flash
  EXPECT_EQ(command([&] { return adccState_SetPenColor(inst_, kService, &c); }), 0);
  write("FLASH");
  AdccRenderContext* r = inst_->render;
  ASSERT_NE(r->thread, nullptr) << "a flashing row starts the thread";
  for (uint32_t n = 1; n <= 14; ++n) {
    pass();
    ASSERT_EQ(r->pen.flash_phase, 0u) << "pass " << n;
  }
  pass();
  EXPECT_EQ(r->pen.flash_phase, 1u) << "pass 15";
  for (uint32_t n = 16; n <= 30; ++n) pass();
  EXPECT_EQ(r->pen.flash_phase, 0u) << "pass 30";
}

// A line end on the last row of a window in area C (rows of 30 pixels)
// scrolls by 4 pixels a pass: the scroll ends on the 8th pass; a line end
// during a scroll finishes it at once first.
TEST_F(Renderer, ASmoothScrollEndsOnThe8thPassAndALineEndFinishesItFirst) {
  AdccWindow* w = scrolling();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(inst_->render->area, ADCC_AREA_C);
  EXPECT_EQ(w->scroll_distance, 30u);
  EXPECT_EQ(w->scroll_step, 4u) << "(30 x 8192 + 32768) / 65536";
  // The rectangles a justified row left move up with their rows.
  w->surface->rows[ADCC_ROW_BUFFERS - 2] = {5, 5, 5, 5};
  w->surface->rows[ADCC_ROW_BUFFERS - 1] = {7, 7, 7, 7};
  for (uint32_t n = 1; n <= 7; ++n) {
    pass();
    ASSERT_EQ(w->scroll_active, 1u) << "pass " << n;
    EXPECT_EQ(w->surface->size.area.srcY, 4u * n);
  }
  pass();
  EXPECT_EQ(w->scroll_active, 0u) << "pass 8";
  EXPECT_EQ(w->surface->size.area.srcY, 0u);
  EXPECT_EQ(w->surface->rows[ADCC_ROW_BUFFERS - 2].width, 7u) << "taken from the entry after it";
  EXPECT_EQ(w->surface->rows[ADCC_ROW_BUFFERS - 1].width, 0u) << "the last entry cleared, none read beyond";
  write("\rTEN");
  ASSERT_EQ(w->scroll_active, 1u);
  pass();
  write("\rEND");  // the scroll under way is finished at once
  EXPECT_EQ(w->surface->size.area.srcY, 0u) << "the new scroll starts from 0";
  const AdccTextGrid* g = w->grid;
  EXPECT_EQ(g->rows[0]->cells[0].code, static_cast<uint32_t>('S')) << "SIX, TEN: the first scroll finished";
  EXPECT_EQ(g->rows[1]->cells[0].code, static_cast<uint32_t>('T'));
  EXPECT_EQ(w->scroll_active, 1u) << "and END scrolls in";
}

// A pass waits while a command holds the caption state: the scroll moves
// only once the command has let the state go.
TEST_F(Renderer, APassWaitsForTheCaptionStateACommandHolds) {
  AdccWindow* w = scrolling();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(thread_asleep());
  ASSERT_EQ(adccState_Lock(inst_), 0);
  {
    std::lock_guard<std::mutex> l(gate().m);
    gate().state_locks = 0;
    gate().permits = 1;
  }
  gate().cv.notify_all();
  const bool waiting = vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> l(gate().m);
        return gate().state_locks > 0;
      },
      "the render thread at the caption state's lock");
  EXPECT_TRUE(waiting);
  EXPECT_EQ(w->surface->size.area.srcY, 0u) << "no step while the command holds the state";
  ASSERT_EQ(adccState_Unlock(inst_), 0);
  EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_TRUE(thread_asleep()); }));
  EXPECT_EQ(w->surface->size.area.srcY, 4u) << "the pass's one step, once the state is free";
}

// ---- Line-21 edits on the screen -----------------------------------------------------------------

// A paint-on row of caption channel 1 edited at its last columns, drawn in
// area C and read back from the screenshot: a column is inked when any
// pixel of its cell differs from the panel's black. Delete to end of row at
// column 10 leaves columns 0-9; a backspace at column 31 with that column
// empty (31 characters written) leaves columns 0-29.
TEST_F(Renderer, Line21EditsAtTheRowsEndLeaveOnScreenWhatTheRowHolds) {
  start(ADCC_ASPECT_4_3, 0);
  ADCC_SetCaptionAspectRatio(3);
  inst_->in_use_708 = 0;  // the line-21 services
  AdccRenderContext* r = inst_->render;
  adccRender_SelectLayout(inst_);
  ASSERT_EQ(r->area, ADCC_AREA_C);
  ASSERT_EQ(r->digital, 0u);
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  struct Case {
    const char* name;
    std::string text;                           // written from column 0
    std::vector<std::array<uint32_t, 2>> edit;  // the pairs placing the cursor and editing
    uint32_t inked;                             // columns 0 to this one less inked, the others empty
  };
  const Case cases[] = {
      {"delete to end of row at column 10", full, {{0x14, 0x74}, {0x17, 0x22}, {0x14, 0x24}}, 10},
      {"backspace at an empty column 31", full.substr(0, 31), {{0x14, 0x21}}, 30},
  };
  uint32_t shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cc608Record record;
    cc608_channel_init(&record, kService);
    const auto pairs = [&](const std::vector<std::array<uint32_t, 2>>& list) {
      EXPECT_EQ(command([&] {
                  for (const auto& p : list) {
                    if (p[0] >= 0x20) {
                      cc608_chars(inst_, &record, p[0], p[1]);
                    } else if (p[1] >= 0x40) {
                      cc608_pac(inst_, &record, p[0], p[1]);
                    } else if (p[0] == 0x17) {
                      cc608_tab_offset(inst_, &record, p[1]);
                    } else {
                      cc608_misc_control(inst_, &record, p[1]);
                    }
                  }
                  return 0;
                }),
                0);
    };
    std::vector<std::array<uint32_t, 2>> write = {{0x14, 0x2C}, {0x14, 0x29}, {0x14, 0x70}};  // erase, paint-on, row 15
    for (size_t i = 0; i < c.text.size(); i += 2) {
      write.push_back(
          {static_cast<uint8_t>(c.text[i]), i + 1 < c.text.size() ? static_cast<uint8_t>(c.text[i + 1]) : 0u});
    }
    pairs(write);
    pairs(c.edit);
    const int8_t slot = record.memory[record.displayed].slot[14];
    ASSERT_GE(slot, 0);
    AdccWindow* w = window(record.rows[slot].window);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->surface, nullptr);
    compose();
    const std::string png = file("line21_" + std::to_string(shot++) + ".png");
    ASSERT_EQ(graphicstest::screenshot(png), 0);
    uint32_t pw = 0, ph = 0;
    const std::vector<uint32_t> panel = graphicstest::read_picture(png, &pw, &ph);
    ASSERT_FALSE(panel.empty());
    const uint32_t sx = pw / pmcm_global().osdWidth, sy = ph / pmcm_global().osdHeight;
    ASSERT_GE(sx, 1u);
    ASSERT_GE(sy, 1u);
    const AdccRow& row = *w->grid->rows[w->grid->scroll_base];
    const uint32_t cell = adccrender::cell_width(r, ADCC_ANALOGUE_FONT, 1, 0);
    const uint32_t top = w->surface->node.y + row.y, left = w->surface->node.x + cell;  // after the leading pad
    std::string screen;
    for (uint32_t column = 0; column < 32; ++column) {
      bool inked = false;
      for (uint32_t y = top * sy; y < (top + row.height) * sy && !inked; ++y) {
        for (uint32_t x = (left + column * cell) * sx; x < (left + (column + 1) * cell) * sx; ++x) {
          if (panel[static_cast<size_t>(y) * pw + x] & 0xFFFFFFu) inked = true;
        }
      }
      screen += inked ? c.text[column] : '.';
    }
    EXPECT_EQ(screen, c.text.substr(0, c.inked) + std::string(32 - c.inked, '.')) << "the columns on the screen";
    delete_windows(0xFF);
  }
}

// ---- Wide services ----------------------------------------------------------------------------

// What tesseract reads as one line of the screenshot `png` in the plane
// rectangle (x, y, width, height): light text on dark, made dark on light
// and enlarged.
std::string read_line(const std::string& png, const std::string& cut, uint32_t sx, uint32_t sy, uint32_t x, uint32_t y,
                      uint32_t width, uint32_t height) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "%ux%u+%u+%u", width * sx, height * sy, x * sx, y * sy);
  EXPECT_TRUE(graphicstest::run(graphicstest::convert() + " " + png + " -crop " + crop +
                                " +repage -colorspace Gray -negate -resize 200% -bordercolor white -border 20 " + cut));
  std::string text;
  graphicstest::run("tesseract " + cut + " - --psm 7 2>/dev/null", &text);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f')) text.pop_back();
  return text;
}

// A 16:9 service's window of 42 columns in each caption area a wide service
// is shown in: all 42 cells hold their text, the row's cells lie inside the
// window and the window inside the area, and the screenshot shows the whole
// line (columns 32-41 included).
TEST_F(Renderer, AWideServicesWindowShowsAll42Columns) {
  const std::string line = "CAPTIONS OF A WIDE SERVICE HOLD 42 COLUMNS";
  ASSERT_EQ(line.size(), 42u);
  struct Layout {
    const char* name;
    uint32_t plane;  // ADCC_SetCaptionAspectRatio: 3 16:9, 2 4:3
    uint32_t area;
  };
  const Layout layouts[] = {{"16:9 plane", 3, ADCC_AREA_D}, {"4:3 plane", 2, ADCC_AREA_B_WIDE}};
  start(ADCC_ASPECT_16_9, 1);
  AdccRenderContext* r = inst_->render;
  uint32_t shot = 0;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    delete_windows(0xFF);
    ADCC_SetCaptionAspectRatio(l.plane);
    inst_->current_wide = 1;
    adccRender_SelectLayout(inst_);
    ASSERT_EQ(r->area, l.area);
    define(at(0, 0, 30, 0, 41, 0));
    write(line);
    AdccWindow* w = window(0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->surface, nullptr);
    ASSERT_EQ(w->grid->columns, 42u);
    const AdccRow& row = *w->grid->rows[0];
    std::string held;
    uint32_t drawn = 0;
    for (uint32_t c = 0; c < 42; ++c) {
      held += static_cast<char>(row.cells[c].code);
      EXPECT_GT(row.cells[c].width, 0u) << "column " << c << " drawn";
      drawn += row.cells[c].width;
    }
    EXPECT_EQ(held, line) << "the grid";
    const PmcmEnvNode& n = w->surface->node;
    const adccrender::Area& area = adccrender::kAreas[l.area];
    EXPECT_LE(drawn, n.area->width) << "the row's cells inside the window";
    EXPECT_GE(n.x, area.x);
    EXPECT_LE(n.x + n.area->width, area.x + area.width) << "the window inside the area";
    compose();
    const std::string png = file("wide" + std::to_string(shot++) + ".png");
    ASSERT_EQ(graphicstest::screenshot(png), 0);
    uint32_t pw = 0, ph = 0;
    ASSERT_FALSE(graphicstest::read_picture(png, &pw, &ph).empty());
    const uint32_t sx = pw / pmcm_global().osdWidth, sy = ph / pmcm_global().osdHeight;
    ASSERT_GE(sx, 1u);
    ASSERT_GE(sy, 1u);
    EXPECT_EQ(read_line(png, file("line.png"), sx, sy, n.x, n.y, n.area->width, n.area->height), line);
  }
}

// ---- Glyphs inside their cells ----------------------------------------------------------------------

// The caption faces as FreeType renders them, apart from the drawing
// engine: a glyph's ink (the pixels it covers) from the pen on the baseline.
class Faces {
 public:
  struct Ink {
    int32_t left, top, width, height;  // first column from the pen, rows above the baseline
    int32_t pen_left;                  // the bitmap's own left bearing
    bool inked() const { return width > 0; }
  };
  Faces() {
    if (fonts::font_engine_create(8u << 20, &engine_) != 0) return;
    if (fonts::font_client_create(engine_, &client_) != 0) return;
    for (uint32_t f = 0; f < ADCC_FONTS; ++f) fonts::font_register_file(engine_, adccrender::kFontFiles[f], name(f));
  }
  ~Faces() {
    if (client_) fonts::font_client_destroy(client_);
    if (engine_) fonts::font_engine_destroy(engine_);
  }
  bool ready() const { return client_ != nullptr; }
  // The ink of a code point in font f at a size and glyph width.
  Ink ink(uint32_t f, uint32_t size, uint32_t width, uint32_t code_point) {
    Ink out{};
    const int32_t t[4] = {static_cast<int32_t>(width) << 16, 0, 0, static_cast<int32_t>(size) << 16};
    fonts::FontGlyph* g = nullptr;
    if (fonts::font_select(client_, name(f)) != 0 || fonts::font_select_charmap(client_, 3, 1) != 0 ||
        fonts::font_set_transform(client_, t) != 0 || fonts::font_glyph(client_, code_point, 4, &g) != 0 || !g) {
      return out;
    }
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (uint32_t y = 0; y < g->height; ++y) {
      for (uint32_t x = 0; x < g->width; ++x) {
        const uint8_t pair = g->bits[y * g->pitch + x / 2];
        if ((x % 2 ? pair & 0xF : pair >> 4) == 0) continue;
        x0 = std::min<int32_t>(x0, x), y0 = std::min<int32_t>(y0, y);
        x1 = std::max<int32_t>(x1, x), y1 = std::max<int32_t>(y1, y);
      }
    }
    if (x1 >= 0) out = Ink{g->left + x0, g->top - y0, x1 - x0 + 1, y1 - y0 + 1, g->left};
    fonts::font_glyph_release(client_, g);
    return out;
  }
  // The caption characters (their cell codes) of font f that reach
  // furthest above, below, left of their pen and past their advance: the
  // ones a cell or a row may cut.
  std::vector<uint32_t> extremes(uint32_t f, size_t count) {
    struct Scored {
      uint32_t code;
      Ink ink;
      int32_t over;  // past the advance
    };
    std::vector<Scored> all;
    for (uint32_t code = 0x20; code < 0x200; ++code) {
      const uint32_t cp = adccrender::code_point(code);
      if (cp == 0 || cp == 0xFFFD) continue;
      const Ink k = ink(f, 40, 40, cp);
      if (!k.inked()) continue;
      fonts::FontGlyph* g = nullptr;
      int32_t advance = 0;
      if (fonts::font_glyph(client_, cp, 4, &g) == 0 && g) {
        advance = g->advanceX;
        fonts::font_glyph_release(client_, g);
      }
      all.push_back({code, k, k.left + k.width - advance});
    }
    std::set<uint32_t> chosen;
    auto take = [&](auto better) {
      std::sort(all.begin(), all.end(), better);
      for (size_t i = 0; i < all.size() && i < count / 4; ++i) chosen.insert(all[i].code);
    };
    take([](const Scored& a, const Scored& b) { return a.ink.top > b.ink.top; });
    take([](const Scored& a, const Scored& b) { return a.ink.top - a.ink.height < b.ink.top - b.ink.height; });
    take([](const Scored& a, const Scored& b) { return a.ink.left < b.ink.left; });
    take([](const Scored& a, const Scored& b) { return a.over > b.over; });
    return std::vector<uint32_t>(chosen.begin(), chosen.end());
  }

 private:
  static const char* name(uint32_t f) {
    static const char* const names[ADCC_FONTS] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    return names[f < ADCC_FONTS ? f : 0];
  }
  fonts::FontEngine* engine_ = nullptr;
  fonts::FontClient* client_ = nullptr;
};

// Every caption face at each pen size in each caption area (digital and
// line-21 layouts): rows of the face's caption characters that reach
// furthest out, on the set's screenshot. Each cell's ink is the whole
// glyph, standing on its row's baseline, inside the cell's box: its drawn
// width and its row's height.
// Its own suite: it draws and reads back sixteen screens.
class GlyphBoxes : public Renderer {};

TEST_F(GlyphBoxes, EveryGlyphOfTheCaptionFacesLiesWholeInItsCell) {
  Faces faces;
  ASSERT_TRUE(faces.ready());
  struct Layout {
    const char* name;
    uint32_t plane;  // ADCC_SetCaptionAspectRatio: 3 16:9, 2 4:3
    uint32_t aspect;
    uint8_t wide, use_708, sample;
    uint32_t area;
  };
  // clang-format off
  const Layout layouts[] = {
      {"A", 2, ADCC_ASPECT_4_3, 0, 1, 0, ADCC_AREA_A},           {"B narrow", 2, ADCC_ASPECT_16_9, 0, 1, 0, ADCC_AREA_B_NARROW},
      {"B wide", 2, ADCC_ASPECT_16_9, 1, 1, 0, ADCC_AREA_B_WIDE}, {"C", 3, ADCC_ASPECT_4_3, 0, 1, 0, ADCC_AREA_C},
      {"D", 3, ADCC_ASPECT_16_9, 0, 1, 0, ADCC_AREA_D},          {"sample", 3, ADCC_ASPECT_16_9, 0, 1, 1, ADCC_AREA_SAMPLE},
      {"A line-21", 2, ADCC_ASPECT_4_3, 0, 0, 0, ADCC_AREA_A},   {"B line-21", 2, ADCC_ASPECT_16_9, 0, 0, 0, ADCC_AREA_B_NARROW},
      {"C line-21", 3, ADCC_ASPECT_4_3, 0, 0, 0, ADCC_AREA_C},   {"D line-21", 3, ADCC_ASPECT_16_9, 0, 0, 0, ADCC_AREA_D},
  };
  // clang-format on
  constexpr uint8_t kColumns = 12;
  start(ADCC_ASPECT_16_9, 0);
  AdccRenderContext* r = inst_->render;
  DrawingEngineGc* gc = bcl2dmContextOf(r->context)->gc;
  std::map<uint32_t, std::vector<uint32_t>> extremes;  // by font
  uint32_t shot = 0, checked = 0;
  for (const Layout& l : layouts) {
    const bool line21 = !l.use_708;
    for (uint32_t first = 0; first < (line21 ? 1u : 8u); first += 4) {
      SCOPED_TRACE(std::string(l.name) + ", fonts from " + std::to_string(first));
      delete_windows(0xFF);
      ADCC_SetCaptionAspectRatio(l.plane);
      inst_->video_aspect = l.aspect;
      inst_->current_wide = l.wide;
      inst_->in_use_708 = l.use_708;
      adccRender_SelectLayout(inst_);
      if (l.sample) adccRender_SampleLayout(inst_, 1);
      ASSERT_EQ(r->area, l.area);
      ASSERT_EQ(r->digital, line21 ? 0u : 1u);
      // A window per font, a row per pen size; what the drawing engine was
      // set to for each row.
      struct Row {
        uint32_t window, row, font, pen;
        uint32_t size, width;
      };
      std::vector<Row> rows;
      for (uint32_t k = 0; k < 4 && first + k < (line21 ? 1u : 8u); ++k) {
        const uint32_t f = line21 ? ADCC_ANALOGUE_FONT : first + k;
        if (!extremes.count(f)) extremes[f] = faces.extremes(f, 12);
        const std::vector<uint32_t>& codes = extremes[f];
        define(at(static_cast<uint8_t>(k), 0, static_cast<uint8_t>(18 * k), 0, kColumns - 1, line21 ? 0 : 2));
        for (uint32_t pen = 0; pen < (line21 ? 1u : 3u); ++pen) {
          AdccPenAttributes p = g_adcc_pen_styles[0];
          p.font_style = static_cast<uint8_t>(line21 ? 0 : f);
          p.pen_size = static_cast<uint8_t>(line21 ? 1 : pen);
          // Every column (the characters again where they are fewer): the
          // drawing engine keeps the row's pen.
          std::vector<uint8_t> bytes;
          for (uint32_t i = 0; i < kColumns; ++i) {
            const uint32_t code = codes[i % codes.size()];
            if (code >= 0x100) bytes.push_back(0x10);
            bytes.push_back(static_cast<uint8_t>(code));
          }
          EXPECT_EQ(command([&] {
                      const AdccPenLocation at_row{static_cast<int8_t>(pen), 0};
                      adccState_SetPenLocation(inst_, kService, &at_row);
                      adccState_SetPenAttributes(inst_, kService, &p);
                      return adccState_WriteText(inst_, kService, bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
                    }),
                    0);
          rows.push_back({k, pen, f, p.pen_size, gc->fontSize, gc->widthOverride ? gc->widthOverride : gc->fontSize});
        }
      }
      compose();
      const std::string png = file("glyphs" + std::to_string(shot++) + ".png");
      ASSERT_EQ(graphicstest::screenshot(png), 0);
      uint32_t pw = 0, ph = 0;
      const std::vector<uint32_t> panel = graphicstest::read_picture(png, &pw, &ph);
      ASSERT_FALSE(panel.empty());
      const uint32_t sx = pw / pmcm_global().osdWidth, sy = ph / pmcm_global().osdHeight;
      ASSERT_GE(sx, 1u);
      ASSERT_GE(sy, 1u);
      for (const Row& row : rows) {
        AdccWindow* w = window(row.window);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->surface, nullptr);
        const AdccRow& cells = *w->grid->rows[row.row];
        const int32_t left = static_cast<int32_t>(w->surface->node.x), top = static_cast<int32_t>(w->surface->node.y);
        const int32_t y = top + cells.y, h = cells.height;
        const int32_t baseline = adccrender::font(r, row.font).baseline[row.pen];
        int32_t x = left + (line21 ? static_cast<int32_t>(adccrender::cell_width(r, ADCC_ANALOGUE_FONT, 1, 0)) : 0);
        for (uint32_t c = 0; c < w->grid->columns && cells.cells[c].code; ++c) {
          const uint32_t cw = cells.cells[c].width;
          const uint32_t cp = adccrender::code_point(cells.cells[c].code);
          const Faces::Ink g = faces.ink(row.font, row.size, row.width, cp);
          SCOPED_TRACE(testing::Message()
                       << "window " << row.window << " pen " << row.pen << " column " << c << " U+" << std::hex << cp
                       << std::dec << " cell " << x << "," << y << " " << cw << "x" << h);
          // The ink on the panel inside the cell's box, in plane pixels.
          int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
          for (int32_t py = y * static_cast<int32_t>(sy); py < (y + h) * static_cast<int32_t>(sy); ++py) {
            for (int32_t px = x * static_cast<int32_t>(sx);
                 px < (x + static_cast<int32_t>(cw)) * static_cast<int32_t>(sx); ++px) {
              if ((panel[static_cast<size_t>(py) * pw + static_cast<size_t>(px)] & 0xFFFFFFu) == 0) continue;
              x0 = std::min(x0, px / static_cast<int32_t>(sx)), y0 = std::min(y0, py / static_cast<int32_t>(sy));
              x1 = std::max(x1, px / static_cast<int32_t>(sx)), y1 = std::max(y1, py / static_cast<int32_t>(sy));
            }
          }
          ASSERT_TRUE(g.inked());
          // Where the whole glyph stands: on the baseline, moved right when
          // its ink starts left of its pen.
          const int32_t gx = x + std::max(0, -g.pen_left) + g.left, gy = y + baseline - g.top;
          EXPECT_GE(gx, x) << "ink left of the cell";
          EXPECT_LE(gx + g.width, x + static_cast<int32_t>(cw)) << "ink right of the cell";
          EXPECT_GE(gy, y) << "ink above the row";
          EXPECT_LE(gy + g.height, y + h) << "ink below the row";
          EXPECT_EQ(x0, gx) << "the glyph's first column";
          EXPECT_EQ(y0, gy) << "the glyph's top row";
          EXPECT_EQ(x1 + 1 - x0, g.width) << "the glyph's columns, all shown";
          EXPECT_EQ(y1 + 1 - y0, g.height) << "the glyph's rows, all shown";
          ++checked;
          x += static_cast<int32_t>(cw);
        }
      }
      if (l.sample) adccRender_SampleLayout(inst_, 0);
    }
  }
  EXPECT_GT(checked, 1000u) << "cells checked";
}

}  // namespace
