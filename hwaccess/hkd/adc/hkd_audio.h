// The kernel side of the compressed-audio decoder and of the PCM audio
// processor with A/V sync: the handler of the audio interrupt status
// register, the A/V sync filters that open and close the hardware's
// lip-sync windows (the J filter of the decoder path, and the filters of the
// primary output, unit 0, and of the third output, unit 1), the detection
// of the stream's sampling frequency with the reprogramming of the audio
// clock, and the message parser both components share.
//
// Times: PTS-STC differences are signed 90 kHz ticks; elapsed times are
// 27 MHz ticks of the firmware's 64-bit time stamp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/lld/lld_device.h"

// ---- Registers ------------------------------------------------------------------------

inline constexpr uint32_t HKD_AUD_CLOCK_CONFIG = 0x2400;  // bits 28-31 clock source; bit 18
inline constexpr uint32_t HKD_AUD_FIFO_ROUTING = 0x2404;  // three 2-bit FIFO source selectors; bit 20
inline constexpr uint32_t HKD_AUD_PATH_ENABLES = 0x240C;  // bits 16, 18, 19, 20, 22
inline constexpr uint32_t HKD_AUD_INT_ENABLE = 0x2418;
inline constexpr uint32_t HKD_AUD_INT_STATUS = 0x241C;
inline constexpr uint32_t HKD_AUD_AP3_THRESHOLD = 0x246C;
inline constexpr uint32_t HKD_AUD_AP3_PTS_OFFSET = 0x2470;
inline constexpr uint32_t HKD_AUD_INDIRECT_PORT = 0x24A0;  // data 0-15, address 16-25, go 26, done 27, mode 28-29
inline constexpr uint32_t HKD_AUD_SYNC_CONTROL = 0x24A8;
inline constexpr uint32_t HKD_AUD_J_THRESHOLD = 0x24AC;
inline constexpr uint32_t HKD_AUD_AP_THRESHOLD = 0x24B4;
inline constexpr uint32_t HKD_AUD_AP_PTS_OFFSET = 0x24B8;
inline constexpr uint32_t HKD_AUD_SYNC_DIFF_HIGH = 0x24BC;
inline constexpr uint32_t HKD_AUD_STREAM_VALUE_A = 0x2540;
inline constexpr uint32_t HKD_AUD_FRAME_POSITION = 0x2544;
inline constexpr uint32_t HKD_AUD_STREAM_VALUE_B = 0x257C;
inline constexpr uint32_t HKD_AUD_PRIMARY_PTS = 0x2580;
inline constexpr uint32_t HKD_AUD_J_PTS_OFFSET = 0x25B4;
inline constexpr uint32_t HKD_AUD_STC_OFFSET = 0x25B8;
inline constexpr uint32_t HKD_AUD_STREAM_INFO = 0x25D0;      // bits 0-4 stream fs code; below 0x40000000 AC-3
inline constexpr uint32_t HKD_AUD_FS_CONTROL = 0x25D4;       // bit 4; bits 7-9 fs source; bits 12-16 fs code
inline constexpr uint32_t HKD_AUD_FRAME_HEADER = 0x25D8;     // bit 31 valid
inline constexpr uint32_t HKD_AUD_DECODER_STATUS = 0x25DC;   // bits 0-1 detected fs; bit 29; bit 30
inline constexpr uint32_t HKD_AUD_WINDOW_FLAGS = 0x25E8;     // bit 15 a window is narrow
inline constexpr uint32_t HKD_AUD_DECODER_CONTROL = 0x2638;  // bit 20 STC-offset load, bit 28 soft reset
inline constexpr uint32_t HKD_AUD_FIFO_SOURCE1 = 0x276C;     // bit 26
inline constexpr uint32_t HKD_AUD_STC0_CONFIG = 0x7108;      // bit 10 STC load from the PCR pending
inline constexpr uint32_t HKD_AUD_STC0_SNAP_BASE = 0x7138;
inline constexpr uint32_t HKD_AUD_STC0_SNAP_EXT = 0x7140;

// Status bits of the audio interrupt register.
inline constexpr uint32_t HKD_AUD_INT_FS_CHANGE = 0x20000;
inline constexpr uint32_t HKD_AUD_INT_DECODER_SYNC = 0x4000;
inline constexpr uint32_t HKD_AUD_INT_SECONDARY_SYNC = 0x1000;
inline constexpr uint32_t HKD_AUD_INT_PRIMARY_SYNC = 0x800;
inline constexpr uint32_t HKD_AUD_INT_DECODER_EVENT = 0x400;

// Bits of the sync-unit enable mask.
inline constexpr uint32_t HKD_SYNC_DECODER = 0x1;
inline constexpr uint32_t HKD_SYNC_PRIMARY = 0x2;
inline constexpr uint32_t HKD_SYNC_SECONDARY = 0x4;
inline constexpr uint32_t HKD_SYNC_THIRD = 0x8;

