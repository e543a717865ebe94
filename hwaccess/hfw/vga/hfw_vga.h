// The VGA sampling-phase search: per capture port, one step per captured
// frame, it programs a candidate phase of the VGA capture PLL (bits 16-20 of
// 0xB90), has frames captured at it, hands pairs of captures to the
// analysing side in user space and narrows the phase from its verdicts
// until it programs and reports the final phase. It does no image analysis
// itself.
//
// Variant 0 programs the phase register itself; variant 1 asks the user side
// to set each phase. Output mode 0 reports both captures of a comparison at
// once, output mode 1 one capture per report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

// Results.
inline constexpr int HFW_VGA_OK = 0;
inline constexpr int HFW_VGA_NOT_INITIALISED = 1;
inline constexpr int HFW_VGA_NULL = 3;  // null device record, or a null event record
inline constexpr int HFW_VGA_WRONG_VARIANT = 4;
inline constexpr int HFW_VGA_BAD_ARGUMENT = 6;  // port or variant above 1, or an unknown event
inline constexpr int HFW_VGA_PHASE_PENDING = 11;

// Events.
inline constexpr uint32_t HFW_VGA_EVENT_FRAME = 0;
inline constexpr uint32_t HFW_VGA_EVENT_RESULT = 1;  // uint32_t* handle of the winning capture
inline constexpr uint32_t HFW_VGA_EVENT_STATUS = 2;  // uint32_t* status
inline constexpr uint32_t HFW_VGA_EVENT_DISCONTINUE = 3;
inline constexpr uint32_t HFW_VGA_EVENT_PHASE_DONE = 4;
inline constexpr uint32_t HFW_VGA_EVENT_PHASE_AGAIN = 5;
inline constexpr uint32_t HFW_VGA_EVENT_START = 6;   // start record (a port's HFW_MODE_INFO)
inline constexpr uint32_t HFW_VGA_EVENT_CONFIG = 7;  // 26-byte configuration block
inline constexpr uint32_t HFW_VGA_EVENT_RESET = 8;
inline constexpr uint32_t HFW_VGA_EVENT_OUTPUT_MODE = 9;  // uint32_t* output mode
inline constexpr uint32_t HFW_VGA_EVENTS = 10;

// Statuses of HFW_VGA_EVENT_STATUS.
inline constexpr uint32_t HFW_VGA_STATUS_FAILED_1 = 1;
inline constexpr uint32_t HFW_VGA_STATUS_FAILED_2 = 2;
inline constexpr uint32_t HFW_VGA_STATUS_ALIKE = 3;       // the captures could not be told apart
inline constexpr uint32_t HFW_VGA_STATUS_FIRST_SEEN = 5;  // output mode 1

// Notification kinds.
inline constexpr uint32_t HFW_VGA_NOTIFY_GET_BUF = 0;      // uint32_t* slot
inline constexpr uint32_t HFW_VGA_NOTIFY_RELEASE_BUF = 1;  // uint32_t* slot
inline constexpr uint32_t HFW_VGA_NOTIFY_ANALYSE = 2;      // HFW_VGA_REPORT*
inline constexpr uint32_t HFW_VGA_NOTIFY_FINAL_PHASE = 3;  // uint32_t* phase
inline constexpr uint32_t HFW_VGA_NOTIFY_SET_PHASE = 4;    // uint32_t* phase
inline constexpr uint32_t HFW_VGA_NOTIFY_TIMEOUT = 6;      // null
inline constexpr uint32_t HFW_VGA_NOTIFY_FAILED = 7;       // null

// Search states.
inline constexpr uint32_t HFW_VGA_IDLE = 0;
inline constexpr uint32_t HFW_VGA_RUNNING = 1;
inline constexpr uint32_t HFW_VGA_STOPPED_REPORTING = 2;
inline constexpr uint32_t HFW_VGA_FINISHED = 3;

