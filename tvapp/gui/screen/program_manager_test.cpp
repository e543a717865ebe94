// The programme manager in the main screen on the kit's board
// (screen_testing.h): the PIN dialog waits for the menu to close, a clear
// status closes it and shows the banner, the override code passes it, media sources open the browser, the
// rating-table notice waits for the scan dialog, the lock-off notice.
#include "tvapp/gui/screen/program_manager.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/new_rrt_notice.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace {

using guidatatest::g_mw;
using screentest::g_answers;

class ProgramManagerTest : public screentest::ScreenBoard {
 protected:
  // Gives null if the start failed or no main screen is active, so each test asserts on it first.
  Structures::ProgramManager* open() {
    if (!start()) return nullptr;
    key(kKeyClear);
    return app_->activeApp ? app_->activeApp->programManager : nullptr;
  }
};

// Follows one block from request to release: the request is noted under the menu, served after the
// menu has closed, and withdrawn by a clear status, which also brings the banner.
TEST_F(ProgramManagerTest, APinDialogWaitsForTheMenuAndAClearStatusClosesItAndShowsTheBanner) {
  Structures::ProgramManager* pm = open();
  ASSERT_NE(pm, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  key(kKeyMenu);
  ASSERT_NE(a->menuSystem, nullptr);
  // Status 4 is one of the blocked ones and concerns the main window, so both the flag and the
  // request are set at once although no dialog may open yet.
  channel_event(10, 1, 4);
  EXPECT_EQ(pm->PinPending, 1);
  EXPECT_EQ(pm->MainBlocked, 1);
  // Three check periods pass, so the missing dialog is due to the open menu and not to a timer
  // that has not fired.
  run_ms(3000);
  EXPECT_EQ(pm->PinDialog, nullptr) << "not over the menu";
  key(kKeyMenu);  // the menu closes
  ASSERT_EQ(a->menuSystem, nullptr);
  EXPECT_EQ(pm->PinDialog, nullptr);
  // One whole period, so a check falls into it wherever the timer stood when the menu closed.
  run_ms(1000);
  ASSERT_NE(pm->PinDialog, nullptr) << "at the first tick after the menu closed";
  EXPECT_TRUE(kit_is(pm->PinDialog, &ChangePIN::EnterPINClass));
  EXPECT_EQ(pm->PinDialog->bounds.x1, (960 - 260) / 2);
  EXPECT_EQ(pm->PinDialog->bounds.y1, (540 - 322) / 2);
  EXPECT_TRUE(pm->PinDialog->modal);
  EXPECT_TRUE(pm->PinDialog->focused);
  EXPECT_EQ(pm->Timer->enabled, 0) << "the check stops while the dialog is open";
  // Status 0 clears the main window's flag; as the second window is not blocked either, the PIN
  // dialog closes and the banner is shown with type 0.
  channel_event(10, 1, 0);
  EXPECT_EQ(pm->PinDialog, nullptr) << "status 0 closed it";
  EXPECT_EQ(pm->PinPending, 0);
  ASSERT_NE(pm->Banner, nullptr);
  auto* banner = kit_as<ChannelBanner::ChannelBanner>(pm->Banner, ChannelBanner::ChannelBannerClass);
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->NumberView->visible) << "type 0: the channel line";
  EXPECT_EQ(kit_string_length(banner->NumberView->String), 4u) << "10.1";
  EXPECT_EQ(banner->HidePeriod(), 3000);
  EXPECT_EQ(pm->Banner->bounds.x1, kChannelBannerBounds.x1);
  EXPECT_EQ(pm->Banner->bounds.y2, kChannelBannerBounds.y2);
  EXPECT_EQ(a->last, pm->Banner) << "raised";
}

TEST_F(ProgramManagerTest, APhotoSourceOpensTheBrowserInModeOneAndNoChannelClosesIt) {
  // Indexed by source number from 0: source 2 has type 7 and opens as photos, source 3 has type 8
  // and opens as music.
  g_mw.source_types = {1, 5, 7, 8};
  Structures::ProgramManager* pm = open();
  ASSERT_NE(pm, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  channel_event(10, 1, 0);
  ASSERT_NE(pm->Banner, nullptr);
  // Status 16 is the one that closes the banner as it opens the browser.
  source_event(2, 16);
  auto* browser = kit_as<MultiMedia::MediaBrowser>(a->mediaBrowser, MultiMedia::MediaBrowserClass);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->MediaType, kMediaTypePhotos);
  EXPECT_EQ(pm->Banner, nullptr) << "the banner closed";
  EXPECT_EQ(kit_focused(app_), a->mediaBrowser) << "no medium: the panel is hidden, the browser keeps the focus";
  // Without this root the browser could be collected once the main screen lets go of it, and the
  // checks after its removal would read a dead object. It is released again below.
  ASSERT_EQ(kit_add_root(browser), 0);   // kept to look at after its removal
  kit_ctrl_enable(browser->Content, 1);  // as in content: closing hides the panels first
  // 129 has bit 0x80 set, so the status closes the media views whatever the source is.
  channel_event(-2, -2, 129);
  EXPECT_EQ(a->mediaBrowser, nullptr);
  EXPECT_FALSE(holds(a, browser));
  EXPECT_EQ(browser->Content->Enabled, 0) << "its panels hidden before it went";
  kit_remove_root(browser);
  source_event(3, 16);
  browser = kit_as<MultiMedia::MediaBrowser>(a->mediaBrowser, MultiMedia::MediaBrowserClass);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->MediaType, kMediaTypeMusic) << "music: mode 2";
}

