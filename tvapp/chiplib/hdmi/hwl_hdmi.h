// The HDMI receiver control `HwlHdmi` (component 4): the chip library's
// bookkeeping of the one HDMI receiver per chip, whose hardware the kernel
// side's HDMI handler owns. Every operation becomes a component message to
// that handler; here live the counts, the selected outputs with their
// downstream connections, the started state, the HDMI block's power and
// the information records the kernel side reports (video and audio format,
// receiver status, auxiliary data and received packets), which clients read
// through a pointer into the chip's shared frame block and are told about
// through registered callbacks.
//
// Results: 0, 1 null pointer, 2 a party type that does not fit the output,
// 3 bad handle, 7 bad parameter, 8 bad name, 13 a lock, driver or kernel
// exchange failed, 15 not connected (or nothing to start), 16 still
// connected (or started, for the unmute mode), 19 no free audio connection
// slot, 24 not shared, or a callee's code passed up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Names, outputs and parties -------------------------------------------------------------

inline constexpr uint32_t HWL_HDMI_NAME_0 = 0;  // the only instance
inline constexpr uint32_t HWL_HDMI_OUTPUT_AUDIO = 1;
inline constexpr uint32_t HWL_HDMI_OUTPUT_VIDEO = 2;
// The audio output feeds stream interfaces (HWL_SI), the video output a
// video capture instance (HWL_VC); audio connection slot 0 feeds audio FIFO
// 5, slot 1 FIFO 6.
inline constexpr uint32_t kHdmiAudioSlots = 2;
inline constexpr uint32_t kHdmiFirstAudioFifo = 5;

// ---- Information records ----------------------------------------------------------------------
//
// The kernel side's enumeration codes are stored as given within their
// ranges (see hdmi_info.cpp for the rules of each field).

// Event bits: the bit of `validInfo` set when a record is stored and the
// bit a callback receives.
inline constexpr uint32_t HWL_HDMI_INFO_STATUS_CHANGE = 0x001;
inline constexpr uint32_t HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE = 0x002;
inline constexpr uint32_t HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE = 0x004;
inline constexpr uint32_t HWL_HDMI_INFO_FILTER_AUX_INFO = 0x008;
inline constexpr uint32_t HWL_HDMI_INFO_BAD_PACKET = 0x010;  // accepted in masks, never raised
inline constexpr uint32_t HWL_HDMI_INFO_FILTER_VIDEO_TIMING = 0x040;
inline constexpr uint32_t HWL_HDMI_INFO_FILTER_RAW_PACKET = 0x080;
inline constexpr uint32_t HWL_HDMI_INFO_EVENT = 0x100;
inline constexpr uint32_t kHdmiInfoEventMask = 0x1FF;  // every bit a registration may name

inline constexpr uint32_t HWL_HDMI_ASPECT_RATIO_4_3 = 1;
inline constexpr uint32_t HWL_HDMI_ASPECT_RATIO_16_9 = 2;

// Video format and timing (info types 1 and 4).
struct HdmiVideoInfo {
  uint32_t vSyncPolarity;
  uint32_t hSyncPolarity;
  uint32_t interlace;
  uint32_t colorimetry;  // 0 BT.601, 1 BT.709, 2..5 further codes
  uint32_t colorDepth;   // 0 8, 1 10, 2 12, 3 16 bits per component
  uint32_t stream;       // 0 RGB, 1 YCbCr 4:4:4, 2 YCbCr 4:2:2
  uint32_t hCount;       // total pixels per line
  uint32_t vCount;       // total lines per frame
  uint32_t hCountActive;
  uint32_t vCountActive;
  uint32_t pixelRate;
  uint32_t aspectRatio;        // 0 no data, 1 4:3, 2 16:9, 3 any other
  uint32_t activeAspectRatio;  // 0 none, 1 as the picture, 2 4:3, 3 16:9, 4 14:9, 5 any other
  uint32_t barInfo;
  uint32_t scanInfo;
  uint32_t scaling;
  uint32_t muteStatus;
};
static_assert(sizeof(HdmiVideoInfo) == 17 * 4);

// Audio format (info type 0): clock regeneration, IEC 60958 channel status
// and the audio InfoFrame.
struct HdmiAudioInfo {
  uint32_t fsFreq;  // Hz
  uint32_t ctsRecover;
  uint32_t nRecover;
  uint8_t catagoryCode;
  uint8_t sourceNum;
  uint8_t channelNum;
  uint8_t accuracy;
  uint32_t codingType;  // 0..14, any other stored as 0
  uint8_t audioLen;
  uint8_t emphasis;
  uint8_t channelCount;
  uint8_t samplingSize;
  uint8_t channelAllocation;
  uint8_t leftShiftValue;
  uint8_t reserved[2];
  uint32_t downmixInhibit;
  uint32_t muteStatus;
  uint32_t audioMode;  // 0 linear PCM, 1 compressed, 2..4 further packet modes
};
static_assert(sizeof(HdmiAudioInfo) == 40);
static_assert(offsetof(HdmiAudioInfo, codingType) == 16 && offsetof(HdmiAudioInfo, audioLen) == 20);
static_assert(offsetof(HdmiAudioInfo, downmixInhibit) == 28 && offsetof(HdmiAudioInfo, audioMode) == 36);

// Auxiliary data (info type 5), as the kernel side sends it.
struct HdmiAuxInfo {
  uint8_t auxByte0;
  uint8_t reserved0[3];
  uint32_t auxWord;
  uint8_t auxByte1;
  uint8_t reserved1;
  uint16_t auxValues4[4];
  uint16_t auxValues6[6];
  uint16_t reserved2;
};
static_assert(sizeof(HdmiAuxInfo) == 32);
static_assert(offsetof(HdmiAuxInfo, auxValues4) == 10 && offsetof(HdmiAuxInfo, auxValues6) == 18);

