// The board and the settings block as the API's tests see them (link-time
// wrappers, see tvapp/TMW/CMakeLists.txt and tmw_api_testing.h).
#include "tvapp/TMW/QE/tmw_api_testing.h"

#include <array>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/QE/tmw_agent_nvs.h"

namespace {

std::array<uint8_t, 648> g_block{};
uint32_t g_rtc = 0;

uint32_t offset_of(uint32_t item) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < item; ++i) offset += kNvsItemSizes[i];
  return offset;
}

}  // namespace

namespace apitest {

void reset_settings() {
  g_block.fill(0);
  set_word(17, 0x8005);
  set_word(18, 1);
  const int32_t none[2] = {-2, -2};
  std::memcpy(&g_block[offset_of(60)], none, sizeof none);
}

void set_word(uint32_t item, int32_t value) { std::memcpy(&g_block[offset_of(item)], &value, sizeof value); }

int32_t word(uint32_t item) {
  int32_t value = 0;
  std::memcpy(&value, &g_block[offset_of(item)], sizeof value);
  return value;
}

void read_item(uint32_t item, void* out) { std::memcpy(out, &g_block[offset_of(item)], kNvsItemSizes[item]); }

void set_rtc(uint32_t seconds) { g_rtc = seconds; }

}  // namespace apitest

extern "C" {

int32_t __wrap__Z18nvs_agent_get_itemjjPv(uint32_t handle, uint32_t item, void* dest) {
  (void)handle;
  if (item >= NVS_ITEM_COUNT) return -65513;
  std::memcpy(dest, &g_block[offset_of(item)], kNvsItemSizes[item]);
  return 0;
}

void __wrap__Z18nvs_agent_set_itemjjPKv(uint32_t handle, uint32_t item, const void* value) {
  (void)handle;
  if (item >= NVS_ITEM_COUNT) return;
  std::memcpy(&g_block[offset_of(item)], value, kNvsItemSizes[item]);
  steps::step("nvs_agent_set_item", item);
}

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
  if (seconds) *seconds = g_rtc;
  return steps::step("BCM_GetRtcTime");
}
int32_t __wrap__Z14BCM_SetRtcTimej(uint32_t seconds) {
  g_rtc = seconds;
  return steps::step("BCM_SetRtcTime", seconds);
}
int32_t __wrap__Z18BCM_GetInputConfigijP11InputConfig(int32_t source, uint32_t index, InputConfig* config) {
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
