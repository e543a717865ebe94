// The GUI thread on the port's board with the composition manager's
// screen: the application main runs the start-up in its order, events the
// middleware posts during its start are handled in order by the first
// passes, KOVA_KEY_QUIT ends the loop after the pass that handled it (its
// signals and redraw included, as the panel shows), and the captions
// follow what the GUI covers. The middleware's entries stand in: its start
// posts the events, the surface goes to the real composition manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/gui/app/gui_app_testing.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/program/gui_thread.h"
#include "tvapp/gui/app/gui_dispatch.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/host_screen.h"

namespace {

uint32_t g_handle = 0;             // the composition manager's instance
std::vector<std::string> g_order;  // the steps of the start-up, in order
// Each unlock of the surface: visible, dirty and the dirty rectangle.
struct Flush {
  uint32_t visible, dirty, width, height, x, y;
};
std::vector<Flush> g_flushes;
std::atomic<uint32_t> g_handled{0};
Views::Rectangle* g_patch = nullptr;
// Whether the composition manager composes each flush before the next (a
// frame at once after each unlock of a dirty surface); without, the GUI's
// next flush comes while the rectangle handed over still waits, as when the
// composition thread has taken the refresh but not yet the surface lock.
bool g_compose_each_flush = true;

constexpr uint32_t kRed = 0xFFE02020, kGreen = 0xFF20C020, kBlue = 0xFF2040E0;
constexpr KitRect kPatch{100, 200, 300, 300};
constexpr KitRect kStill{700, 400, 800, 450};  // drawn with the first flush only

void post(uint32_t event, const std::vector<uint32_t>& words) {
  tmwEventCallback(nullptr, event, words.data(), static_cast<uint32_t>(words.size() * 4));
}

// A key changes the patch through a posted signal, whose delivery and
// redraw come later in the pass that handled the key: the first turns it
// green, the next moves it right by 500 pixels.
uint32_t g_keys = 0;
void change_patch(XObject*, XObject*) {
  if (g_keys++ == 0) {
    g_patch->Colour = kGreen;
    kit_view_invalidate(g_patch);
  } else {
    kit_view_move_to(g_patch, kPatch.x1 + 500, kPatch.y1);
  }
}

struct Watcher : Core::View {};
std::vector<const KitClass*> g_classes;  // what the watcher was handed, in order (the objects go each pass)
int32_t watch(XObject* self, XObject* event) {
  g_classes.push_back(event->header.cls);
  if (kit_is(event, &Events::KeyEventClass)) kit_post(kit_slot(self, change_patch), self);
  ++g_handled;
  return 1;
}
KitClass WatcherClass = widget_class<KitClass>("Test::Watcher", &Core::ViewClass, sizeof(Watcher),
                                               [](KitClass& c) { c.HandleEvent = watch; });

}  // namespace

VYR_STANDIN(int, tmw_events_Subscribe, (TMW_EventCallback callback, void* cookie)) {
  g_order.push_back(callback == tmwEventCallback && gui_event_queue && gui_key_queue ? "subscribe" : "subscribe?");
  return steps::step("tmw_events_Subscribe", cookie);
}
// The middleware's start posts what the wake-up and the first tune post.
VYR_STANDIN(int32_t, TMW_Init, ()) {
  g_order.push_back("TMW_Init");
  post(2, {1});
  post(4, {0, 4});
  post(17, {0, 10, 1});
  post(21, {3});
  post(1, {0, 35});
  return steps::step("TMW_Init");
}
VYR_STANDIN(int32_t, TMW_RegisterSurface, (int32_t window, PmcmSurface* surface)) {
  g_order.push_back(gui_root && kit_root() == gui_root && gen_port_context ? "register" : "register?");
  // The views of this test: a red patch and the focused watcher.
  g_patch = kit_rectangle(gui_root, kPatch, kRed);
  kit_rectangle(gui_root, kStill, kBlue);
  kit_focus(static_cast<Core::View*>(kit_new(&WatcherClass, gui_root)));
  PMCM_SetRendSurface(g_handle, surface, 0);
  return steps::step("TMW_RegisterSurface", window, surface->width, surface->height, surface->copyMode,
                     surface->dirtyRects == &gui_dirty_rect);
}
VYR_STANDIN(int32_t, TMW_StartComposition, (int32_t window)) {
  g_order.push_back("start");
  return steps::step("TMW_StartComposition", window);
}
VYR_STANDIN(int32_t, TMW_LockSurface, (int32_t window, PmcmSurface* surface, uint32_t lock)) {
  if (!lock) {
    g_flushes.push_back({surface->visible, surface->dirty, gui_dirty_rect.width, gui_dirty_rect.height,
                         gui_dirty_rect.x, gui_dirty_rect.y});
  }
  PMCM_LockRendSurface(g_handle, surface, lock);
  if (!lock && surface->dirty && g_compose_each_flush) PMCM_ComposeNow(g_handle);
  return steps::step("TMW_LockSurface", window, lock);
}
VYR_STANDIN(int32_t, TMW_SuspendCaptions, (uint32_t show)) { return steps::step("TMW_SuspendCaptions", show); }

