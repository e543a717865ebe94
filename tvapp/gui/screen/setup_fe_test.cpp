// The first-time setup on the host board over the real middleware (the
// main screen's fixture, screen_fe_testing.h), its scan the middleware's own
// over the chip model's RF environment: the set comes up on an empty channel
// map with nothing stored, and injected keys walk the wizard through the
// language, the time zone, daylight saving and cable; the scan dialog's
// start runs the middleware's full cable scan of the test stream (carried
// as 256-QAM on cable channel 2), whose progress events reach the dialog
// through the GUI's bridge; the run ends at step 9 with the four channels
// of the stream found, the answers in the settings on the board's NVM and
// the chosen zone in the middleware's clock. A start the middleware refuses
// ends the dialog's scanning state without losing a channel.
#include <gtest/gtest.h>

#include <string>

#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/out_of_box.h"
#include "tvapp/gui/screen/screen_fe_testing.h"
#include "tvapp/gui/screen/setup_wizard.h"

namespace {

using screenfetest::kMs;

// The channel map's channels in its order, as the middleware walks them.
std::vector<guidatatest::Key> map_channels() {
  std::vector<guidatatest::Key> out;
  CmChannelKey k{-1, -1};
  for (int i = 0; i < 64; ++i) {
    CmChannelKey next{-2, -2};
    if (TMW_GetNextChannel(0, k.major, k.minor, &next, 0, 0, 0) != 0) break;
    out.push_back({next.major, next.minor});
    k = next;
  }
  return out;
}

class SetupRunOnTheStream : public screenfetest::MainScreenOnTheStream {
 protected:
  // The middleware awake on an empty channel map, the stream on cable channel 2.
  void middleware_up() override {
    chip::rf::RfSource cable = chfe::test_stream(4);
    cable.format = 4;  // 256-QAM
    ASSERT_GE(chip::rf::add_source(cable), 0);
    chfe::clear_gui();
    tmw_event_Subscribe(chfe::on_gui_event, nullptr);
    AVSM_HostSetPreviewAnswer(chfe::shows_everything);
    tmw_api_lock();
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, 0, &tuner);
    source_agent_set_input_path(0, 1);
    ASSERT_EQ(channel_agent_standby(0), 0);
    const int32_t no_card = 0;
    nvs_agent_set_item(0x000E, 21, &no_card);
    standby_agent_standby();
    tmw_set_initialized();
    tmw_api_unlock();
  }
  // A pressed key through the root's dispatch, then a pass.
  void key(uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    MainApp::Root::DispatchEvent(app_, k);
    pass();
  }
  int32_t step() const { return app_ && app_->setupWizard ? app_->setupWizard->step : 9; }
  Core::View* dialog() const { return app_ && app_->setupWizard ? app_->setupWizard->first : nullptr; }
  static std::string file() {
    char bytes[1040] = {};
    EXPECT_EQ(TMW_NvmRead(9, 0, bytes, sizeof bytes - 1), 0);
    return bytes;
  }
  static std::vector<guidatatest::Key> channel_map() { return map_channels(); }
};

