// The property store, the destinations and the property application as
// recorded steps, for the tests of the video inputs and the video window:
// they script the output mode, the main video path and the audio focus by
// the entry's name and count the re-applications and mutes the inputs ask
// for, without a settings record or a picture chain behind them. Stand-ins
// of the real entries (platform/testing/standin.h).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, bcm_path_storage_Get, (uint32_t path, uint32_t id, int32_t* value)) {
  steps::clear_outputs(value);
  return steps::step("bcm_path_storage_Get", path, id, value);
}
VYR_STANDIN(uint32_t, bcm_dest_GetMainVideoPath, ()) { return static_cast<uint32_t>(steps::step("bcm_dest_GetMainVideoPath")); }
VYR_STANDIN(uint32_t, bcm_dest_GetAudioFocusPath, ()) { return static_cast<uint32_t>(steps::step("bcm_dest_GetAudioFocusPath")); }
VYR_STANDIN(int32_t, bcm_dest_MuteDestination, (uint32_t path, uint32_t mask, uint32_t mute)) {
  return steps::step("bcm_dest_MuteDestination", path, mask, mute);
}
VYR_STANDIN(int32_t, bcm_property_path_Apply, (uint32_t path, uint32_t id)) { return steps::step("bcm_property_path_Apply", path, id); }
VYR_STANDIN(int32_t, bcm_property_path_ApplyVideo, (uint32_t path)) { return steps::step("bcm_property_path_ApplyVideo", path); }
