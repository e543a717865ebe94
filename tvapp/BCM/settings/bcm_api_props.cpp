// The board API's property, destination-mute and output-window entries.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

// ---- System properties ---------------------------------------------------------------------

int32_t BCM_SetProperty(uint32_t id, int32_t value) {
  BCM_ENTRY_TRACE();
  // The apply step gets only the id, so the value has to be in the store before it runs; a failed
  // store returns its own code and nothing is applied.
  const int32_t r = bcm_storage_system_Set(id, value);
  return r != BCM_SUCCESS ? r : bcm_property_system_Apply(id);
}

int32_t BCM_GetProperty(uint32_t id, int32_t* value) {
  BCM_ENTRY_TRACE();
  return bcm_storage_system_Get(id, value);
}

// The second half of BCM_SetProperty on its own: the store is not written, only the step for this
// id runs.
int32_t BCM_ApplyProperty(uint32_t id) {
  BCM_ENTRY_TRACE();
  return bcm_property_system_Apply(id);
}

int32_t BCM_ApplyProperties() {
  BCM_ENTRY_TRACE();
  return BCM_ERR_INVALID;
}

int32_t BCM_ResetProperties() {
  BCM_ENTRY_TRACE();
  // Goes through the public setter, so the 0 is both stored and applied; no other system property
  // is touched.
  BCM_SetProperty(KOVA_SYS_PROP_SBM_SWITCH, 0);
  return BCM_SUCCESS;
}

int32_t BCM_SetSbmGate(int32_t value) {
  BCM_SetProperty(KOVA_SYS_PROP_SBM_GATE_1, value);
  return BCM_SUCCESS;
}

int32_t BCM_GetSbmGate(int32_t* value) {
  BCM_GetProperty(KOVA_SYS_PROP_SBM_GATE_1, value);
  return BCM_SUCCESS;
}

// ---- Path properties -----------------------------------------------------------------------

int32_t BCM_SetPathProperty(uint32_t path, uint32_t id, int32_t value) {
  BCM_ENTRY_TRACE();
  // Same order as for system properties: store, then apply by path and id, with the store's error
  // ending the call.
  const int32_t r = bcm_path_storage_Set(path, id, value);
  return r != BCM_SUCCESS ? r : bcm_property_path_Apply(path, id);
}

int32_t BCM_GetPathProperty(uint32_t path, uint32_t id, int32_t* value) {
  BCM_ENTRY_TRACE();
  return bcm_path_storage_Get(path, id, value);
}

int32_t BCM_ApplyPathProperty(uint32_t path, uint32_t id) {
  BCM_ENTRY_TRACE();
  return bcm_property_path_Apply(path, id);
}

namespace {

bool locked(uint32_t path) {
  // Starts at 0, so a status call that writes nothing counts as not locked.
  uint32_t yes = 0;
  bcm_sources_GetLockStatus(path, &yes);
  return yes != 0;
}

// Whether the path's source brings its sound without a locked picture.
bool audio_without_lock(uint32_t path) {
  int32_t source = 0;
  uint32_t index = 0;
  // The index is fetched only because the call delivers it; the input configuration is looked up
  // by source alone.
  sources_GetSource(path, &source, &index);
  InputConfig config{};
  sources_GetInputConfig(source, &config);
  return config.I2sPortConfig.I2sPortWord2 != 0;
}

}  // namespace

int32_t BCM_ApplyPathProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  const bool lock = locked(path);
  const bool audio_alone = audio_without_lock(path);
  // With a lock, video goes first and its error keeps the audio from being applied. Without one,
  // video is left alone and audio runs only for a source that needs no lock.
  if (lock) {
    const int32_t r = bcm_property_path_ApplyVideo(path);
    return r != BCM_SUCCESS ? r : bcm_property_path_ApplyAudio(path);
  }
  return audio_alone ? bcm_property_path_ApplyAudio(path) : BCM_ERR_NOT_NOW;
}

int32_t BCM_ApplyPathPropertiesAVOption(uint32_t video_path, uint32_t audio_path) {
  BCM_ENTRY_TRACE();
  // A path number of 2 or more leaves that half out: (0, 2) applies video only, (2, 0) audio only,
  // and (2, 2) does nothing and answers success.
  if (video_path < 2) {
    // An unlocked video path ends the call before the audio path is looked at, so (0, 1) with path
    // 0 unlocked applies nothing even when path 1 is locked.
    if (!locked(video_path)) return BCM_ERR_NOT_NOW;
    bcm_property_path_ApplyVideo(video_path);
  }
  if (audio_path >= 2) return BCM_SUCCESS;
  if (locked(audio_path)) {
    bcm_property_path_ApplyAudio(audio_path);
    return BCM_SUCCESS;
  }
  return audio_without_lock(audio_path) ? bcm_property_path_ApplyAudio(audio_path) : BCM_ERR_NOT_NOW;
}

int32_t BCM_ResetPathVideoPresetProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  // Only the store is reset here; the apply that follows carries the reset values on. No lock is
  // checked, unlike in BCM_ApplyPathProperties.
  const int32_t r = bcm_storage_ResetPresetVideo(path);
  return r != BCM_SUCCESS ? r : bcm_property_path_ApplyVideo(path);
}

int32_t BCM_ResetPathAudioPresetProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  const int32_t r = bcm_storage_ResetAudio(path);
  return r != BCM_SUCCESS ? r : bcm_property_path_ApplyAudio(path);
}

