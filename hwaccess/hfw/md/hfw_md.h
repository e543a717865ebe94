// Input mode detection: one state machine per capture port, fed by the
// capture interrupt's sync events, the capture service's control events
// and the 10 ms heartbeat. It measures the port's line and field periods,
// sync widths and polarities, waits for 32 equal line counts, matches the
// timing against the television table (LUT_HDTV), the computer table
// (LUT_VESA) and, for VGA inputs, the user table board control loads, and
// tells its client through the callback: a detected mode, a stable timing
// no table holds, or the loss of the mode.
//
// The second argument is the capture port (0 or 1). The state lives in two
// static port records; nothing is allocated and no lock is taken (the
// callers run every entry with interrupts off).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

// Results.
inline constexpr int HFW_MD_OK = 0;
inline constexpr int HFW_MD_NOT_INITIALISED = 1;
inline constexpr int HFW_MD_NULL = 3;
inline constexpr int HFW_MD_BAD_PORT = 6;  // also a threshold below 2

// Input types (chosen by the caller per capture source).
inline constexpr uint32_t HFW_MD_INPUT_OTHER = 0;
inline constexpr uint32_t HFW_MD_INPUT_COMPONENT = 1;
inline constexpr uint32_t HFW_MD_INPUT_VGA = 2;
inline constexpr uint32_t HFW_MD_INPUT_DIGITAL_1 = 3;  // digital capture stream, stream format 1
inline constexpr uint32_t HFW_MD_INPUT_DIGITAL_2 = 4;  // stream format 2
inline constexpr uint32_t HFW_MD_INPUT_HDMI = 5;

// Events.
inline constexpr uint32_t EVENT_SYNC_LOSS = 1;
inline constexpr uint32_t EVENT_SYNC_ACTIVE = 2;
inline constexpr uint32_t EVENT_RESOLUTION_CHANGE = 8;
inline constexpr uint32_t EVENT_INPUT_CHANGE = 16;
inline constexpr uint32_t EVENT_START = 32;
inline constexpr uint32_t EVENT_NO_SIGNAL = 0x40;  // loss code of the time-out
inline constexpr uint32_t EVENT_STOP = 128;

// Notification kinds.
inline constexpr uint32_t HFW_MD_DETECTED = 0;     // HFW_MODE_INFO*
inline constexpr uint32_t HFW_MD_UNSUPPORTED = 1;  // HFW_MODE_MEASUREMENT*
inline constexpr uint32_t HFW_MD_LOST = 2;         // uint32_t* loss code

// Port states.
inline constexpr uint32_t HFW_MD_IDLE = 0;
inline constexpr uint32_t HFW_MD_NO_SIGNAL = 1;
inline constexpr uint32_t HFW_MD_SEARCHING = 2;
inline constexpr uint32_t HFW_MD_LOCKED = 3;

// Mode ids beyond the tables' rows.
inline constexpr uint32_t HFW_MD_UNLISTED_DIGITAL = 0x2FF;
inline constexpr uint32_t HFW_MD_USER_ROW = 0x8000;  // plus the row index

// Mode flags (HFW_MODE_INFO and HFW_MODE_MEASUREMENT).
inline constexpr uint32_t HFW_MD_FLAG_VSYNC_POSITIVE = 1u << 0;
inline constexpr uint32_t HFW_MD_FLAG_HSYNC_POSITIVE = 1u << 1;
inline constexpr uint32_t HFW_MD_FLAG_INTERLACED = 1u << 2;
inline constexpr uint32_t HFW_MD_FLAG_STATUS6 = 1u << 3;

