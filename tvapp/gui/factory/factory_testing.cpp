// Test support of the factory menu (factory_testing.h).
#include "tvapp/gui/factory/factory_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/factory/factory_common.h"

namespace factorytest {

Middleware g_fmw;

// The buffer takes up to 4096 journal entries and is cut to the number steps::entries reports, so
// the journal's order is kept.
std::vector<std::pair<uint32_t, int32_t>> property_writes() {
  std::vector<steps::Entry> all(4096);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<std::pair<uint32_t, int32_t>> out;
  for (const steps::Entry& e : all) {
    // The count check guards words[1]. The value was journaled as unsigned, so the cast back
    // restores negatives: -5 is stored as 0xFFFFFFFB and comes out as -5.
    if (std::strcmp(e.name, "TMW_SetProperty") == 0 && e.count >= 2)
      out.emplace_back(e.words[0], static_cast<int32_t>(e.words[1]));
  }
  return out;
}

std::vector<uint32_t> property_reads() {
  std::vector<steps::Entry> all(4096);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<uint32_t> out;
  for (const steps::Entry& e : all) {
    if (std::strcmp(e.name, "TMW_GetProperty") == 0 && e.count >= 1) out.push_back(e.words[0]);
  }
  return out;
}

void FactoryBoard::SetUp() {
  // The record is reset before the base fixture starts, so settings from an earlier test do not
  // reach it. A test changes g_fmw after this point.
  g_fmw = {};
  screentest::ScreenBoard::SetUp();
}

MainApp::ActiveApp* FactoryBoard::open(const std::string& file) {
  // On a failed start screen_ is left unset, and open_menu then returns null.
  if (!start(file)) return nullptr;
  key(kKeyClear);  // CLEAR: the main screen is made on the first key
  screen_ = app_->activeApp;
  return screen_;
}

FactoryMenu::FactoryDialog* FactoryBoard::open_menu() {
  if (!screen_) return nullptr;
  key(kKeyConnect);
  return kit_as<FactoryMenu::FactoryDialog>(screen_->factoryDialog, FactoryMenu::FactoryDialogClass);
}

// Each press moves the row's PageIndex, and the loops end when it equals index, so index must be a
// page the row can reach.
void FactoryBoard::go_to_page(FactoryMenu::FactoryDialog* d, int32_t index) {
  while (d->Row->PageIndex < index) {
    // Focus is set again before each press, so the key reaches the button wherever the last page
    // change left the focus.
    kit_group_focus(d, d->Row);
    kit_group_focus(d->Row, d->Row->NextButton);
    kit_focus_sync();
    key(kKeyEnter);
  }
  while (d->Row->PageIndex > index) {
    kit_group_focus(d, d->Row);
    kit_group_focus(d->Row, d->Row->PreviousButton);
    kit_focus_sync();
    key(kKeyEnter);
  }
}

// Follows focus from the root downwards and stops at a view that is no group or at a group without
// a focused child. Without a root the result is null.
Core::View* FactoryBoard::focused() {
  Core::View* v = kit_root();
  while (v && kit_is(v, &Core::GroupClass) && static_cast<Core::Group*>(v)->focus)
    v = static_cast<Core::Group*>(v)->focus;
  return v;
}

std::string FactoryBoard::caption(const Core::String* s) { return factory::utf8(s); }

}  // namespace factorytest

// ---- The middleware's entries ----------------------------------------------------------------------

using factorytest::g_fmw;

