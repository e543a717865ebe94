// The standby micro-controller link on /dev/ttyS1: 12-byte frames (bcm.h's
// SbmFrame) at 115200 baud, 8N1, raw.
//
// Requests go out one at a time: uart_Send holds the send mutex from the
// write until the acknowledge (0xE0) or 200 ms have passed; the receive
// thread is the only reader of the line and hands each answer to the
// waiting sender through the answer buffer and the reply event. It runs
// every notification (front-panel keys, SCART, timers, CEC fragments,
// factory remote codes ...) on its own thread and posts the board events,
// for ever: a read that fails restarts the frame and is tried again after
// a short pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/BCM/bcm.h"

inline constexpr const char kSbmPort[] = "/dev/ttyS1";
inline constexpr uint32_t kSbmSendMutexKey = 0xabba4203;
inline constexpr uint32_t kSbmReplyEventKey = 0xfeed4203;
// How long a request waits for its answer (ticks of 10 ms: 200 ms).
inline constexpr int32_t kSbmReplyTimeout = 20;
// After a read of the line that gave no byte, the receive thread waits this
// long (board clock) before it reads again; a line that gave the end of the
// file (hung up) is opened anew first.
inline constexpr uint32_t kSbmReadRetryUs = 100000;

inline constexpr uint8_t SBM_FRAME_START = 0xF0;
inline constexpr uint8_t SBM_FRAME_END = 0xFF;

// Message types from the micro-controller.
enum : uint8_t {
  SBM_MESSAGE_NOTIFYKEY = 0xC0,
  SBM_MESSAGE_NOTIFYSCARTCHANGED = 0xC2,
  SBM_MESSAGE_NOTIFYDSTTIMER = 0xC3,
  SBM_MESSAGE_NOTIFYWEEKLYTIMER = 0xC4,
  SBM_MESSAGE_NOTIFYHDMICEC = 0xC5,
  SBM_MESSAGE_FACTORY = 0xC7,
  SBM_MESSAGE_NOTIFY = 0xC8,
  SBM_MESSAGE_NOTIFYDEBUG = 0xD0,
  SBM_MESSAGE_ACK = 0xE0,
  SBM_MESSAGE_FAIL = 0xE1,
  SBM_MESSAGE_DEBUGDUMP = 0xE2,
};

// Request types the set sends.
enum : uint8_t {
  SBM_REQ_POWER_STATE = 0x00,
  SBM_REQ_GET_POWER_STATE = 0x01,
  SBM_REQ_SOURCE = 0x04,
  SBM_REQ_SET_TIME = 0x06,
  SBM_REQ_GET_TIME = 0x07,
  SBM_REQ_RUNNING = 0x08,
  SBM_REQ_SET_DPMS = 0x0A,
  SBM_REQ_GET_DPMS = 0x0B,
  SBM_REQ_SET_FP_LOCK = 0x0C,
  SBM_REQ_GET_FP_LOCK = 0x0D,
  SBM_REQ_GET_VERSION = 0x0F,
  SBM_REQ_GET_POWER_ON_REASON = 0x11,
  SBM_REQ_SWITCH = 0x16,
  SBM_REQ_SET_TIMER = 0x1C,
  SBM_REQ_GET_TIMER = 0x1D,
  SBM_REQ_SET_DST = 0x1E,
  SBM_REQ_AUDIO_MUTE = 0x20,
  SBM_REQ_HDMI_PORT = 0x22,
  SBM_REQ_STATUS_PAIR = 0x23,
  SBM_REQ_HDMI_STATUS = 0x25,
  SBM_REQ_GATE = 0x36,
  SBM_REQ_RUN_IN = 0x4A,
  SBM_REQ_GET_RUN_IN = 0x4B,
  SBM_REQ_CHANNEL_TUNED = 0x70,
  SBM_REQ_CHANNEL_KIND2 = 0x71,
  SBM_REQ_CHANNEL_KIND1 = 0x72,
  SBM_REQ_HDMI_OUT_FORMAT = 0x73,
  SBM_REQ_POWER_OFF_REASON = 0x80,
  SBM_REQ_RESET = 0x81,
  SBM_REQ_131 = 0x83,
  SBM_REQ_BYTES = 0x84,
  SBM_REQ_CEC = 0xC5,
};

// Why the set was powered on (answer byte 1 of request 17).
enum : uint8_t {
  SBM_POWERONREASON_IR = 1,
  SBM_POWERONREASON_FP = 2,
  SBM_POWERONREASON_VSYNC = 3,
  SBM_POWERONREASON_TIMEREXPIRED = 4,
  SBM_POWERONREASON_FORCEON = 5,
  SBM_POWERONREASON_SCART0INSERT = 7,
  SBM_POWERONREASON_SCART1INSERT = 8,
  SBM_POWERONREASON_RESETHOST = 9,
  SBM_POWERONREASON_CORVANEWATCHDOG = 10,
  SBM_POWERONREASON_HDMICEC = 11,
};

// The checksum byte of a frame: the negated sum of its type and payload.
uint8_t bcm_sbm_Checksum(const SbmFrame& frame);
// {0xF0, type, payload (zeros where null), checksum, 0xFF}.
SbmFrame bcm_sbm_MakeFrame(uint8_t type, const uint8_t* payload8);