// Registers, port 0 / port 1 (byte offsets in the register aperture).
inline constexpr uint32_t HFW_MD_CONTROL[2] = {0x3C10, 0x3DA0};
inline constexpr uint32_t HFW_MD_CONFIG[2] = {0x3C14, 0x3DA4};
inline constexpr uint32_t HFW_MD_LINE_PERIOD[2] = {0x3C18, 0x3DA8};
inline constexpr uint32_t HFW_MD_FIELD_PERIOD[2] = {0x3C1C, 0x3DAC};
inline constexpr uint32_t HFW_MD_SYNC_WIDTHS[2] = {0x3C20, 0x3DB0};
inline constexpr uint32_t HFW_MD_H_WINDOW[2] = {0x3C24, 0x3DB4};
inline constexpr uint32_t HFW_MD_V_WINDOW[2] = {0x3C28, 0x3DB8};
inline constexpr uint32_t HFW_MD_READBACK[2] = {0x3B54, 0x3BC4};
inline constexpr uint32_t HFW_MD_LINE_TIMING[2] = {0x3B78, 0x3BE8};
inline constexpr uint32_t HFW_MD_DETECTED_TIMING = 0x8B50;
inline constexpr uint32_t HFW_MD_COMPONENT_RESTART = 0x8B08;
inline constexpr uint32_t HFW_MD_FRONT_END_STATUS = 0x8988;
inline constexpr uint32_t HFW_MD_FRONT_END_IDLE = 0xFFFE;  // suppresses the component-input actions

// The measurement clock: 54.1 MHz.
inline constexpr uint32_t HFW_MD_CLOCK_HZ = 54100000;

// The detected-mode record (the callback receives it with a detection; the
// callee copies it).
struct HFW_MODE_INFO {
  uint32_t dwModeId;  // 0 while no mode is known
  uint16_t wHTotal;   // samples per line
  uint16_t wVTotal;   // lines per frame
  int16_t sHStart;
  int16_t sHEnd;
  int16_t sVStart;
  int16_t sVEnd;
  uint32_t dwRefreshRate;       // Hz
  uint32_t dwRefreshRateMilli;  // mHz
  uint32_t dwReserved;          // left 0
  uint32_t dwPixelClock;        // Hz
  uint32_t dwFlags;             // HFW_MD_FLAG_*
  uint8_t bHSyncWidth;          // samples
  uint8_t bVSyncWidth;          // lines
};
static_assert(sizeof(HFW_MODE_INFO) == 40);
static_assert(offsetof(HFW_MODE_INFO, wHTotal) == 4 && offsetof(HFW_MODE_INFO, sHStart) == 8);
static_assert(offsetof(HFW_MODE_INFO, dwRefreshRateMilli) == 20 && offsetof(HFW_MODE_INFO, dwFlags) == 32);
static_assert(offsetof(HFW_MODE_INFO, bHSyncWidth) == 36 && offsetof(HFW_MODE_INFO, bVSyncWidth) == 37);

// The raw measurement, sent with an unsupported-mode notification (the
// caller forwards its 7 words to the user side unchanged).
struct HFW_MODE_MEASUREMENT {
  uint32_t dwLinePeriod;    // register as read
  uint32_t dwFieldPeriod;   // register as read
  uint32_t dwSyncWidths;    // register as read
  uint32_t dwHWindow;       // register as read
  uint32_t dwVWindow;       // register as read
  uint32_t dwFlags;         // HFW_MD_FLAG_* as derived from the status
  uint32_t dwLineExponent;  // n, control bits 24-27
};
static_assert(sizeof(HFW_MODE_MEASUREMENT) == 28);

// A row of the user table (board control's VGA mode table), 44 bytes.
struct HFW_USER_MODE_ROW {
  uint16_t wVTotal;
  uint16_t wVActive;
  uint16_t wVSync;
  uint16_t wVStart;
  uint16_t wUnused8;
  uint16_t wHTotal;
  uint16_t wHActive;
  uint16_t wHSync;
  uint16_t wHStart;
  uint16_t wUnused18;
  uint16_t wRefreshRate;
  uint8_t abUnused22[14];
  uint32_t dwInterlaced;  // interlaced when non-zero
  uint32_t dwUnused40;
};
static_assert(sizeof(HFW_USER_MODE_ROW) == 44);
static_assert(offsetof(HFW_USER_MODE_ROW, wHTotal) == 10 && offsetof(HFW_USER_MODE_ROW, wHStart) == 16);
static_assert(offsetof(HFW_USER_MODE_ROW, wRefreshRate) == 20 && offsetof(HFW_USER_MODE_ROW, dwInterlaced) == 36);

