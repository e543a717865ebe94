// The application root on the kit's board (manual clock), with the
// settings file and the middleware's answers standing in (gui_nvm_testing.h,
// gui_app_testing.h) and the views it opens as their recording stand-ins:
// the setup decision at the start and after a wake-up, the events it
// handles, the front panel's keys as navigation keys, the sleep timer, the
// screen saver and the guard of the display-mode switch; a stand-in view
// made by class on the kit's board.
#include "tvapp/gui/app/main_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_app_testing.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/root_views_testing.h"
#include "tvapp/gui/app/stand_in_view.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guiapptest::g_channels;
using guiapptest::g_nvm;
using guiapptest::g_sources;

constexpr uint64_t kSecond = 1000 * kittest::kMs;

class RootTest : public kittest::KitBoard {
 protected:
  void SetUp() override {
    kittest::KitBoard::SetUp();
    if (HasFatalFailure()) return;
    steps::clear();
    g_sources = {};
    g_channels.clear();
    guiapptest::g_settings_found = 0;
    g_nvm = {};
    gui_debug_mask = 3;
    kit_set_language(0);
    kit_remove_root(root_);
    kit_root_release(root_);
    root_ = nullptr;
  }
  void TearDown() override {
    kit_set_language(0);
    g_channels.clear();
    kittest::KitBoard::TearDown();
  }
  // The GUI's root made on the settings file `file` (the bytes stored), set
  // up as the GUI thread sets it up, then one pass.
  MainApp::Root* start(const std::string& file) {
    g_nvm.bytes = file;
    out_ = guitest::printed([&] {
      app_ = MainApp::Root::Create();
      if (!app_) return;
      kit_add_root(app_);
      kit_root_setup(app_, 960, 540);
      kit_pass();
    });
    root_ = app_;
    return app_;
  }
  // Hands the event to the root as the dispatcher does.
  int32_t dispatch(XObject* event) { return MainApp::Root::DispatchEvent(app_, event); }
  int32_t key(uint16_t code, uint32_t source = 0) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    k->Source = source;
    const int32_t handled = dispatch(k);
    last_code_ = k->Code;  // as the root left it; the key goes with the pass
    kit_pass();
    return handled;
  }
  void event(KitClass& cls) {
    dispatch(kit_new(&cls, nullptr));
    kit_pass();
  }
  void wake_up(uint32_t reason) {
    auto* w = static_cast<Events::WakeUpEvent*>(kit_new(&Events::WakeUpEventClass, nullptr));
    w->Reason = reason;
    dispatch(w);
    kit_pass();
  }
  // An acquisition of the main screen: a channel event (window, status).
  void channel_status(uint32_t window, uint32_t status) {
    auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
    e->Window = window;
    e->Status = status;
    e->Channel.Major = 10;
    e->Channel.Minor = 1;
    dispatch(e);
    kit_pass();
  }
  // The manual clock moved on by `seconds`, a pass each second.
  void run_for(uint64_t seconds) {
    for (uint64_t s = 0; s < seconds; ++s) {
      pc::advance(kSecond);
      kit_pass();
    }
  }
  // The names of the recorded steps among `names`, in order.
  static std::vector<std::string> recorded(const std::vector<std::string>& names) {
    std::vector<steps::Entry> all(steps::kMaxEntries);
    all.resize(steps::entries(all.data(), all.size()));
    std::vector<std::string> out;
    for (const steps::Entry& e : all) {
      for (const std::string& n : names) {
        if (n == e.name) out.push_back(n);
      }
    }
    return out;
  }
  static std::vector<uint32_t> last_words(const char* name) {
    steps::Entry e{};
    if (!steps::last(name, &e)) return {};
    return std::vector<uint32_t>(e.words, e.words + e.count);
  }
  static std::string stored_setting(const std::string& key) {
    const std::string line = "[" + key + "]=<";
    const size_t at = g_nvm.bytes.find(line);
    if (at == std::string::npos) return "(none)";
    return g_nvm.bytes.substr(at + line.size(), g_nvm.bytes.find(">\n", at) - at - line.size());
  }

  MainApp::Root* app_ = nullptr;
  uint16_t last_code_ = 0;
  std::string out_;
};

// ---- The setup decision -------------------------------------------------------------------------

