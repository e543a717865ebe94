// The quick pop-ups on the real middleware (gui_fe_testing.h): the root
// with the main screen on a finished setup, the keys dispatched to the root
// as the GUI loop dispatches them; what the pop-ups set is read back from
// the middleware's own entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/popups/cc_popup.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/popups/sleep_popup.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

constexpr uint64_t kMs = 1000000;

class PopUpsOnTheMiddleware : public guifetest::GuiOnTheMiddleware {
 protected:
  void SetUp() override {
    guifetest::GuiOnTheMiddleware::SetUp();
    if (HasFatalFailure()) return;
    MainScreen_Install();
  }
  void TearDown() override {
    MainApp_Root_SetViews(nullptr);
    guifetest::GuiOnTheMiddleware::TearDown();
  }
  MainApp::ActiveApp* start() {
    const char file[] = "[SetupStep]=<9>\n";
    EXPECT_EQ(TMW_NvmWrite(9, 0, file, std::strlen(file)), 0);
    root_ = MainApp::Root::Create();
    if (!root_) return nullptr;
    kit_add_root(root_);
    gui_root = root_;
    kit_pass();
    key(kKeyClear);  // CLEAR: the main screen is made on the first key
    return root_->activeApp;
  }
  void key(uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    MainApp::Root::DispatchEvent(root_, k);
    kit_pass();
  }
  static int32_t view_mode() {
    int32_t v = -1;
    EXPECT_EQ(TMW_GetPathProperty(0, AspectPopUp::kViewModeProperty, &v), 0);
    return v;
  }
  MainApp::Root* root_ = nullptr;
};

TEST_F(PopUpsOnTheMiddleware, ViewStepsTheMiddlewaresViewModeAndWrapsAndPictureItsPreset) {
  MainApp::ActiveApp* a = start();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(TMW_SetViewMode(0, 0), 0);
  key(kKeyView);
  ASSERT_NE(kit_as<AspectPopUp::AspectPopUp>(a->quickPopup, AspectPopUp::AspectPopUpClass), nullptr);
  std::vector<int32_t> modes;
  for (int i = 0; i < 8; ++i) {
    key(kKeyView);
    modes.push_back(view_mode());
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 1}));
  key(kKeyLeft);
  EXPECT_EQ(a->quickPopup, nullptr);
  // The preset in force, then the next one at each PICTURE.
  ASSERT_EQ(TMW_SetVideoPreset(0, 2), 0);
  key(kKeyPicture);
  auto* p = kit_as<PicturePresetPopUp::PicturePresetPopUp>(a->quickPopup, PicturePresetPopUp::PicturePresetPopUpClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CyclingMenu::row_index(p, p->focus), 2);
  key(kKeyPicture);
  int32_t preset = -1;
  EXPECT_EQ(TMW_GetVideoPreset(0, &preset), 0);
  EXPECT_EQ(preset, 3);
}

TEST_F(PopUpsOnTheMiddleware, CaptionStepsTheMiddlewaresCaptionDisplayAndWraps) {
  MainApp::ActiveApp* a = start();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(TMW_SetCaptionDisplay(0, 1), 0);
  key(kKeyCaption);
  auto* p = kit_as<CCPopUp::CCPopUp>(a->quickPopup, CCPopUp::CCPopUpClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->focus, p->Rows[1]) << "the mode in force";
  std::vector<uint32_t> modes;
  for (int i = 0; i < 3; ++i) {
    key(kKeyCaption);
    uint32_t mode = 9;
    EXPECT_EQ(TMW_GetCaptionDisplay(0, &mode), 0);
    modes.push_back(mode);
  }
  EXPECT_EQ(modes, (std::vector<uint32_t>{2, 0, 1}));
}

// The reminder a minute before the end of the sleep time; its turn-off
// button puts the middleware into standby at once, down to board control.
// (Without a canvas the kit keeps no modal stack here: the keys go to the
// reminder's focused button as the loop would route them.)
TEST_F(PopUpsOnTheMiddleware, TheSleepRemindersTurnOffPutsTheSetIntoStandbyAtOnce) {
  MainApp::ActiveApp* a = start();
  ASSERT_NE(a, nullptr);
  set_pump_step(100 * kMs);
  key(kKeySleep);
  ASSERT_NE(kit_as<SleepPopup::SleepPopup>(a->quickPopup, SleepPopup::SleepPopupClass), nullptr);
  key(kKeySleep);
  EXPECT_EQ(root_->sleepMinutes, 15) << "SLEEP once more: 15 minutes";
  // Fourteen minutes of the board's clock to the reminder, a second a step: at a tenth of a second each the
  // passes ran for minutes on a loaded host, near the binary's bound.
  set_pump_step(1000 * kMs);
  std::string out = guitest::printed([&] {
    EXPECT_TRUE(passes_until([&] { return kit_is(root_->last, &SleepPopup::SleepReminderClass); }, 16 * 60 * 1000));
  });
  auto* reminder = kit_as<SleepPopup::SleepReminder>(root_->last, SleepPopup::SleepReminderClass);
  ASSERT_NE(reminder, nullptr) << out;
  EXPECT_EQ(root_->sleepMinutes, 1);
  EXPECT_EQ(out.find("BCM_STANDBY"), std::string::npos) << "awake with a minute left";
  auto route = [&](uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    kit_route(reminder, k);
    kit_pass();
  };
  route(6);
  ASSERT_EQ(reminder->focus, reminder->TurnOffButton);
  out = guitest::printed([&] { route(1); });
  EXPECT_NE(out.find("BCM_STANDBY"), std::string::npos) << "the standby down to board control: " << out;
  EXPECT_EQ(root_->sleepMinutes, 0);
}

}  // namespace
