// The fixture of the API entry families' tests (see api_entry_testing.h).
#include "tvapp/TMW/QE/testing/api_entry_testing.h"

#include "platform/clock/clock.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

void clock_sleep(uint32_t microseconds) {
  steps::step("VyrCore_Sleep", microseconds);
  pc::advance(static_cast<uint64_t>(microseconds) * 1000u);
}

// The queries of the frame that every entry repeats.
bool is_frame_query(const std::string& name) {
  return name == "standby_agent_is_standby" || name == "channel_agent_get_scan_status" ||
         name == "source_agent_get_source_type" || name == "profile_agent_get_num_paths";
}

// The paths' records the source agent's stand-in hands a switch, as the
// fixture's helpers script them (zeros, as its other stand-ins answer,
// until then).
PathSource g_shown[APP_PATHS]{};

void script_shown() { steps::output("source_agent_get_path_sources", 0, g_shown, sizeof g_shown); }

}  // namespace

namespace apitest {

void Entries::current_source(int32_t source) {
  out("source_agent_get_current_source", 1, source);
  for (PathSource& s : g_shown) s.source = source;
  script_shown();
}

void Entries::board_input(int32_t on) {
  steps::answer("source_agent_is_tuner_source", on);
  for (PathSource& s : g_shown) s.tuner = on;
  script_shown();
}

void Entries::SetUp() {
  Api::SetUp();
  started_awake();
  VyrCore_HostSetSleeper(clock_sleep);
  rescript();
}

void Entries::restart() {
  steps::clear();
  for (PathSource& s : g_shown) s = PathSource{};
  reset_board_answers();
  steps::answer("profile_agent_get_num_paths", 2);
  steps::answer("profile_agent_get_media_source", kMediaSource);
  steps::answer("profile_agent_get_aux_source", kAuxMediaSource);
}

std::vector<Event> Entries::events_since(size_t n) const {
  return std::vector<Event>(events().begin() + static_cast<std::ptrdiff_t>(n), events().end());
}

void Entries::TearDown() {
  VyrCore_HostSetSleeper(nullptr);
  Api::TearDown();
}

std::vector<std::string> Entries::journal() const {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<std::string> names;
  for (const steps::Entry& e : all) {
    if (!is_frame_query(e.name)) names.emplace_back(e.name);
  }
  return names;
}

std::vector<Words> Entries::calls(const char* name) const {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<Words> out;
  for (const steps::Entry& e : all) {
    if (std::string(e.name) == name) out.emplace_back(e.words, e.words + e.count);
  }
  return out;
}

void Entries::input_kind(uint32_t kind) {
  InputConfig config{};
  config.InputKind = kind;
  steps::output("BCM_GetInputConfig", 2, &config, sizeof config);
}

void Entries::scan_runs(uint32_t state) {
  steps::answer("source_agent_get_source_type", 1);
  g_shown[APP_MAIN].type = 1;
  script_shown();
  out("channel_agent_get_scan_status", 0, state);
}

}  // namespace apitest
