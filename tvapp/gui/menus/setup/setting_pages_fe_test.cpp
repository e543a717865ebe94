// The RF input page and the digital caption style page on the real
// middleware after an antenna scan of the test stream (the data layer's
// fixture, ../../data/channel_scan_fe_testing.h): the medium, the channel and
// the caption preferences the pages write are read back from the
// middleware's own entries, the caption sample reaches the caption module's
// entry (its step). The pages stand on their own (this fixture starts no 2D
// port for the root's canvas): keys go down the page's chain of focused
// children; the category list's refresh, which the manager runs when the
// page signals its change, is the list's own operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_view.h"
#include "tvapp/gui/menus/setup/caption_style_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/setup/system_info_menu.h"
#include "tvapp/gui/widgets/rows/skin_state_rows.h"

namespace {

// The medium and channel writes in the order they came, with the middleware's answers.
struct Write {
  std::string name;
  std::vector<int32_t> args;
  int32_t result;
};
std::vector<Write> g_writes;

}  // namespace

VYR_STANDIN(int32_t, TMW_SetMedium, (uint32_t medium)) {
  const int32_t r = VYR_REAL(TMW_SetMedium)(medium);
  g_writes.push_back({"TMW_SetMedium", {static_cast<int32_t>(medium)}, r});
  return r;
}
VYR_STANDIN(int32_t, TMW_SetChannel, (int32_t window, int32_t major, int32_t minor)) {
  const int32_t r = VYR_REAL(TMW_SetChannel)(window, major, minor);
  g_writes.push_back({"TMW_SetChannel", {window, major, minor}, r});
  return r;
}

namespace {

std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

int32_t press(Core::View* page, uint16_t code) {
  auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  key->Code = code;
  key->Down = 1;
  const int32_t handled = kit_route(page, key);
  kit_pass();
  return handled;
}

// The category list's refresh of the tuner row, as the manager's choice table runs it.
void refresh_tuner_row(XObject* list, XObject*) {
  MenuSystem::ChannelMenu::RefreshTunerState(static_cast<Menu::MenuClass*>(list));
}

std::string tuner_row(MenuSystem::ChannelMenu* list) {
  auto* r = kit_as<SkinBin::SubMenuStateItem>(list->Rows[MenuSystem::kChannelTuner], SkinBin::SubMenuStateItemClass);
  return r ? narrow(r->StateText) : "";
}

class SettingPagesOnTheStream : public guidatatest::ScannedStream {
 protected:
  void SetUp() override {
    g_writes.clear();
    guidatatest::ScannedStream::SetUp();
  }
  template <typename P>
  static P* make(Menu::MenuKitClass& cls) {
    auto* p = static_cast<P*>(kit_new(&cls, nullptr));
    if (p) kit_add_root(p);
    return p;
  }
  static uint32_t medium() {
    uint32_t m = 9;
    EXPECT_EQ(TMW_GetMedium(&m), 0);
    return m;
  }
  static int32_t preference(uint32_t item) {
    int32_t v = -1;
    EXPECT_EQ(TMW_GetCaptionPreference(item, &v), 0);
    return v;
  }
};

// One scan per process (the engine starts once): each suite is a ctest entry of its own.
class TunerPageOnTheStream : public SettingPagesOnTheStream {};
class CaptionStylePageOnTheStream : public SettingPagesOnTheStream {};
class SoundAndInformationPagesOnTheStream : public SettingPagesOnTheStream {};

TEST_F(TunerPageOnTheStream, CableToAntennaSelectsTheAntennaMapTunesTheCurrentChannelAgainAndTheRowReadsAntenna) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  ASSERT_EQ(TMW_SetMedium(1), 0) << "the set on cable";
  ASSERT_EQ(medium(), 1u);
  // The stream is on the antenna band only: the cable map is empty and no channel is current there.
  EXPECT_EQ(current().major, -2);
  g_writes.clear();