TEST_F(SetupRunOnTheStream, AScriptedRunScansTheStreamAndEndsAtStepNine) {
  MainApp::Root* r = start_gui("[SetupStep]=<1>\n");  // a fresh set: nothing but the first step
  if (HasFatalFailure()) return;
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->setupWizard, nullptr);
  ASSERT_TRUE(kit_is(dialog(), &OutOfBox::LanguageDialogClass));
  key(kKeyDown);  // French, previewed
  key(kKeyUp);    // English again
  key(kKeyEnter);
  ASSERT_EQ(step(), 2);
  for (int i = 0; i < 4; ++i) key(kKeyDown);  // zone 4
  key(kKeyEnter);
  ASSERT_EQ(step(), 3);
  key(kKeyUp);  // Yes
  key(kKeyEnter);
  ASSERT_EQ(step(), 4);
  uint32_t zone = 99, daylight = 99;
  EXPECT_EQ(TMW_GetTimeZone(&zone, &daylight), 0);
  EXPECT_EQ(zone, 4u) << "TMW_SetTimeZone got the chosen zone";
  EXPECT_EQ(daylight, 1u);
  auto* input = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  ASSERT_TRUE(kit_is(input, &OutOfBox::RFInputSourceDialogClass));
  EXPECT_EQ(input->Form->focus, input->Form->Second) << "Cable";
  set_pump_step(1000000);  // the multiplex's tables arrive while the stream plays
  key(kKeyEnter);
  ASSERT_EQ(step(), 5);
  auto* scan = static_cast<ScanChannels::ScanDialog*>(dialog());
  ASSERT_TRUE(kit_is(scan, &OutOfBox::ScanProgressDialogClass));
  EXPECT_EQ(scan->Medium, 1);
  EXPECT_TRUE(scan->Scanning) << "the middleware took the start";

  ASSERT_TRUE(passes_until([&] { return scan->List->Table->Count >= 4; }, 120000)) << "the stream's channels found";
  set_pump_step(500000000);
  ASSERT_TRUE(passes_until([&] { return scan->Ended() || step() != 5; }, 2400000))
      << "the scan's end (a cable scan takes some 16 minutes of the board's clock)";
  set_pump_step(2000000);
  ASSERT_EQ(step(), 5) << "a completed scan waits for the button";
  EXPECT_EQ(scan->List->Table->Count, 4u);
  EXPECT_EQ(scan->List->Table->DigitalCount, 4u);
  EXPECT_EQ(scan->Bar->Value, 100);
  key(kKeyEnter);  // continue
  ASSERT_EQ(step(), 8);
  key(kKeyEnter);
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(r->setupWizard, nullptr) << "the setup finished";
  EXPECT_EQ(channel_map(), (std::vector<guidatatest::Key>{{10, 1}, {10, 2}, {10, 3}, {10, 4}}));
  const std::string f = file();
  for (const char* line :
       {"[SetupStep]=<9>\n", "[TimeZone]=<4>\n", "[DaylightSaving]=<1>\n", "[SetupInput]=<1>\n", "[Language]=<1>\n"}) {
    EXPECT_NE(f.find(line), std::string::npos) << line << f;
  }
}

// After the scan of the stream (the main screen's fixture as it stands), a
// scan dialog whose start the middleware refuses (a medium it does not
// know answers 2 before anything is touched) ends its scanning state with
// its time-out running; the map keeps its four channels. A suite of its
// own: one scan per process.
class RefusedStartOnTheStream : public screenfetest::MainScreenOnTheStream {
 protected:
  static std::vector<guidatatest::Key> channel_map() { return map_channels(); }
};

TEST_F(RefusedStartOnTheStream, ARefusedStartEndsTheScanningStateAndKeepsTheMap) {
  MainApp::Root* r = start_gui("[SetupStep]=<9>\n");
  if (HasFatalFailure()) return;
  ASSERT_NE(r, nullptr);
  const std::vector<guidatatest::Key> before = channel_map();
  ASSERT_EQ(before.size(), 4u);
  ScanChannels::ScanChannelsSTB* d = ScanChannelsSTB_New(2, 0);
  ASSERT_NE(d, nullptr);
  kit_set_bounds(d, ScanChannels::kScanDialogBounds);
  kit_group_add(r, d);
  kit_modal_begin(d);
  pass();
  EXPECT_FALSE(d->Scanning) << "refused";
  EXPECT_TRUE(d->Ended()) << "the scanning state ended: the button closes";
  EXPECT_TRUE(d->InactivityTimer->enabled) << "its time-out runs";
  EXPECT_EQ(channel_map(), before) << "no channel lost from the map";
  const uint64_t since = pc::now_ns();
  ASSERT_TRUE(passes_until([&] { return kit_modal_top() != d; }, 20000)) << "closed by its time-out";
  EXPECT_GE(pc::now_ns() - since, 14000 * kMs);
  EXPECT_EQ(channel_map(), before);
}

}  // namespace
