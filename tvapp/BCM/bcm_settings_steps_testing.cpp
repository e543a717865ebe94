// The property store, the destinations and the property application as
// recorded steps, for the tests of the video inputs and the video window:
// they script the output mode, the main video path and the audio focus by
// the entry's name and count the re-applications and mutes the inputs ask
// for, without a settings record or a picture chain behind them. Linked in
// place of the real entries by link-time wrappers (tvapp/BCM/CMakeLists.txt).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

extern "C" int32_t __wrap__Z20bcm_path_storage_GetjjPi(uint32_t path, uint32_t id, int32_t* value) {
  steps::clear_outputs(value);
  return steps::step("bcm_path_storage_Get", path, id, value);
}
extern "C" uint32_t __wrap__Z25bcm_dest_GetMainVideoPathv() {
  return static_cast<uint32_t>(steps::step("bcm_dest_GetMainVideoPath"));
}
extern "C" uint32_t __wrap__Z26bcm_dest_GetAudioFocusPathv() {
  return static_cast<uint32_t>(steps::step("bcm_dest_GetAudioFocusPath"));
}
extern "C" int32_t __wrap__Z24bcm_dest_MuteDestinationjjj(uint32_t path, uint32_t mask, uint32_t mute) {
  return steps::step("bcm_dest_MuteDestination", path, mask, mute);
}
extern "C" int32_t __wrap__Z23bcm_property_path_Applyjj(uint32_t path, uint32_t id) {
  return steps::step("bcm_property_path_Apply", path, id);
}
extern "C" int32_t __wrap__Z28bcm_property_path_ApplyVideoj(uint32_t path) {
  return steps::step("bcm_property_path_ApplyVideo", path);
}
