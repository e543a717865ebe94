// The kernel side of the HDMI receiver component (component 4): its
// message parser, the control block, start, stop, port and power control
// of the receiver firmware (hwaccess/hfw/hdmi), the audio unmute policy,
// the demultiplexing of the receiver's interrupt status into firmware
// events, the heartbeat from the idle task, the capture's mute colours and
// the receiver core's reset with the debug-pin set-up.
//
// One receiver instance (hwInst 0); every entry refuses another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Opcodes of the component's messages.
enum : uint32_t {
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

// Parser results.
inline constexpr uint32_t HDMI_HKI_BAD_LENGTH = 10;
inline constexpr uint32_t HDMI_HKI_BAD_ARGUMENT = 11;

// The per-device control block; also the receiver firmware's notification
// context.
struct HkdHdmiControlBlock {
  uint32_t active;
  tag_HKD_DEVICE_INFO* pDevice;
  uint32_t instance;    // bits 19 and up of every unsolicited word
  uint32_t audioState;  // 0 playing, 1 lost, 2 lost (reason 2), 3 valid but held muted
  uint32_t videoState;  // 0 valid, 1 lost or not yet valid, 2 lost (reason 2)
  uint32_t lastStatus[4];
  uint32_t acquireStartMs;
  uint32_t unmuteMode;  // 0 automatic, 1 manual
  uint32_t audioHeld;
  uint32_t powerMode;  // 0 forced off, 1 forced on, 2 automatic
  uint32_t videoInfoSeen;
  uint32_t vcRateValue;
  uint32_t gamutIndex;  // 0 or 1; 255 none yet
  uint8_t gamutPacket[2][29];
  uint8_t reserved[2];
  void (*gamutCallback)(tag_HKD_DEVICE_INFO* dev, uint32_t data, uint8_t* packet);
  uint32_t gamutCallbackData;
};
static_assert(sizeof(void*) != 4 ||
              (sizeof(HkdHdmiControlBlock) == 132 && offsetof(HkdHdmiControlBlock, gamutPacket) == 64));

extern HkdHdmiControlBlock g_hkd_hdmi;
// Module load: the control block starts zeroed.
void hkd_hdmi_module_init();

// The firmware event of interrupt-status byte i, bit j (index 8i + j); 0 none.
extern const uint8_t HW_INT_TO_FW_INT_BITS[56];

uint32_t HKI_ParseHdmiCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
const char* getOpcodeName(uint32_t opcode);
const char* GetHfwEventName(uint32_t event);

void HkdHdmi_Reset(tag_HKD_DEVICE_INFO* info, uint32_t hwInst);
void HkdHdmi_Shutdown(tag_HKD_DEVICE_INFO* info, uint32_t hwInst);
void HkdHdmi_Start(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t video, uint32_t audio);
void HkdHdmi_Stop(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t video, uint32_t audio);
void HkdHdmi_Connect(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload);
void HkdHdmi_Disconnect(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload);
void HkdHdmi_SetPort(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t port);
void HkdHdmi_SetPowerMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload);
void HkdHdmi_GetPowerMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word);
void HkdHdmi_SetUnmuteMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t outputMask, uint32_t mode);
void HkdHdmi_GetUnmuteMode(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word, uint32_t outputId);
void HkdHdmi_Unmute(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t outputId);
void HkdHdmi_DbgConnect(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint32_t* payload);
void Silicon_debug_pin(tag_HKD_DEVICE_INFO* info);

// The information request (opcode 11) and the firmware's notifications.
void HkdHdmi_Info(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word, const uint32_t* payload);
void HkdHdmi_Notify(tag_HKD_DEVICE_INFO* info, uint32_t instance, uint32_t code, void* data, uint32_t context);

// The seven acknowledged interrupt-status bytes of 0xE031-0xE037.
void HkdHdmi_Isr(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint8_t* status);
// The idle task's HDMI step (elapsed 8 ms).
void HkdHdmi_Timer(tag_HKD_DEVICE_INFO* info, uint32_t elapsed);
// The mode detected on a capture channel fed by the receiver.
void HkdHdmi_NotifyVcModeDetect(tag_HKD_DEVICE_INFO* info, uint32_t channel);
// 1 stored, 0 for another hwInst.
uint32_t HkdHdmi_RegisterGamutChangeCallback(tag_HKD_DEVICE_INFO* info, uint32_t hwInst,
                                             void (*callback)(tag_HKD_DEVICE_INFO*, uint32_t, uint8_t*), uint32_t data);
void Hdmi_SetMuteColors(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t c0, uint32_t c1, uint32_t c2);

void setreg_pll32(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t value);
uint32_t getreg_pll32(tag_HKD_DEVICE_INFO* info, uint32_t index);
// Brings the receiver core out of reset: 1 done, 0 when the block's reset
// bit did not read back clear within kHdmiResetPolls reads (a warning is
// printed and nothing else is written).
inline constexpr uint32_t kHdmiResetPolls = 1000;
uint32_t VyrAdc_HDMI_Init(tag_HKD_DEVICE_INFO* info);
