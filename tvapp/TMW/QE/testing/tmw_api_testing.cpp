// The API tests' fixture (tmw_api_testing.h); the stand-ins of board
// control's entries are api_board_steps_testing.cpp,
// api_input_config_steps_testing.cpp and api_backlight_steps_testing.cpp.
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"

namespace {

// Runs the API tests on one shared machine and collects what the API emits. SetUp clears the
// journal, settings, clock and agent state, then attaches a subscriber and an error observer that
// append to the lists below. Tests read those lists and the journal through the fixture's
// accessors. TearDown detaches both before resetting the state again. The lists are plain globals,
// so one test's results last until the next SetUp.
uint32_t g_rtc = 0;

}  // namespace

namespace apitest {

void set_rtc(uint32_t seconds) { g_rtc = seconds; }
uint32_t rtc() { return g_rtc; }

}  // namespace apitest

// ---- The fixture ------------------------------------------------------------------------------------

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

class MachineEnvironment : public ostest::MachineEnvironment {
 protected:
  void start() override {
    tmw_api_mutex();
    tmw_event_Init();
  }
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

std::vector<apitest::Event> g_events;
std::vector<apitest::Report> g_reports;
uint64_t g_first_step = 0;

void keep_event(void*, uint32_t id, const void* payload, uint32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(payload);
  // The bytes are copied, so a test can look at them after the sender's buffer is gone. A null
  // payload is kept as empty whatever its length says.
  g_events.push_back({id, bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{}});
}

void keep_report(int32_t result, uint32_t, const char* file, int32_t, const char* text) {
  // Null strings become empty ones, since building a std::string from null is undefined.
  g_reports.push_back({result, file ? file : "", text ? text : ""});
}

}  // namespace

namespace apitest {

uint32_t Event::word() const {
  uint32_t w = 0;
  // A payload under 4 bytes gives 0, and memcpy avoids relying on the buffer's alignment.
  if (payload.size() >= sizeof w) std::memcpy(&w, payload.data(), sizeof w);
  return w;
}

void Api::SetUp() {
  steps::clear();
  reset_settings();
  set_rtc(0);
  tmw_HostReset();
  standby_agent_HostForget();
  g_events.clear();
  g_reports.clear();
  g_first_step = 0;
  // Attached last, so nothing the resets above might raise lands in this test's lists.
  tmw_event_Subscribe(keep_event, nullptr);
  tmw_HostSetErrorObserver(keep_report);
}

void Api::TearDown() {
  // Names the same function and context pair that SetUp subscribed.
  tmw_event_Unsubscribe(keep_event, nullptr);
  tmw_HostSetErrorObserver(nullptr);
  tmw_HostReset();
  standby_agent_HostForget();
  steps::clear();
}

const std::vector<Event>& Api::events() const { return g_events; }
const std::vector<Report>& Api::reports() const { return g_reports; }

std::vector<std::string> Api::recorded(const std::vector<std::string>& names) const {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  // Sized for a full journal first, then cut to the number of entries actually copied.
  all.resize(steps::entries(all.data(), all.size(), g_first_step));
  std::vector<std::string> out;
  for (const steps::Entry& e : all) {
    for (const std::string& n : names) {
      if (n == e.name) {
        out.push_back(n);
        // Keeps the result in journal order with one entry per step: a name listed twice in names
        // does not double it, while a step made twice appears twice.
        break;
      }
    }
  }
  return out;
}

std::vector<uint32_t> Api::last_words(const char* name) const {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

void Api::started_in_standby() {
  tmw_set_module_handle(TMW_MODULE_HANDLE);
  tmw_set_initialized();
  standby_agent_init(qe_app_handle(APP_MAIN));
  // Drops the steps made by the start-up itself, so a test sees its own calls.
  steps::clear();
}

void Api::started_awake() {
  started_in_standby();
  // Takes the set from standby to awake, which is why started_in_standby has to run first.
  standby_agent_standby();
  tmw_set_key_mode(1);
  steps::clear();
}

}  // namespace apitest