// The output configuration as board control answers it: 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

// The screen, with the GUI thread's port context, font port and root left
// to it: the fixture's are ended first.
class GuiThread : public guitest::PortScreen {
 protected:
  void SetUp() override {
    guitest::PortScreen::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(start_composition());
    g_handle = handle_;
    GenFont_DonePort();
    bclDestroyContext(gen_port_context);
    gen_port_context = nullptr;
    steps::clear();
    g_order.clear();
    g_flushes.clear();
    guiapptest::g_seen.clear();
    g_handled = 0;
    g_classes.clear();
    g_keys = 0;
    g_compose_each_flush = true;
    gui_awake = 1;
    gui_caption_state = 2;
    gui_debug_mask = 3;
    guiapptest::g_nvm = {};
  }
  void TearDown() override {
    gui_HostForgetStop();
    stop_composition();
    guiapptest::g_seen.clear();
    kit_shutdown();
    gui_root = nullptr;
    gui_queues_delete();
    guitest::PortScreen::TearDown();
  }
  // Moves the board's clock on in ticks until `done`, bounded.
  static bool clock_until(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      pc::advance(10'000'000);
      std::this_thread::yield();
    }
    return done();
  }
};

TEST_F(GuiThread, EventsOfTheMiddlewaresStartAreHandledInOrderAndQuitEndsAfterItsWholePass) {
  std::atomic<int> result{-1};
  std::thread app;
  const std::string out = guitest::printed([&] {
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      app = std::thread([&] { result = app_main(); });
      ASSERT_TRUE(clock_until([] { return g_handled >= 5; })) << g_handled;
      post(1, {0, 108});
      ASSERT_TRUE(clock_until([&] { return result == 0; }));
      app.join();
    }));
  });
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("(APP:main(): Starting)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n APP  BOOTSTAGE31:"), std::string::npos) << out;
  EXPECT_LT(out.find("(APP:ew_task: Started)\n"), out.find("(APP:ew_task: Stopped)\n"));
  EXPECT_LT(out.find("(APP:ew_task: Stopped)\n"), out.find("(APP:main(): Stopped)\n"));
  // The start-up's order.
  EXPECT_EQ(g_order, (std::vector<std::string>{"subscribe", "TMW_Init", "register", "start"}));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_RegisterSurface", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 5), (std::vector<uint32_t>{0, 960, 540, 1, 1}));
  ASSERT_TRUE(steps::last("TMW_StartComposition", &e));
  EXPECT_EQ(e.words[0], 0u);
  // What the middleware posted during its start, in order, then the quit.
  EXPECT_EQ(g_classes,
            (std::vector<const KitClass*>{&Events::WakeUpEventClass, &Events::SourceAcquiredEventClass,
                                          &Events::ChannelAcquiredEventClass, &Events::RatingRegionUpdateEventClass,
                                          &Events::KeyEventClass, &Events::KeyEventClass}));
  EXPECT_EQ(steps::count("TMW_EnableFrontKey"), 1u) << "after the wake-up";
  EXPECT_EQ(gui_running, 0u);
  // One flush per pass, one pass per message, each composed before the
  // next. The first shows the whole canvas; a pass that changed nothing
  // leaves the surface's flags and rectangle as the composition left them
  // (the rectangle taken); the key's pass hands over the patch it turned
  // green, the quit's own pass the patch it moved.
  ASSERT_EQ(g_flushes.size(), 6u);
  auto of = [](const Flush& f) { return std::vector<uint32_t>{f.visible, f.dirty, f.width, f.height, f.x, f.y}; };
  EXPECT_EQ(of(g_flushes[0]), (std::vector<uint32_t>{1, 1, 960, 540, 0, 0}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(of(g_flushes[i]), (std::vector<uint32_t>{1, 0, 0, 0, 0, 0})) << i;
  EXPECT_EQ(of(g_flushes[4]), (std::vector<uint32_t>{1, 1, 200, 100, 100, 200}));
  EXPECT_EQ(of(g_flushes[5]), (std::vector<uint32_t>{1, 1, 700, 100, 100, 200}))
      << "the quit's own pass delivered its signal and redrew";
  EXPECT_EQ(gui_dirty_rect.next, nullptr);

  // The panel shows the canvas: the patch green, every pixel doubled.
  compose();
  compose();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(host_screenshot(file("gui.png").c_str()), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("gui.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x]; };
  EXPECT_EQ(screen(600, 200), kGreen & 0xFFFFFF);
  EXPECT_EQ(screen(799, 299), kGreen & 0xFFFFFF);
  EXPECT_NE(screen(800, 250), kGreen & 0xFFFFFF) << "the patch ends at its bounds";
  EXPECT_NE(screen(599, 250), kGreen & 0xFFFFFF);
  EXPECT_NE(screen(150, 250), kGreen & 0xFFFFFF) << "and left its old place";
  EXPECT_EQ(screen(750, 420), kBlue & 0xFFFFFF);
}

// The end of the process stops the loop from another thread: the stop ends it after its pass without a quit key and
// waits for its shut-down; asked again once it is over, it answers at once. A stop asked before the start keeps the
// thread from starting.
TEST_F(GuiThread, AStopFromAnotherThreadEndsTheLoopAndWaitsForItsShutDown) {
  std::atomic<int> result{-1}, stopped{-2};
  std::thread app, stopper;
  const std::string out = guitest::printed([&] {
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      app = std::thread([&] { result = app_main(); });
      ASSERT_TRUE(clock_until([] { return g_handled >= 5; })) << g_handled;
      stopper = std::thread([&] { stopped = gui_stop(120000); });
      ASSERT_TRUE(clock_until([&] { return stopped != -2 && result == 0; }));
      stopper.join();
      app.join();
    }));
  });
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(gui_running, 1u) << "no quit key: the stop alone ended the loop";
  EXPECT_LT(out.find("(APP:ew_task: Started)\n"), out.find("(APP:ew_task: Stopped)\n"));
  EXPECT_NE(out.find("(APP:ew_task: Stopped)\n"), std::string::npos) << out;
  EXPECT_EQ(gui_stop(0), 0) << "over already";

  gui_HostForgetStop();
  EXPECT_EQ(gui_stop(0), 0) << "nothing started";
  const std::string early = guitest::printed([&] { EXPECT_EQ(app_main(), 0); });
  EXPECT_EQ(early.find("(APP:ew_task: Started)\n"), std::string::npos) << early;
  EXPECT_NE(early.find("(APP:main(): Stopped)\n"), std::string::npos) << early;
}

