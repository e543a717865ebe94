// The middleware API's built entries that the board callbacks and the
// console commands and the factory command executor call, as recorded stand-ins for the tests of those
// callers (link-time wrappers, TMW_API_ENTRY_STEPS in
// tvapp/TMW/CMakeLists.txt): each records its call under the entry's name
// and answers what a test scripts, so that the callers' tests look at
// their own calls and not through the entries into the agents.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/tmw_api_caption.h"
#include "tvapp/TMW/QE/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

int32_t __wrap__Z17tmw_switch_sourceii(int32_t path, int32_t source) {
  return step("tmw_switch_source", path, source);
}
int32_t __wrap__Z13TMW_SetSourceii(int32_t window, int32_t source) { return step("TMW_SetSource", window, source); }
int32_t __wrap__Z10TMW_SetPipj(uint32_t on) { return step("TMW_SetPip", on); }
int32_t __wrap__Z16TMW_SetSubwooferj(uint32_t on) { return step("TMW_SetSubwoofer", on); }
int32_t __wrap__Z15TMW_IsPipActivePj(uint32_t* active) {
  clear_outputs(active);
  return step("TMW_IsPipActive", active);
}
int32_t __wrap__Z15TMW_SwapWindowsv() { return step("TMW_SwapWindows"); }
int32_t __wrap__Z18TMW_SetPipPositionj(uint32_t position) { return step("TMW_SetPipPosition", position); }
int32_t __wrap__Z16TMW_GetAudioSwapPj(uint32_t* value) {
  clear_outputs(value);
  return step("TMW_GetAudioSwap", value);
}
int32_t __wrap__Z16TMW_SetAudioSwapj(uint32_t value) { return step("TMW_SetAudioSwap", value); }

// The tuning, audio, property and caption entries the factory command
// executor calls.
int32_t __wrap__Z15TMW_SetPropertyji(uint32_t property, int32_t value) { return step("TMW_SetProperty", property, value); }
int32_t __wrap__Z19TMW_SetPathPropertyiji(int32_t window, uint32_t property, int32_t value) {
  return step("TMW_SetPathProperty", window, property, value);
}
int32_t __wrap__Z19TMW_GetPathPropertyijPi(int32_t window, uint32_t property, int32_t* value) {
  clear_outputs(value);
  return step("TMW_GetPathProperty", window, property, value);
}
int32_t __wrap__Z18TMW_LoadChannelMapjj(uint32_t type, uint32_t value) { return step("TMW_LoadChannelMap", type, value); }
int32_t __wrap__Z14TMW_SetChanneliii(int32_t window, int32_t major, int32_t minor) {
  return step("TMW_SetChannel", window, major, minor);
}
int32_t __wrap__Z21TMW_GetCurrentChanneliP12CmChannelKey(int32_t window, CmChannelKey* channel) {
  return step("TMW_GetCurrentChannel", window, channel);
}
int32_t __wrap__Z18TMW_GetChannelInfoiiP16TMW_CHANNEL_INFO(int32_t major, int32_t minor, TMW_CHANNEL_INFO* info) {
  clear_outputs(info);
  return step("TMW_GetChannelInfo", major, minor, info);
}
int32_t __wrap__Z19TMW_TuningReserved1j(uint32_t word) { return steps::step_or(3, "TMW_TuningReserved1", word); }
int32_t __wrap__Z22TMW_SetAudioDecodeModeij(int32_t window, uint32_t mode) {
  return step("TMW_SetAudioDecodeMode", window, mode);
}
int32_t __wrap__Z22TMW_GetAudioDecodeModeiPj(int32_t window, uint32_t* mode) {
  clear_outputs(mode);
  return step("TMW_GetAudioDecodeMode", window, mode);
}
int32_t __wrap__Z22TMW_SelectAudioServiceij(int32_t window, uint32_t index) {
  return step("TMW_SelectAudioService", window, index);
}
int32_t __wrap__Z26TMW_GetCurrentAudioServiceiPj(int32_t window, uint32_t* index) {
  clear_outputs(index);
  return step("TMW_GetCurrentAudioService", window, index);
}
int32_t __wrap__Z21TMW_SetCaptionDisplayij(int32_t window, uint32_t mode) { return step("TMW_SetCaptionDisplay", window, mode); }
int32_t __wrap__Z21TMW_SetCaptionServicei19TMW_CAPTION_SERVICE(int32_t window, TMW_CAPTION_SERVICE service) {
  return step("TMW_SetCaptionService", window, service);
}
int32_t __wrap__Z21TMW_GetCaptionServiceiP19TMW_CAPTION_SERVICE(int32_t window, TMW_CAPTION_SERVICE* service) {
  clear_outputs(service);
  return step("TMW_GetCaptionService", window, service);
}

// The agents' entries the settings reset calls.
int32_t __wrap__Z26channel_agent_prepare_scan16CmLoadDescriptorj(CmLoadDescriptor descriptor, uint32_t scan_type) {
  return step("channel_agent_prepare_scan", descriptor, scan_type);
}
int32_t __wrap__Z36channel_agent_reset_current_channelsPi(int32_t* found) {
  clear_outputs(found);
  return step("channel_agent_reset_current_channels", found);
}
int32_t __wrap__Z27channel_agent_get_scan_typePj(uint32_t* type) {
  clear_outputs(type);
  return step("channel_agent_get_scan_type", type);
}
int32_t __wrap__Z23channel_agent_map_clearv() { return step("channel_agent_map_clear"); }
int32_t __wrap__Z19psip_agent_rrt_stubj(uint32_t value) { return step("psip_agent_rrt_stub", value); }

}  // extern "C"
