// Reset-all's action on the real middleware (../../app/gui_fe_testing.h): the
// root with the main screen on a finished setup and a stored PIN, the menu
// manager in the main screen. The kit has no canvas here (no modal views),
// so the handle's action runs as its confirmation's right button runs it;
// the PIN gate and the confirmation are reset_pages_test.cpp's. The
// middleware's factory reset is seen in what it leaves: the set's clock at
// Monday 1 January 2007, 00:00.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/menus_fe_testing.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

class ResetAllOnTheMiddleware : public menutest::MenusOnTheMiddleware {
 protected:
  // The root on a finished setup with PIN "0042", the main screen, the menu manager in it.
  MenuSystem::MenuSystem* start() {
    if (!start_screen("[SetupStep]=<9>\n[PINString]=<0042>\n")) return nullptr;
    auto* m = static_cast<MenuSystem::MenuSystem*>(kit_new(&MenuSystem::MenuSystemClass, nullptr));
    if (m) kit_group_add(root_->activeApp, m);
    return m;
  }
  static bool clock_at_2007() {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    return TMW_GetLocalTime(&t) == 0 && t.tm_year == 107 && t.tm_mon == 0 && t.tm_mday == 1;
  }
  std::string stored(const char* key) const {
    Core::String* v = PersistentData::PersistentData::GetValue(root_->settings, kit_string_c(key));
    std::string s;
    for (uint32_t i = 0; i < kit_string_length(v); ++i) s += static_cast<char>(kit_string_at(v, i));
    return s;
  }
};

TEST_F(ResetAllOnTheMiddleware, TheActionResetsTheMiddlewareAndTheGuiAndStartsTheSetup) {
  MenuSystem::MenuSystem* m = start();
  ASSERT_NE(m, nullptr);
  struct tm later;
  std::memset(&later, 0, sizeof later);
  later.tm_year = 120;
  later.tm_mon = 5;
  later.tm_mday = 10;
  later.tm_hour = 12;
  ASSERT_EQ(TMW_SetLocalTime(&later), 0);
  ASSERT_FALSE(clock_at_2007());
  auto* h = static_cast<VerifyPopup::Handle*>(kit_new(&VerifyPopup::ResetAllHandleClass, nullptr));
  ASSERT_NE(h, nullptr);
  h->Owner = m;
  kit_add_root(h);
  VerifyPopup::ResetAllHandle::Execute(h, nullptr);
  kit_pass();
  EXPECT_TRUE(clock_at_2007()) << "the middleware's factory reset ran";
  EXPECT_EQ(stored("PINString"), "0000") << "the GUI's settings at their defaults: the stored PIN gone";
  EXPECT_EQ(stored("TimeZone"), "Eastern");
  ASSERT_NE(root_->setupWizard, nullptr);
  EXPECT_EQ(root_->setupWizard->step, 1);
  EXPECT_EQ(root_->setupFinished, 0);
  kit_remove_root(h);
}

}  // namespace