  auto* list = make<MenuSystem::ChannelMenu>(MenuSystem::ChannelMenuClass);
  ASSERT_NE(list, nullptr);
  list->RefreshItems();
  EXPECT_EQ(tuner_row(list), "Cable");
  auto* page = make<MenuSystem::InputChoiceMenu>(MenuSystem::TunerMenuClass);
  ASSERT_NE(page, nullptr);
  page->OnValueChanged = kit_slot(list, refresh_tuner_row);
  page->UpdateFocusedItem();
  EXPECT_EQ(page->SelectedRow, page->Rows[1]) << "Cable on";
  ASSERT_EQ(page->focus, page->Rows[0]) << "Antenna focused";

  EXPECT_EQ(press(page, kKeyEnter), 1);
  ASSERT_EQ(g_writes.size(), 2u);
  EXPECT_EQ(g_writes[0].name, "TMW_SetMedium");
  EXPECT_EQ(g_writes[0].args, (std::vector<int32_t>{0}));
  EXPECT_EQ(g_writes[0].result, 0);
  EXPECT_EQ(g_writes[1].name, "TMW_SetChannel") << "the re-tune after the medium";
  EXPECT_EQ(g_writes[1].args, (std::vector<int32_t>{0, 10, 1})) << "the antenna map's current 10.1";
  EXPECT_EQ(g_writes[1].result, 0) << "10.1 is on the antenna map";
  EXPECT_EQ(medium(), 0u);
  const guidatatest::Key after = current();
  EXPECT_EQ(after.major, 10);
  EXPECT_EQ(after.minor, 1);
  EXPECT_EQ(page->SelectedRow, page->Rows[0]);
  EXPECT_EQ(page->Rows[0]->On, 1);
  EXPECT_EQ(page->Rows[1]->On, 0);
  EXPECT_EQ(tuner_row(list), "Antenna") << "the row refreshed after the write reads the new medium";
  kit_remove_root(page);
  kit_remove_root(list);
}

TEST_F(CaptionStylePageOnTheStream, RightAndLeftWriteThePreferencesAndTheFocusShowsTheSampleOnRowFourteen) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  auto* p = make<MenuSystem::DTVCaptionStyleMenu>(MenuSystem::DTVCaptionStyleMenuClass);
  ASSERT_NE(p, nullptr);
  p->UpdateFocusedItem();
  for (SkinBin::Button* b : p->Buttons) EXPECT_EQ(narrow(b->Caption), "As Broadcast");

  // The focus shows the sample through the caption module on row 14.
  steps::clear();
  std::string out = guitest::printed([&] { MenuSystem::DTVCaptionStyleMenuClass.OnFocusChanged(p, 1); });
  EXPECT_NE(out.find("Asking TMW to display sample text\n"), std::string::npos) << out;
  steps::Entry e{};
  ASSERT_TRUE(steps::last("ADCC_ShowSampleText", &e)) << "the middleware took the sample";
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(e.words[2], MenuSystem::kSampleRow);

  // Text Size: Small, Standard, Large, As Broadcast.
  kit_group_focus(p, p->Buttons[MenuSystem::kStyleTextSize]);
  const std::vector<std::pair<const char*, int32_t>> sizes = {
      {"Small", 0}, {"Standard", 1}, {"Large", 2}, {"As Broadcast", 3}};
  for (const auto& [caption, value] : sizes) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(press(p, kKeyRight), 1);
    EXPECT_EQ(narrow(p->Buttons[MenuSystem::kStyleTextSize]->Caption), caption);
    EXPECT_EQ(preference(3), value) << "the pen size in the middleware";
  }
  // Edge Color LEFT: Cyan.
  kit_group_focus(p, p->Buttons[MenuSystem::kStyleEdgeColour]);
  EXPECT_EQ(press(p, kKeyLeft), 1);
  EXPECT_EQ(narrow(p->Buttons[MenuSystem::kStyleEdgeColour]->Caption), "Cyan");
  EXPECT_EQ(static_cast<uint32_t>(preference(5)), 0xFF14F0F0u);

  // Leaving hides it.
  steps::clear();
  MenuSystem::DTVCaptionStyleMenuClass.OnFocusChanged(p, 0);
  ASSERT_TRUE(steps::last("ADCC_ShowSampleText", &e));
  EXPECT_EQ(e.words[1], 0u);
  kit_remove_root(p);

  // A page made again reads what the middleware holds.
  auto* again = make<MenuSystem::DTVCaptionStyleMenu>(MenuSystem::DTVCaptionStyleMenuClass);
  ASSERT_NE(again, nullptr);
  again->UpdateFocusedItem();
  EXPECT_EQ(narrow(again->Buttons[MenuSystem::kStyleEdgeColour]->Caption), "Cyan");
  EXPECT_EQ(narrow(again->Buttons[MenuSystem::kStyleTextSize]->Caption), "As Broadcast");
  kit_remove_root(again);
}

