// The board API's entries of the source manager and the front end: each a
// traced wrapper over one operation of bcm_sources.h or bcm_fe.h.
#include "tvapp/BCM/sources/bcm_api_sources.h"

#include <atomic>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/sources/bcm_sources.h"

namespace {

constexpr uint32_t kMainPath = 0;

// The limit is cast to signed so that a negative path compares as negative instead of turning into
// a large unsigned number.
bool bad_path(int32_t board_path) { return board_path < 0 || board_path >= static_cast<int32_t>(kBcmPaths); }
// Call this only after bad_path has passed the number: -1 would become 0xFFFFFFFF.
uint32_t path_of(int32_t board_path) { return static_cast<uint32_t>(board_path); }

// Written by both lock-status entries for either path. Each word is atomic by itself, but the two
// are stored one after the other, so a reader may see a new value in one and the previous value in
// the other.
std::atomic<uint32_t> g_last_lock{0};
// Changes only when path 0 is polled; a cached answer leaves it alone.
std::atomic<uint32_t> g_main_path_lock{0};

}  // namespace

uint32_t bcm_api_GetLastLockStatus() { return g_last_lock.load(); }
uint32_t bcm_api_GetMainPathLockStatus() { return g_main_path_lock.load(); }

// ---- Sources and inputs ---------------------------------------------------------------------

int32_t BCM_GetNumSources(uint32_t* count) {
  BCM_ENTRY_TRACE();
  sources_GetNumSources(count);
  return BCM_SUCCESS;
}

int32_t BCM_GetNumInputs(int32_t source, uint32_t* count) {
  BCM_ENTRY_TRACE();
  // Unlike the two plain counts, this one can fail: an unknown source such as 9 answers 2 with a
  // count of 0.
  return sources_GetNumInputs(source, count);
}

int32_t BCM_GetNumOutputs(uint32_t* count) {
  sources_GetNumOutputs(count);
  return BCM_SUCCESS;
}

// The input index is not looked at: a source's configuration is that of
// the input it selects on a switch (for the two-input sources the other
// input differs in its kind only).
int32_t BCM_GetInputConfig(int32_t source, uint32_t, InputConfig* config) {
  BCM_ENTRY_TRACE();
  // The null check has to come first, because the record is cleared before the lookup. A source
  // without a configuration thus leaves zeros, not the caller's old contents.
  if (!config) return BCM_ERR_INVALID;
  *config = InputConfig{};
  return sources_GetInputConfig(source, config);
}

int32_t BCM_SetSource(int32_t board_path, int32_t source) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  // The source manager's own results pass through: source 9 on a valid path gives 1 and the path
  // keeps its source. Selecting the shown source again succeeds without a new request, though for
  // the tuner it clears the cached signal record.
  return sources_SetInput(path_of(board_path), source);
}

// Works from a source, not a path, and answers success in every case, also when there was nothing
// to stop.
int32_t BCM_StopAnalogDecoder(int32_t source) {
  InputConfig config{};
  // A source without a configuration, such as 9, has no decoder to stop, which counts as done.
  if (sources_GetInputConfig(source, &config) != 0) return BCM_SUCCESS;
  switch (config.InputKind) {
    case BCM_INPUT_KIND_COMPOSITE:
    // Composite and S-video share one decoder, so AV0 and AV1 both end here.
    case BCM_INPUT_KIND_SVIDEO: bcm_avdc_StopCvbs(); break;
    case BCM_INPUT_KIND_COMPONENT: bcm_avdc_StopYPbPr(); break;
    // Tuner, HDMI, VGA, USB and SCART kinds leave both decoders running.
    default: break;
  }
  return BCM_SUCCESS;
}

int32_t BCM_GetSource(int32_t board_path, int32_t* source, uint32_t* input_index) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_GetSource(path_of(board_path), source, input_index);
}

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
  // Mode 1 selects the first composite input and mode 2 the second; any other value, 0 or 3 for
  // instance, selects no input. The first argument plays no part.
  return SetVideoInput(mode == 1 ? BCM_INPUT_COMPOSITE0 : mode == 2 ? BCM_INPUT_COMPOSITE1 : BCM_INPUT_NONE);
}

