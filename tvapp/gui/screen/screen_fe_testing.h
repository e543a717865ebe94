// The main screen on the host board over the channels the real middleware
// found (the data layer's scan fixture, ../data/channel_scan_fe_testing.h):
// board control's input side (the standby link to its simulator, the IR,
// keyboard and factory-port threads), the middleware's key callback, the
// GUI's bridge and queues, the port's 2D context and the application root
// with the main screen on the settings stored on the board's NVM; the GUI
// loop's passes run on the test's thread while the board's pump moves the
// manual clock, and the remote's keys come through the IR receiver's FIFO.
// Header-only, like the scan fixture: a binary using it defines
// VYR_DATA_DIR and VYR_TSPF_MICROCODE and links the fixture's libraries
// (guiscreen_fe_tests in this folder's CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/ir_fifo.h"
#include "platform/board/sbm_sim.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/screen/program_manager.h"
#include "tvapp/gui/screen/setup_wizard.h"

namespace screenfetest {

using guidatatest::Key;

constexpr uint64_t kMs = 1000000;

// The remote's command bytes (board control's IR map).
constexpr uint8_t kIrMenu = 0x58;
constexpr uint8_t kIrClear = 0x82;
constexpr uint8_t kIrOk = 0x78;
constexpr uint8_t kIrDigit1 = 0x10;
constexpr uint8_t kIrDigit0 = 0xA8;
constexpr uint8_t kIrFreeze = 0x60;
constexpr uint8_t kIrPicture = 0x1A;
constexpr uint8_t kIrFav2 = 0x5A;
constexpr uint8_t kIrCaption = 0x52;
constexpr uint8_t kIrView = 0x80;
constexpr uint8_t kIrSleep = 0xC0;
constexpr uint8_t kIrInput = 0x38;
constexpr uint8_t kIrChannelUp = 0xA2;
constexpr uint8_t kIrChannelDown = 0x92;
// Board control's key that the GUI's key table makes the surf key (73); no
// remote command and no console word gives it.
constexpr uint32_t kKovaSurf = 49;

class MainScreenOnTheStream : public guidatatest::ScannedStream {
 protected:
  void TearDown() override {
    if (hostlink_) bcm_hostlink_terminate();
    board::sbm::stop();
    BCM_UnsubscribeEvent(BCM_EVENT_KEY, tmw_bcm_key_callback);
    bcm_event_Terminate();
    bcm_event_HostClear();
    tmw_event_Unsubscribe(tmwEventCallback, nullptr);
    // The messages still queued are freed while the OS layer's queues stand.
    gui_queues_delete();
    MainApp_Root_SetViews(nullptr);
    kit_shutdown();  // the root's canvas before the port's context
    if (gen_port_context) bclDestroyContext(gen_port_context);
    gen_port_context = nullptr;
    while (bclGetGlobal()) bclTerminate();
    guidatatest::ScannedStream::TearDown();
    gui_root = nullptr;
    gui_queues_delete();
  }

  // The set after the scan: the input side of board control (the standby
  // link to its simulator, the IR, keyboard and factory-port threads), the
  // middleware's key callback on board control's keys, the GUI's bridge on
  // the middleware's events, and the root on a finished setup, its main
  // screen made by a first key (CLEAR).
  MainApp::ActiveApp* bring_up() {
    MainApp::Root* r = start_gui("[SetupStep]=<9>\n");
    if (HasFatalFailure() || !r) return nullptr;
    EXPECT_EQ(r->setupFinished, 1);
    ir(kIrClear);
    if (HasFatalFailure()) return nullptr;
    EXPECT_NE(r->activeApp, nullptr) << "the first key makes the main screen";
    return r->activeApp;
  }
  // The middleware as the root finds it: by default after the scan of the
  // stream and the wake-up on 10.1.
  virtual void middleware_up() { scan_and_wake(); }
  // The scan, then the set's input side, the GUI's bridge and the root on
  // the settings `settings` stored on the board's NVM, after one pass.
  MainApp::Root* start_gui(const std::string& settings) {
    middleware_up();
    if (HasFatalFailure()) return nullptr;
    EXPECT_EQ(TMW_NvmWrite(9, 0, settings.data(), static_cast<uint32_t>(settings.size())), 0);
    EXPECT_EQ(board::sbm::start(), 0);
    bcm_event_Init();
    BCM_SubscribeEvent(BCM_EVENT_KEY, tmw_bcm_key_callback, nullptr);
    bcm_event_Enable(1);
    bcm_hostlink_Init();
    hostlink_ = true;
    char host[PATH_MAX];
    EXPECT_EQ(bfs::resolve(kIrDevice, host, sizeof host), 0);
    ir_path_ = host;
    EXPECT_EQ(gui_queues_create(), 0);
    EXPECT_EQ(tmw_events_Subscribe(tmwEventCallback, nullptr), 0);
    // The GUI thread's start after the middleware's: the port's 2D
    // context, the root at 960 x 540 in the root set.
    EXPECT_EQ(bclInitialize(), 0);
    EXPECT_EQ(bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM), 0);
    MainScreen_Install();
    MainApp::Root* r = MainApp::Root::Create();
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    kit_add_root(r);
    EXPECT_EQ(kit_root_setup(r, kGuiWidth, kGuiHeight), 0);
    gui_root = r;
    app_ = r;
    pass();
    return r;
  }

