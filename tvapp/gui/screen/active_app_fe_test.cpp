// The main screen on the host board over the channels the real middleware
// found (the data layer's scan fixture, channel_scan_fe_testing.h): the
// application root with the main screen, on a finished setup stored on the
// board's NVM, runs the GUI loop's passes on the test's thread; its keys
// come from the remote through the IR receiver's FIFO (board control's IR
// thread, the middleware's key callback, the GUI's bridge and key queue),
// or as board control's console words and key dispatch where the remote has
// no command for them. The channel entry and banner, the pop-ups and the
// factory menu are real; the other views the main screen opens are their
// recording stand-ins; the current channel and the dual-window mode are the
// middleware's own, what it tells the stream manager (a stand-in) is its
// journal, and the no-channel notice reaches the standby controller's
// simulator over the serial line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/ir_fifo.h"
#include "platform/board/sbm_sim.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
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
#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/popups/cc_popup.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/gui/popups/favorites_popup.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/popups/sleep_popup.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/guide/surf_guide.h"
#include "tvapp/gui/guide/surf_info_region.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/out_of_box.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/screen/program_manager.h"
#include "tvapp/gui/screen/screen_fe_testing.h"
#include "tvapp/gui/screen/setup_wizard.h"

namespace {

using guidatatest::Key;
using namespace screenfetest;

TEST_F(MainScreenOnTheStream, RemoteKeysOpenTheirViewsAndChangeTheScannedChannels) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(current(), (Key{10, 1}));

