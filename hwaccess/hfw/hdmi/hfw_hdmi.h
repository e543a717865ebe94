// The HDMI receiver firmware: one receiver instance record over the chip's
// HDMI receiver core (three TMDS ports, one selected and powered at a
// time), its start, stop, port and power control, the TMDS equaliser of
// each port stepped from a table, the receiver state machine driven by the
// receiver's interrupt events and an 8 ms heartbeat, and the records it
// decodes from what the source sends. Everything it learns it reports
// through one notification callback.
//
// The kernel HDMI services are its only client. Slots 0 and 1 exist; only
// slot 0 is served. Results: 0 done, 1 not initialised, 3 a required
// pointer is null, 5 an unknown control code, 6 an instance above 1 (and
// an argument outside its table), 7 instance 1; checked in that order
// (null, range, initialised, instance 1).
//
// The receiver's registers are 8-bit registers at 0xE000 + index in the
// register aperture, written without the register-write log; the 32-bit
// chip registers it touches (the block's reset, the debug routes) are
// written one field at a time and logged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

// ---- Registers (index in the receiver block) -------------------------------------------------------

inline constexpr uint32_t HFW_HDMI_REG_BASE = 0xE000;

enum HFW_HDMI_REGISTER : uint32_t {
  HDMI_PORT_SEL = 0x10,
  SW_RST = 0x11,
  SW_RST2 = 0x12,
  SW_AUTO_RST = 0x13,
  SYS_STAT = 0x14,
  HDMI_STAT = 0x15,
  HDMI_MUTE_CTL = 0x16,
  SYS_CTL1 = 0x17,
  SYS_PWR_DWN1 = 0x18,
  SYS_PWR_DWN2 = 0x19,
  SYS_PWR_DWN3 = 0x1A,
  PIO_CTL = 0x1B,
  AUTO_AUD_AND_VID_CTL = 0x20,
  AUTO_VID_OUTP_FORM_CTL = 0x21,
  AVC_EXP_MASK1 = 0x22,
  AVC_EXP_MASK2 = 0x23,
  AUD_EXP_ENAB0 = 0x24,
  AUD_EXP_ENAB1 = 0x25,
  AUD_EXP_ENAB2 = 0x26,
  INTR_STAT = 0x30,
  INTR_STAT1 = 0x31,
  INTR_STAT2 = 0x32,
  INTR_STAT3 = 0x33,
  INTR_STAT4 = 0x34,
  INTR_STAT5 = 0x35,
  INTR_STAT6 = 0x36,
  INTR_STAT7 = 0x37,
  ECC_CTL = 0x3E,
  PKG_RECV_INTR_CTL = 0x3F,
  INTR_CTL = 0x40,
  INTR_MASK1 = 0x41,
  INTR_MASK2 = 0x42,
  INTR_MASK3 = 0x43,
  INTR_MASK4 = 0x44,
  INTR_MASK5 = 0x45,
  INTR_MASK6 = 0x46,
  INTR_MASK7 = 0x47,
  TMDS_PORT0_EQ = 0x50,
  TMDS_PORT1_EQ = 0x51,
  TMDS_EQ2 = 0x52,
  TMDS_EQ_VCOM = 0x53,
  TMDS_RX_TERM_CTL = 0x54,
  TMDS_PLL_CTL_1 = 0x55,
  TMDS_PLL_CTL_2 = 0x56,
  TMDS_DLL_CTL = 0x57,
  TMDS_MANU_CTL = 0x58,
  TMDS_TEST_CTL = 0x59,
  TMDS_DBG = 0x5A,
  TMDS_PLL_RNG_CTL = 0x5B,
  TMDS_PLL_RNG_STAT = 0x5C,
  TMDS_PLL_PIX_CLK_STAT = 0x5D,
  TMDS_CLK_TEST = 0x5E,
  TMDS_SWIN_DET = 0x5F,
  TIMI_LOOP_CONF_1 = 0x60,
  TIMI_LOOP_CONF_2 = 0x61,
  TMDS_CHNL_0_SYNC_STAT = 0x62,
  TMDS_CHNL_1_SYNC_STAT = 0x63,
  TMDS_CHNL_2_SYNC_STAT = 0x64,
  TMDS_CHNL_ALN_STAT = 0x65,
  ECC_ERR_CNT = 0x66,
  REFE_CLK_MON = 0x67,
  TMDS_PORT2_EQ = 0x68,
  VID_STAT = 0x70,
  VID_HORI_RESO_LOW_BYTE = 0x71,
  VID_HORI_RESO_HIGH_BYTE = 0x72,
  VID_VERT_RESO_LOW_BYTE = 0x73,
  VID_VERT_RESO_HIGH_BYTE = 0x74,
  ACTV_VID_PIX_LOW_BYTE = 0x75,
  ACTV_VID_PIX_HIGH_BYTE = 0x76,
  ACTV_VID_LINE_LOW_BYTE = 0x77,
  ACTV_VID_LINE_HIGH_BYTE = 0x78,
  VSYNC_TO_ACTV_VID_LINE = 0x79,
  ACTV_VID_LINE_TO_VSYNC = 0x7A,
  VID_HORI_FRON_PORC = 0x7B,
  HSYNC_ACTV_WIDT_LOW_BYTE = 0x7C,
  HSYNC_ACTV_WIDT_HIGH_BYTE = 0x7D,
  VID_MODE1 = 0x80,
  VID_MODE2 = 0x81,
  VID_PROC_CTL1 = 0x82,
  VID_DATA_RNG_CTL = 0x83,
  VID_OUTP_CTL1 = 0x84,
  VID_OUTP_CTL2 = 0x85,
  VID_DDR_OUTP_CTL = 0x86,
  CHNL_1_VID_BLNK_VAL = 0x87,
  CHNL_2_VID_BLNK_VAL = 0x88,
  CHNL_3_VID_BLNK_VAL = 0x89,
  VID_CHNL_MAPP = 0x8A,
  VID_PIX_CLK_CNT = 0x8B,
  ACR_CTL1 = 0xA0,
  ACR_CTL2 = 0xA1,
  ACR_AUD_SAMP_CLK_FREQ = 0xA2,
  ACR_N_SW_VAL1 = 0xA3,
  ACR_N_SW_VAL2 = 0xA4,
  ACR_N_SW_VAL3 = 0xA5,
  ACR_N_HW_VAL1 = 0xA6,
  ACR_N_HW_VAL2 = 0xA7,
  ACR_N_HW_VAL3 = 0xA8,
  ACR_CTS_SW_VAL1 = 0xA9,
  ACR_CTS_SW_VAL2 = 0xAA,
  ACR_CTS_SW_VAL3 = 0xAB,
  ACR_CTS_HW_VAL1 = 0xAC,
  ACR_CTS_HW_VAL2 = 0xAD,
  ACR_CTS_HW_VAL3 = 0xAE,
  ACR_FRAC_N_INT_PORT = 0xAF,
  ACR_FRAC_N_FRAC_PORT1 = 0xB0,
  ACR_FRAC_N_FRAC_PORT2 = 0xB1,
  ACR_FRAC_N_FRAC_PORT3 = 0xB2,
  ACR_PLL_DBG1 = 0xB3,
  ACR_PLL_DBG2 = 0xB4,
  ACR_CTL3 = 0xB5,
  ACR_HW_EXTR_FS_VAL = 0xB6,
  CTS_ADJ_STEP = 0xB7,
  CTS_ADJ_INTE = 0xB8,
  DELT_CTS = 0xB9,
  AUD_SAMP_CNT1 = 0xBA,
  AUD_SAMP_CNT2 = 0xBB,
  CLK_RNG_OFFS = 0xBC,
  CLK_RNG_CTL_REG1 = 0xBD,
  CLK_RNG_CTL_REGS_2 = 0xBE,
  ACR_DBG = 0xBF,
  MCLK_FREQ_CNT_REGS = 0xC0,
  DSD_MUTE_PTTN = 0xC1,
  DSDDST_AUD_CTL = 0xC2,
  AUD_OUT_I2S_CTL1 = 0xC3,
  AUD_OUT_I2S_CTL2 = 0xC4,
  AUD_OUT_I2S_MAP = 0xC5,
  AUD_OUT_CTL1 = 0xC6,
  AUD_IN_SPDIF_CHNL_STAT1 = 0xC7,
  AUD_IN_SPDIF_CHNL_STAT2 = 0xC8,
  AUD_IN_SPDIF_CHNL_STAT3 = 0xC9,
  AUD_IN_SPDIF_CHNL_STAT4 = 0xCA,
  AUD_IN_SPDIF_CHNL_STAT5 = 0xCB,
  AUD_SWAP_AND_OVWR = 0xCC,
  AUD_CHST5_OVWR = 0xCD,
  AUD_OUT_CHNL_MUTE = 0xCE,
  CEC_CTL = 0xD0,
  CEC_RX_STAT = 0xD1,
  CEC_TX_STAT_REGS = 0xD2,
  CEC_FIFO = 0xD3,
  CEC_SPEE_CTL = 0xD4,
  TMDS_PRBS_TEST = 0xE0,
  HDMI_CRIT = 0xE1,
  CHIP_CTL = 0xE3,
  HDMI_HW = 0xE4,
  AUD_SOFT_CTL = 0xE5,
  AUD_FIFO_CTL = 0xE6,
  AUD_FIFO_CTL2 = 0xE7,
  PKG_DECO_CTL = 0xE8,
  DEEP_COLO_MODE_STAT = 0xEB,
  DEEP_COLO_CTL = 0xEC,
  VID_FIFO_CTL = 0xED,
  PRBS_ERR_CNT1 = 0xEE,
  PRBS_ERR_CNT2 = 0xEF,
  PRBS_ERR_CNT3 = 0xF0,
  PRBS_ERR_CNT4 = 0xF1,
};

