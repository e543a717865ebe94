// The composition manager under its real callers on the 2D layer's board:
// the middleware's composition agent through the API (TMW_RegisterSurface,
// TMW_LockSurface, TMW_StartComposition) with the GUI's 960 x 540 surface,
// also while the 2D engine is held stuck, and the PSIP agent's alert thread
// with its ticker text. What the two agents ask of other agents (the
// windows, the paths, the current source and channel, the settings' alert
// language, the API's events) is answered by stand-ins below.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/packet_server.h"
#include "tvapp/graphics/pmcm_testing.h"

namespace {
std::atomic<uint32_t> g_alert_events[2];  // TMW_EVENT_EMERGENCY_ALERT posted with 0, with 1
}  // namespace

// The main window and the second one, in display pixels.
VYR_STANDIN(int32_t, streaming_agent_get_window_rect, (int32_t path, uint32_t window, HWL_RECT* rect)) {
  if (path < 0 || path > 1 || rect == nullptr) return 32;
  *rect = window == 0 ? pmcmtest::kMain : pmcmtest::kPip;
  return 0;
}
// Two viewing paths; path 0 shows the tuner.
VYR_STANDIN(uint32_t, profile_agent_get_num_paths, ()) {
  return 2;
}
VYR_STANDIN(int32_t, source_agent_get_current_source_type, (int32_t path)) { return path == 0 ? 1 : 0; }
// No channel is being shown: an alert lifts no channel lock.
VYR_STANDIN(int32_t, channel_agent_get_current_channel, (int32_t, CmChannelKey*)) {
  return 1;
}
// The settings answer only the alert language (item 6), English.
VYR_STANDIN(int32_t, nvs_agent_get_item, (uint32_t, uint32_t item, void* dest)) {
  if (item != 6 || dest == nullptr) return 1;
  std::memcpy(dest, "eng", 4);
  return 0;
}
VYR_STANDIN(void, tmw_post_event, (uint32_t, uint32_t event, uint32_t length, const void* payload)) {
  if (event != TMW_EVENT_EMERGENCY_ALERT || payload == nullptr || length < 4) return;
  uint32_t value = 0;
  std::memcpy(&value, payload, sizeof value);
  if (value < 2) ++g_alert_events[value];
}

namespace {

using namespace pmcmtest;

constexpr uint32_t kAgentHandles[3] = {0x000E, 0x010E, 0};
constexpr uint64_t kMs = 1000000ull;

using vyrtest::eventually;

// A multiple-string text of one English string in one 8-bit segment.
struct Text {
  explicit Text(const std::string& s) : bytes(s) {
    segment = {
        ACE_MSS_MODE_8BIT, {}, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())};
    string = {{'e', 'n', 'g', 0}, 1, &segment};
    mss = {0, bytes.empty() ? 0u : 1u, &string};
  }
  Text(const Text&) = delete;
  std::string bytes;
  ACE_MSS_SEGMENT segment{};
  ACE_MSS_STRING string{};
  ACE_MSS mss{};
};

class PmcmCallers : public PmcmBoard {
 protected:
  void SetUp() override {
    PmcmBoard::SetUp();
    if (HasFatalFailure()) return;
    // The agent's refresh at the end has the thread compose a first frame.
    int32_t r = -1;
    bool composed = false;
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      r = pmcm_agent_init(kAgentHandles);
      composed = eventually([] { return pmcm_load(pmcm_global().frameCounter) != 0; });
    })) << "stuck";
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(composed);
    settle();
    ASSERT_EQ(pmcm_global().userCount, 2) << "one instance per path";
    g_alert_events[0] = g_alert_events[1] = 0;
  }
  void TearDown() override {
    EXPECT_TRUE(ovltest::with_vblanks([] { pmcm_agent_terminate(); })) << "stuck";
    PmcmBoard::TearDown();
  }
  // The GUI's surface: 960 x 540 at the origin, copy mode 1, visible.
  void gui_surface() {
    library();
    pixels_ = surface(960, 540);
    ASSERT_NE(pixels_, 0u);
    gui_.width = 960;
    gui_.height = 540;
    gui_.surface = pixels_;
    gui_.visible = 1;
    gui_.copyMode = 1;
    ASSERT_EQ(TMW_RegisterSurface(0, &gui_), 0);
    EXPECT_EQ(gui_.index, 0xB00B0000u);
  }
  // The GUI's redraw: under the surface's lock it draws and marks one
  // rectangle dirty; the unlock starts composition. Returns the frame
  // counter before the unlock.
  uint32_t draw(const PmcmDirtyRect& rect) {
    // A frame the thread began before (the composition's start asks for
    // one) holds the locks until its flip's vertical blank.
    int32_t locked = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] { locked = TMW_LockSurface(0, &gui_, 1); })) << "stuck";
    EXPECT_EQ(locked, 0);
    graphicstest::fill(pixels_, gui_pattern, 0);
    dirty_ = rect;
    gui_.dirtyRects = &dirty_;
    gui_.dirty = 1;
    const uint32_t before = pmcm_load(pmcm_global().frameCounter);
    int32_t r = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = TMW_LockSurface(0, &gui_, 0); })) << "stuck";
    EXPECT_EQ(r, 0);
    return before;
  }
  // The thread's frame after `before`, while the display runs.
  static bool frame_after(uint32_t before) {
    bool composed = false;
    EXPECT_TRUE(ovltest::with_vblanks(
        [&] { composed = eventually([&] { return pmcm_load(pmcm_global().frameCounter) != before; }); }));
    settle();
    return composed;
  }
  uint32_t pixels_ = 0;
};