VYR_STANDIN(int32_t, TMW_GetFirmwareVersion, (char* text)) {
  const int32_t r = steps::step_or(g_fmw.version_answer, "TMW_GetFirmwareVersion");
  // The copy has no bound, so the caller's buffer must hold the whole version text and its
  // terminating zero.
  if (r == 0 && text) std::strcpy(text, g_fmw.version.c_str());
  return r;
}
VYR_STANDIN(int32_t, TMW_GetProperty, (uint32_t property, int32_t* value)) {
  // Journaled before the checks, so reads that fail also appear in property_reads.
  steps::step("TMW_GetProperty", property);
  if (!value) return 2;
  *value = 0;
  if (g_fmw.get_answer) return g_fmw.get_answer;
  auto it = g_fmw.properties.find(property);
  if (it != g_fmw.properties.end()) *value = it->second;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetProperty, (uint32_t property, int32_t value)) {
  steps::step("TMW_SetProperty", property, static_cast<uint32_t>(value));
  // A write is kept in the record, so a later read of the same property returns it.
  g_fmw.properties[property] = value;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetChannelMapType, (uint32_t* type)) {
  steps::step("TMW_GetChannelMapType");
  if (g_fmw.map_type_answer) return g_fmw.map_type_answer;
  if (type) *type = g_fmw.map_type;
  return 0;
}
VYR_STANDIN(int32_t, TMW_LoadChannelMap, (uint32_t type, uint32_t value)) {
  steps::step("TMW_LoadChannelMap", type, value);
  // Checked before load_answer, so type 1 gives 2 whatever the test has set. map_type changes on
  // success alone.
  if (type != 0 && type != 2 && type != 3) return 2;
  if (g_fmw.load_answer) return g_fmw.load_answer;
  g_fmw.map_type = type;
  return 0;
}
VYR_STANDIN(int32_t, TMW_EraseChannelMap, ()) { return steps::step("TMW_EraseChannelMap"); }
VYR_STANDIN(int32_t, TMW_GetCurrentPhysicalChannel, (int32_t window, uint32_t* rf_channel)) {
  steps::step("TMW_GetCurrentPhysicalChannel", static_cast<uint32_t>(window));
  // A failing answer leaves the caller's output untouched, as in the other window entries below.
  if (g_fmw.physical_answer) return g_fmw.physical_answer;
  *rf_channel = g_fmw.physical;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetCurrentChannelInfo, (int32_t window, TMW_CURRENT_CHANNEL_INFO* info)) {
  steps::step("TMW_GetCurrentChannelInfo", static_cast<uint32_t>(window));
  if (g_fmw.channel_answer) return g_fmw.channel_answer;
  *info = g_fmw.channel;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetVideoProperties, (int32_t window, TMW_VIDEO_PROPERTIES* properties)) {
  steps::step("TMW_GetVideoProperties", static_cast<uint32_t>(window));
  if (g_fmw.video_answer) return g_fmw.video_answer;
  *properties = g_fmw.video;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetCurrentAudioServiceInfo, (int32_t window, TMW_CURRENT_AUDIO_SERVICE_INFO* info)) {
  steps::step("TMW_GetCurrentAudioServiceInfo", static_cast<uint32_t>(window));
  if (g_fmw.audio_answer) return g_fmw.audio_answer;
  *info = g_fmw.audio;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetVideoOutputProperties, (int32_t window, TMW_VIDEO_OUTPUT_PROPERTIES* properties)) {
  steps::step("TMW_GetVideoOutputProperties", static_cast<uint32_t>(window));
  if (g_fmw.output_answer) return g_fmw.output_answer;
  *properties = g_fmw.output;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetMedium, (uint32_t* medium)) {
  steps::step("TMW_GetMedium");
  if (g_fmw.medium_answer) return g_fmw.medium_answer;
  *medium = g_fmw.medium;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetSignalQuality, (int32_t window, uint32_t* quality)) {
  steps::step("TMW_GetSignalQuality", static_cast<uint32_t>(window));
  if (g_fmw.quality_answer) return g_fmw.quality_answer;
  *quality = g_fmw.qualities.front();
  // With {10, 20} the calls answer 10, 20, 20 and so on. The list must not be empty, because
  // front() needs an element.
  if (g_fmw.qualities.size() > 1) g_fmw.qualities.erase(g_fmw.qualities.begin());
  return 0;
}
