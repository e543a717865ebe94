// The closed-caption module's entries (module id 9): one caption instance
// per viewing path (at most two, handles 9 and 0x109), decoding the
// line-21 data of an analogue picture or the user data of a digital one
// and keeping its captions in one window model. The caption agent calls
// them on the path's engine worker; they do not lock by themselves.
//
// Results: 0 success; 2 no memory, or the capture file cannot be opened;
// 3 instance number above 1, preference value out of range, or bad field
// number; 4 bad handle; 5 no such instance, or the shared hardware context
// cannot be had; 7 preference item above 14, or render mode above 2; 11
// analogue source asked for on a digital-only instance; 14 a service
// number out of range (or a null pointer); 15 not allowed in the
// instance's current state or source. The caption entries (marked below)
// do nothing and answer 0 on an instance without captions.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ADCC/caption_records.h"

// The instance configuration of ADCC_Initialize.
struct ADCC_INSTANCE_CONFIG {
  uint32_t instance;         // 0 or 1
  uint32_t caption_enabled;  // 0: no caption state or renderer; only extended data
  uint32_t xds_enabled;
  uint32_t source_kind;  // 1 analogue-only, 2 digital-only, other values both
};
static_assert(sizeof(ADCC_INSTANCE_CONFIG) == 16);

// What ADCC_SetDecodeConfig starts decoding. The three flags are
// normalised to 0/1 in the caller's record.
struct ADCC_DECODE_CONFIG {
  uint32_t path_id;       // the path's transaction id, copied into the module's engine events
  uint32_t analog;        // 1: line 21 of an analogue picture; 0: the digital user data
  uint32_t capture_port;  // 1: the second capture port (when two were given), 0 the first
  uint32_t injection;     // 1: digital line-21 pairs are also sent to the line-21 output
};
static_assert(sizeof(ADCC_DECODE_CONFIG) == 16);

// The caption service descriptors of ADCC_SetCaptionDescriptors: the
// payload of engine event 47 (the PSIP service's caption services).
using ADCC_CC_DESCRIPTORS = EDM_CC_SERVICES;

// The module's current line-21 programme: the line-21 programme record.
using ADCC_PROGRAM_INFO = EDM_XDS_PROGRAM;

// ---- Instances and decoding --------------------------------------------------------------

// Ports A and B name the capture ports, decoder the video decoder (0 or 1).
// A second call for the same instance answers its handle again.
int32_t ADCC_Initialize(uint32_t port_a, uint32_t port_b, uint32_t decoder, const ADCC_INSTANCE_CONFIG* config,
                        uint32_t* handle);
// The last instance terminated releases the shared hardware context.
int32_t ADCC_Terminate(uint32_t handle);
int32_t ADCC_SetDecodeConfig(uint32_t handle, ADCC_DECODE_CONFIG* config);
int32_t ADCC_StopDecode(uint32_t handle);
// 0: caption data from the source are dropped.
int32_t ADCC_SetDataIntake(uint32_t handle, int32_t on);
// Line-21 captions re-inserted into the path's video output. The two
// further words are not used.
int32_t ADCC_Set608InjectionState(uint32_t handle, int32_t enable, uint32_t word1, uint32_t word2);
int32_t ADCC_Get608InjectionState(uint32_t handle, uint32_t* state);
// A line-21 pair as if sliced (field 1 or 2), on a running analogue instance.
int32_t ADCC_InjectPair(uint32_t handle, uint32_t field, uint32_t byte1, uint32_t byte2);
// A user-data record as if reported, on a running digital instance.
int32_t ADCC_InjectUserData(uint32_t handle, const void* record, uint32_t unused, uint32_t argument);
// The debug capture of the digital user data into a file.
int32_t ADCC_StartCapture(uint32_t handle, const char* path);
int32_t ADCC_StopCapture(uint32_t handle);

// ---- Rendering, services and decode mode ----------------------------------------------------

// (caption entry) Captions drawn (1) or not (0).
int32_t ADCC_SetRenderState(uint32_t handle, uint32_t state);
int32_t ADCC_GetRenderState(uint32_t handle, uint32_t* state);
// 0 line-21 services, 1 digital services, 2 automatic (2 also for an
// instance without captions).
int32_t ADCC_GetCurrentRenderState(uint32_t handle, uint32_t* state);
// (caption entry) Mode 0, 1 or 2 as above.
int32_t ADCC_Set708RenderState(uint32_t handle, uint32_t mode);
// 1 while the digital services are decoded.
int32_t ADCC_Get708RenderState(uint32_t handle, uint32_t* mode);
// (caption entry) Digital services 1-6, line-21 services 1-8 (CC1-CC4,
// T1-T4). Keeping the choice is the caller's: store is not used.
int32_t ADCC_SetActiveService(uint32_t handle, int32_t digital, uint32_t service, int32_t store);
int32_t ADCC_GetActiveService(uint32_t handle, int32_t digital, uint32_t* service);
// (caption entry) The payload of engine event 47 (ADCC_CC_DESCRIPTORS):
// the services' wide-aspect flags.
int32_t ADCC_SetCaptionDescriptors(uint32_t handle, const void* services);
// The payload of engine event 8 (the stream manager's video properties:
// its picture aspect, display aspect and frame-rate codes).
int32_t ADCC_SetVideoProperties(uint32_t handle, const void* properties);

// ---- Global preferences --------------------------------------------------------------------

// Style preferences 0 to 14, global to both instances; -1 is "as broadcast".
int32_t ADCC_SetUserPreferences(uint32_t item, int32_t value);
int32_t ADCC_GetUserPreferences(uint32_t item, int32_t* value);
// 3 for a 16:9 caption plane, anything else 4:3; read back as 3 or 2.
int32_t ADCC_SetCaptionAspectRatio(uint32_t aspect);
int32_t ADCC_GetCaptionAspectRatio(uint32_t* aspect);
// Text tagged as expletive drawn (1) or not (0), in both instances.
int32_t ADCC_ShowExpletives(int32_t show);

// ---- The style sample and the line-21 programme ---------------------------------------------

// The sample caption " Closed Caption Example " on a row (0 to 14).
int32_t ADCC_ShowSampleText(uint32_t handle, int32_t enable, uint32_t row);
int32_t ADCC_GetSampleTextDisplayStatus(uint32_t handle, uint32_t* status);
int32_t ADCC_GetSampleTextRowNum(uint32_t handle, uint32_t* row);
// The current line-21 programme; the path id and the length-valid flag stay 0.
int32_t ADCC_GetCurrentEventInfo(uint32_t handle, ADCC_PROGRAM_INFO* info);