TEST_F(RootTest, AnEmptyStoreResetsTheMiddlewaresSettingsAndOpensTheWizardAtStepOne) {
  MainApp::Root* r = start("");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->started, 1);
  EXPECT_EQ(r->setupFinished, 0);
  EXPECT_EQ(r->setupStep, 1);
  ASSERT_NE(r->setupWizard, nullptr);
  EXPECT_EQ(kit_focused(r), r->setupWizard) << "the wizard has the focus";
  EXPECT_EQ(r->activeApp, nullptr);
  EXPECT_EQ(recorded({"TMW_ResetAllSettings", "MainApp::SetupWizard::SetStep", "MainApp::SetupWizard::LoadStep"}),
            (std::vector<std::string>{"TMW_ResetAllSettings", "MainApp::SetupWizard::SetStep",
                                      "MainApp::SetupWizard::LoadStep"}));
  EXPECT_EQ(last_words("MainApp::SetupWizard::SetStep"), std::vector<uint32_t>{1});
  EXPECT_EQ(r->setupWizard->step, 1);
  EXPECT_NE(stored_setting("SetupStep"), "(none)") << "the store wrote its defaults: " << g_nvm.bytes;
  EXPECT_NE(out_.find("(APP:SetupWizard (stand-in): step 1)"), std::string::npos) << out_;
  // Keys go to the wizard; a power-key wake-up keeps the one wizard.
  EXPECT_EQ(key(kKeyDown), 1);
  EXPECT_EQ(steps::count("MainApp::SetupWizard::HandleEvent"), 1u);
  MainApp::SetupWizard* wizard = r->setupWizard;
  wake_up(1);
  EXPECT_EQ(r->setupWizard, wizard);
  EXPECT_EQ(steps::count("MainApp::SetupWizard::SetStep"), 1u);
}

TEST_F(RootTest, TheStoredStepAndLanguageDecideTheStart) {
  struct Case {
    std::string file;
    int32_t step;  // after the start
    uint8_t finished;
    bool wizard;  // and the middleware's settings reset
    int32_t language;
  } cases[] = {
      {"[SetupStep]=<5>\n", 1, 0, true, 0},  // an interrupted setup: the wizard (it loads its step)
      {"[SetupStep]=<8>\n[Language]=<3>\n", 1, 0, true, 2},
      {"[SetupStep]=<9>\n[Language]=<2>\n", 9, 1, false, 1},
      {"[SetupStep]=<10>\n[Language]=<7>\n", 10, 1, false, 0},
      {"[SetupStep]=<Language>\n", 1, 0, true, 0},  // any other text: the step stays 1
      {"[Language]=<1>\n", 1, 0, true, 0},          // no step stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    steps::clear();
    kit_set_language(0);
    g_channels = {{10, 1}};
    MainApp::Root* r = start(c.file);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->setupStep, c.step);
    EXPECT_EQ(r->setupFinished, c.finished);
    EXPECT_EQ(r->setupWizard != nullptr, c.wizard);
    EXPECT_EQ(steps::count("TMW_ResetAllSettings"), c.wizard ? 1u : 0u);
    EXPECT_EQ(kit_language(), c.language);
    EXPECT_EQ(r->activeApp, nullptr) << "the main screen waits for its first event";
    kit_shutdown();
    app_ = nullptr;
    root_ = nullptr;
  }
}