int32_t BCM_ResetPathVideoProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  const int32_t r = bcm_storage_ResetVideo(path);
  return r != BCM_SUCCESS ? r : bcm_property_path_ApplyVideo(path);
}

int32_t BCM_ResetPathAudioProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  // The same store reset as in BCM_ResetPathAudioPresetProperties, but here the apply runs
  // whatever the reset answers.
  bcm_storage_ResetAudio(path);
  return bcm_property_path_ApplyAudio(path);
}

int32_t BCM_ResetPathProperties(uint32_t path) {
  BCM_ENTRY_TRACE();
  // Video before audio; the caller gets the audio result only.
  BCM_ResetPathVideoProperties(path);
  return BCM_ResetPathAudioProperties(path);
}

int32_t BCM_ResetStoredProperties() {
  bcm_storage_ResetAll();
  // The store reset takes no path, but the apply calls reach the main video path only, for its
  // sound too, even when the audio focus is on the other path.
  const uint32_t main = bcm_dest_GetMainVideoPath();
  bcm_property_path_ApplyVideo(main);
  bcm_property_path_ApplyAudio(main);
  return BCM_SUCCESS;
}

int32_t BCM_StampPropertyRecords(int32_t value) {
  // Changes the store only; no apply call follows, unlike in BCM_SetPathProperty.
  bcm_storage_SetAllVideoPresets(value);
  return BCM_SUCCESS;
}

// ---- Destinations and the output configuration ---------------------------------------------
// A board path is 0 or 1; another number answers 2 rather than reaching the
// other path through the destinations' two-entry table.

int32_t BCM_GetOutputConfig(uint32_t destinations, BcmOutputConfig* config) {
  BCM_ENTRY_TRACE();
  // Checked here because the record is cleared next, and because bcm_dest_GetOutputConfig answers
  // success for null.
  if (!config) return BCM_ERR_INVALID;
  *config = {};
  // Filling writes just the fields that belong to flags in the mask, so the record is cleared
  // first to keep the caller's old values out of the rest.
  return bcm_dest_GetOutputConfig(destinations, config);
}

int32_t BCM_SetDestination(int32_t board_path, uint32_t destinations) {
  BCM_ENTRY_TRACE();
  // Tested before the cast: -1 would become 0xFFFFFFFF and end up at path 1's mask, and 2 at path
  // 0's.
  if (board_path < 0 || board_path > 1) return BCM_ERR_INVALID;
  return bcm_dest_SetDestination(static_cast<uint32_t>(board_path), destinations);
}

int32_t BCM_GetDestination(int32_t board_path, uint32_t* destinations) {
  BCM_ENTRY_TRACE();
  if (board_path < 0 || board_path > 1) return BCM_ERR_INVALID;
  return bcm_dest_GetDestination(static_cast<uint32_t>(board_path), destinations);
}

// ---- Destination mutes -----------------------------------------------------------------------

int32_t BCM_MuteDestination(uint32_t path, uint32_t destinations) {
  BCM_ENTRY_TRACE();
  return bcm_dest_MuteDestination(path, destinations, 1);
}

int32_t BCM_UnmuteDestination(uint32_t path, uint32_t destinations) {
  BCM_ENTRY_TRACE();
  return bcm_dest_MuteDestination(path, destinations, 0);
}

int32_t BCM_IsMuted(uint32_t path, uint32_t destinations, uint32_t* muted) {
  BCM_ENTRY_TRACE();
  return bcm_dest_IsMuted(path, destinations, muted);
}

// ---- Output mode and windows ---------------------------------------------------------------

int32_t BCM_GetDstWindow(uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height) {
  BCM_ENTRY_TRACE();
  HWL_RECT w{};
  // Type 1 reads overlay 1, any other type the overlay of path 0: overlay 3 while path 0 is the
  // main video path, otherwise overlay 4.
  HwlOvl_GetDstWindow(type == 1 ? bcm_hwl_GetOverlay1() : bcm_hwl_GetPathOverlay(0), &w);
  if (window) *window = w;
  int32_t mode = 0;
  bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode);
  uint32_t out_w = 0, out_h = 0;
  bcm_OutputSize(mode, &out_w, &out_h);
  if (ratio_width) *ratio_width = static_cast<float>(w.width / out_w);
  if (ratio_height) *ratio_height = static_cast<float>(w.height / out_h);
  return BCM_SUCCESS;
}

int32_t BCM_NotifyChannelStatus(uint32_t kind, uint32_t number, uint32_t sub_number) {
  BCM_ENTRY_TRACE();
  // The number is cut to 16 bits and the sub-number to 24, so a sub-number of 0x12345678 goes on
  // as 0x345678.
  return bcm_sbm_NotifyChannelStatus(kind, static_cast<uint16_t>(number), sub_number & 0xFFFFFF);
}

int32_t BCM_EnableFrontKey() {
  BCM_ENTRY_TRACE();
  int32_t mode = 0;
  bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode);
  // Only output mode 1 clears the gate bits; bcm_dest_GetOutputConfig sets them for the other
  // modes. The register's other bits are written back as read.
  if (mode == 1)
    VyrCore_WriteReg32(0, kBcmOutputGateReg, VyrCore_ReadReg32(0, kBcmOutputGateReg) & ~kBcmOutputGateBits);
  return BCM_SUCCESS;
}
