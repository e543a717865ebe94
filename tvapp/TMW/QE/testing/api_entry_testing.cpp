// The fixture of the API entry families' tests (see api_entry_testing.h).
#include "tvapp/TMW/QE/testing/api_entry_testing.h"

#include "platform/clock/clock.h"
#include "tvapp/BCM/base/bcm_records.h"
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

}  // namespace

namespace apitest {

void Entries::SetUp() {
  Api::SetUp();
  started_awake();
  VyrCore_HostSetSleeper(clock_sleep);
  rescript();
}

void Entries::restart() {
  steps::clear();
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
  out("channel_agent_get_scan_status", 0, state);
}

}  // namespace apitest
