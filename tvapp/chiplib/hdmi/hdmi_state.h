// The HDMI receiver's records: the chip's shared `HdmiContext` in the
// frame block, the per-process `HdmiProcessContext` with the handle record
// `HdmiProcessInstance` in the process context, the messages to the kernel
// side's HDMI handler and the helpers the receiver's files share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

// ---- Messages ---------------------------------------------------------------------------------

enum HdmiHkiCommand : uint32_t {
  HDMI_HKI_INIT = 0,
  HDMI_HKI_SHUTDOWN = 1,
  HDMI_HKI_START = 2,
  HDMI_HKI_STOP = 3,
  HDMI_HKI_CONNECT = 4,
  HDMI_HKI_DISCONNECT = 5,
  HDMI_HKI_CONNECT_DBG = 6,
  HDMI_HKI_SET_PORT = 7,
  HDMI_HKI_GET_VERSION = 9,
  HDMI_HKI_INFO = 10,
  HDMI_HKI_INFO_RQST = 11,
  HDMI_HKI_SET_POWER_MODE = 13,
  HDMI_HKI_GET_POWER_MODE = 14,
  HDMI_HKI_SET_UNMUTE_MODE = 15,
  HDMI_HKI_GET_UNMUTE_MODE = 16,
  HDMI_HKI_UNMUTE = 17,
  HDMI_HKI_DEBUG_PIN = 18,
};

// The message word: payload flag in bit 31, component 4 in bits 21-26, the
// instance in bits 19-20, the command in bits 5-15 and the payload length
// in words in bits 0-4.
constexpr uint32_t HdmiMessageWord(uint32_t instance, uint32_t command, uint32_t length) {
  return (length ? 0x80000000u : 0u) | HWL_HDMI << 21 | (instance & 3u) << 19 | (command & 0x7FFu) << 5 |
         (length & 0x1Fu);
}
constexpr uint32_t HdmiMessageCommand(uint32_t word) { return (word >> 5) & 0x7FFu; }
static_assert(HdmiMessageWord(0, HDMI_HKI_INIT, 0) == 0x00800000u);
static_assert(HdmiMessageWord(0, HDMI_HKI_SHUTDOWN, 0) == 0x00800020u);
static_assert(HdmiMessageWord(0, HDMI_HKI_START, 1) == 0x80800041u);

// Unsolicited messages of an instance: its component-4 word under the
// component and instance bits.
constexpr uint32_t HdmiCollectWord(uint32_t instance) { return 0x00800000u + (instance << 19); }
inline constexpr uint32_t kHdmiCollectMask = 0x07F80000u;

inline constexpr uint32_t kHdmiReplyTimeoutMs = 1000;
inline constexpr uint32_t kHdmiInfoTimeoutMs = 2000;
inline constexpr uint32_t kHdmiInfoReplyWords = 18;
inline constexpr uint32_t kHdmiNotifySlots = 9;
inline constexpr uint32_t kHdmiComponentWord = HWL_HDMI << 16;  // the callbacks' component word
inline constexpr uint32_t kHdmiPowerBlock = 0x8000000u;         // second power group
inline constexpr uint32_t kHdmiPrintModule = HWL_HDMI;

// Named mutexes: chip x 8 + component 4 in the low byte.
constexpr uint32_t HdmiSystemMutexKey(uint32_t chip) { return 0x73797300u + (chip * 8 + HWL_HDMI); }
constexpr uint32_t HdmiOpenMutexKey(uint32_t chip) { return 0x73746500u + (chip * 8 + HWL_HDMI); }

// ---- The shared record ----------------------------------------------------------------------------