TEST_F(GuiThread, ARectangleTheCompositionHasNotTakenYetIsHandedOverWithTheNextChange) {
  g_compose_each_flush = false;
  std::atomic<int> result{-1};
  std::thread app;
  guitest::printed([&] {
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      app = std::thread([&] { result = app_main(); });
      ASSERT_TRUE(clock_until([] { return g_handled >= 5; })) << g_handled;
      post(1, {0, 108});
      ASSERT_TRUE(clock_until([&] { return result == 0; }));
      app.join();
    }));
  });
  ASSERT_EQ(result, 0);
  // The whole canvas of the first flush still waits when the key's pass
  // turns the patch green and the quit's pass moves it: each hands over a
  // rectangle that covers the waiting one too.
  ASSERT_EQ(g_flushes.size(), 6u);
  auto of = [](const Flush& f) { return std::vector<uint32_t>{f.visible, f.dirty, f.width, f.height, f.x, f.y}; };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(of(g_flushes[i]), (std::vector<uint32_t>{1, 1, 960, 540, 0, 0})) << i;

  // The composition, when it comes, shows all of it: the still patch drawn
  // by the first flush only, and the green patch at its new place.
  compose();
  compose();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(host_screenshot(file("gui.png").c_str()), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("gui.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x]; };
  EXPECT_EQ(screen(750, 420), kBlue & 0xFFFFFF) << "the first flush's area reached the panel";
  EXPECT_EQ(screen(700, 449), kBlue & 0xFFFFFF);
  EXPECT_EQ(screen(600, 200), kGreen & 0xFFFFFF);
  EXPECT_EQ(screen(799, 299), kGreen & 0xFFFFFF);
  EXPECT_NE(screen(150, 250), kGreen & 0xFFFFFF);
  EXPECT_EQ(gui_dirty_rect.width, 0u) << "taken";
}

TEST_F(GuiThread, CaptionsGoOffWhileTheGuiCoversThePictureOrAnimatesAndComeBackOnce) {
  struct Step {
    int32_t shown;
    uint32_t state;                  // after the update
    std::vector<uint32_t> suspends;  // the calls it made
  } steps_of[] = {{0, 2, {}}, {1, 1, {0}}, {1, 1, {}}, {0, 0, {1}}, {0, 0, {}}, {1, 1, {0}}};
  // The GUI's root (its settings stored: set up), whose GUI-shown flag the
  // update reads.
  guiapptest::g_nvm.bytes = "[SetupStep]=<9>\n";
  MainApp::Root* root = MainApp::Root::Create();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(kit_add_root(root), 0);
  gui_root = root;
  for (const Step& s : steps_of) {
    steps::clear();
    root->guiShown = static_cast<uint8_t>(s.shown);
    ew_update_caption_state();
    EXPECT_EQ(gui_caption_state, s.state);
    std::vector<uint32_t> calls;
    for (uint64_t i = 0; i < steps::count("TMW_SuspendCaptions"); ++i) {
      steps::Entry e{};
      steps::last("TMW_SuspendCaptions", &e);
      calls.push_back(e.words[0]);
    }
    EXPECT_EQ(calls, s.suspends);
  }
  // While the root animates (the screen saver) the captions stay off though
  // nothing covers the picture: the pass takes a waiting event without the
  // caption update.
  ASSERT_EQ(gui_queues_create(), 0);
  gui_caption_state = 0;
  steps::clear();
  root->guiShown = 0;
  MainApp::Root::ShowScreenSaver(root, nullptr);
  ASSERT_EQ(MainApp::Root::IsAnimating(), 1) << "the screen saver animates";
  // Two passes on the GUI's own thread, the board's clock moving on.
  auto passes = [&](int n) {
    std::atomic<bool> done{false};
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      std::thread t([&] {
        for (int i = 0; i < n; ++i) ew_loop_pass();
        done = true;
      });
      EXPECT_TRUE(clock_until([&] { return done.load(); }));
      t.join();
    }));
  };
  post(21, {2});
  passes(1);
  EXPECT_EQ(gui_caption_state, 1u);
  EXPECT_EQ(steps::count("TMW_SuspendCaptions"), 1u);
  GuiMessage* m = nullptr;
  EXPECT_EQ(gui_take_event(&m, 0), 1) << "the event was taken";
  post(21, {3});
  passes(2);
  EXPECT_EQ(steps::count("TMW_SuspendCaptions"), 1u) << "once per transition";
}

}  // namespace