// Locations without a name: the identification bytes and the packet
// buffers of 31 bytes.
inline constexpr uint32_t HFW_HDMI_ID_VENDOR_LOW = 0x00;
inline constexpr uint32_t HFW_HDMI_ID_VENDOR_HIGH = 0x01;
inline constexpr uint32_t HFW_HDMI_ID_REVISION = 0x02;
inline constexpr uint32_t HFW_HDMI_ID_DEVICE_LOW = 0x03;
inline constexpr uint32_t HFW_HDMI_ID_DEVICE_HIGH = 0x04;
inline constexpr uint32_t HFW_HDMI_SPD_BUFFER = 0x140;
inline constexpr uint32_t HFW_HDMI_ACP_BUFFER = 0x160;
inline constexpr uint32_t HFW_HDMI_OTHER_BUFFER = 0x180;
inline constexpr uint32_t HFW_HDMI_AVI_BUFFER = 0x1A0;    // header 0-2, checksum 3, data bytes 1-15 from 4
inline constexpr uint32_t HFW_HDMI_AUDIO_BUFFER = 0x1C0;  // data bytes 1-5 at 4-8
inline constexpr uint32_t HFW_HDMI_PACKET_BYTES = 31;
inline constexpr uint32_t HFW_HDMI_AVI_BYTES = 19;
inline constexpr uint32_t HFW_HDMI_AUDIO_INFOFRAME_BYTES = 30;