// Receiver status (info type 3).
struct HdmiStatusInfo {
  uint32_t activePort;        // 2 first port, 3 second, 4 a third; any other stored as 0
  uint32_t activePowerState;  // 0 low, 1 high
  uint32_t mode;              // 0 DVI, 1 HDMI, 2 any other
  uint32_t state;             // bit 0 +5 V, bit 1 sync, bit 2 clock, bit 3 vertical sync
};
static_assert(sizeof(HdmiStatusInfo) == 16);

// A received packet (info type 6).
struct HdmiRawPacket {
  uint32_t rawKind;  // 1 AVI InfoFrame, 2 and 3 further kinds, 4 audio InfoFrame
  uint8_t rawData[31];
  uint8_t rawLength;  // from the kind: 19, 31, 31, 30
};
static_assert(sizeof(HdmiRawPacket) == 36 && offsetof(HdmiRawPacket, rawLength) == 35);

// ---- The debug connection ---------------------------------------------------------------------

// Routes the receiver's audio through S/PDIF (mode 0) or an I2S input
// (modes 1 to 4); everything after the first two words goes to the kernel
// side unchanged.
struct HdmiDbgConnect {
  uint32_t mode;
  uint32_t enable;  // 0 or 1
  uint32_t word;
  uint8_t byte0;
  uint8_t byte1;
  uint8_t unused[2];  // not passed on
  uint32_t words[10];
};
static_assert(sizeof(HdmiDbgConnect) == 56 && offsetof(HdmiDbgConnect, unused) == 14 &&
              offsetof(HdmiDbgConnect, words) == 16);

// ---- Instances ---------------------------------------------------------------------------------

// Opens the receiver shared (mode 0) or exclusively (1); every open in a
// process returns the same handle. `exists` becomes 1 when the receiver
// was open before, in any process.
int HwlHdmi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
// Refuses with 16 at a process's last reference while an output is connected.
int HwlHdmi_Close(HWL_HANDLE handle);
// The instance name (0) of an open handle; the audio routing's name query.
int Hdmi_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
// The name the audio routing knows the query by.
inline int Hdmi_GetAudioFormat(HWL_HANDLE handle, uint32_t* name) { return Hdmi_GetInstanceName(handle, name); }
// The component table's power-management notifier: 1 suspend, 2 resume.
// It has no result of its own (always 0).
int HDMI_PMNotifier(HWL_HANDLE handle, uint32_t command);

// ---- Outputs, connections, start and stop ---------------------------------------------------------

// Sets the enable flag of the outputs in the mask (1, 2 or 3); a started
// receiver starts or stops them at once.
int HwlHdmi_EnableOutput(HWL_HANDLE handle, uint32_t outputs, uint32_t enable);
int HwlHdmi_IsOutputEnabled(HWL_HANDLE handle, uint32_t output, uint32_t* value);
// Audio to a stream interface (type 14) in the first free slot, video to a
// video capture instance (type 20).
int HwlHdmi_ConnectOutput(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party);
int HwlHdmi_DisconnectOutput(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party);
int HwlHdmi_DbgConnect(HWL_HANDLE handle, const HdmiDbgConnect* record, HWL_HANDLE spdif, HWL_HANDLE i2s_input);
int HwlHdmi_Start(HWL_HANDLE handle);
int HwlHdmi_Stop(HWL_HANDLE handle);

// ---- Port, version, unmute, power ------------------------------------------------------------------

int HwlHdmi_SetPort(HWL_HANDLE handle, uint32_t port);  // 1..5
int HwlHdmi_GetVersion(HWL_HANDLE handle, uint32_t* version0, uint32_t* version1, uint32_t* version2);
// Outputs must be 1 (audio), mode 0 or 1; refused with 16 while started.
int HwlHdmi_SetUnmuteMode(HWL_HANDLE handle, uint32_t outputs, uint32_t mode);
int HwlHdmi_GetUnmuteMode(HWL_HANDLE handle, uint32_t output, uint32_t* mode);
int HwlHdmi_Unmute(HWL_HANDLE handle, uint32_t outputs);
// 0 low power, 1 full power.
int HwlHdmi_SetPowerMode(HWL_HANDLE handle, uint32_t mode);
int HwlHdmi_GetPowerMode(HWL_HANDLE handle, uint32_t* mode);
int HwlHdmi_DebugPin(HwlProcessContext* context);

// ---- Information records and notifications ----------------------------------------------------------

// A callback receives (cookie, component word 0x00040000, event bit,
// pointer to the record in the shared frame block, or null for
// HWL_HDMI_INFO_EVENT); it runs on the process's collecting thread.
using HwlHdmiInfoCallback = HwlNotifyCallback;
// Registers the callback for every bit of the mask, or removes the bits'
// callbacks when it is null. The instance selector must be -1.
int HwlHdmi_InfoNotify(HWL_HANDLE handle, HwlHdmiInfoCallback callback, void* cookie, uint32_t event_mask,
                       int32_t selector);
// Fetches a fresh record of a get kind (1 status, 2 video, 4 audio, 8 aux,
// 64 video timing, 128 the stored raw packet) and points *record at the
// stored one.
int HwlHdmi_InfoGet(HWL_HANDLE handle, uint32_t kind, void** record);
int HwlHdmi_InfoFilter(HWL_HANDLE handle, uint32_t filter_mask);
// Stores one information message of `words` 32-bit words (info type first).
int Hdmi_UpdateInfo(HWL_HANDLE handle, const uint32_t* message, uint32_t words);
// The collection callback of the receiver's unsolicited messages (user
// data: the handle).
void Hdmi_HkiCollectionCallback(void* handle, uint32_t word, uint32_t* payload);
