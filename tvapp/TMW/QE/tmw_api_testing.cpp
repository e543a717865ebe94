// The board as the API's tests see it (link-time
// wrappers, see tvapp/TMW/CMakeLists.txt and tmw_api_testing.h).
#include "tvapp/TMW/QE/tmw_api_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/QE/tmw_agent_nvs.h"

namespace {

// The board clock in seconds. It stands still between calls and changes through set_rtc and the
// BCM_SetRtcTime wrapper.
uint32_t g_rtc = 0;

}  // namespace

namespace apitest {

// Sets the clock without recording a step, so a test's preparation does not show up among the
// calls it checks.
void set_rtc(uint32_t seconds) { g_rtc = seconds; }

}  // namespace apitest

extern "C" {

int32_t __wrap__Z8BCM_Initv() { return steps::step("BCM_Init"); }
int32_t __wrap__Z10BCM_Wakeupv() { return steps::step("BCM_Wakeup"); }
int32_t __wrap__Z11BCM_Standbyv() { return steps::step("BCM_Standby"); }
int32_t __wrap__Z10BCM_SetDSTjj(uint32_t time, uint32_t step) {
  return steps::step_or(1, "BCM_SetDST", time, step);
}
int32_t __wrap__Z12BCM_SetTimerjjjjj(uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return steps::step("BCM_SetTimer", id, a, b, c, d);
}
int32_t __wrap__Z14BCM_GetRtcTimePj(uint32_t* seconds) {
  // The time comes from g_rtc and the result from the step, so a scripted failure still delivers
  // the time.
  if (seconds) *seconds = g_rtc;
  return steps::step("BCM_GetRtcTime");
}
int32_t __wrap__Z14BCM_SetRtcTimej(uint32_t seconds) {
  // The clock takes the new value whatever result the step then gives.
  g_rtc = seconds;
  return steps::step("BCM_SetRtcTime", seconds);
}
int32_t __wrap__Z18BCM_GetInputConfigijP11InputConfig(int32_t source, uint32_t index, InputConfig* config) {
  // The config is cleared before the step receives its pointer, so that anything the step fills in
  // survives.
  steps::clear_outputs(config);
  return steps::step("BCM_GetInputConfig", source, index, config);
}
int32_t __wrap__Z19BCM_GetOutputConfigjP15BcmOutputConfig(uint32_t destinations, BcmOutputConfig* config) {
  steps::clear_outputs(config);
  return steps::step("BCM_GetOutputConfig", destinations, config);
}
void __wrap__Z18bcm_panel_SetPowerj(uint32_t on) { steps::step("bcm_panel_SetPower", on); }
int32_t __wrap__Z19BCM_SetDisplayPowerj(uint32_t on) { return steps::step("BCM_SetDisplayPower", on); }
int32_t __wrap__Z21BCM_SetPowerOffReasonj(uint32_t reason) { return steps::step("BCM_SetPowerOffReason", reason); }
int32_t __wrap__Z23BCM_NotifyChannelStatusjjj(uint32_t state, uint32_t major, uint32_t minor) {
  return steps::step("BCM_NotifyChannelStatus", state, major, minor);
}
int32_t __wrap__Z23BCM_SetDisplayBacklightj(uint32_t mode) { return steps::step("BCM_SetDisplayBacklight", mode); }

}  // extern "C"

// The engine's start-up steps that TMW_Init calls, recorded.
extern "C" {
int32_t __wrap__Z14nvs_agent_initj(uint32_t handle) { return steps::step("nvs_agent_init", handle); }
int32_t __wrap__Z18profile_agent_initj(uint32_t handle) { return steps::step("profile_agent_init", handle); }
int32_t __wrap__Z14tmw_initializev() { return steps::step("tmw_initialize"); }
int32_t __wrap__Z13tmw_terminatev() { return steps::step("tmw_terminate"); }
}

// ---- The fixture ------------------------------------------------------------------------------------

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/TMW/QE/agent_standby.h"
#include "tvapp/TMW/QE/tmw_api.h"
#include "tvapp/TMW/QE/tmw_api_frame.h"
#include "tvapp/TMW/QE/tmw_api_mutex.h"
#include "tvapp/TMW/QE/tmw_api_testing_env.h"
#include "tvapp/TMW/QE/tmw_event.h"
#include "tvapp/chiplib/os/os_device.h"