// Serial-line set-up shared with the factory port: the speed (9600, 19200,
// 38400, 57600 or 115200; any other keeps the current one), 8N1, receiver
// on, modem lines and flow control off, raw input and output, reads that
// return after one byte; both directions flushed.
void bcm_uart_Configure(int fd, uint32_t baud);

// The receive thread's frame assembly: a byte before a frame's start
// (0xF0) is dropped, twelve bytes from it make a frame, which is handled
// (notifications posted, an answer handed to the waiting sender) when its
// end byte and checksum hold. The reader's `have` bytes are the frame so far.
struct BcmSbmFrameReader {
  uint8_t bytes[sizeof(SbmFrame)];
  size_t have;
};
void bcm_sbm_ReceiveByte(BcmSbmFrameReader* reader, uint8_t byte);

// Creates the send mutex and the reply event and starts the receive thread.
void bcm_sbm_Init();
// Ends the receive thread, deletes the event and the mutex, closes the line.
void bcm_sbm_Terminate();

// Sends the frame and waits at most 200 ms for its acknowledge: 1 when it
// came (the whole acknowledge frame is copied into `answer`, which may be
// null), 0 for no answer, a refusal (0xE1) or a failed write.
int uart_Send(const SbmFrame* frame, SbmFrame* answer);
// Host: how long a request waits for its acknowledge, in ticks of 10 ms (0
// or less: kSbmReplyTimeout again). Tests that run the controller's
// simulator on the real clock of a busy host give it longer than the link's
// 200 ms to answer, where the wait's length is not what they test.
void bcm_sbm_HostSetReplyTimeout(int32_t ticks);

// {type, payload byte 0 = value}: 1 acknowledged, 0 not.
int bcm_sbm_Request(uint8_t type, uint8_t value);
int bcm_sbm_RequestOk(uint8_t type, uint8_t value);
// {type}: 1 and *out = the answer's payload byte 1, or 0 and *out = 0.
int bcm_sbm_RequestRead(uint8_t type, uint8_t* out);
// Any request with its payload: the result of uart_Send.
int bcm_sbm_RequestPayload(uint8_t type, const uint8_t* payload8, SbmFrame* answer);
// Request 8 five times in a row whatever the outcome, 5 ms apart after
// each attempt that was not acknowledged.
void bcm_sbm_Request08(uint8_t value);

// The power-off reason: stored (1), sent last in standby as request 128.
int bcm_sbm_StorePowerOffReason(uint8_t reason);
int bcm_sbm_SendPowerOffReason();
// Request 17: 1 with the reason and its extra byte, or 0 with both 0.
int bcm_sbm_GetPowerOnReason(uint8_t* reason, uint8_t* extra);
// The real-time clock (request 6, refused for 0; request 7). 1 or 0.
int bcm_sbm_SetSystemTime(uint32_t seconds);
int bcm_sbm_GetSystemTime(uint32_t* seconds);
// Wake-up timers (requests 28 and 29); the record reads {a, b, c, d} (0s
// when not acknowledged). 1 or 0.
int bcm_sbm_SetTimer(uint8_t id, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
int bcm_sbm_GetTimer(uint8_t id, uint32_t* record4);
// Daylight saving (request 30): time and 16-bit value, or all zeros for time 0.
int bcm_sbm_SetDST(uint32_t time, uint32_t value);
// Sends a CEC message in fragments of type 0xC5. 1 or 0 (0 without sending
// for a length of 16 or more).
int bcm_sbm_WriteHdmiCecMsg(const BcmCecMessage* message);
// Request 34: the line of HDMI port 0 to 2 (the answer is not looked at).
void bcm_sbm_SetHdmiPortLine(uint8_t port, uint8_t value);
// Request 35: the status pair of the VGA and SCART checks. 1 or 0 (both 0).
int bcm_sbm_GetStatusPair(uint8_t* first, uint8_t* second);
// Request 37: 0 acknowledged (status = answer byte 1), 2 not.
int bcm_sbm_GetHdmiStatus(uint8_t value, uint8_t* status);
// The tuning state: kind 3 sends request 112 with the two numbers, 2 request
// 113, 1 request 114; any other kind sends nothing and gives 1.
int bcm_sbm_NotifyChannelStatus(uint32_t kind, uint16_t major, uint32_t minor24);
// Request 132 with up to 8 bytes.
int bcm_sbm_SendBytes(const uint8_t* bytes, uint32_t count);

// The factory's run-in (burn-in) mode: request 74 and the run-in picture.
void bcm_sbm_RunInStart();
void bcm_sbm_RunInStop();
// The run-in picture: its thread runs while the active flag is set (one
// thread at a time); Stop clears the flag, gives the thread a second to
// restore the picture and waits for its end. End (the board's end) ends it
// at once, in its pause or after the picture call under way, the picture
// restored and its handle closed when it returns.
void bcm_runin_Start();
void bcm_runin_Stop();
void bcm_runin_End();
bool bcm_runin_IsActive();