  // One pass of the GUI loop on this thread: the next message within 50 ms
  // of the board's clock, handed to the dispatcher, then the kit's timers,
  // signals, redraw and collection. `pass_ns_` is the clock as it began.
  void pass() {
    pass_ns_ = pc::now_ns();
    GuiMessage* m = nullptr;
    if (ew_wait_message(&m, 50) == 0 && m) {
      if (m->event == TMW_EVENT_KEY) ++keys_;
      ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
      gui_message_free(m);
    }
    kit_ns_ = pc::now_ns();
    kit_pass();
  }
  // Passes until `done` or until the board's clock has moved `limit_ms`.
  bool passes_until(const std::function<bool()>& done, uint64_t limit_ms) {
    const uint64_t end = pc::now_ns() + limit_ms * kMs;
    while (!done()) {
      if (pc::now_ns() > end) return false;
      pass();
      // Off the processor between passes, so that the board's pump sees the
      // process settled and moves the clock on.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // A key of the remote: once the IR thread waits in its read of the
  // receiver and the board's clock has moved past the driver's cache
  // window, its code goes into the FIFO; the passes run until the GUI has
  // handled the key.
  void ir(uint8_t command) {
    ASSERT_TRUE(bcmtest::wait_reader(ir_path_)) << "the IR thread reads the receiver";
    const uint64_t read_since = pc::now_ns();
    ASSERT_TRUE(passes_until([&] { return pc::now_ns() >= read_since + kIrCachedNs + kMs; }, 1000));
    const uint32_t before = keys_;
    ASSERT_EQ(board::ir_send(board::ir_code(command)), 0);
    ASSERT_TRUE(passes_until([&] { return keys_ > before; }, 5000)) << "command 0x" << std::hex << int{command};
  }
  // A key that board control dispatches itself (a console word or a key
  // the remote has no command for), handled by the GUI.
  void board_key(const std::function<void()>& press) {
    const uint32_t before = keys_;
    press();
    ASSERT_TRUE(passes_until([&] { return keys_ > before; }, 5000));
  }

  static std::vector<uint32_t> last_words(const char* name) {
    steps::Entry e{};
    if (!steps::last(name, &e)) return {};
    return std::vector<uint32_t>(e.words, e.words + e.count);
  }
  static std::string text_of(const Core::String* s) {
    std::string out;
    for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
    return out;
  }
  static bool holds(const Core::Group* group, const Core::View* view) {
    for (const Core::View* c = group ? group->first : nullptr; c; c = c->next) {
      if (c == view) return true;
    }
    return false;
  }
  // What the stream manager was last told of its picture's freeze (-1 nothing).
  static int32_t freeze_told() {
    const std::vector<uint32_t> w = last_words("AVSM_SetVideoFreeze");
    return w.size() == 2 ? static_cast<int32_t>(w[1]) : -1;
  }
  static uint32_t dual_window() {
    uint32_t mode = 99;
    EXPECT_EQ(TMW_GetDualWindow(&mode), 0);
    return mode;
  }

  bool hostlink_ = false;
  std::string ir_path_;
  MainApp::Root* app_ = nullptr;
  uint32_t keys_ = 0;
  uint64_t pass_ns_ = 0;
  uint64_t kit_ns_ = 0;  // the clock as the last pass ran the kit's timers
};

}  // namespace screenfetest