// The 32-bit chip registers of the receiver: the block's reset and the
// debug routes.
inline constexpr uint32_t HFW_HDMI_RESET_REG = 0x868;  // bit 8 resets the receiver block
inline constexpr uint32_t HFW_HDMI_RESET_BIT = 1u << 8;
inline constexpr uint32_t HFW_HDMI_DEBUG_VIDEO_REG = 0xAC4;
inline constexpr uint32_t HFW_HDMI_TICK_COUNTER = 0x296C;  // 27 MHz down-counter

// Interrupt-enable sets of INTR_MASK1 to INTR_MASK7.
inline constexpr uint8_t HFW_HDMI_NO_SIGNAL_MASKS[7] = {0x64, 0, 0, 0, 0x01, 0, 0};
inline constexpr uint8_t HFW_HDMI_SIGNAL_MASKS[7] = {0xF6, 0xF3, 0x39, 0x03, 0x13, 0x5E, 0x08};

// ---- Results -------------------------------------------------------------------------------------

inline constexpr int HFW_HDMI_OK = 0;
inline constexpr int HFW_HDMI_NOT_INITIALISED = 1;
inline constexpr int HFW_HDMI_NO_ACTIVE_PORT = 2;  // fwHDMI_SetEqualizer: port 255 and none selected
inline constexpr int HFW_HDMI_NULL_POINTER = 3;
inline constexpr int HFW_HDMI_EQ_NOT_AUTOMATIC = 4;  // fwHDMI_StartEqLockTimer: the port steps by hand
inline constexpr int HFW_HDMI_UNKNOWN_CODE = 5;
inline constexpr int HFW_HDMI_EQ_WRITTEN = 5;  // fwHDMI_SetEqualizer: new values written
inline constexpr int HFW_HDMI_BAD_INSTANCE = 6;
inline constexpr int HFW_HDMI_NOT_SERVED = 7;
inline constexpr int HFW_HDMI_EQ_INFO_FAILED = 9;

