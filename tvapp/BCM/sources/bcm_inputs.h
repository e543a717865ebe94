// Input configuration and signal information: the default configuration
// of every physical input (1 to 18) as `InputConfig` (bcm_records.h), and
// the current video and audio signal information read from the input's
// receiver. The records are plain data copied by value.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"

// The console's marker line of the VGA reads while the VGA disable switch
// is on (the VGA hardware is not read then).
inline constexpr const char* kBcmVgaDisabledMarker = "[VGA disabled]\n";

// Fills the header (the words it does not name keep what the caller put
// there), then the default video and audio records. 0, or 2 for an input
// without a configuration (0, 14, 15, 19 and above), whose header is left
// untouched.
int32_t inputs_GetDefaultInputConfig(uint32_t input, InputConfig* config);
// The default video record (cleared first); unknown inputs, 17 and 18
// included, get the muted record.
void inputs_GetDefaultInputVideoSignalInfo(uint32_t input, VideoSignalInfo* info);
// The default audio record (cleared first).
void inputs_GetDefaultInputAudioSignalInfo(uint32_t input, AudioSignalInfo* info);
// The analogue template of the tuner, S-Video, composite and SCART inputs,
// with the composite decoder's current standard.
void inputs_GetAnalogVideoSignalInfo(VideoSignalInfo* info);
// The input's current video record (cleared first): 0, the HDMI reader's
// result, or 2 for inputs without video information (0, 13, 14, 15, 19
// and above).
int32_t inputs_GetInputVideoSignalInfo(uint32_t input, VideoSignalInfo* info);
// The input's current audio record: 0, or 2 for inputs 0, 14, 15 and 19
// and above; USB (13) answers 0 and writes nothing.
int32_t inputs_GetInputAudioSignalInfo(uint32_t input, AudioSignalInfo* info);