TEST_F(SoundAndInformationPagesOnTheStream,
       TheOpticalAndLanguageChoicesReachTheMiddlewareAndTheInformationPageReadsTheChannel) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  // The optical output: AC3 as the middleware starts, PCM chosen and read back.
  uint32_t mode = 9;
  ASSERT_EQ(TMW_GetSpdifMode(&mode), 0);
  auto* optical = make<MenuSystem::InputChoiceMenu>(MenuSystem::OpticalOutMenuClass);
  ASSERT_NE(optical, nullptr);
  optical->UpdateFocusedItem();
  EXPECT_EQ(optical->SelectedRow, mode == 1 ? optical->Rows[0] : mode == 0 ? optical->Rows[1] : nullptr);
  kit_group_focus(optical, optical->Rows[1]);
  EXPECT_EQ(press(optical, kKeyEnter), 1);
  ASSERT_EQ(TMW_GetSpdifMode(&mode), 0);
  EXPECT_EQ(mode, 0u) << "PCM stored";
  EXPECT_EQ(optical->SelectedRow, optical->Rows[1]);
  kit_remove_root(optical);

  // The audio language: "fre" chosen, read back; a page made again switches French on.
  auto* audio = make<MenuSystem::InputChoiceMenu>(MenuSystem::DigitalAudioMenuClass);
  ASSERT_NE(audio, nullptr);
  audio->UpdateFocusedItem();
  kit_group_focus(audio, audio->Rows[1]);
  EXPECT_EQ(press(audio, kKeyEnter), 1);
  char language[8] = {};
  ASSERT_EQ(TMW_GetAudioLanguage(language), 0);
  EXPECT_EQ(std::string(language), "fre");
  kit_remove_root(audio);
  audio = make<MenuSystem::InputChoiceMenu>(MenuSystem::DigitalAudioMenuClass);
  ASSERT_NE(audio, nullptr);
  audio->UpdateFocusedItem();
  EXPECT_EQ(audio->SelectedRow, audio->Rows[1]);
  kit_remove_root(audio);

  // The information page reads the current channel's PIDs as the middleware gives them, at once.
  TMW_CURRENT_CHANNEL_INFO info{};
  ASSERT_EQ(TMW_GetCurrentChannelInfo(0, &info), 0);
  ASSERT_EQ(info.channel.type, 1u) << "10.1 is a digital TV channel";
  auto* page = make<MenuSystem::SystemInfoMenu>(MenuSystem::SystemInfoMenuClass);
  ASSERT_NE(page, nullptr);
  page->UpdateFocusedItem();
  ASSERT_NE(page->List, nullptr);
  ASSERT_NE(page->List->Interface, nullptr);
  EXPECT_EQ(page->List->Interface->VideoPid, static_cast<int32_t>(info.videoPid));
  EXPECT_EQ(page->List->Interface->AudioPid, static_cast<int32_t>(info.audioPid));
  EXPECT_NE(page->List->Interface->VideoPid, 0);
  EXPECT_EQ(page->Observing, 1);
  kit_remove_root(page);
}

}  // namespace