  // CH+ and CH- walk the scanned channels through the middleware, which
  // starts each tune by setting the stream manager's input again (the
  // programme's own tune follows its tables, long gone from the stream
  // played once for the scan); the banner is updated each time.
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);
  std::vector<Key> walked;
  const size_t tunes = steps::count("AVSM_SetInputSource");
  for (size_t i = 0; i < oracle.size(); ++i) {
    ir(kIrChannelUp);
    walked.push_back(current());
  }
  EXPECT_EQ(walked, (std::vector<Key>{oracle[1], oracle[2], oracle[3], oracle[0]})) << "CH+ wraps on the last";
  EXPECT_EQ(steps::count("AVSM_SetInputSource"), tunes + 4) << "each tune starts at the stream manager";
  ASSERT_NE(a->programManager->Banner, nullptr);
  auto* shown = kit_as<ChannelBanner::ChannelBanner>(a->programManager->Banner, ChannelBanner::ChannelBannerClass);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(text_of(shown->NumberView->String), std::to_string(oracle[0].major) + "." + std::to_string(oracle[0].minor))
      << "the banner's channel line shows the middleware's current channel";
  EXPECT_EQ(text_of(shown->NameView->String), "KULX   ");
  EXPECT_EQ(a->programManager->Banner->bounds.x1, 50);
  EXPECT_EQ(a->programManager->Banner->bounds.y1, 30);
  EXPECT_EQ(a->programManager->Banner->bounds.x2, 430);
  EXPECT_EQ(a->programManager->Banner->bounds.y2, 70);
  ir(kIrChannelDown);
  EXPECT_EQ(current(), oracle[3]) << "CH- wraps on the first";
  ir(kIrChannelDown);
  EXPECT_EQ(current(), oracle[2]);
  EXPECT_EQ(steps::count("AVSM_SetInputSource"), tunes + 6);

  // MENU opens the menu system; MENU again goes to the open menu, which
  // closes itself: no second menu is made.
  ir(kIrMenu);
  MenuSystem::MenuSystem* menu = a->menuSystem;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(a->focus, menu);
  EXPECT_EQ(menu->focused, 1) << "the menu (and its main page within it) has the focus";
  ir(kIrMenu);
  EXPECT_EQ(a->menuSystem, nullptr) << "the open menu had the key and closed";
  EXPECT_FALSE(holds(a, menu));

  // FREEZE freezes the middleware's picture; two digits make one channel
  // entry, which gets both; closing it unfreezes the picture.
  ir(kIrFreeze);
  EXPECT_EQ(freeze_told(), 1) << "the middleware freezes the stream manager's picture";
  EXPECT_EQ(a->frozen, 1);
  ir(kIrDigit1);
  Core::View* entry = a->channelEntry;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bounds.x1, 50);
  EXPECT_EQ(entry->bounds.y1, 460);
  EXPECT_EQ(entry->bounds.x2, 190);
  EXPECT_EQ(entry->bounds.y2, 520);
  ir(kIrDigit0);
  EXPECT_EQ(a->channelEntry, entry);
  auto* typed = kit_as<ChannelEntry::ChannelEntry>(entry, ChannelEntry::ChannelEntryClass);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(text_of(typed->Field->Entry()), "10") << "the second digit went to the open entry";
  // OK enters "10": the first channel of major 10, tuned once by the middleware's channel agent.
  const size_t before_ok = steps::count("AVSM_SetInputSource");
  ir(kIrOk);
  ASSERT_TRUE(passes_until([&] { return a->channelEntry == nullptr; }, 1000));
  EXPECT_EQ(freeze_told(), 0) << "closing the entry unfreezes the picture";
  EXPECT_EQ(a->frozen, 0);
  EXPECT_EQ(current(), oracle[0]) << "10.1";
  EXPECT_EQ(steps::count("AVSM_SetInputSource"), before_ok + 1) << "one tune";

  // Two digits and silence: 3,000 ms after the last key the entry tunes what was typed.
  ir(kIrChannelUp);
  ASSERT_EQ(current(), oracle[1]);
  ir(kIrDigit1);
  ASSERT_NE(a->channelEntry, nullptr);
  ir(kIrDigit0);
  const uint64_t last_key = pc::now_ns();
  ASSERT_TRUE(passes_until([&] { return a->channelEntry == nullptr; }, 6000));
  EXPECT_GE(pc::now_ns() - last_key, 2900 * kMs) << "the time-out counts from the last key";
  EXPECT_EQ(current(), oracle[0]);

  // FAV_2 over the picture pop-up: the favourites pop-up of list 2 replaces it.
  ir(kIrPicture);
  Core::View* picture = a->quickPopup;
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(kit_is(picture, &PicturePresetPopUp::PicturePresetPopUpClass));
  ir(kIrFav2);
  auto* fav = kit_as<FavoritesPopUp::FavoritesPopUp>(a->quickPopup, FavoritesPopUp::FavoritesPopUpClass);
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->ListNumber, 2);
  EXPECT_EQ(fav->List->ListNumber, 2);
  EXPECT_FALSE(holds(a, picture));
  EXPECT_EQ(kit_focused(app_), fav->List->focus) << "the favourites list's row";

  // CAPTION twice from the remote: the second press steps the caption pop-up's choice to the next mode and the
  // middleware takes it at once; the pop-up stays open.
  ir(kIrCaption);
  auto* captions = kit_as<CCPopUp::CCPopUp>(a->quickPopup, CCPopUp::CCPopUpClass);
  ASSERT_NE(captions, nullptr);
  uint32_t mode_before = 0, mode_after = 0;
  ASSERT_EQ(TMW_GetCaptionDisplay(0, &mode_before), 0);
  ASSERT_LT(mode_before, 3u);
  EXPECT_EQ(captions->focus, captions->Rows[mode_before]) << "the pop-up opens on the middleware's mode";
  ir(kIrCaption);
  EXPECT_EQ(a->quickPopup, captions) << "the second press keeps the pop-up open";
  ASSERT_EQ(TMW_GetCaptionDisplay(0, &mode_after), 0);
  EXPECT_EQ(mode_after, (mode_before + 1) % 3);
  EXPECT_EQ(captions->focus, captions->Rows[mode_after]);

  // The caption, aspect and sleep pop-ups at (50, 90), the input pop-up at (50, 50).
  struct Case {
    uint8_t command;
    KitClass* cls;
    int32_t x, y;
  };
  const Case cases[] = {{kIrCaption, &CCPopUp::CCPopUpClass, 50, 90},
                        {kIrView, &AspectPopUp::AspectPopUpClass, 50, 90},
                        {kIrSleep, &SleepPopup::SleepPopupClass, 50, 90},
                        {kIrInput, &InputPopUp::InputPopUpClass, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->name);
    ir(c.command);
    Core::View* p = a->quickPopup;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(kit_is(p, c.cls)) << p->header.cls->name;
    EXPECT_EQ(p->bounds.x1, c.x);
    EXPECT_EQ(p->bounds.y1, c.y);
  }

  // PIP (the console's word; the remote has no PIP command) four times: the
  // middleware's dual-window mode walks 1, 2, 3, 0.
  std::vector<uint32_t> modes;
  for (int i = 0; i < 4; ++i) {
    board_key([] { EXPECT_EQ(bcm_hostlink_ProcessMessage("p", 1), 0); });
    modes.push_back(dual_window());
  }
  EXPECT_EQ(modes, (std::vector<uint32_t>{1, 2, 3, 0}));
  EXPECT_EQ(a->notice, nullptr) << "every mode was taken";

  // The middleware reports that no channel could be acquired, with the
  // channel (-1, -1) and reason 2: the GUI stores 129 and board control
  // tells the standby controller (its simulator reads the frame on the
  // serial line). On the scanned map the channel agent itself has no such
  // channel to report: the event is posted through its event service.
  const size_t frames = board::sbm::log_size();
  const int32_t no_channel[4] = {0, -1, -1, 2};
  tmw_post_event(0, TMW_EVENT_CHANNEL_NOT_ACQUIRED, sizeof no_channel, no_channel);
  const auto told = [&] {
    std::vector<board::sbm::LogEntry> log(board::sbm::log_size() - frames);
    log.resize(board::sbm::log(log.data(), log.size(), frames));
    for (const board::sbm::LogEntry& e : log) {
      if (e.seen == board::sbm::Seen::kRequest && e.type() == SBM_REQ_CHANNEL_KIND1) return true;
    }
    return false;
  };
  ASSERT_TRUE(passes_until(told, 2000)) << "the no-channel frame on the standby link";
  const Structures::AcquiredStatus* st = Structures::AcquiredStatus::Shared();
  EXPECT_EQ(st->Status, 129);
  EXPECT_EQ(st->Major, -1);
  EXPECT_EQ(st->Minor, -1);
  EXPECT_EQ(current(), oracle[0]) << "the middleware's channel stays";
}