TEST_F(PmcmCallers, TheGuiSurfaceRegisteredThroughTheApiReachesBothBuffersAndTheScreen) {
  gui_surface();
  EXPECT_EQ(TMW_StartComposition(0), 0);
  const uint32_t before = draw({400, 200, 100, 100, nullptr});
  ASSERT_TRUE(frame_after(before)) << "the unlock of a dirty surface starts a frame";
  EXPECT_EQ(pmcm_global().instances[0].started, 1u);
  ASSERT_TRUE(frames(1));
  EXPECT_EQ(gui_.dirty, 0u);
  EXPECT_EQ(dirty_.width, 0u) << "drawn into both buffers";
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t y = 100; y < 300; y += 7) {
      for (uint32_t x = 100; x < 500; x += 5) {
        ASSERT_EQ(buffer_pixel(b, x, y), gui_pattern(x, y, 0)) << "buffer " << b << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(buffer_pixel(b, 500, 150), 0u) << "outside the rectangle, buffer " << b;
  }
  std::vector<uint32_t> expect(960 * 540, 0);
  for (uint32_t y = 100; y < 300; ++y) {
    for (uint32_t x = 100; x < 500; ++x) expect[y * 960 + x] = gui_pattern(x, y, 0);
  }
  EXPECT_EQ(graphicstest::screen_differs(file("gui.png"), expect.data(), 960, 540, 960), "");
}

// The frame's wait for the engine is bounded: with the engine stuck the
// frame gives the locks back after the packet server's time-out, so the
// GUI's lock returns, and once the engine runs the next frame composes.
TEST_F(PmcmCallers, WithTheEngineStuckTheGuiStillLocksItsSurfaceAndTheNextFrameComposes) {
  gui_surface();
  uint32_t shown_offset = 0, offset = 0, pitch = 0, front = 0;
  ASSERT_EQ(HwlOvl_GetSrcOffset(pmcm_global().overlay, &shown_offset, &pitch), 0);
  VyrCore_HostSetSleeper(board::sleep_piece_us);
  chip::engine2d::set_stuck(true);
  const int sleepers = board::clock_sleepers_here();
  const uint32_t before = draw({400, 200, 100, 100, nullptr});
  ASSERT_TRUE(eventually([&] { return board::clock_sleepers_here() > sleepers; })) << "the frame waits for its fence";
  std::atomic<int32_t> locked{-1};
  std::thread gui([&] { locked = TMW_LockSurface(0, &gui_, 1); });
  pc::advance(999 * kSyncBatchSleepMs * kMs);
  EXPECT_EQ(locked.load(), -1) << "the frame still holds the surfaces";
  pc::advance(kSyncBatchSleepMs * kMs);
  EXPECT_TRUE(eventually([&] { return locked.load() != -1; })) << "the lock returns once the wait ended";
  gui.join();
  EXPECT_EQ(locked.load(), 0);
  EXPECT_EQ(pmcm_load(pmcm_global().frameCounter), before + 1) << "the frame ran";
  EXPECT_EQ(dirty_.width, 400u) << "an unfinished frame keeps its dirty rectangles";
  EXPECT_EQ(gui_.dirty, 1u) << "and its surface stays dirty";
  ASSERT_EQ(HwlOvl_GetSrcOffset(pmcm_global().overlay, &offset, &pitch), 0);
  EXPECT_EQ(offset, shown_offset) << "and is not shown";
  // The engine runs again before the unlock: the dirty surface's unlock asks
  // for a frame, whose fence would otherwise wait on the held clock.
  VyrCore_HostSetSleeper(nullptr);
  chip::engine2d::set_stuck(false);
  EXPECT_EQ(TMW_LockSurface(0, &gui_, 0), 0);

  ASSERT_TRUE(frames(2)) << "the engine runs again";
  EXPECT_EQ(dirty_.width, 0u);
  for (uint32_t b = 0; b < 2; ++b) {
    EXPECT_EQ(buffer_pixel(b, 420, 150), gui_pattern(420, 150, 0)) << "buffer " << b;
    EXPECT_EQ(buffer_pixel(b, 100, 299), gui_pattern(100, 299, 0)) << "buffer " << b;
  }
  const uint32_t shown = shown_buffer();
  EXPECT_EQ(buffer_pixel(shown, 0, 0) & 0xFFFFFF, pmcm_global().frameCounter) << "the counter of the frame shown";
  ASSERT_EQ(bclGetSurfaceAttribute(pmcm_global().buffers[shown], kBclVideoOffset, &front), 0);
  ASSERT_EQ(HwlOvl_GetSrcOffset(pmcm_global().overlay, &offset, &pitch), 0);
  EXPECT_EQ(offset, front);
}

