// The HDMI inputs: three inputs on the receiver's ports 2, 3 and 4, its
// two I2S audio outputs, the port switch with its callback generation, the
// lock answer by matching the measured timing against the video and PC
// timing tables, the video and audio records from the receiver's reports,
// the receiver's information callbacks turned into the HDMI format board
// event, the ports' enable lines through the standby micro-controller, and
// the headphone detection beside it.
//
// The callbacks run on the chip library's collecting thread; HDMI_SetSource
// runs on the source manager's thread. HdmiLock keeps a callback from
// reading the receiver while a switch changes its port and registration
// (a callback that meets it held is dropped); the generation in the cookie
// rejects callbacks registered before the last switch.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

// A timing table entry.
struct HdmiTimingEntry {
  uint16_t hActive;
  uint16_t vActive;
  uint16_t hTotal;
  uint16_t vTotal;
  uint16_t top;  // first active line
};

inline constexpr uint32_t kHdmiVideoTimings = 22;
inline constexpr uint32_t kHdmiPcTimings = 85;
extern const HdmiTimingEntry HdmiVideoTimings[kHdmiVideoTimings];
extern const HdmiTimingEntry HdmiPcTimings[kHdmiPcTimings];

// The port "none" (no port selected).
inline constexpr uint32_t kHdmiNoPort = 8;
// The top line of a signal in neither table.
inline constexpr uint16_t kHdmiDefaultTop = 17;

// The payload of the HDMI format board event: five words; the records live
// on the callback's stack and are valid only during the event call. The
// pointers are 32-bit words on this set.
struct BcmHdmiFormatEvent {
  uint32_t path;
  int32_t source;
  uint32_t audioMute;
  VideoSignalInfo* video;  // or null
  AudioSignalInfo* audio;  // or null
};
static_assert(sizeof(BcmHdmiFormatEvent) == 20);

// Searches the video table, then the PC table, for a report's timing (its
// vertical count halved when interlaced): the entry, or null; *pc tells
// which table matched.
const HdmiTimingEntry* hdmi_FindTiming(const HdmiVideoInfo& video, bool* pc);

// Rate in Hz -> FrameRateCode.
uint32_t bcm_get_refresh_rate(float rate);
// FrameRateCode -> whole Hz.
uint32_t bcm_RefreshRateToHz(uint32_t code);

int32_t bcm_hdmi_Open();
int32_t bcm_hdmi_Close();
HWL_HANDLE bcm_GetHdmiReceiver();
// Selects receiver port 2, 3 or 4.
int32_t HDMI_SetSource(uint32_t port);
// Drops the HDMI input.
int32_t bcm_hdmi_disable();
uint32_t bcm_hdmi_GetCurrentPort();
// 1 locked, 0 not.
int32_t HDMI_GetLockStatus();
// 1 for a DVI source or a receiver without power, 0 for HDMI.
int32_t HDMI_IsDVI();
// The receiver's video report as a video record: 0.
int32_t HDMI_GetInputVideoSignalInfo(VideoSignalInfo* info);
// The receiver's audio report: the sampling frequency and the HDMI audio
// flag; answers the flag.
int32_t HDMI_GetInputAudioSignalInfo(AudioSignalInfo* info);
// Fetches (and traces) the receiver's video and/or audio report.
void HDMI_UpdateReports(uint32_t video, uint32_t audio);
// The line of port 2, 3 or 4 through the standby micro-controller; other
// ports do nothing.
int32_t bcm_hdmi_SetPortLine(uint32_t port, uint32_t value);
// The receiver's information callback.
void HDMI_InfoCallback(void* cookie, uint32_t component, uint32_t event, void* report);
uint32_t bcm_hdmi_GetAudioMuteState();

// The headphone jack: bit 1 of register 0xA7C set means no headphone.
int32_t bcm_headphone_Init();
void bcm_headphone_Poll();
void bcm_headphone_GetStatus(uint32_t* status);

// Host: forgets the receiver and the HDMI state, as a new start of the
// program (tests).
void bcm_hdmi_HostForget();