// A store that yields no setup step (empty, cut before the step's line,
// garbled) on a set whose middleware found its own settings stored is a
// damaged store, not a setup recorded as unfinished: nothing is reset. With
// channels viewing goes on and step 9 is stored again; without, the wizard
// runs. A first start (the middleware's settings new) and a step stored as
// unfinished keep the reset. Where the damaged store's defaults made the
// parental PIN 0000 again, a line says so; an owner's PIN read before the
// cut stays, without the line.
TEST_F(RootTest, AStoreThatLostItsStepOnASetStartedBeforeResetsNothing) {
  struct Case {
    std::string file;
    uint32_t found;  // the middleware's settings were stored
    bool channels;
    bool reset, wizard;
    std::string said;
    bool pin_said;  // the PIN is the default again, said
  } cases[] = {
      {"", 1, true, false, false, "viewing goes on, nothing is reset", true},
      {"[Language]=<2>\n[Sound", 1, true, false, false, "viewing goes on, nothing is reset", false},
      {"[PINString]=<4321>\n[Language]=<2>\n", 1, true, false, false, "viewing goes on, nothing is reset", false},
      {"\x01\xfe\x7f garbage ]=< \n", 1, true, false, false, "viewing goes on, nothing is reset", true},
      {"", 1, false, false, true, "the wizard runs, the middleware's settings are kept", true},
      {"", 0, true, true, true, "", false},
      {"[Language]=<2>\n", 0, true, true, true, "", false},
      {"[SetupStep]=<3>\n", 1, true, true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " found " + std::to_string(c.found) + (c.channels ? " channels" : " no channel"));
    steps::clear();
    guiapptest::g_settings_found = c.found;
    g_channels.clear();
    if (c.channels) g_channels = {{10, 1}};
    MainApp::Root* r = start(c.file);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(steps::count("TMW_ResetAllSettings"), c.reset ? 1u : 0u);
    EXPECT_EQ(r->setupWizard != nullptr, c.wizard);
    EXPECT_EQ(r->setupFinished, c.wizard ? 0 : 1);
    if (!c.said.empty()) {
      EXPECT_NE(out_.find("(APP:Root: the settings store held no setup step"), std::string::npos) << out_;
      EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
    } else {
      EXPECT_EQ(out_.find("held no setup step"), std::string::npos) << out_;
    }
    EXPECT_EQ(out_.find("(APP:Root: the settings store was lost or damaged: the parental PIN is the default 0000 "
                        "again)\n") != std::string::npos,
              c.pin_said)
        << out_;
    if (!c.wizard) {
      EXPECT_EQ(r->setupStep, 9);
      EXPECT_EQ(stored_setting("SetupStep"), "9") << "the next start finds the setup finished: " << g_nvm.bytes;
    }
    kit_shutdown();
    app_ = nullptr;
    root_ = nullptr;
  }
}

TEST_F(RootTest, AStoredStepNineWithAnEmptyMapBroadcastsStatus129) {
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->setupFinished, 1);
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 0u);
  EXPECT_EQ(last_words("TMW_GetNextChannel"), (std::vector<uint32_t>{0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}));
  // The broadcast found no child: the root's own handling made the main
  // screen and handed it the event, which it recorded.
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(steps::count("MainApp::ActiveApp::HandleEvent"), 1u);
  Structures::AcquiredStatus* a = Structures::AcquiredStatus::Shared();
  EXPECT_EQ(a->Status, 129);
  EXPECT_EQ(a->Window, 0);
  EXPECT_EQ(a->MainStatus, 129);
}

TEST_F(RootTest, AStoredStepNineWithAChannelBroadcastsNothing) {
  g_channels = {{10, 1}, {10, 2}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->activeApp, nullptr);
  EXPECT_EQ(steps::count("MainApp::ActiveApp::HandleEvent"), 0u);
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Status, 0);
  // The first key, a power-key wake-up or an acquisition makes it.
  wake_up(2);
  EXPECT_EQ(r->activeApp, nullptr) << "a timer wake-up is not the power key";
  wake_up(1);
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(kit_focused(r), r->activeApp);
}

// A view of the main screen that hands every event it is given on to its owner, as the screen's banners and
// dialogs hand on what they do not take.
int32_t hands_on(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }
KitClass g_hands_on_class = widget_class<KitClass>("Test::HandsOn", &Core::GroupClass, sizeof(Core::Group),
                                                   [](KitClass& c) { c.HandleEvent = hands_on; });

// The root's broadcast gives the event to each child in turn until one handles it: the navigator's status (a
// channel event of (-2, -2), here "none active", 132) reaches the main screen once, however many of the screen's
// own views hand events on to it, and no child after it.
TEST_F(RootTest, TheRootsBroadcastStopsAtTheFirstChildThatHandlesTheEvent) {
  g_channels = {{10, 1}, {10, 2}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  ASSERT_NE(r, nullptr);
  wake_up(1);
  ASSERT_NE(r->activeApp, nullptr);
  for (int i = 0; i < 9; ++i) kit_new(&g_hands_on_class, r->activeApp);
  auto* after = static_cast<Core::Group*>(kit_new(&g_hands_on_class, r));
  kit_new(&g_hands_on_class, after);
  steps::clear();
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  e->Window = 0;
  e->Status = 132;
  e->Channel.Major = -2;
  e->Channel.Minor = -2;
  EXPECT_EQ(MainApp::Root::BroadcastEvent(r, e), 1);
  EXPECT_EQ(steps::count("MainApp::ActiveApp::HandleEvent"), 1u) << "the main screen records the status once";
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Status, 132);
}