// The request must outlive the scan: it is refused while the focus is inside the scan dialog and
// served by the first check after the focus has left it.
TEST_F(ProgramManagerTest, ARatingTableDuringAScanWaitsUntilTheScanDialogLosesTheFocus) {
  Structures::ProgramManager* pm = open();
  ASSERT_NE(pm, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  ScanChannels::ScanChannels* scan = ScanChannels_New(0);
  a->Add(scan);
  // The focus is what counts, as the check walks up from the focused view and does not look for
  // scan dialogs among the children.
  kit_focus(scan);
  auto* e = static_cast<Events::RatingRegionUpdateEvent*>(kit_new(&Events::RatingRegionUpdateEventClass, nullptr));
  // Region 5 is the only one the manager reacts to.
  e->Region = 5;
  dispatch(e);
  EXPECT_EQ(pm->RrtPending, 1);
  run_ms(3000);
  EXPECT_EQ(pm->RrtDialog, nullptr);
  a->Remove(scan);
  kit_focus(a);
  run_ms(1000);
  ASSERT_NE(pm->RrtDialog, nullptr);
  auto* notice =
      kit_as<DynamicRatings::NewRRTReceivedDialogBox>(pm->RrtDialog, DynamicRatings::NewRRTReceivedDialogBoxClass);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->modal);
  EXPECT_EQ(stored("RatingTableStatus"), "New") << "the table marked new for the parental menu";
  notice->Close();
  // Lets the posted work run, so that the manager's closed handler has removed the notice and
  // cleared the request.
  kit_pass();
  EXPECT_EQ(pm->RrtDialog, nullptr);
  EXPECT_EQ(pm->RrtPending, 0);
}

// Runs the same steps with an accepted answer, 0, and a refused one, 7. Request, dialog and notice
// must behave alike, and only the console line tells the two apart.
TEST_F(ProgramManagerTest, TurningTheLockOffShowsTheNoticeAlsoWhenRefused) {
  Structures::ProgramManager* pm = open();
  ASSERT_NE(pm, nullptr);
  for (int32_t answer : {0, 7}) {
    SCOPED_TRACE(answer);
    g_answers.lock_mode_answer = answer;
    // Status 5 asks for the PIN like 4 does in the first test.
    channel_event(10, 1, 5);
    run_ms(1000);
    ASSERT_NE(pm->PinDialog, nullptr);
    // No PIN stored: the service override code passes.
    const std::string printed = guitest::printed([&] {
      // Digit keys start at code 10, so the character '0' is sent as 10 and '7' as 17.
      for (const char* c = kTmwDefaultServiceCode; *c; ++c) key(static_cast<uint16_t>(10 + (*c - '0')));
    });
    EXPECT_EQ(pm->PinDialog, nullptr);
    EXPECT_EQ(last_words("TMW_SetLockMode"), std::vector<uint32_t>{1});
    EXPECT_NE(printed.find(answer == 0 ? "Turn off the Rating lock unit re-boot"
                                       : "It is failed to turn off the Rating Lock"),
              std::string::npos)
        << printed;
    EXPECT_EQ(pm->PinPending, 0);
    // The notice is added to the main screen after everything else, so it is the last child.
    Core::View* notice = app_->activeApp->last;
    ASSERT_NE(notice, nullptr);
    auto* verify = kit_as<VerifyPopup::VerifyDialog>(notice, VerifyPopup::VerifyDialogClass);
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->Mode, 1) << "a one-button notice";
    EXPECT_EQ(kit_modal_top(), notice);
    key(kKeyEnter);  // OK on its one button
    kit_pass();
    EXPECT_FALSE(holds(app_->activeApp, notice));
    // Clears the blocked flag and the views of this round, so the second answer starts from a free
    // picture.
    channel_event(10, 1, 0);
  }
}

}  // namespace