// An emergency alert with a text: the PSIP agent's alert thread starts the
// ticker, the text scrolls 5 px per composed frame, and when the alert's
// time is over the thread finishes the pass, which returns with the band
// cleared in both buffers.
TEST_F(PmcmCallers, AnAlertTextFromThePsipAgentScrollsAndFinishesItsPassWhenTheAlertEnds) {
  ASSERT_EQ(psip_agent_init(0x000E), 0);
  Text text("Take shelter now");
  Text nature("");
  static char code[] = "TOR";
  static char originator[] = "WXR";
  SiAlertRecord record{};
  record.event_id = 1;
  record.originator = originator;
  record.event_code = code;
  record.nature_of_activation = &nature.mss;
  record.time_remaining = 30;
  record.duration = 1800;
  record.priority = 11;
  record.alert_text = &text.mss;
  record.details_major = 0;
  record.details_minor = 0;
  {
    AceMutexGuard lock(tmw_api_mutex());
    psip_agent_event_handler(0, PSIP_EVENT_ALERT, sizeof record, &record);
  }
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  EXPECT_EQ(g_alert_events[1].load(), 1u) << "the API heard of the alert";
  PmcmGlobal& g = pmcm_global();
  EXPECT_EQ(std::string(g.tickerText), "Take shelter now") << "the alert's text";
  ASSERT_TRUE(frames(1));
  ASSERT_EQ(pmcm_load(g.tickerState), kTickerRunning);

  const uint32_t width = g.osdWidth;
  std::vector<uint32_t> before = band(shown_buffer());
  for (int frame = 0; frame < 4; ++frame) {
    const int32_t dst = g.tickerDstX;
    const uint32_t counter = g.frameCounter;
    ASSERT_TRUE(frames(1));
    const uint32_t shift = 5 * (g.frameCounter - counter);
    EXPECT_EQ(g.tickerDstX, dst - static_cast<int32_t>(shift));
    const std::vector<uint32_t> after = band(shown_buffer());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      const uint32_t x = static_cast<uint32_t>(i % width);
      if (x + shift < width) {
        ASSERT_EQ(after[i], before[i + shift]) << "frame " << frame << " at " << i;
      }
    }
    before = after;
  }

  // The alert's 30 seconds end: the thread asks for the pass to finish.
  // Its request waits between frames, and its end waits for the API's
  // mutex, on the board's clock: the clock goes on while the thread runs,
  // however far a loaded machine leaves it behind the first advance.
  const uint32_t rows = g.tickerTextHeight + 12;
  ASSERT_TRUE(ovltest::with_vblanks([&] {
    pc::advance(30000 * kMs);
    EXPECT_TRUE(advance_until([] { return psip_agent_HostAlertRunning(0) == 0; }, 600000, "the alert thread's end"))
        << "the alert thread ended";
  }));
  settle();
  EXPECT_EQ(pmcm_load(g.tickerState), kTickerIdle);
  EXPECT_GE(g.tickerPasses, 1u) << "the pass was finished";
  EXPECT_EQ(g_alert_events[0].load(), 1u) << "the API heard of the alert's end";
  ASSERT_TRUE(frames(1));
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t y = 49; y < 49 + rows; ++y) {
      for (uint32_t x = 0; x < width; x += 3) ASSERT_EQ(buffer_pixel(b, x, y), 0u) << "band of buffer " << b;
    }
  }
  psip_agent_terminate();
}

}  // namespace