// The settings the middleware refused in standby (-6) are not an empty
// store: nothing is reset and no wizard starts; the wake-up reads them and
// decides on what they hold.
TEST_F(RootTest, AStartWhoseSettingsCouldNotBeReadResetsNothingAndDecidesAtTheWakeUp) {
  g_nvm.read_answer = 4;
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n[Language]=<2>\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 0u);
  EXPECT_EQ(r->setupWizard, nullptr);
  EXPECT_EQ(r->setupDecisionPending, 1);
  EXPECT_EQ(g_nvm.bytes, "[SetupStep]=<9>\n[Language]=<2>\n") << "the stored settings are untouched";
  EXPECT_EQ(kit_language(), 0);
  g_nvm.read_answer = 0;
  wake_up(1);
  EXPECT_EQ(r->setupDecisionPending, 0);
  EXPECT_EQ(r->setupFinished, 1);
  EXPECT_EQ(r->setupStep, 9);
  EXPECT_EQ(kit_language(), 1);
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 0u);
  EXPECT_EQ(r->setupWizard, nullptr);
  ASSERT_NE(r->activeApp, nullptr) << "the wake-up's own handling: the main screen";
}

TEST_F(RootTest, AStoreStillUnreadableAtTheWakeUpKeepsWaitingAndAnEmptyOneStartsTheWizard) {
  g_nvm.read_answer = 4;
  MainApp::Root* r = start("");
  ASSERT_NE(r, nullptr);
  wake_up(1);
  EXPECT_EQ(r->setupDecisionPending, 1) << "still unreadable";
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 0u);
  EXPECT_EQ(r->setupWizard, nullptr);
  // Readable and empty at the next wake-up: the store reports it empty.
  g_nvm.read_answer = 0;
  wake_up(1);
  EXPECT_EQ(r->setupDecisionPending, 0);
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 1u);
  ASSERT_NE(r->setupWizard, nullptr);
  EXPECT_EQ(r->activeApp, nullptr) << "the wizard replaced the main screen";
  EXPECT_EQ(kit_focused(r), r->setupWizard);
}

// ---- Events ------------------------------------------------------------------------------------

TEST_F(RootTest, AFactoryResetResetsBothSettingsAndStartsTheWizardEvenWhenTheMiddlewareFails) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n[Language]=<1>\n");
  ASSERT_NE(r, nullptr);
  key(kKeyFav1);
  ASSERT_NE(r->activeApp, nullptr);
  steps::answer("TMW_ResetAllSettings", 1);
  const std::string out = guitest::printed([&] { event(Events::FactoryResetEventClass); });
  EXPECT_NE(out.find("To reset system all is failed.\n"), std::string::npos) << out;
  EXPECT_EQ(stored_setting("Language"), "(none)") << "the store holds its defaults: " << g_nvm.bytes;
  EXPECT_NE(stored_setting("SetupStep"), "9");
  EXPECT_EQ(r->setupFinished, 0);
  EXPECT_EQ(r->activeApp, nullptr);
  ASSERT_NE(r->setupWizard, nullptr);
  // The wizard's end tunes the map's first channel and makes the main
  // screen with the stored game mode.
  r->settings->SetValue(kit_string_c("GameMode"), kit_string_c("1"));
  kit_raise(r->setupWizard->finished, r->setupWizard);
  kit_pass();
  EXPECT_EQ(r->setupFinished, 1);
  EXPECT_EQ(r->setupWizard, nullptr);
  EXPECT_EQ(last_words("TMW_SetChannel"), (std::vector<uint32_t>{0, 10, 1}));
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(last_words("MainApp::ActiveApp::SetGameMode"), std::vector<uint32_t>{1});
  EXPECT_EQ(r->activeApp->gameMode, 1);
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Status, 0) << "a good tune broadcasts nothing";
}