// Surfing, started by the surf key and stopped by it again, on the stored
// interval (10 s, then 5 s once the setting holds "5"): the middleware's
// channel steps through the scanned channels at each interval of the
// board's clock, and the remote's keys do nothing meanwhile.
class SurfingOnTheStream : public MainScreenOnTheStream {};

TEST_F(SurfingOnTheStream, SurfingStepsTheScannedChannelsEveryIntervalAndIgnoresOtherKeys) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  ASSERT_EQ(current(), oracle[0]);

  // The surf timer starts while the key's pass handles it: after that pass
  // began (`started`) and before its timers ran (`last`). Its n-th step is
  // seen in the pass whose timers it fired in: no earlier than n intervals
  // after the start, and within a pass of the interval after the last step.
  uint64_t started = 0, last = 0, steps_taken = 0;
  const auto next_step = [&](uint64_t interval_ms, Key to) {
    const Key from = current();
    ASSERT_TRUE(passes_until([&] { return current() != from; }, interval_ms + 1000)) << "surfing from " << from.minor;
    ++steps_taken;
    EXPECT_GE(kit_ns_ - started, steps_taken * interval_ms * kMs - kMs);
    EXPECT_LT(kit_ns_ - last, interval_ms * kMs + 200 * kMs);
    EXPECT_EQ(current(), to);
    last = kit_ns_;
  };
  const auto surf_key = [&] {
    board_key([] { BCM_DispatchKey(BCM_KEY_SOURCE_IR, kKovaSurf); });
    started = pass_ns_;
    last = kit_ns_;
    steps_taken = 0;
  };
  const auto stays_for = [&](uint64_t ms) {
    const Key at = current();
    const uint64_t from = pc::now_ns();
    EXPECT_TRUE(passes_until([&] { return pc::now_ns() >= from + ms * kMs; }, ms + 1000));
    EXPECT_EQ(current(), at);
  };

  surf_key();
  EXPECT_EQ(a->surfing, 1);
  EXPECT_EQ(current(), oracle[1]) << "the first step at once";
  next_step(10000, oracle[2]);
  // The remote's MENU and CH- are swallowed while surfing.
  ir(kIrMenu);
  ir(kIrChannelDown);
  EXPECT_EQ(a->menuSystem, nullptr);
  EXPECT_EQ(current(), oracle[2]);
  next_step(10000, oracle[3]);
  next_step(10000, oracle[0]);  // wrapping on the last channel
  surf_key();
  EXPECT_EQ(a->surfing, 0);
  stays_for(20000);

  // With the surf-interval setting "5", every 5 s.
  ASSERT_EQ(app_->settings->SetIntValue(kit_string_c("SurfInterval"), 5), 0);
  surf_key();
  EXPECT_EQ(current(), oracle[1]);
  next_step(5000, oracle[2]);
  next_step(5000, oracle[3]);
  surf_key();
  EXPECT_EQ(a->surfing, 0);
  stays_for(10000);
  ir(kIrChannelUp);
  EXPECT_EQ(current(), oracle[0]) << "the remote's keys work again";
}