// ---- Records -----------------------------------------------------------------------------------------

struct HFW_HDMI_VIDEO_INFO {
  uint32_t hTotal;
  uint32_t vTotal;
  uint32_t pixelClock;  // Hz
  uint32_t activePixels;
  uint32_t activeLines;
  uint32_t syncFlags;  // bit 2 interlaced
  uint32_t colourSpace;
  uint32_t colorimetry;  // 1 BT.601, 2 BT.709, 3 + extended code, 8 other
  uint32_t colourDepth;  // bits per component
  uint32_t barInfo;
  uint32_t scanInfo;
  uint32_t scaling;
  uint32_t pictureAspect;
  uint32_t activeFormat;
  uint8_t vic;
  uint8_t pixelRepetition;
  uint8_t reserved[2];
  uint32_t valid;
  uint32_t signalledColorimetry;
  uint32_t yccQuantisation;
  uint32_t rgbQuantisation;
  uint32_t itContent;
  uint32_t contentType;
};
static_assert(sizeof(HFW_HDMI_VIDEO_INFO) == 84);
static_assert(offsetof(HFW_HDMI_VIDEO_INFO, vic) == 56 && offsetof(HFW_HDMI_VIDEO_INFO, valid) == 60);

struct HFW_HDMI_AUDIO_INFO {
  uint32_t sampleRate;  // Hz
  uint32_t cts;
  uint32_t n;
  uint8_t copyBit;
  uint8_t category;
  uint8_t sourceNumber;
  uint8_t channelNumber;
  uint8_t clockAccuracy;
  uint8_t wordLength;
  uint8_t professional;
  uint8_t preEmphasis;
  uint8_t codingType;
  uint8_t channelCount;
  uint8_t sampleSize;
  uint8_t channelAllocation;
  uint8_t levelShift;
  uint8_t reserved[3];
  uint32_t downmixInhibit;
  uint32_t audioKind;  // 0 linear PCM, 1 compressed, 2 to 4 further packet kinds
  uint32_t valid;
};
static_assert(sizeof(HFW_HDMI_AUDIO_INFO) == 40);
static_assert(offsetof(HFW_HDMI_AUDIO_INFO, codingType) == 20 && offsetof(HFW_HDMI_AUDIO_INFO, downmixInhibit) == 28);

struct HFW_HDMI_DEVICE_INFO {
  uint32_t deviceId;
  uint32_t vendorId;
  uint32_t revision;
  uint32_t valid;
};
static_assert(sizeof(HFW_HDMI_DEVICE_INFO) == 16);

struct HFW_HDMI_GAMUT_INFO {
  uint8_t reserved;  // not written
  uint8_t packet[31];
  uint32_t valid;
};
static_assert(sizeof(HFW_HDMI_GAMUT_INFO) == 36);

struct HFW_HDMI_EQ_INFO {
  uint8_t port;  // 0 to 2, 0xFF none
  uint8_t reserved0[3];
  uint32_t automatic;
  uint8_t index;
  uint8_t reserved1[3];
  uint32_t status;  // 0 no clock, 1 clock, 2 error window, 3 settled; in a notification 1 written, 3 accepted
};
static_assert(sizeof(HFW_HDMI_EQ_INFO) == 16);

inline constexpr uint32_t HFW_HDMI_PORTS = 3;
inline constexpr uint32_t HFW_HDMI_EQ_ENTRIES = 4;