TEST_F(RootTest, TheWizardsEndOnAnEmptyMapBroadcastsStatus129) {
  MainApp::Root* r = start("");
  ASSERT_NE(r->setupWizard, nullptr);
  kit_raise(r->setupWizard->finished, r->setupWizard);
  kit_pass();
  EXPECT_EQ(steps::count("TMW_SetChannel"), 0u) << "no channel to tune";
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(last_words("MainApp::ActiveApp::SetGameMode"), std::vector<uint32_t>{0});
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->MainStatus, 129) << "the main screen got the broadcast";
}

TEST_F(RootTest, StandbyMediaAndKeyEvents) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  // A standby event: the middleware's standby, not handled.
  event(Events::StandbyEventClass);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u);
  EXPECT_EQ(r->activeApp, nullptr);
  // A key makes the main screen, dumps the settings and hands it the key.
  const std::string out = guitest::printed([&] { EXPECT_EQ(key(kKeyFav1), 1); });
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(last_words("MainApp::ActiveApp::HandleEvent"), std::vector<uint32_t>{20});
  EXPECT_NE(out.find("SetupStep"), std::string::npos) << "the store's dump: " << out;
  // The media scan's flag goes with its end or the medium.
  r->mediaScanRunning = 1;
  event(Events::MediaScanDoneEventClass);
  EXPECT_EQ(r->mediaScanRunning, 0);
  r->mediaScanRunning = 1;
  event(Events::MediaRemovedEventClass);
  EXPECT_EQ(r->mediaScanRunning, 0);
}

// ---- The front panel ----------------------------------------------------------------------------

TEST_F(RootTest, WithTheMenuOpenTheFrontPanelsChannelUpMovesTheMenuFocus) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  key(kKeyChannelUp, 1);
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(last_words("MainApp::ActiveApp::HandleEvent"), std::vector<uint32_t>{36})
      << "no menu: the front panel's CH+ is a channel key";
  key(kKeyMenu);  // MENU
  roottest::MenuStandIn* menu = roottest::menu(r->activeApp);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(kit_focused(r), menu);
  EXPECT_EQ(r->guiShown, 1);
  EXPECT_EQ(menu->focusItem, 0);
  key(kKeyChannelUp, 1);
  EXPECT_EQ(last_code_, 4) << "CH+ acts as up";
  EXPECT_EQ(menu->focusItem, 4) << "the focus moved up (round to the last item)";
  key(kKeyChannelDown, 1);
  EXPECT_EQ(menu->focusItem, 0) << "CH- acts as down";
  key(kKeyChannelUp, 0);
  EXPECT_EQ(last_code_, 36) << "the remote's CH+ stays";
  EXPECT_EQ(menu->focusItem, 0);
  // The other keys of the front panel: volume as right and left, input as OK.
  for (const auto& [from, to] : std::vector<std::pair<uint16_t, uint16_t>>{{46, 7}, {47, 6}, {83, 1}, {20, 20}}) {
    key(from, 1);
    EXPECT_EQ(last_code_, to) << from;
  }
  // With the volume bar shown the channel keys stay channel keys.
  r->activeApp->volumeBar = roottest::menu(r->activeApp);
  key(kKeyChannelUp, 1);
  EXPECT_EQ(last_code_, 36);
  r->activeApp->volumeBar = nullptr;
  // MENU again closes the menu.
  key(kKeyMenu);
  EXPECT_EQ(r->activeApp->menuSystem, nullptr);
  EXPECT_EQ(r->guiShown, 0);
  key(kKeyChannelUp, 1);
  EXPECT_EQ(last_code_, 36);
}

TEST_F(RootTest, TheWizardTakesTheFrontPanelAsNavigation) {
  MainApp::Root* r = start("");
  ASSERT_NE(r->setupWizard, nullptr);
  key(kKeyVolumeDown, 1);
  EXPECT_EQ(last_words("MainApp::SetupWizard::HandleEvent"), (std::vector<uint32_t>{6, 1}));
}