int32_t BCM_SetFrequency(int32_t board_path, uint32_t frequency_khz, uint32_t demod) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  // Every failure is folded into BCM_ERR_INVALID, so a caller cannot tell the causes apart as it
  // can with the getter below.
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

// Asks for the lock state anew and keeps the answer in the shared words, which the cached entry
// does only in part.
int32_t BCM_GetLockStatus(int32_t board_path, uint32_t* locked) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !locked) return BCM_ERR_INVALID;
  *locked = 0;
  const int32_t r = bcm_sources_GetLockStatus(path_of(board_path), locked);
  // The words are stored whatever the result. With no source on path 0 the poll answers 2, the
  // cleared 0 is stored, and readers see no lock instead of the last good state.
  g_last_lock = *locked;
  if (path_of(board_path) == kMainPath) g_main_path_lock = *locked;
  bcm_dbg_Print(BCM_DBG_DETAIL, "BCM_GetLockStatus: %s", *locked ? "TRUE" : "FALSE");
  return r;
}

int32_t BCM_GetCachedLockStatus(int32_t board_path, uint32_t* locked) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !locked) return BCM_ERR_INVALID;
  sources_GetCachedLockStatus(path_of(board_path), locked);
  // Only the last-answer word is updated: after USB on path 0 is switched to no source, a cached
  // query sets this to 0 while the main-path word stays 1 until the next poll.
  g_last_lock = *locked;
  bcm_dbg_Print(BCM_DBG_DETAIL, "BCM_GetLockStatus: %s", *locked ? "TRUE" : "FALSE");
  return BCM_SUCCESS;
}

int32_t BCM_GetSignalQuality(int32_t board_path, BcmSignalQuality* quality) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !quality) return BCM_ERR_INVALID;
  *quality = BcmSignalQuality{};
  return bcm_sources_GetSignalQuality(path_of(board_path), quality);
}

// Overwrites the path's cached record, so a marked width of 720 reads back from the cache until a
// switch or a clear removes it.
int32_t BCM_SetInputVideoSignalInfo(int32_t board_path, const VideoSignalInfo* info) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path)) return BCM_ERR_INVALID;
  return sources_SetInputVideoSignalInfo(path_of(board_path), info);
}

int32_t BCM_GetInputVideoSignalInfo(int32_t board_path, VideoSignalInfo* info) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !info) return BCM_ERR_INVALID;
  *info = VideoSignalInfo{};
  // The record was zeroed just before, so a failing read does not leave the caller with stale
  // fields.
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
  bcm_aft_SetEnable(static_cast<uint32_t>(board_path), 1);
  return BCM_SUCCESS;
}

int32_t BCM_DisableAFT(int32_t board_path) {
  BCM_ENTRY_TRACE();
  bcm_aft_SetEnable(static_cast<uint32_t>(board_path), 0);
  return BCM_SUCCESS;
}

// The path is ignored: the tuning state is asked for without one, so both paths get the same
// answer.
int32_t BCM_IsAFTEnabled(int32_t, uint32_t* enabled) {
  BCM_ENTRY_TRACE();
  if (!enabled) return BCM_ERR_INVALID;
  *enabled = 0;
  *enabled = bcm_aft_IsEnabled();
  return BCM_SUCCESS;
}

// ---- Comb-filter buffer ---------------------------------------------------------------------
// One composite decoder serves both paths: the path is checked, not used.

int32_t BCM_GetCombFilterBuffer(int32_t board_path, BcmCombFilterBuffer* buffer) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !buffer) return BCM_ERR_INVALID;
  *buffer = BcmCombFilterBuffer{};
  // Mind the argument order: the getter takes size then base, the setter below base then size.
  // Both are plain numbers, so a swap may well compile unnoticed.
  return bcm_avdc_GetCombBuffer(&buffer->Size, &buffer->Base);
}

int32_t BCM_SetCombFilterBuffer(int32_t board_path, const BcmCombFilterBuffer* buffer) {
  BCM_ENTRY_TRACE();
  if (bad_path(board_path) || !buffer) return BCM_ERR_INVALID;
  // The decoder divides the area into three equal parts: base 0x100000 with size 3 * 810048 gives
  // buffers at the base, at base + 810048 and at base + 1620096.
  return bcm_avdc_SetCombBuffer(buffer->Base, buffer->Size);
}
