// The picture settings page on the real middleware (../../app/gui_fe_testing.h):
// the root with the main screen on a finished setup, the remote's keys
// dispatched to the root as the GUI loop dispatches them (the kit has no
// canvas here, so the page's operations are called as the manager and its keys call them). The middleware's
// picture value setters are traced on their way in (each call recorded in
// the step journal, then the middleware's own entry); what the page and its
// slider bar set is read back from the middleware's getters.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/menus_fe_testing.h"
#include "tvapp/gui/menus/picture/picture_dialogs.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/widgets/base/slider.h"

// The entry trace: a scripted answer refuses the call before the middleware sees it.
#define TRACED_SETTER(name)                                                                                   \
  VYR_STANDIN(int32_t, name, (int32_t window, int32_t value)) {                                               \
    const int32_t scripted = steps::step(#name, static_cast<uint32_t>(window), static_cast<uint32_t>(value)); \
    return scripted != 0 ? scripted : VYR_REAL(name)(window, value);                                          \
  }
TRACED_SETTER(TMW_SetBrightness)
TRACED_SETTER(TMW_SetContrast)
TRACED_SETTER(TMW_SetSaturation)
TRACED_SETTER(TMW_SetHue)
TRACED_SETTER(TMW_SetSharpness)
#undef TRACED_SETTER

namespace {

const char* const kSetters[] = {"TMW_SetBrightness", "TMW_SetContrast", "TMW_SetSaturation", "TMW_SetHue",
                                "TMW_SetSharpness"};

class PicturePageOnTheMiddleware : public menutest::MenusOnTheMiddleware {
 protected:
  MainApp::ActiveApp* start() { return start_screen(); }
};

TEST_F(PicturePageOnTheMiddleware, OpeningSendsTheValuesBackUnchangedAndTheBarStepsTheMiddlewaresBrightness) {
  MainApp::ActiveApp* a = start();
  ASSERT_NE(a, nullptr);
  root_->pictureInWindow0 = 1;  // the main window shows its picture
  const int32_t stored[] = {40, 45, 55, -7, 60};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(MenuSystem::SendPictureValue(i, stored[i]), 0) << kSetters[i];
  // The page in the menu manager of the main screen, made and refreshed as the manager opens it.
  auto* m = static_cast<MenuSystem::MenuSystem*>(kit_new(&MenuSystem::MenuSystemClass, nullptr));
  ASSERT_NE(m, nullptr);
  kit_group_add(a, m);
  auto* p = static_cast<MenuSystem::PictureSettingsMenu*>(kit_new(&MenuSystem::PictureSettingsMenuClass, nullptr));
  ASSERT_NE(p, nullptr);
  p->SetName("PictureSettingsMenu");
  kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneHigherY);
  kit_group_add(m, p);
  m->RightPage = p;
  steps::clear();
  p->UpdateFocusedItem();
  uint64_t calls = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kSetters[i]);
    EXPECT_EQ(steps::count(kSetters[i]), 3u);
    calls += steps::count(kSetters[i]);
    int32_t back = 0;
    ASSERT_EQ(MenuSystem::ReadPictureValue(i, &back), 0);
    EXPECT_EQ(back, stored[i]) << "reads back unchanged";
    EXPECT_EQ(p->Rows[i]->CurrentValue, stored[i]);
  }
  EXPECT_EQ(calls, 15u) << "value, maximum and minimum of each";
  // OK on the brightness row opens its bar; three steps to the right.
  p->Remembered = p->Rows[MenuSystem::kBrightness];
  kit_raise(p->Rows[MenuSystem::kBrightness]->OnActivate, p->Rows[MenuSystem::kBrightness]);
  kit_pass();
  PictureSettings::PopUpEditSetting* bar = p->SliderBar;
  ASSERT_NE(bar, nullptr);
  steps::clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Slider::step_key(bar->Slider, kKeyRight), 1);
  EXPECT_EQ(steps::count("TMW_SetBrightness"), 3u) << "one call per step";
  int32_t brightness = 0;
  ASSERT_EQ(TMW_GetBrightness(0, &brightness), 0);
  EXPECT_EQ(brightness, 43);
  // A refused set (a scan runs: 6) puts the slider back to what the middleware holds.
  steps::answer_once("TMW_SetBrightness", 6);
  Slider::step_key(bar->Slider, kKeyRight);
  ASSERT_EQ(TMW_GetBrightness(0, &brightness), 0);
  EXPECT_EQ(brightness, 43);
  EXPECT_EQ(bar->Slider->Value, 43);
  // OK on the slider: the row takes the bar's value, the menu shows again.
  kit_raise(bar->Slider->OnActivate, bar->Slider);
  kit_pass();
  EXPECT_EQ(p->SliderBar, nullptr);
  EXPECT_EQ(p->LastExit, nullptr);
  EXPECT_EQ(p->Rows[MenuSystem::kBrightness]->CurrentValue, 43);
  ASSERT_EQ(TMW_GetBrightness(0, &brightness), 0);
  EXPECT_EQ(brightness, 43);
}

}  // namespace