inline constexpr uint32_t HKD_FS_UNKNOWN = 31;
// Component 5's unsolicited messages (no payload).
inline constexpr uint32_t HKD_ADC_MSG_DECODER_EVENT = 0x00A00020;  // command 1
inline constexpr uint32_t HKD_ADC_MSG_STATUS_CLEAR = 0x00A00060;   // command 3
inline constexpr uint32_t HKD_ADC_MSG_STATUS_SET = 0x00A000A0;     // command 5

// ---- State ----------------------------------------------------------------------------

// One PCM sync unit: 0 the primary output, 1 the third output.
struct HkdAudSyncUnit {
  uint32_t fifoIrqOn;
  uint32_t hwSyncOn;
  uint32_t resyncRequest;  // unit 0: set by clock recovery after a PCR discontinuity
  uint32_t narrow;
  uint32_t wide;
  uint64_t narrowTime;
  uint32_t ptsEventCount;
  uint32_t lastPts;
  uint32_t unlockedCount;
  uint32_t smallOutCount;
  uint32_t jumpCount;
  uint32_t credits;
  uint32_t fifoStarved;
  uint32_t fifoCount;  // FIFO interrupts x 16 plus counted events in the low four bits
  uint32_t syncSnapshot;
  uint32_t inWindowBound;    // 594
  uint32_t narrowThreshold;  // 252
  uint32_t wideThreshold;    // 0xFFFFFFFF
};

// The audio state of the device.
struct HkdAudState {
  uint32_t syncUnitsEnabled;
  uint32_t jSyncThreshold;   // command 11
  uint32_t apSyncThreshold;  // command 29
  uint32_t jPtsOffset;       // command 21
  uint32_t apPtsOffset;      // command 27
  uint32_t ap3PtsOffset;     // command 28
  uint32_t stored12;         // commands 12 and 30: kept, not read
  uint32_t stored30;
  uint32_t primFsCode;
  uint32_t statusClearTicks;
  uint32_t statusClearLimit;
  uint32_t statusSetTicks;
  uint32_t statusSetLimit;
  uint32_t jSettling;
  uint32_t jInWindowCount;
  uint32_t jOutCount;
  uint32_t jMaxCount;
  uint32_t jCredits;
  uint32_t jLastFramePos;
  uint32_t jIdleCount;
  uint32_t jLastEventTime;  // low word of the 27 MHz time of the previous decoder event
  HkdAudSyncUnit unit[2];
};
extern HkdAudState g_hkd_aud;

// ---- Entries --------------------------------------------------------------------------

uint32_t HkiAudIsrInit(tag_HKD_DEVICE_INFO* info);
void HkiAudIsrHandler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void HkiAdcFsDetection(tag_HKD_DEVICE_INFO* info);
uint32_t HkiAudParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);

void FindAudioFifoIntMask(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t* mask);
void SetSpdifIrq(tag_HKD_DEVICE_INFO* info, uint32_t unit, uint32_t on);
void JSyncFilterReset(tag_HKD_DEVICE_INFO* info);
void SetNarrowSyncThreshold(tag_HKD_DEVICE_INFO* info, uint32_t unit);
void SetWideSyncThreshold(tag_HKD_DEVICE_INFO* info, uint32_t unit);
// Frames that fill 4 KB, plus 2; 0 when the header or the rate gives none.
uint32_t FindJSyncMaxCount(tag_HKD_DEVICE_INFO* info);
// Programs the audio clock for a sampling-frequency code.
void SetPrimFs(tag_HKD_DEVICE_INFO* info, uint32_t code);
uint32_t Hkd_GetPrim_FS(tag_HKD_DEVICE_INFO* info);
void Hkd_SetPrim_FS(tag_HKD_DEVICE_INFO* info);
uint32_t HKI_SetAudioStcOffset(tag_HKD_DEVICE_INFO* info, uint32_t offset);
void Hkd_AdcEnableParser(tag_HKD_DEVICE_INFO* info, uint32_t on);
// 1 when the last restored register was written, 0 on a time-out of the port.
uint32_t Hkd_AdcSoftReset(tag_HKD_DEVICE_INFO* info);
// The frequency the audio dividers divide: a PLL's tuned frequency times
// the post divider the status reports with it (1 when it reports none).
inline uint64_t HkdAudPllDividerBase(const HFW_PLL_STATUS& status) {
  return static_cast<uint64_t>(status.dwTunedFrequency) * (status.dwPostSel ? status.dwPostSel : 1u);
}
// A PTS-STC difference: selector 0 secondary output, 2 decoder, 3 primary.
int64_t HkdAudReadSyncDiff(tag_HKD_DEVICE_INFO* info, uint32_t selector);