// Per port the number of entries (1 to 4), then per port four entries of
// {port equaliser value, TMDS_EQ2 value, TMDS_EQ_VCOM value}.
struct HFW_HDMI_EQ_TABLE {
  uint32_t eqCount[HFW_HDMI_PORTS];
  uint8_t eqTable[HFW_HDMI_PORTS][HFW_HDMI_EQ_ENTRIES][3];
};
static_assert(sizeof(HFW_HDMI_EQ_TABLE) == 48);

struct HFW_HDMI_SYSTEM_STATUS {
  uint32_t status;       // the system-status word
  uint32_t statusValid;  // 1 each time the word is built
};
static_assert(sizeof(HFW_HDMI_SYSTEM_STATUS) == 8);

struct HFW_HDMI_SPDIF_DEBUG {
  uint32_t w[2];
};
struct HFW_HDMI_I2S_DEBUG {
  uint32_t w[14];
};
static_assert(sizeof(HFW_HDMI_SPDIF_DEBUG) == 8 && sizeof(HFW_HDMI_I2S_DEBUG) == 56);

// (device, instance (always 0), code, data valid during the call, user word).
using HFW_HDMI_NOTIFY_FN = void (*)(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code, void* data,
                                    uint32_t userData);

enum : uint32_t {
  HFW_HDMI_NOTIFY_AUDIO_MUTED = 0,
  HFW_HDMI_NOTIFY_VIDEO_MUTED = 1,
  HFW_HDMI_NOTIFY_AUDIO_INFO = 2,
  HFW_HDMI_NOTIFY_VIDEO_INFO = 3,
  HFW_HDMI_NOTIFY_DEVICE_INFO = 4,
  HFW_HDMI_NOTIFY_SYSTEM_STATUS = 6,
  HFW_HDMI_NOTIFY_FIFO_ERROR = 7,
  HFW_HDMI_NOTIFY_GAMUT = 9,
  HFW_HDMI_NOTIFY_AVI = 10,
  HFW_HDMI_NOTIFY_SPD = 11,
  HFW_HDMI_NOTIFY_AUDIO_INFOFRAME = 12,
  HFW_HDMI_NOTIFY_ACP = 13,
  HFW_HDMI_NOTIFY_ACP_LOST = 14,
  HFW_HDMI_NOTIFY_EQ = 16,
};

// Receiver states.
enum : uint32_t {
  HFW_HDMI_STATE_NO_CLOCK = 2,
  HFW_HDMI_STATE_CLOCK = 3,
  HFW_HDMI_STATE_VIDEO_SETTLE = 4,
  HFW_HDMI_STATE_AUDIO_SETTLE = 5,
  HFW_HDMI_STATE_AUDIO_UNMUTE = 6,
  HFW_HDMI_STATE_RUNNING = 7,
};

