// The middleware API's built entries that the board callbacks and the
// console commands and the factory command executor call, as recorded
// stand-ins for the tests of those callers (platform/testing/standin.h):
// each records its call under the entry's name
// and answers what a test scripts, so that the callers' tests look at
// their own calls and not through the entries into the agents.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(int32_t, tmw_switch_source, (int32_t path, int32_t source)) { return step("tmw_switch_source", path, source); }
VYR_STANDIN(int32_t, TMW_SetSource, (int32_t window, int32_t source)) { return step("TMW_SetSource", window, source); }
VYR_STANDIN(int32_t, TMW_SetPip, (uint32_t on)) { return step("TMW_SetPip", on); }
VYR_STANDIN(int32_t, TMW_SetSubwoofer, (uint32_t on)) { return step("TMW_SetSubwoofer", on); }
VYR_STANDIN(int32_t, TMW_IsPipActive, (uint32_t* active)) {
  clear_outputs(active);
  return step("TMW_IsPipActive", active);
}
VYR_STANDIN(int32_t, TMW_SwapWindows, ()) { return step("TMW_SwapWindows"); }
VYR_STANDIN(int32_t, TMW_SetPipPosition, (uint32_t position)) { return step("TMW_SetPipPosition", position); }
VYR_STANDIN(int32_t, TMW_GetAudioSwap, (uint32_t* value)) {
  clear_outputs(value);
  return step("TMW_GetAudioSwap", value);
}
VYR_STANDIN(int32_t, TMW_SetAudioSwap, (uint32_t value)) { return step("TMW_SetAudioSwap", value); }

// The tuning, audio, property and caption entries the factory command
// executor calls.
VYR_STANDIN(int32_t, TMW_SetProperty, (uint32_t property, int32_t value)) {
  return step("TMW_SetProperty", property, value);
}
VYR_STANDIN(int32_t, TMW_SetPathProperty, (int32_t window, uint32_t property, int32_t value)) {
  return step("TMW_SetPathProperty", window, property, value);
}
VYR_STANDIN(int32_t, TMW_GetPathProperty, (int32_t window, uint32_t property, int32_t* value)) {
  clear_outputs(value);
  return step("TMW_GetPathProperty", window, property, value);
}
VYR_STANDIN(int32_t, TMW_LoadChannelMap, (uint32_t type, uint32_t value)) { return step("TMW_LoadChannelMap", type, value); }
VYR_STANDIN(int32_t, TMW_SetChannel, (int32_t window, int32_t major, int32_t minor)) {
  return step("TMW_SetChannel", window, major, minor);
}
VYR_STANDIN(int32_t, TMW_GetCurrentChannel, (int32_t window, CmChannelKey* channel)) {
  return step("TMW_GetCurrentChannel", window, channel);
}
VYR_STANDIN(int32_t, TMW_GetChannelInfo, (int32_t major, int32_t minor, TMW_CHANNEL_INFO* info)) {
  clear_outputs(info);
  return step("TMW_GetChannelInfo", major, minor, info);
}
VYR_STANDIN(int32_t, TMW_TuningReserved1, (uint32_t word)) { return steps::step_or(3, "TMW_TuningReserved1", word); }
VYR_STANDIN(int32_t, TMW_SetAudioDecodeMode, (int32_t window, uint32_t mode)) { return step("TMW_SetAudioDecodeMode", window, mode); }
VYR_STANDIN(int32_t, TMW_GetAudioDecodeMode, (int32_t window, uint32_t* mode)) {
  clear_outputs(mode);
  return step("TMW_GetAudioDecodeMode", window, mode);
}
VYR_STANDIN(int32_t, TMW_SelectAudioService, (int32_t window, uint32_t index)) { return step("TMW_SelectAudioService", window, index); }
VYR_STANDIN(int32_t, TMW_GetCurrentAudioService, (int32_t window, uint32_t* index)) {
  clear_outputs(index);
  return step("TMW_GetCurrentAudioService", window, index);
}
VYR_STANDIN(int32_t, TMW_SetCaptionDisplay, (int32_t window, uint32_t mode)) { return step("TMW_SetCaptionDisplay", window, mode); }
VYR_STANDIN(int32_t, TMW_SetCaptionService, (int32_t window, TMW_CAPTION_SERVICE service)) {
  return step("TMW_SetCaptionService", window, service);
}
VYR_STANDIN(int32_t, TMW_GetCaptionService, (int32_t window, TMW_CAPTION_SERVICE* service)) {
  clear_outputs(service);
  return step("TMW_GetCaptionService", window, service);
}

// The agents' entries the settings reset calls.
VYR_STANDIN(int32_t, channel_agent_prepare_scan, (CmLoadDescriptor descriptor, uint32_t scan_type)) {
  return step("channel_agent_prepare_scan", descriptor, scan_type);
}
VYR_STANDIN(int32_t, channel_agent_reset_current_channels, (int32_t* found)) {
  clear_outputs(found);
  return step("channel_agent_reset_current_channels", found);
}
VYR_STANDIN(int32_t, channel_agent_get_scan_type, (uint32_t* type)) {
  clear_outputs(type);
  return step("channel_agent_get_scan_type", type);
}
VYR_STANDIN(int32_t, channel_agent_map_clear, ()) { return step("channel_agent_map_clear"); }
VYR_STANDIN(int32_t, psip_agent_rrt_stub, (uint32_t value)) { return step("psip_agent_rrt_stub", value); }