namespace {

// One test machine shared by the whole test binary. GoogleTest calls SetUp before the first test
// and TearDown after the last, so state inside the machine carries over between tests unless the
// Api fixture resets it.
class MachineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    // A failed ASSERT leaves SetUp at once, so the calls below run only on a machine that has
    // loaded. GoogleTest then runs no tests, but still calls TearDown.
    ASSERT_TRUE(machine_->ok());
    ASSERT_EQ(machine_->load_result(), 0);
    ASSERT_EQ(Os_Initialize(1), 1);
    // Called for its effect, once the OS layer is initialized and before the first test; the
    // returned value is not needed.
    tmw_api_mutex();
    tmw_event_Init();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the OS layer is shut down while the machine it was started on still
    // exists.
    Os_Initialize(0);
    machine_.reset();
  }

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// What the observers below collect. The lists are global because the observers are plain
// functions, and Api::SetUp empties them for the next test.
std::vector<apitest::Event> g_events;
std::vector<apitest::Report> g_reports;
uint64_t g_first_step = 0;

// Copies the payload, so the kept event does not depend on the sender's buffer after the callback
// returns. A null payload gives an empty vector, whatever length says.
void keep_event(void*, uint32_t id, const void* payload, uint32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(payload);
  g_events.push_back({id, bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{}});
}

// Null file or text becomes an empty string, because building a std::string from a null pointer is
// undefined.
void keep_report(int32_t result, uint32_t, const char* file, int32_t, const char* text) {
  g_reports.push_back({result, file ? file : "", text ? text : ""});
}

}  // namespace

namespace apitest {

// The payload's first four bytes in the machine's byte order: 05 00 00 00 is 5 on a little-endian
// machine. A payload under four bytes gives 0, so a test that must tell this from a real 0 has to
// look at the payload size. The copy avoids a misaligned read.
uint32_t Event::word() const {
  uint32_t w = 0;
  if (payload.size() >= sizeof w) std::memcpy(&w, payload.data(), sizeof w);
  return w;
}

void Api::SetUp() {
  // The journal, settings, clock and agents are reset before the observers are attached at the
  // end, so anything the resets raise is not counted as the test's own events or reports.
  steps::clear();
  reset_settings();
  set_rtc(0);
  tmw_HostReset();
  standby_agent_HostForget();
  g_events.clear();
  g_reports.clear();
  g_first_step = 0;
  tmw_event_Subscribe(keep_event, nullptr);
  tmw_HostSetErrorObserver(keep_report);
}

void Api::TearDown() {
  // Detaches with the same function and context pair that SetUp subscribed. This comes before the
  // resets so that they add nothing to the lists.
  tmw_event_Unsubscribe(keep_event, nullptr);
  tmw_HostSetErrorObserver(nullptr);
  tmw_HostReset();
  standby_agent_HostForget();
  steps::clear();
}

const std::vector<Event>& Api::events() const { return g_events; }
const std::vector<Report>& Api::reports() const { return g_reports; }

// Filters the journal by name and keeps the order of the calls. For the steps A, B, A and the
// names {A}, the result is A, A; names that were not recorded are simply absent.
std::vector<std::string> Api::recorded(const std::vector<std::string>& names) const {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  // The buffer starts at the journal's largest size and is cut to the number of entries actually
  // delivered.
  all.resize(steps::entries(all.data(), all.size(), g_first_step));
  std::vector<std::string> out;
  for (const steps::Entry& e : all) {
    for (const std::string& n : names) {
      if (n == e.name) {
        out.push_back(n);
        // Stops at the first match, so a name listed twice does not add the same step twice.
        break;
      }
    }
  }
  return out;
}

// The recorded argument words of the latest step with this name. An empty result means either that
// no such step was recorded or that it carried no words.
std::vector<uint32_t> Api::last_words(const char* name) const {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

// Sets the module handle and the initialized mark, then starts the standby agent. The journal is
// cleared last, so that a test sees just the steps of the calls it makes itself.
void Api::started_in_standby() {
  tmw_set_module_handle(TMW_MODULE_HANDLE);
  tmw_set_initialized();
  standby_agent_init(qe_app_handle(APP_MAIN));
  steps::clear();
}

// Continues from the standby start, so that must run first. The journal is cleared again because
// the two calls made here may have recorded steps of their own.
void Api::started_awake() {
  started_in_standby();
  standby_agent_standby();
  tmw_set_key_mode(1);
  steps::clear();
}

}  // namespace apitest