// Interrupt events, as the client numbers the receiver's interrupt bits.
enum : uint32_t {
  HFW_HDMI_EVENT_INVALID = 0,
  HFW_HDMI_EVENT_SW_INT = 1,
  HFW_HDMI_EVENT_SET_MUTE = 2,
  HFW_HDMI_EVENT_UNPLUG = 3,
  HFW_HDMI_EVENT_PLL_UNLOCK = 4,
  HFW_HDMI_EVENT_PCLK_CHANGE = 5,
  HFW_HDMI_EVENT_SCDT_CHANGE = 6,
  HFW_HDMI_EVENT_CKDT_CHANGE = 7,
  HFW_HDMI_EVENT_HDMI_DVI = 8,
  HFW_HDMI_EVENT_FS_CHANGE = 9,
  HFW_HDMI_EVENT_AAC_DONE = 10,
  HFW_HDMI_EVENT_AUDIO_LINK_ERROR = 11,
  HFW_HDMI_EVENT_SPDIF_ERROR = 12,
  HFW_HDMI_EVENT_ECC_ERROR = 13,
  HFW_HDMI_EVENT_AUDIOMODE_CHANGE = 17,
  HFW_HDMI_EVENT_INVALID_DSD = 18,
  HFW_HDMI_EVENT_STATIC_DSD = 19,
  HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK = 20,
  HFW_HDMI_EVENT_AUDIO_FIFO_UNDER = 21,
  HFW_HDMI_EVENT_AUDIO_FIFO_OVER = 22,
  HFW_HDMI_EVENT_AUDIO_FIFO_EMPTY = 23,
  HFW_HDMI_EVENT_AUDIO_FIFO_FULL = 24,
  HFW_HDMI_EVENT_VIDEO_COLORMODE_CHANGE = 25,
  HFW_HDMI_EVENT_VIDEO_COLORDEPTH_CHANGE = 26,
  HFW_HDMI_EVENT_VIDEO_DPHASE_CHANGE = 27,
  HFW_HDMI_EVENT_INTERLACE_PROGRESSIVE_CHANGE = 28,
  HFW_HDMI_EVENT_HSYNC_CHANGE = 29,
  HFW_HDMI_EVENT_VSYNC_CHANGE = 30,
  HFW_HDMI_EVENT_POLARITY_CHANGE = 31,
  HFW_HDMI_EVENT_VSYN_DETECT = 32,
  HFW_HDMI_EVENT_GOT_AUDIO = 33,
  HFW_HDMI_EVENT_NO_AVI = 34,
  HFW_HDMI_EVENT_AUDIO_ECC_ERROR = 35,
  HFW_HDMI_EVENT_AUDIO_NCTS_ERROR = 36,
  HFW_HDMI_EVENT_AUDIO_N_CHANGE = 37,
  HFW_HDMI_EVENT_AUDIO_CTS_CHANGE = 38,
  HFW_HDMI_EVENT_VFIFO_UNDERFLOW = 39,
  HFW_HDMI_EVENT_VFIFO_OVERFLOW = 40,
  HFW_HDMI_EVENT_NEW_CP = 41,
  HFW_HDMI_EVENT_NEW_AVI = 42,
  HFW_HDMI_EVENT_NEW_ACP = 43,
  HFW_HDMI_EVENT_NEW_SPD = 44,
  HFW_HDMI_EVENT_NEW_AUDIO = 45,
  HFW_HDMI_EVENT_NEW_MPEG = 46,
  HFW_HDMI_EVENT_NEW_UNRECOGNIZE = 47,
  HFW_HDMI_EVENT_NEW_CTS = 48,
  HFW_HDMI_CEC_TX_DONE = 49,
  HFW_HDMI_CEC_RX_READY = 50,
  HFW_HDMI_REFCLK_CHANGE = 51,
  HFW_HDMI_EVENT_B_CHANGE = 52,
};

// Control codes.
enum : uint32_t {
  HFW_HDMI_COMMAND_VIDEO_START = 0,
  HFW_HDMI_COMMAND_VIDEO_STOP = 1,
  HFW_HDMI_COMMAND_AUDIO_START = 2,
  HFW_HDMI_COMMAND_AUDIO_STOP = 3,
  HFW_HDMI_COMMAND_POWER_AUTO = 6,
  HFW_HDMI_COMMAND_POWER_FORCE_ON = 7,
  HFW_HDMI_COMMAND_POWER_FORCE_OFF = 8,
  HFW_HDMI_COMMAND_SEL_PORT_AUTO = 9,
  HFW_HDMI_COMMAND_SEL_PORT_0 = 10,
  HFW_HDMI_COMMAND_SEL_PORT_1 = 11,
  HFW_HDMI_COMMAND_SEL_PORT_2 = 12,  // no name of its own
  HFW_HDMI_COMMAND_NO_PORT = 13,     // no name of its own
};