// The phase register (the VGA capture PLL's control register): bits 16-20
// the phase, bit 21 the update request, bit 22 the update done.
inline constexpr uint32_t HFW_VGA_PHASE_REG = 0xB90;
inline constexpr uint32_t HFW_VGA_PHASE_SHIFT = 16;
inline constexpr uint32_t HFW_VGA_PHASE_REQUEST = 1u << 21;
inline constexpr uint32_t HFW_VGA_PHASE_DONE = 1u << 22;

// A phase request outstanding for more than this many frames times out.
inline constexpr uint32_t HFW_VGA_TIMEOUT_FRAMES = 1000;

// The record handed to the analysing side with a report; it lies inside the
// port state and keeps its contents between reports.
struct HFW_VGA_REPORT {
  uint32_t dwFirstHandle;
  uint32_t dwSecondHandle;
  uint8_t bFirstPhase;
  uint8_t bSecondPhase;
  uint16_t wStartWord0;  // from the start record
  uint16_t wStartWord1;
  uint32_t dwStartValue;  // the initialisation's value until a start record's
  uint8_t abConfig[26];   // the configuration event's block
};
static_assert(sizeof(HFW_VGA_REPORT) == 48);
static_assert(offsetof(HFW_VGA_REPORT, wStartWord0) == 10 && offsetof(HFW_VGA_REPORT, dwStartValue) == 16);
static_assert(offsetof(HFW_VGA_REPORT, abConfig) == 20);

// (device record, port, variant, kind, data); the result is ignored, except
// that of the capture callback for a capture request (0: a buffer was
// stored in the slot).
using HFW_VGA_CALLBACK = int (*)(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t kind, void* data);

struct HFW_VGA_PORT {
  uint32_t dwInitialised;
  uint32_t dwDiscontinued;   // a stop arrived while a report was out
  uint32_t dwReportPending;  // a report was sent and not answered
  uint32_t dwFrameCounter;   // frames since the current capture step began
  uint32_t dwPort;
  uint32_t dwVariant;
  uint32_t dwFirstSlot;  // handles of the held captures, 0 when empty
  uint32_t dwSecondSlot;
  uint8_t bBest;        // b
  uint8_t bLower;       // a
  uint8_t bUpper;       // c
  uint8_t bStep;        // s
  uint8_t bPhaseCount;  // N
  uint8_t bFinalPhase;
  HFW_VGA_REPORT report;
  uint32_t dwSearchState;
  uint32_t dwStage;  // comparison stage 0, 1 or 2
  uint32_t dwStage0Winner;
  uint32_t dwUnsuccessful;  // unsuccessful statuses
  uint32_t dwOutputMode;
  HFW_VGA_CALLBACK callback;
  HFW_VGA_CALLBACK captureCallback;  // set only by HfwVGA_InitEx
};
extern HFW_VGA_PORT g_VGA_PORTS[2];
// Shared by both ports: a phase request of the user-side variant is
// unanswered; frame events since it was last cleared.
extern uint32_t g_VGA_WAITING;
extern uint32_t g_VGA_TIMEOUT_COUNT;

// 0, 3 null device record, 6 port or variant above 1. Zeroes the port (held
// captures are forgotten, not released) with N = 16.
int HfwVGA_Init(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value, HFW_VGA_CALLBACK callback);
// As HfwVGA_Init, with the callback also as the capture callback.
int HfwVGA_InitEx(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value, HFW_VGA_CALLBACK callback);
void privVGA_InitPort(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value);
// 0, 3 null device record, 6 port or variant above 1, 1 port not
// initialised, 4 another variant, 6 event 10 or more, 3 a null record for
// the events that read one (1, 2, 6, 7, 9).
int HfwVGA_EventHandler(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t event, void* data);

// The phase register's handshake. setVGAPhase: clear the request, write the
// phase (5 bits), set the request; 0. releaseReq: 0 and the request cleared
// once the update is done, else 11 and nothing written. getVGAPhase: the
// phase field; 0, or 3 for a null device record or result.
int HfwPll_setVGAPhase(tag_HKD_DEVICE_INFO* dev, uint32_t phase);
int HfwPll_releaseReq(tag_HKD_DEVICE_INFO* dev);
int HfwPll_getVGAPhase(tag_HKD_DEVICE_INFO* dev, uint32_t* phase);