// A row of the built-in tables. Starts and ends count from the leading edge
// of the sync.
struct HFW_MODE_TABLE_ROW {
  uint32_t dwModeId;
  uint16_t wHTotal, wVTotal, wHStart, wHEnd, wVStart, wVEnd, wHActive, wVActive;
  uint32_t dwRefreshRate;
  uint32_t dwFlags;  // bit 0 vertical sync positive, bit 1 horizontal sync positive, bit 2 interlaced
  uint8_t bVSyncWidth;
  uint8_t bHSyncWidth;
  uint8_t bMatch;  // computer table: bit 0 an alternative by sync polarity, bit 1 compared by horizontal sync width
};
inline constexpr uint8_t HFW_MD_MATCH_POLARITY = 1u << 0;
inline constexpr uint8_t HFW_MD_MATCH_HSYNC = 1u << 1;
inline constexpr uint32_t HFW_MD_HDTV_ROWS = 15;
inline constexpr uint32_t HFW_MD_VESA_ROWS = 53;
extern const HFW_MODE_TABLE_ROW LUT_HDTV[HFW_MD_HDTV_ROWS];
extern const HFW_MODE_TABLE_ROW LUT_VESA[HFW_MD_VESA_ROWS];

// The callback, stored at initialisation: (device record, port, kind, data).
// Its result is ignored; the data is valid only during the call.
using HFW_MD_CALLBACK = int (*)(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t kind, void* data);

// One capture port's state, zeroed by initialisation.
struct HFW_MODE_DETECT_PORT {
  uint32_t dwInitialised;
  uint32_t dwPort;
  HFW_MODE_INFO info;
  uint32_t dwInputType;
  uint32_t dwState;
  uint32_t dwTimeout;        // ms
  uint32_t dwFieldRangeExp;  // configuration bits 0-3
  uint32_t dwLineRangeExp;   // configuration bits 8-11
  uint32_t dwConfigBits28;   // configuration bits 28-29
  uint32_t dwLineAccExp;     // control bits 24-27
  uint32_t dwTimer;          // ms of searching, or since locking (up to 500)
  uint32_t dwStableCount;
  uint32_t dwLastLineCount;
  uint32_t dwComponentLossCount;
  HFW_MODE_MEASUREMENT measurement;
  const HFW_USER_MODE_ROW* pUserLut;
  uint32_t dwUserRows;
  HFW_MD_CALLBACK callback;
};
extern HFW_MODE_DETECT_PORT g_MD_PORTS[2];

// Prepares a port (detection stays stopped): 0, 3 device record or callback
// null, 6 port above 1.
int HfwModeDetect_Init(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t input_type, HFW_MD_CALLBACK callback);
// Keeps the address and row count of the port's user table: the rows stay
// the caller's and are read in interrupt context while detection runs, so
// they must live as long as the port (memory the capture service owns, not
// a message buffer). 0, 6 port above 1, 1 port not initialised.
int HfwModeDetect_LoadUserLUT(uint32_t port, const HFW_USER_MODE_ROW* rows, uint32_t row_count);
// One event; the argument points to the new input type for
// EVENT_INPUT_CHANGE (null is refused with 3) and is not read otherwise.
// 0 (also for an unknown event), 3, 6, 1.
int HfwModeDetect_EventHandler(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t event, void* argument);
// Where the port's mode-detect interrupts lie: block 8, and the mask of
// flag bits 0-3 as bits 9, 10, 12, 11 (port 1: 25, 26, 28, 27).
int HfwModeDetect_GetIrqRegister(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t flags, uint32_t* block,
                                 uint32_t* mask);
// Field-range exponent 15 with a new range request. 0, 3, 6 (port above 1
// or value below 2), 1.
int HfwModeDetect_SetThreshold(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t value);
// One periodic step of both ports (elapsed in ms).
void HfwModeDetect_HeartBeat(tag_HKD_DEVICE_INFO* dev, uint32_t elapsed);

// Library internals.
int fwModeDetect_CheckValid(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p);
int fwModeDetect_GetModeInfo(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p);
int fwModeDetect_CheckUserLUT(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p);
void fwModeDetect_ClrFlags(tag_HKD_DEVICE_INFO* dev, uint32_t port);
int checkRefreshRate(uint32_t rate, uint32_t field_period);