// The instance record.
struct HFW_HDMI_INSTANCE {
  uint32_t initialised;
  uint32_t instance;
  uint32_t userData;
  HFW_HDMI_VIDEO_INFO video;  // valid: the current video is confirmed and reported
  HFW_HDMI_AUDIO_INFO audio;  // valid: the audio info was reported
  HFW_HDMI_DEVICE_INFO device;
  HFW_HDMI_GAMUT_INFO gamut;
  HFW_HDMI_EQ_INFO eqInfo;
  HFW_HDMI_SYSTEM_STATUS status;
  uint32_t portMode;   // 0 automatic search, 1 to 3 port 0 to 2, 4 no port
  uint32_t powerMode;  // 0 automatic, 1 forced on, 2 forced off
  uint32_t videoEnabled;
  uint32_t audioEnabled;
  uint32_t audioPresent;
  HFW_HDMI_SPDIF_DEBUG spdifDebug;
  HFW_HDMI_I2S_DEBUG i2sDebug;
  uint32_t state;
  uint32_t searchTime;  // ms in state 2
  uint32_t clockTime;   // ms in state 3
  uint32_t videoTime;   // ms in state 4
  uint32_t audioTime;   // ms in state 5
  uint32_t acrClearCount;
  uint32_t acpTime;  // ms since the last ACP packet
  uint8_t aviPacket[HFW_HDMI_PACKET_BYTES];
  uint8_t audioInfoFrame[HFW_HDMI_PACKET_BYTES];
  uint8_t spdPacket[HFW_HDMI_PACKET_BYTES];
  uint8_t acpPacket[HFW_HDMI_PACKET_BYTES];
  HFW_HDMI_NOTIFY_FN notify;
  uint32_t eqAuto[HFW_HDMI_PORTS];
  uint8_t eqIndex[HFW_HDMI_PORTS];
  uint8_t eqSaved[HFW_HDMI_PORTS];
  uint32_t eqCount[HFW_HDMI_PORTS];
  uint8_t eqTable[HFW_HDMI_PORTS][HFW_HDMI_EQ_ENTRIES][3];
  uint32_t eqErrorTimer;  // ms left in the error window, 0 not running
  uint32_t eqLockTimer;   // ms left on the lock timer, 0 not running
  uint32_t acrUnmaskPending;
};
// The counts and the entries lie as HFW_HDMI_EQ_TABLE has them.
static_assert(offsetof(HFW_HDMI_INSTANCE, eqTable) ==
              offsetof(HFW_HDMI_INSTANCE, eqCount) + offsetof(HFW_HDMI_EQ_TABLE, eqTable));

// The two slots, zero at load.
extern HFW_HDMI_INSTANCE g_HFW_HDMI_INSTANCE[2];

// ---- Instance, control, ports and equaliser -------------------------------------------------------

int HfwHDMI_Init(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_NOTIFY_FN notify, uint32_t userData);
int HfwHDMI_Control(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code);
// The control code's name padded to 32 characters, or "UNKNOWN".
const char* getHfwCtrlString(uint32_t code);
// Pulses one soft-reset bit (codes 0 to 9).
int HfwHDMI_DebugRst(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code);
// Loads the equaliser table. Refuses a count above 4 with 6, storing nothing.
int HfwHDMI_SetEqValues(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_EQ_TABLE* table);
// Sets the automatic mode and (unless 255) the table index of the ports in
// the mask, then applies the active port's entry. Refuses an index at or
// above a masked port's count with 6, storing nothing.
int HfwHDMI_SetEqMode(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t portMask, uint32_t automatic,
                      uint32_t index);
int HfwHDMI_GetEqInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_EQ_INFO* info);
int HfwHDMI_SetPixelReplication(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t first, uint32_t second);
int HfwHDMI_GetPixelReplication(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t* first, uint32_t* second);

int fwHDMI_GetEqInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_EQ_INFO* info);
// Writes the port's current entry (port 255: the selected port), stepping
// the index first when `step` is 1 and the port steps automatically:
// 0 nothing changed, 5 written, 1 not initialised, no table or instance 1,
// 2 no port selected, 3 null device or a bad port, 6 instance above 1.
int fwHDMI_SetEqualizer(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t step, uint32_t port);
int fwHDMI_StartEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance);
int fwHDMI_StopEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance);
int fwHDMI_CheckEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t elapsed);
int fwHDMI_StartEqErrTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance);
int fwHDMI_CheckEqErrCount(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t elapsed);
uint32_t fwHDMI_GetActivePortIdx(tag_HKD_DEVICE_INFO* dev);

// ---- Interrupt events and heartbeat ----------------------------------------------------------------