TEST_F(RootTest, TheMenusEffectsAnimate) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  EXPECT_EQ(MainApp::Root::IsAnimating(), 0);
  key(kKeyMenu);
  ASSERT_NE(r->activeApp->menuSystem, nullptr);
  EXPECT_EQ(MainApp::Root::IsAnimating(), 0);
  roottest::menu(r->activeApp)->effects[2]->Duration = 200;
  kit_effect_start(roottest::menu(r->activeApp)->effects[2]);
  EXPECT_EQ(MainApp::Root::IsAnimating(), 1);
  run_for(1);
  EXPECT_EQ(MainApp::Root::IsAnimating(), 0) << "the effect ended";
}

// ---- The sleep timer ----------------------------------------------------------------------------

TEST_F(RootTest, AFifteenMinuteSleepShowsTheReminderAtFourteenAndEntersStandbyAtFifteen) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  r->SetSleepTimer(20);
  EXPECT_EQ(r->sleepMinutes, 0) << "not a sleep time";
  EXPECT_EQ(r->sleepTimer->enabled, 0);
  r->SetSleepTimer(15);
  EXPECT_EQ(r->sleepMinutes, 15);
  run_for(13 * 60 + 59);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(r->sleepMinutes, 2);
  run_for(1);
  Core::View* reminder = kit_modal_top();
  ASSERT_NE(reminder, nullptr) << "14 minutes";
  EXPECT_TRUE(kit_is(reminder, &roottest::SleepReminderStandInClass));
  EXPECT_EQ(kittest::corners(reminder->bounds), (kittest::Corners{150, 180, 550, 410}));
  EXPECT_EQ(r->guiShown, 1);
  EXPECT_EQ(MainApp::Root::IsGuiShown(), 1);
  EXPECT_EQ(steps::count("TMW_Standby"), 0u);
  run_for(59);
  EXPECT_EQ(steps::count("TMW_Standby"), 0u);
  run_for(1);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u) << "15 minutes";
  EXPECT_EQ(r->sleepMinutes, 0);
  EXPECT_EQ(r->sleepTimer->enabled, 0);
  run_for(120);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u);
}

TEST_F(RootTest, TheSleepReminderGoesWithAKeyAndTheSleepTimeCanBeSwitchedOff) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  r->SetSleepTimer(30);
  run_for(29 * 60);
  ASSERT_NE(kit_modal_top(), nullptr);
  key(kKeyFav1);
  EXPECT_EQ(steps::count("SleepPopup::SleepReminder::HandleEvent"), 1u) << "the modal reminder took the key";
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(r->guiShown, 0);
  EXPECT_EQ(r->first == nullptr || !kit_is(r->last, &roottest::SleepReminderStandInClass), true) << "removed";
  r->SetSleepTimer(0);
  run_for(120);
  EXPECT_EQ(steps::count("TMW_Standby"), 0u);
}

// ---- The screen saver ---------------------------------------------------------------------------

TEST_F(RootTest, TheScreenSaverWaitsForNoPictureInAnyWindow) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n[ScreenSaverMinutes]=<5>\n");
  channel_status(0, 0);
  channel_status(1, 0);
  ASSERT_NE(r->activeApp, nullptr);
  EXPECT_EQ(r->pictureInWindow0, 1);
  EXPECT_EQ(r->pictureInWindow1, 1);
  // The main window loses its picture, the second still has one.
  channel_status(0, 2);
  EXPECT_EQ(r->pictureInWindow0, 0);
  EXPECT_EQ(r->inactivityTimer->enabled, 0) << "the second window still shows a picture";
  channel_status(1, 4);
  EXPECT_EQ(r->inactivityTimer->enabled, 1) << "no picture anywhere: the delay runs";
  run_for(4 * 60);
  key(kKeyFav1);  // a key counts the delay again
  run_for(4 * 60 + 59);
  EXPECT_EQ(r->screenSaver, nullptr);
  run_for(1);
  ASSERT_NE(r->screenSaver, nullptr) << "5 minutes after the last key";
  EXPECT_EQ(kit_modal_top(), r->screenSaver);
  EXPECT_EQ(kittest::corners(r->screenSaver->bounds), (kittest::Corners{0, 0, 960, 540}));
  EXPECT_EQ(MainApp::Root::IsAnimating(), 1);
  EXPECT_EQ(r->inactivityTimer->enabled, 0);
  // A key dismisses it: the delay counts again and the main window's
  // status is selected again.
  key(kKeyFav1);
  EXPECT_EQ(r->screenSaver, nullptr);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(r->inactivityTimer->enabled, 1);
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Window, 0);
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Status, 2);
  // A picture comes back: the delay stops.
  channel_status(0, 0);
  EXPECT_EQ(r->inactivityTimer->enabled, 0);
  EXPECT_EQ(r->inactivityTimer->begin, 0);
}