// The surf guide on the scanned stream: OK on the TV source opens it over
// the middleware's channel with the event database's programme on air (or
// the no-information placeholder), its time banner beside it; OK on its
// button opens the info region, whose meter shows in bars what the front
// end, tuned to the capture, reports as the signal quality (its bar from
// the demodulator's SNR, held in the chip model), read again every second of
// the board's clock; CLEAR closes it and goes on to the main screen.
class SurfGuideOnTheStream : public MainScreenOnTheStream {};

TEST_F(SurfGuideOnTheStream, OkOpensTheSurfGuideOnTheTunedChannelAndItsMeterShowsTheFrontEndsSignal) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  ASSERT_EQ(current(), oracle[0]);
  ir(kIrOk);
  auto* g = kit_as<Guide::SurfGuideMain>(a->banner, Guide::SurfGuideMainClass);
  ASSERT_NE(g, nullptr) << "OK on the TV source opens the surf guide";
  EXPECT_EQ(kit_modal_top(), g);
  EXPECT_EQ(text_of(g->NumberText->String), std::to_string(oracle[0].major) + "." + std::to_string(oracle[0].minor));
  EXPECT_EQ(text_of(g->NameText->String), "KULX   ") << "the channel map's name";
  // The programme on air as the event database answers the middleware's own query.
  uint32_t handle = 0;
  const int32_t asked = TMW_GetEpgEvents(
      oracle[0].major, oracle[0].minor,
      [] {
        struct tm now{};
        TMW_GetLocalTime(&now);
        return now;
      }(),
      1, &handle);
  uint16_t count = 0;
  std::string on_air = "No Information";
  if (asked == 0 && TMW_GetEpgEventCount(handle, &count) == 0 && count > 0) {
    TMW_EVENT_INFO e{};
    ASSERT_EQ(TMW_GetEpgEvent(handle, 0, &e), 0);
    if (e.Title && *e.Title) on_air = e.Title;
  }
  if (handle != 0) TMW_ReleaseEpgEvents(handle);
  EXPECT_EQ(text_of(g->ChannelButton->Caption), on_air);
  ASSERT_NE(g->TimeBanner, nullptr);
  EXPECT_TRUE(g->TimeBanner->visible);
  EXPECT_GT(kit_string_length(g->TimeBanner->Date), 0u);

  // The demodulator's equaliser SNR as the front end reads it (1/512 dB, big-endian at 0xF329), held by the test:
  // 13001 is the front end's bar of 90, 9300 its bar of 30.
  const auto snr = [](int32_t raw) { chip::demod::hold_snr(raw); };
  snr(13001);
  ir(kIrOk);  // OK on the channel button: the info region with its meter
  Guide::SurfGuideInfoRegion* r = g->InfoRegion;
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->visible);
  uint32_t quality = 0;
  ASSERT_EQ(TMW_GetSignalQuality(0, &quality), 0);
  EXPECT_EQ(quality, 90u) << "the front end tuned to the capture reports its bar";
  EXPECT_EQ(r->Level, 6) << "90 x 7 / 100 bars";
  EXPECT_EQ(r->Meter->Frame, 6);
  EXPECT_EQ(r->Meter->Bitmap, Guide::InfoRegion_SignalBars(90).strip);
  snr(9300);
  const uint64_t from = pc::now_ns();
  ASSERT_TRUE(passes_until([&] { return r->Level != 6; }, 1500)) << "read again within the second";
  EXPECT_GE(pc::now_ns() - from, 900 * kMs);
  ASSERT_EQ(TMW_GetSignalQuality(0, &quality), 0);
  EXPECT_EQ(quality, 30u);
  EXPECT_EQ(r->Level, 2) << "30 x 7 / 100 bars";
  EXPECT_EQ(r->Meter->Bitmap, Guide::InfoRegion_SignalBars(30).strip);
  EXPECT_NE(Guide::InfoRegion_SignalBars(30).strip, Guide::InfoRegion_SignalBars(90).strip) << "the two strips";

  ir(kIrClear);  // any other key closes the guide and reaches the main screen
  ASSERT_TRUE(passes_until([&] { return a->banner == nullptr; }, 1000));
  EXPECT_EQ(current(), oracle[0]);
}

// The parental lock on and the menu open: the channel watched becomes
// locked (told to the middleware as the channel-lock page tells it). The
// middleware reports the channel not acquired as a locked channel (status
// 4); the programme manager asks for the PIN only at its first check after
// the menu closes.
class PinOnTheStream : public MainScreenOnTheStream {};

