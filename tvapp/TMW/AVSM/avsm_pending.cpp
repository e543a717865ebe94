// Empty steps of the stream manager (see avsm_pending.h).
#include "tvapp/TMW/AVSM/avsm_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/AVSM/AVSM.h"

// The video-memory aperture is mapped on a page boundary, so an offset from
// its base is a multiple of 1024 or 2048 exactly when the address is.
int AVSM_AlignVideoBuffer(const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride) {
  uintptr_t alignment = record->kind == 6 ? 1024 : 2048;
  uintptr_t address = reinterpret_cast<uintptr_t>(record->buffer);
  address = (address + alignment - 1) & ~(alignment - 1);
  *buffer = reinterpret_cast<uint8_t*>(address);
  *stride = (record->width + 127u) & ~127u;
  return 0;
}

// ---- Entries the middleware calls (AVSM.h) --------------------------------------------
// Each records its call in the journal of empty steps, clears its outputs
// and answers (and fills) what a test scripts, else 0.

int32_t AVSM_InitMemory(uint32_t flag) { return steps::step("AVSM_InitMemory", flag); }

int32_t AVSM_SetRateParameter(uint32_t rate) { return steps::step("AVSM_SetRateParameter", rate); }

int32_t AVSM_Configure(uint32_t handle, uint32_t what, uint32_t code, uint32_t* values) {
  // The values are the caller's configuration: read, not cleared.
  return steps::step("AVSM_Configure", handle, what, code, values);
}

int32_t AVSM_SetBtscMode(uint32_t handle, uint32_t mode) { return steps::step("AVSM_SetBtscMode", handle, mode); }

int32_t AVSM_GetAudioSignalInfo(uint32_t handle, AudioSignalInfo* info) {
  steps::clear_outputs(info);
  return steps::step("AVSM_GetAudioSignalInfo", handle, info);
}

int32_t AVSM_GetAudioStreamStatus(uint32_t handle, uint32_t* coding, uint32_t* channel_mode, uint32_t* third) {
  steps::clear_outputs(coding, channel_mode, third);
  return steps::step("AVSM_GetAudioStreamStatus", handle, coding, channel_mode, third);
}

int32_t AVSM_GetVideoProperties(uint32_t handle, AvsmVideoProperties* properties) {
  steps::clear_outputs(properties);
  return steps::step("AVSM_GetVideoProperties", handle, properties);
}

int32_t AVSM_GetVideoMemory(void** address, uint32_t* size) {
  steps::clear_outputs(address, size);
  return steps::step("AVSM_GetVideoMemory", address, size);
}
