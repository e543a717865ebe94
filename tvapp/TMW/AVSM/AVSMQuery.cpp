// The stream manager's queries: the decoded picture's properties, the HDMI
// sound change waiting for the engine (handed out once), the path's start
// counter, whether an input shows a computer picture, the primary audio
// container the MP3 player sets, and the descrambler's control word.
//
// Every entry that takes a handle checks it first (4 when the low byte is
// not the module's or the instance byte is above 3); a null out pointer
// answers 14.
#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kProgressive = 5;
constexpr uint32_t kRgb = 1;
constexpr uint32_t kRefresh60Hz = 9;

bool sized(const VideoSignalInfo& s, uint32_t width, uint32_t height) {
  return s.VideoWindow.width == width && s.VideoWindow.height == height;
}

// A television timing of an HDMI source (else it shows a computer picture).
bool television_timing(const VideoSignalInfo& s) {
  if (s.FrameType != kProgressive)
    return sized(s, 720, 240) || sized(s, 720, 288) || sized(s, 1920, 540) || sized(s, 1920, 544);
  if (s.ColorSpaceFormat == kRgb) return false;
  if (sized(s, 1280, 720) || sized(s, 1920, 1080)) return true;
  return s.FrameRateCode == kRefresh60Hz && (sized(s, 640, 480) || sized(s, 720, 480) || sized(s, 1440, 480));
}

}  // namespace

int32_t AVSM_GetVideoProperties(uint32_t handle, AvsmVideoProperties* properties) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!properties) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *properties = ctx->videoProperties;
  return AVSM_SUCCESS;
}

// The middleware's record of the waiting HDMI sound: its sample rate, its
// compressed flag, and whether the board's audio source must be selected
// again (the flag differs from the sound the instance plays).
int32_t AVSM_GetInputSignalInfo(uint32_t handle, uint32_t* valid, AvsmInputSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!valid || !info) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *valid = 0;
  if (ctx->SourcePath >= AVSM_PATHS) return AVSM_SUCCESS;
  AVSM_PATH_STATE& path = gpAVSM->pathState[ctx->SourcePath];
  if (!(path.flags & AVSM_PATH_AUDIO_WAITING)) return AVSM_SUCCESS;
  const AudioSignalInfo& waiting = path.audioInfo;
  info->sample_rate = waiting.SamplingFrequency;
  info->channel_info = waiting.HdmiAudioFlag;
  info->reselect_audio = waiting.HdmiAudioFlag != ctx->AudioSignalInfo.HdmiAudioFlag ? 1 : 0;
  info->reserved = 0;
  path.flags &= ~AVSM_PATH_AUDIO_WAITING;
  *valid = 1;
  return AVSM_SUCCESS;
}

// The HDMI sound last handed out becomes an analogue instance's audio
// record, at the record's sample rate (a digital instance keeps its own).
int32_t AVSM_SetInputSignalInfo(uint32_t handle, const AvsmInputSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!info) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType != AVSM_GRAPH_ANALOG || ctx->SourcePath >= AVSM_PATHS) return AVSM_SUCCESS;
  ctx->AudioSignalInfo = gpAVSM->pathState[ctx->SourcePath].audioInfo;
  ctx->AudioSignalInfo.SamplingFrequency = info->sample_rate;
  return AVSM_SUCCESS;
}

int32_t AVSM_GetPictureState(uint32_t handle, uint32_t* state) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!state) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *state = ctx->SourcePath < AVSM_PATHS ? gpAVSM->pathState[ctx->SourcePath].startCounter : 0;
  return AVSM_SUCCESS;
}

// 1 for a VGA input and an HDMI input that carries no television timing.
int32_t AVSM_IsVideoPresent(uint32_t handle, uint32_t* present, uint32_t) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!present) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  switch (ctx->InputConfig.InputKind) {
    case BCM_INPUT_KIND_VGA: *present = 1; break;
    case BCM_INPUT_KIND_HDMI: *present = television_timing(ctx->VideoSignalInfo) ? 0 : 1; break;
    default: *present = 0; break;
  }
  return AVSM_SUCCESS;
}

int32_t AVSM_GetAudioContainer(HWL_HANDLE* container) {
  if (!container) return AVSM_ERROR_UNKNOWN_CODE;
  *container = nullptr;
  if (!gpAVSM) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *container = gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1];
  return AVSM_SUCCESS;
}

int32_t AVSM_SetControlWord(uint32_t handle, uint32_t kind, const DmxKeyRecord* key) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) DMX_SetControlWord(gpAVSM->dmxHandle, kind, key);
  return AVSM_SUCCESS;
}