struct HdmiContext {
  uint32_t name;          // never written: HWL_HDMI_NAME_0
  uint32_t sharing_mode;  // of the first open: 0 shared, 1 exclusive
  uint32_t instance;      // shifted into bits 19-20 of every message word
  uint32_t open_count;    // opens of every process together
  HdmiVideoInfo videoInfo;
  HdmiAudioInfo audioInfo;
  HdmiAuxInfo auxInfo;
  HdmiStatusInfo statusInfo;
  uint32_t validInfo;  // event bits of the records stored
  HdmiRawPacket rawPacket;
  uint32_t started;
  uint32_t audio_enabled;  // the last enable value of each output
  uint32_t video_enabled;
  HWL_HANDLE audio_connection[kHdmiAudioSlots];  // stream interfaces
  HWL_HANDLE video_connection;                   // the video capture instance
  uint32_t debug_mode;                           // 0 none, 1 through S/PDIF, 2 through an I2S input
  uint32_t powered;                              // the HDMI block is powered
};
static_assert(sizeof(HdmiContext) == kHwlFramexHdmiContextBytes);
static_assert(offsetof(HdmiContext, videoInfo) == 16 && offsetof(HdmiContext, audioInfo) == 84);
static_assert(offsetof(HdmiContext, auxInfo) == 124 && offsetof(HdmiContext, statusInfo) == 156);
static_assert(offsetof(HdmiContext, validInfo) == 172 && offsetof(HdmiContext, rawPacket) == 176);
static_assert(offsetof(HdmiContext, started) == 212 && offsetof(HdmiContext, audio_connection) == 224);
static_assert(offsetof(HdmiContext, video_connection) == 232 && offsetof(HdmiContext, powered) == 240);

inline HdmiContext* Hdmi_FrameContext(HWLFramex* frame) {
  return static_cast<HdmiContext*>(HwlFramexHdmiContext(frame));
}

// ---- Per-process records ------------------------------------------------------------------------------

// What a handle points at: one per process.
struct HdmiProcessInstance {
  uint32_t mutex;      // unnamed, of this process: the notification record and information exchange
  uint32_t ref_count;  // opens of the handle in this process
  uint32_t type_word;  // 0x04000000 while open
  HdmiContext* shared;
  HwlProcessContext* context;
  HwlNotifyRecord notify;  // one slot per event bit
};
static_assert(offsetof(HdmiProcessInstance, type_word) == 8 && offsetof(HdmiProcessInstance, notify) == 20);

struct HdmiProcessContext {
  uint32_t open_count;    // opens in this process
  uint32_t system_mutex;  // this process's handle of the chip-wide mutex
  HdmiProcessInstance instance;
};
static_assert(sizeof(HdmiProcessContext) <= kHwlHdmiProcessBytes);

inline HdmiProcessContext* Hdmi_ProcessData(HwlProcessContext* context) {
  return reinterpret_cast<HdmiProcessContext*>(context->component_state + kHwlHdmiProcessOffset);
}

inline constexpr uint32_t kHdmiTypeWord = HwlTypeWord(HWL_HDMI);

// ---- Shared helpers ---------------------------------------------------------------------------------------

// The instance record of a handle with the receiver's type word, else null.
HdmiProcessInstance* Hdmi_Instance(HWL_HANDLE handle);
// The same for a handle that is referenced and has its shared record.
HdmiProcessInstance* Hdmi_OpenInstance(HWL_HANDLE handle);
// The chip-wide mutex of the handle's process.
uint32_t Hdmi_SystemMutex(const HdmiProcessInstance* instance);
// Posts a message without a reply: the send result.
int Hdmi_Send(const HdmiProcessInstance* instance, uint32_t command, const uint32_t* payload, uint32_t words);
// Sends and waits up to `timeout_ms` for a reply of up to `reply_words`
// words into `reply`: the exchange's result, with *received the reply's
// payload length.
int Hdmi_SendReceive(const HdmiProcessInstance* instance, uint32_t command, const uint32_t* payload, uint32_t words,
                     uint32_t* reply, uint32_t reply_words, uint32_t timeout_ms, uint32_t* received);
// The block's power (0 up, 1 down), mirrored in the powered flag.
void Hdmi_PowerBlock(const HdmiProcessInstance* instance, uint32_t down);
// A handle as the traces print it.
inline unsigned Hdmi_HandleWord(const void* handle) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}