TEST_F(PinOnTheStream, ALockedChannelUnderTheMenuAsksForThePinAtTheFirstCheckAfterTheMenuCloses) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  ASSERT_EQ(TMW_SetLockMode(2), 0);  // the parental lock on
  ir(kIrChannelUp);
  ASSERT_EQ(current(), oracle[1]);
  // The stream's tables are gone: the tune ends as not acquired, picture not ready (3).
  ASSERT_TRUE(passes_until([&] { return Structures::AcquiredStatus::Shared()->Status == 3; }, 5000))
      << "status " << Structures::AcquiredStatus::Shared()->Status;

  ir(kIrMenu);
  ASSERT_NE(a->menuSystem, nullptr);
  ASSERT_EQ(TMW_SetChannelLock(oracle[1].major, oracle[1].minor, 1), 0);
  Structures::ProgramManager* pm = a->programManager;
  ASSERT_TRUE(passes_until([&] { return Structures::AcquiredStatus::Shared()->Status == 4; }, 5000))
      << "the middleware reports the locked channel; status " << Structures::AcquiredStatus::Shared()->Status;
  EXPECT_EQ(pm->PinPending, 1);
  // Checks go by while the menu is open: no PIN dialog.
  const uint64_t reported = pc::now_ns();
  EXPECT_TRUE(passes_until([&] { return pc::now_ns() >= reported + 2500 * kMs; }, 3500));
  EXPECT_EQ(pm->PinDialog, nullptr) << "the menu is open";

  ir(kIrMenu);  // the menu closes itself
  ASSERT_EQ(a->menuSystem, nullptr);
  const uint64_t closed = kit_ns_;
  ASSERT_TRUE(passes_until([&] { return pm->PinDialog != nullptr; }, 1500)) << "the PIN dialog after the menu closed";
  EXPECT_LE(kit_ns_ - closed, 1000 * kMs + 200 * kMs) << "at the first check";
  auto* enter = kit_as<ChangePIN::EnterPIN>(pm->PinDialog, ChangePIN::EnterPINClass);
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(kit_focused(app_), enter->Entry->Cells[0]) << "the dialog's entry form has the focus, on its first cell";
}

// The setup wizard on the middleware's settings: a power cut during the
// scan (the step 5 stored on the board's NVM) resumes at the scan dialog,
// and the time zones the wizard stores reach the middleware's clock and
// read back, the last one too.
class WizardOnTheStream : public MainScreenOnTheStream {
 protected:
  // The settings file as the board's NVM holds it.
  static std::string file() {
    char bytes[1040] = {};
    EXPECT_EQ(TMW_NvmRead(9, 0, bytes, sizeof bytes - 1), 0);
    return bytes;
  }
  static uint32_t middleware_zone() {
    uint32_t zone = 99, daylight = 99;
    EXPECT_EQ(TMW_GetTimeZone(&zone, &daylight), 0);
    return zone;
  }
};

TEST_F(WizardOnTheStream, APowerCutDuringTheScanResumesThereAndTheZonesReachTheMiddleware) {
  MainApp::Root* r = start_gui("[SetupStep]=<5>\n");
  if (HasFatalFailure()) return;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->setupFinished, 0);
  MainApp::SetupWizard* w = r->setupWizard;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->step, 5);
  Core::View* scan = w->first;
  ASSERT_NE(scan, nullptr);
  EXPECT_TRUE(kit_is(scan, &OutOfBox::ScanProgressDialogClass));
  EXPECT_EQ(scan->bounds.x1, 205);
  EXPECT_EQ(scan->bounds.y1, 70);
  EXPECT_EQ(scan->bounds.x2, 755);
  EXPECT_EQ(scan->bounds.y2, 470);
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(scan)->Medium, 1) << "nothing stored: the record's cable";
  EXPECT_NE(file().find("[SetupStep]=<5>\n"), std::string::npos) << file();

  // Nothing stored: zone 0.
  EXPECT_EQ(file().find("[TimeZone]"), std::string::npos);
  EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), 0);
  // Zone 3 is stored as "3" and is the middleware's zone 3 (the preview
  // applies the index, as the daylight-saving step does); the first and
  // last zones, 0 and 8, store, read back and reach the middleware.
  w->answers->SetTimeZone(3);
  EXPECT_NE(file().find("[TimeZone]=<3>\n"), std::string::npos) << file();
  EXPECT_EQ(middleware_zone(), 3u);
  EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), 3);
  for (int32_t zone : {8, 0}) {
    SCOPED_TRACE(zone);
    w->answers->SetTimeZone(zone);
    EXPECT_NE(file().find("[TimeZone]=<" + std::to_string(zone) + ">\n"), std::string::npos) << file();
    EXPECT_EQ(middleware_zone(), static_cast<uint32_t>(zone));
    EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), zone);
  }
}

}  // namespace