TEST_F(RootTest, APictureOrAMediumStopsAShownScreenSaver) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n[ScreenSaverMinutes]=<1>\n");
  channel_status(0, 3);
  run_for(60);
  ASSERT_NE(r->screenSaver, nullptr);
  channel_status(0, 0);
  EXPECT_EQ(r->screenSaver, nullptr);
  EXPECT_EQ(kit_modal_top(), nullptr);
  run_for(120);
  EXPECT_EQ(r->screenSaver, nullptr) << "a stopped delay never fires";
  // The setting pages' delays: above 30 ignored, else taken.
  r->SetScreenSaverTimer(1, 31);
  EXPECT_EQ(r->inactivityTimer->enabled, 0);
  channel_status(0, 3);
  EXPECT_EQ(r->inactivityTimer->enabled, 1);
  r->SetScreenSaverTimer(1, 2);
  run_for(119);
  EXPECT_EQ(r->screenSaver, nullptr);
  run_for(1);
  ASSERT_NE(r->screenSaver, nullptr);
  event(Events::MediaInsertedEventClass);
  EXPECT_EQ(r->screenSaver, nullptr);
  EXPECT_EQ(kit_modal_top(), nullptr);
  // Its close selects the main window again, which still has no picture:
  // the stored delay counts again.
  EXPECT_EQ(r->inactivityTimer->enabled, 1);
  EXPECT_EQ(r->inactivityTimer->begin, 60000);
}

// ---- The display-mode switch ---------------------------------------------------------------------

TEST_F(RootTest, TwoSwitchEventsWithinThreeSecondsStepTheDisplayModeOnce) {
  g_channels = {{10, 1}};
  MainApp::Root* r = start("[SetupStep]=<9>\n");
  MainApp::Root::OnSwitchChanged();
  run_for(2);
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(steps::count("TMW_NextDisplayMode"), 1u);
  EXPECT_EQ(r->switchGuardReady, 0);
  run_for(1);
  EXPECT_EQ(r->switchGuardReady, 1) << "3 s after the step";
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(steps::count("TMW_NextDisplayMode"), 2u);
  EXPECT_EQ(steps::count("TMW_SetPathProperty"), 0u);
  // With the programme guide shown, the guide's window is applied again.
  run_for(3);
  key(kKeyFav1);
  r->activeApp->programmeGuide = r->activeApp;
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(last_words("TMW_SetPathProperty"), (std::vector<uint32_t>{0, 63, 1}));
  r->activeApp->programmeGuide = nullptr;
  // Photos or music in the main window: the main screen's notice instead.
  run_for(3);
  g_sources.type = 7;
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(steps::count("TMW_NextDisplayMode"), 3u);
  EXPECT_EQ(steps::count("MainApp::ActiveApp::ShowSwitchNotice"), 1u);
}

// ---- A stand-in view made by class -------------------------------------------------------------------

KitClass g_panel_stand_in = Pending::StandInClass("Test::Panel (stand-in)");

using StandInViews = kittest::KitBoard;

TEST_F(StandInViews, ANewOneIsOfItsClassTopmostInItsOwnerAndRecordsItsCreation) {
  steps::clear();
  auto* under = static_cast<Core::View*>(kit_new(&Core::ViewClass, root_));
  ASSERT_NE(under, nullptr);
  Pending::StandInView* v = StandIn_New(&g_panel_stand_in, root_);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(kit_is(v, &g_panel_stand_in));
  EXPECT_EQ(v->header.owner, root_);
  EXPECT_EQ(v->parent, root_);
  EXPECT_EQ(root_->last, v) << "above the view made before it";
  EXPECT_EQ(kittest::corners(v->bounds), (kittest::Corners{0, 0, 300, 200}));
  EXPECT_NE(StandIn_Timer(v), nullptr);
  EXPECT_EQ(steps::count("Test::Panel::Create"), 1u) << "recorded under the name without the suffix";
}

}  // namespace
