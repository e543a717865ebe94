// The board API's entries of the source manager and the front end: each a
// traced wrapper over one operation of bcm_sources.h or bcm_fe.h.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_dbg.h"
#include "tvapp/BCM/bcm_sources.h"

namespace {

// Both ends are tested while the number is still signed. With the two board paths 0 and 1, both -1
// and 2 are refused.
bool bad_path(int32_t board_path) { return board_path < 0 || board_path >= static_cast<int32_t>(kBcmPaths); }
// Call it only once bad_path has answered false: -1 would turn into 4294967295 here and reach the
// source manager as a path number.
uint32_t path_of(int32_t board_path) { return static_cast<uint32_t>(board_path); }

}  // namespace

int32_t BCM_GetSource(int32_t board_path, int32_t* source, uint32_t* input_index) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_GetSource(path_of(board_path), source, input_index);
}

// The one entry here that leaves no entry trace. A refused path leaves *allowed untouched, so look
// at the result before the answer.
int32_t BCM_IsSourceAllowed(int32_t board_path, int32_t source, uint32_t* allowed) {
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_IsSourceAllowed(path_of(board_path), source, allowed);
}

int32_t BCM_SetAudioSource(int32_t board_path, int32_t source) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_SetAudioSource(path_of(board_path), source);
}

int32_t BCM_SetFeCVBS(int32_t, uint32_t mode) {
  BCM_ENTRY_TRACE();
  // The mode picks the input: 1 gives composite 0, 2 gives composite 1, and another value, such as
  // 0 or 3, goes on as BCM_INPUT_NONE. The result is whatever SetVideoInput answers to that.
  return SetVideoInput(mode == 1 ? BCM_INPUT_COMPOSITE0 : mode == 2 ? BCM_INPUT_COMPOSITE1 : BCM_INPUT_NONE);
}

int32_t BCM_SetFrequency(int32_t board_path, uint32_t frequency_khz, uint32_t demod) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  // Folds each non-zero result into 2, so a caller cannot tell one kind of tuning failure from
  // another.
  return bcm_sources_SetFrequency(path_of(board_path), frequency_khz, demod) == 0 ? BCM_SUCCESS : BCM_ERR_INVALID;
}

int32_t BCM_GetFrequency(int32_t board_path, uint32_t* frequency_khz, uint32_t* demod) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_GetFrequency(path_of(board_path), frequency_khz, demod);
}

int32_t BCM_SetLockType(int32_t board_path, uint32_t type) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_SetLockType(path_of(board_path), type);
}

int32_t BCM_GetLockType(int32_t board_path, uint32_t* type) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_GetLockType(path_of(board_path), type);
}

int32_t BCM_GetLockStatus(int32_t board_path, uint32_t* locked) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !locked) return BCM_ERR_INVALID;
  *locked = 0;
  // *locked is already 0 here, so a poll that ends without writing it still leaves "not locked"
  // for the caller and a defined value for the trace line. The result is kept in r because that
  // line comes before the return.
  const int32_t r = bcm_sources_GetLockStatus(path_of(board_path), locked);
  bcm_dbg_Print(BCM_DBG_DETAIL, "BCM_GetLockStatus: %s", *locked ? "TRUE" : "FALSE");
  return r;
}

int32_t BCM_GetCachedLockStatus(int32_t board_path, uint32_t* locked) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !locked) return BCM_ERR_INVALID;
  // The result is dropped and *locked is not cleared beforehand: the trace line and the caller
  // both rely on this call to write it.
  sources_GetCachedLockStatus(path_of(board_path), locked);
  bcm_dbg_Print(BCM_DBG_DETAIL, "BCM_GetLockStatus: %s", *locked ? "TRUE" : "FALSE");
  return BCM_SUCCESS;
}

int32_t BCM_GetSignalQuality(int32_t board_path, BcmSignalQuality* quality) {
  BCM_ENTRY_TRACE();
  // The pointer has to be tested before the record is cleared through it. A refused path therefore
  // leaves the caller's old contents in place, while a failure further down leaves a cleared
  // record.
  if (bad_path(board_path) || !quality) return BCM_ERR_INVALID;
  *quality = BcmSignalQuality{};
  return bcm_sources_GetSignalQuality(path_of(board_path), quality);
}

int32_t BCM_SetInputVideoSignalInfo(int32_t board_path, const VideoSignalInfo* info) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_SetInputVideoSignalInfo(path_of(board_path), info);
}

int32_t BCM_GetInputVideoSignalInfo(int32_t board_path, VideoSignalInfo* info) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !info) return BCM_ERR_INVALID;
  *info = VideoSignalInfo{};
  // The caller's earlier contents are gone by now, even when this answers 3 for an unlocked path.
  // Keep a copy if the last good record is still needed.
  return bcm_sources_GetInputVideoSignalInfo(path_of(board_path), info);
}

int32_t BCM_ClearCachedInputVideoSignalInfo(int32_t board_path) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_ClearCachedInputVideoSignalInfo(path_of(board_path));
}

int32_t BCM_GetInputAudioSignalInfo(int32_t board_path, AudioSignalInfo* info) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !info) return BCM_ERR_INVALID;
  *info = AudioSignalInfo{};
  return bcm_sources_GetInputAudioSignalInfo(path_of(board_path), info);
}

int32_t BCM_EnableAFT(int32_t board_path) {
  BCM_ENTRY_TRACE();
  // The outcome of the switch is not looked at, so 0 tells only that the request was passed on.
  bcm_aft_SetEnable(static_cast<uint32_t>(board_path), 1);
  return BCM_SUCCESS;
}

int32_t BCM_DisableAFT(int32_t board_path) {
  BCM_ENTRY_TRACE();
  bcm_aft_SetEnable(static_cast<uint32_t>(board_path), 0);
  return BCM_SUCCESS;
}

// The path plays no part in the answer: asking for path 0 or path 1 reads the same state.
int32_t BCM_IsAFTEnabled(int32_t, uint32_t* enabled) {
  BCM_ENTRY_TRACE();
  if (!enabled) return BCM_ERR_INVALID;
  *enabled = 0;
  *enabled = bcm_aft_IsEnabled();
  return BCM_SUCCESS;
}
