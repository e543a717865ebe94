// Board control's source manager: maps the board API's source ids onto the
// set's physical inputs, switches a viewing path's source (stops the old
// receiver, routes the new input, selects the audio codec input, arms the
// settle alarm), tunes the front end for a path, answers lock, signal
// quality and signal information (with a per-path cache of the video
// record), decides which sources may share the screen and knows whether the
// last tune was digital.
//
// Two viewing paths (0 and 1), each guarded by its own recursive lock. One
// tune alarm serves the process: it belongs to the request (switch or tune)
// that armed it last, and a waiter of an older request gives up with 3.
// Results: 0, 1 invalid source for a switch, 2 no input or nothing to do,
// 3 the path lock could not be had, the path is not locked, or a newer
// request took the tune alarm over.
#pragma once

#include <cstdint>

#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/base/bcm_records.h"

inline constexpr uint32_t kBcmPaths = 2;

// Source ids of the board API.
enum : int32_t {
  BCM_SOURCE_NONE = -1,
  BCM_SOURCE_TUNER = 0,
  BCM_SOURCE_AV0 = 1,  // S-Video/composite 0
  BCM_SOURCE_AV1 = 2,  // S-Video/composite 1
  BCM_SOURCE_COMPONENT0 = 3,
  BCM_SOURCE_HDMI0 = 4,
  BCM_SOURCE_HDMI1 = 5,
  BCM_SOURCE_HDMI2 = 6,
  BCM_SOURCE_VGA = 7,
  BCM_SOURCE_USB = 8,
  BCM_SOURCE_SCART0 = 12,
  BCM_SOURCE_SCART1 = 13,
  BCM_SOURCE_PG = 14,
  BCM_SOURCE_HDMI3 = 15,
  BCM_SOURCE_COMPONENT1 = 16,
};

// Physical inputs.
enum : uint32_t {
  BCM_INPUT_NONE = 0,
  BCM_INPUT_TUNER = 1,
  BCM_INPUT_SVIDEO0 = 2,
  BCM_INPUT_SVIDEO1 = 3,
  BCM_INPUT_COMPOSITE0 = 4,
  BCM_INPUT_COMPOSITE1 = 5,
  BCM_INPUT_COMPONENT0 = 6,
  BCM_INPUT_COMPONENT1 = 7,
  BCM_INPUT_HDMI0 = 8,
  BCM_INPUT_HDMI1 = 9,
  BCM_INPUT_HDMI2 = 10,
  BCM_INPUT_HDMI3 = 11,
  BCM_INPUT_VGA = 12,
  BCM_INPUT_USB = 13,
  BCM_INPUT_PATTERN_GEN = 14,
  BCM_INPUT_SCART0 = 17,
  BCM_INPUT_SCART1 = 18,
};

// Lock types of a path.
enum : uint32_t {
  BCM_LOCK_TYPE_SCAN = 1,
  BCM_LOCK_TYPE_NORMAL = 2,
  BCM_LOCK_TYPE_MONITOR = 3,
};

// ---- Tables -------------------------------------------------------------------------------

const char* sources_GetSourceName(int32_t source);
const char* inputs_GetInputName(uint32_t input);
// The input a source selects (0 for none).
uint32_t sources_GetInputId(int32_t source);
// The settle time of an input in ms.
uint32_t inputs_GetSettleTime(uint32_t input);
// The tune time-out (ms) and retries of a demodulation code.
uint32_t sources_GetTuneTimeout(uint32_t demod);
uint32_t sources_GetTuneRetries(uint32_t demod);

// ---- Operations ---------------------------------------------------------------------------

int32_t sources_GetNumSources(uint32_t* count);
int32_t sources_GetNumOutputs(uint32_t* count);
int32_t sources_GetNumInputs(int32_t source, uint32_t* count);
int32_t sources_GetInputConfig(int32_t source, InputConfig* config);
int32_t sources_GetSource(uint32_t path, int32_t* source, uint32_t* input_index);
// The path whose source is `source` (path 0 first): 0, or 3 when neither.
int32_t sources_GetPathOfSource(uint32_t* path, int32_t source);
int32_t sources_IsSourceAllowed(uint32_t path, int32_t source, uint32_t* allowed);
int32_t sources_SetInput(uint32_t path, int32_t source);
int32_t sources_SetAudioSource(uint32_t path, int32_t source);
int32_t sources_RestoreAudioInput(uint32_t path);
int32_t bcm_sources_SetFrequency(uint32_t path, uint32_t frequency_khz, uint32_t demod);
int32_t sources_GetFrequency(uint32_t path, uint32_t* frequency_khz, uint32_t* demod);
int32_t sources_SetLockType(uint32_t path, uint32_t type);
int32_t sources_GetLockType(uint32_t path, uint32_t* type);
int32_t bcm_sources_GetLockStatus(uint32_t path, uint32_t* locked);
int32_t sources_GetCachedLockStatus(uint32_t path, uint32_t* locked);
int32_t bcm_sources_GetSignalQuality(uint32_t path, BcmSignalQuality* q);
int32_t bcm_sources_GetInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info);
int32_t sources_PeekInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info);
// A whole copy of the path's cached record, without the path lock.
int32_t sources_GetCachedInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info);
int32_t sources_SetInputVideoSignalInfo(uint32_t path, const VideoSignalInfo* info);
int32_t sources_ClearCachedInputVideoSignalInfo(uint32_t path);
int32_t bcm_sources_GetInputAudioSignalInfo(uint32_t path, AudioSignalInfo* info);
// From the path's last demodulation code: 0 with digital 0 or 1; 3 (digital
// untouched) for a code neither digital nor analogue.
int32_t bcm_is_digital_modulation(uint32_t path, uint32_t* digital);
// Routes an input to its receiver: 0, or 2 for an input without routing.
int32_t SetVideoInput(uint32_t input);
int32_t inputs_GetLockStatus(uint32_t input, uint32_t* locked);
int32_t inputs_GetSignalQuality(uint32_t input, BcmSignalQuality* q);
int32_t bcm_source_avdc_stop(uint32_t path);

// The VGA debug switch (system property 16); every source switch clears it.
void sources_SetVgaDisableSwitch(uint32_t on);
uint32_t sources_GetVgaDisableSwitch();

// ---- The tune alarm -------------------------------------------------------------------------

// Arms the alarm for `ms` on behalf of the path's current request.
void alarm_Set(uint32_t path, uint32_t ms);
// 0 at once when no alarm is armed; otherwise polls every 50 ms until it
// has passed (1) or a newer request owns it (-1).
int32_t alarm_Wait(uint32_t path);
bool alarm_IsPending();
uint32_t alarm_GetRequestId(uint32_t path);

// ---- Life cycle ---------------------------------------------------------------------------

int32_t sources_Construct();
int32_t sources_Init();
int32_t sources_Terminate();

// Host: forgets the paths and the alarm, as a new start of the program (tests).
void sources_HostForget();
// Host: the path shows the source (tuned with the demodulation code) as a
// switch would leave it, without touching a receiver: for the tests of the
// parts that key on the path's input (property storage and application).
void sources_HostSetSource(uint32_t path, int32_t source, uint32_t demod = 0);
