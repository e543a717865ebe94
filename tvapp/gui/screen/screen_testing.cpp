// Test support of the main screen (screen_testing.h).
#include "tvapp/gui/screen/screen_testing.h"

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/screen/active_app.h"

namespace screentest {

// Runs the main screen for tests on a manual clock, with settings, channel map and middleware
// answers held in memory. SetUp resets that shared state, and start then builds the application
// root, which the event helpers need. key, channel_event and source_event each build an event and
// hand it to dispatch, which runs a kit pass before returning. The functions at the end journal
// their calls, and some keep the value set in g_answers for the matching getter.
Answers g_answers;

void ScreenBoard::SetUp() {
  kittest::KitBoard::SetUp();
  // A fatal failure in the base SetUp only returns from that function, so it has to be checked
  // here before going on with a half-made board.
  if (HasFatalFailure()) return;
  steps::clear();
  // These globals outlive a single test, so each one starts from defaults and sees nothing its
  // predecessor set.
  g_answers = {};
  guiapptest::g_nvm = {};
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KOVA-1"}, {10, 2, "KOVA-2"}, {10, 3, "KOVA-3"}, {10, 4, "KOVA-4"}});
  // Major 10 and minor 1: the current channel is the first entry of the map above.
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  gui_debug_mask = 3;
  kit_set_language(0);
  // The base fixture's root makes way for the application root; root_ stays null until start fills
  // it.
  kit_remove_root(root_);
  kit_root_release(root_);
  root_ = nullptr;
  MainScreen_Install();
}

void ScreenBoard::TearDown() {
  MainApp_Root_SetViews(nullptr);
  kit_set_language(0);
  kittest::KitBoard::TearDown();
}

MainApp::Root* ScreenBoard::start(const std::string& file) {
  // The settings must be in place before Create, so that whatever the root reads while starting
  // comes from this text.
  guiapptest::g_nvm.bytes = file;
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

// The result is the dispatcher's own, taken before the pass; the pass lets the event's
// consequences settle before the test looks at them.
int32_t ScreenBoard::dispatch(XObject* event) {
  const int32_t handled = MainApp::Root::DispatchEvent(app_, event);
  kit_pass();
  return handled;
}

int32_t ScreenBoard::key(uint16_t code) {
  auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
  k->Code = code;
  k->Down = 1;
  return dispatch(k);
}

void ScreenBoard::channel_event(int32_t major, int32_t minor, uint32_t status, uint32_t window) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  e->Channel.Major = major;
  e->Channel.Minor = minor;
  e->Status = status;
  e->Window = window;
  dispatch(e);
}

void ScreenBoard::source_event(uint32_t source, uint32_t status, uint32_t window) {
  auto* e = static_cast<Events::SourceAcquiredEvent*>(kit_new(&Events::SourceAcquiredEventClass, nullptr));
  e->Source = source;
  e->Status = status;
  e->Window = window;
  dispatch(e);
}

// Moves in whole steps, so a time between them rounds up: 250 runs at t = 0, 100 and 200 and
// advances 300 ms. The pass after each step lets timers fire near their time instead of all after
// one jump.
void ScreenBoard::run_ms(uint64_t ms) {
  for (uint64_t t = 0; t < ms; t += 100) {
    pc::advance(100 * kittest::kMs);
    kit_pass();
  }
}

// Empty both when the step was never journalled and when its entry carries no words.
std::vector<uint32_t> ScreenBoard::last_words(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

// Looks at direct children only; a null group holds nothing.
bool ScreenBoard::holds(const Core::Group* group, const Core::View* view) {
  for (const Core::View* c = group ? group->first : nullptr; c; c = c->next) {
    if (c == view) return true;
  }
  return false;
}

std::string ScreenBoard::stored(const std::string& key) {
  const std::string& bytes = guiapptest::g_nvm.bytes;
  const std::string line = "[" + key + "]=<";
  const size_t at = bytes.find(line);
  if (at == std::string::npos) return "(none)";
  // For "[SetupStep]=<9>\n" the key part is 13 characters long and the closing mark is found at
  // 14, so one character, "9", is returned. A missing key gives "(none)", which keeps it apart
  // from an empty value.
  return bytes.substr(at + line.size(), bytes.find(">\n", at) - at - line.size());
}

}  // namespace screentest

using screentest::g_answers;

VYR_STANDIN(int32_t, TMW_SetFreeze, (uint32_t on)) {
  g_answers.freeze = static_cast<int32_t>(on);
  return steps::step("TMW_SetFreeze", on);
}
VYR_STANDIN(int32_t, TMW_GetFreeze, (int32_t* on)) {
  *on = g_answers.freeze;
  return steps::step("TMW_GetFreeze");
}
VYR_STANDIN(int32_t, TMW_GetTimeZone, (uint32_t* index, uint32_t* daylight_saving)) {
  *index = g_answers.zone;
  if (daylight_saving) *daylight_saving = g_answers.daylight;
  return steps::step("TMW_GetTimeZone");
}
VYR_STANDIN(int32_t, TMW_SetTimeZone, (uint32_t index, uint32_t daylight_saving)) {
  // Journalled before the checks, so refused calls show up too. A set zone_refused wins over the
  // range check: index 12 returns that code, or 6 when it is zero. Either refusal leaves zone and
  // daylight unchanged.
  steps::step("TMW_SetTimeZone", index, daylight_saving);
  if (g_answers.zone_refused) return g_answers.zone_refused;
  if (index > 9) return 6;
  g_answers.zone = index;
  g_answers.daylight = daylight_saving;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetAudioSwap, (uint32_t* value)) {
  *value = g_answers.audio_swap;
  return steps::step("TMW_GetAudioSwap");
}
VYR_STANDIN(int32_t, TMW_SetAudioSwap, (uint32_t value)) {
  g_answers.audio_swap = value;
  return steps::step("TMW_SetAudioSwap", value);
}
// Does not touch lock_mode: the getter goes on answering what the test put in g_answers.
VYR_STANDIN(int32_t, TMW_SetLockMode, (uint32_t mode)) {
  steps::step("TMW_SetLockMode", mode);
  return g_answers.lock_mode_answer;
}
VYR_STANDIN(int32_t, TMW_GetLockMode, (uint32_t* mode)) {
  steps::step("TMW_GetLockMode");
  if (mode) *mode = g_answers.lock_mode;
  return g_answers.lock_mode_status;
}
VYR_STANDIN(int32_t, TMW_SetGameMode, (uint32_t on)) { return steps::step("TMW_SetGameMode", on); }
VYR_STANDIN(int32_t, TMW_ResetAllSettings, ()) { return steps::step("TMW_ResetAllSettings"); }
VYR_STANDIN(int32_t, TMW_StartMediaScan, (uint32_t media_types)) { return steps::step("TMW_StartMediaScan", media_types); }
// The directory text is not recorded; tests can check only mode and flag.
VYR_STANDIN(int32_t, TMW_SetPhotoDirectory, (int32_t mode, const char*, int32_t flag)) {
  return steps::step("TMW_SetPhotoDirectory", mode, flag);
}
VYR_STANDIN(int32_t, TMW_SetMp3Directory, (int32_t mode, const char*, int32_t flag)) {
  return steps::step("TMW_SetMp3Directory", mode, flag);
}
VYR_STANDIN(int32_t, BCM_NotifyChannelStatus, (uint32_t kind, uint32_t number, uint32_t sub_number)) {
  return steps::step("BCM_NotifyChannelStatus", kind, number, sub_number);
}