int HfwHDMI_ISRHandler(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t event);
// Steps instance 0's state machine by the elapsed milliseconds (8).
int HfwHDMI_HeartBeat(tag_HKD_DEVICE_INFO* dev, uint32_t elapsed);
// Builds the system-status word into the record: 1 when it changed, else 0.
int fwHDMI_GetSystemStatus(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_SYSTEM_STATUS* status);
// Restarts the audio clock PLL and clears its unlock interrupt; answers 1.
int HfwHDMI_ClearAcr_pll_unlock_Interrupt(tag_HKD_DEVICE_INFO* dev, HFW_HDMI_INSTANCE* inst);

// ---- Information records, packets and debug paths ---------------------------------------------------

int fwHDMI_GetVideoInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_VIDEO_INFO* video);
// 1 when the video equals the stored one; otherwise stores it and answers 0.
int fwHDMI_CheckVideo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_INSTANCE* inst);
int fwHDMI_GetAudioInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_AUDIO_INFO* audio);
int fwHDMI_CheckAudio(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_INSTANCE* inst);
int fwHDMI_GetDeviceInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_DEVICE_INFO* device);
// Copies a gamut metadata packet; 0 and valid for a single current packet,
// else the number of the first header test that failed (1 to 5).
int fwHDMI_GetGamutInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_GAMUT_INFO* gamut, const uint8_t* packet);
int HfwHDMI_GetVideoInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_VIDEO_INFO* buffer);
int HfwHDMI_GetAudioInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_AUDIO_INFO* buffer);
int HfwHDMI_GetDeviceInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_DEVICE_INFO* buffer);
int HfwHDMI_GetGamutInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_GAMUT_INFO* buffer);
int HfwHDMI_GetSystemStatus(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_SYSTEM_STATUS* buffer);
int HfwHDMI_GetAviPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length);
int HfwHDMI_GetAudPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length);
int HfwHDMI_GetAcpPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length);
int HfwHDMI_GetSpdPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length);
int HfwHDMI_DebugVideo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t on);
void fwHDMI_DebugAudio(tag_HKD_DEVICE_INFO* dev);
int HfwHDMI_DebugAudioSpdif(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_SPDIF_DEBUG* settings);
int HfwHDMI_DebugAudioI2S(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_I2S_DEBUG* settings);
// One console line per named register; answers the last print's result.
int HfwHDMI_Register_Dump(tag_HKD_DEVICE_INFO* dev);
// The number of named registers (the dump's lines).
uint32_t hfw_hdmi_named_registers();

// ---- Shared by the library's files ---------------------------------------------------------------------

uint8_t hfw_hdmi_rd(tag_HKD_DEVICE_INFO* dev, uint32_t index);
void hfw_hdmi_wr(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t value);
void hfw_hdmi_set(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t bits);
void hfw_hdmi_clear(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t bits);
// A wait of `ticks` ticks of the 27 MHz counter.
void HFW_HDMI_WAIT(tag_HKD_DEVICE_INFO* dev, uint32_t ticks);
// The argument checks of the entry points (null, range, initialised,
// instance 1); 0 when they pass.
int hfw_hdmi_check(tag_HKD_DEVICE_INFO* dev, uint32_t instance);
void hfw_hdmi_notify(tag_HKD_DEVICE_INFO* dev, HFW_HDMI_INSTANCE* inst, uint32_t code, void* data);
// Copies receiver bytes from `index` on.
void hfw_hdmi_copy(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t* out, uint32_t count);
// INTR_MASK1 to INTR_MASK7 from an enable set.
void hfw_hdmi_write_masks(tag_HKD_DEVICE_INFO* dev, const uint8_t (&masks)[7]);
// Selects the port in HDMI_PORT_SEL and powers it up (the other ports are
// left as they are).
void hfw_hdmi_enable_port(tag_HKD_DEVICE_INFO* dev, uint32_t port);
// Port switch as the control codes do it (power the ports down, apply the
// equaliser entry, restart the lock timer, select and power the port).
void hfw_hdmi_select_port(tag_HKD_DEVICE_INFO* dev, uint32_t port);
// Steps the selected port's equaliser and restarts the lock timer.
void hfw_hdmi_eq_step(tag_HKD_DEVICE_INFO* dev, uint32_t instance);
