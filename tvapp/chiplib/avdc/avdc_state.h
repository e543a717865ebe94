// The analogue video decoder component's records and its internal calls.
//
// `AvdcContext` (one per chip, in the shared frame block, seen by every
// process) holds the open counts and one `AvdcInstance` per hardware
// instance; `AvdcProcessContext` (one per process and chip, in the process
// context) holds the process's counts, its mutexes and one
// `AvdcProcessInstance` per hardware instance, which is what a handle
// points at.
//
// Locks: `MutexHandle` (named per chip) guards the counts and the shared
// instance fields; `FwMutexID` (named per chip) is held around every host
// command and is the innermost lock; `InstMutexHandle` (unnamed) guards a
// process instance's callback fields and `vdecRunning`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/avdc/vdec/vdec_types.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Shared records ------------------------------------------------------------------------

inline constexpr int kAvdcInstances = 2;
inline constexpr int kAvdcEventTimes = 13;  // lock ... SCART fast blanking always high

struct AvdcMemBuffer {
  uint32_t size;  // 0: none
  uint32_t align;
  uint32_t offs;
  uint32_t alloctype;
  void* pBlock;
};
static_assert(sizeof(AvdcMemBuffer) == 20);

struct AvdcInputSource {
  uint32_t connectorType;  // 1..28, 0 none
  uint32_t connectorNum;
  uint32_t videoStandard;
};

struct AvdcInstance {
  uint32_t RefCount;
  uint32_t HwInstance;
  uint32_t ShareMode;
  uint32_t BusType;
  uint32_t DevAddr;
  uint32_t AddrMode;
  uint32_t I2cPort;
  uint32_t IsStreaming;
  uint32_t Status;  // 32 opened, 64 running, 128 stopped
  uint32_t Type;    // 1 VDEC, 6 component/VGA
  uint32_t CombBuffs;
  uint32_t CombHandledByApplication;
  uint32_t Comb1MemChan;
  void* pComb1;
  uint32_t pComb1offset;
  uint32_t Comb2MemChan;
  void* pComb2;
  uint32_t pComb2offset;
  uint32_t Comb3MemChan;
  void* pComb3;
  uint32_t pComb3offset;
  uint32_t pad;
  alignas(8) uint64_t EventTime[kAvdcEventTimes];  // each read and written in one access
  uint64_t reservedTime[2];
  AvdcInputSource inputSource;
  uint32_t connectorChanged;
  uint32_t motionDetect;
  AvdcMemBuffer mdBuf[1];
  uint32_t noiseReduction[3];  // LumaCoringHFN, AdptCcromaNR, AdptClumaNR
  uint32_t combThreshold[4];   // AdjLnSimiliarity2D, NonAdjLnSimiliarity2D, AdjFrameSimilarity3D, MotionThreshold3D
  uint32_t combFilter;
  uint32_t snrThresholdLow;
  uint32_t snrThresholdHigh;
  uint32_t configFlags;
  uint32_t configAutoGain;
  uint32_t configSampleRate;
  uint32_t configDebugOut;
  uint32_t vdecMode;  // 0 off, 1 composite/S-video, 2 component, 3 graphics
  uint32_t stateInfo;
  uint32_t memChan;
  uint32_t MemBuffCount;
  uint32_t IsConnected;
  HWL_HANDLE outputHandle;
  uint32_t detectStandardMask;
  uint32_t reserved;
};
static_assert(offsetof(AvdcInstance, Status) == 32 && offsetof(AvdcInstance, pComb1) == 52);
static_assert(offsetof(AvdcInstance, EventTime) == 88, "the event times lie on 8-byte boundaries");
static_assert(offsetof(AvdcInstance, inputSource) == 208 && offsetof(AvdcInstance, mdBuf) == 228);
static_assert(offsetof(AvdcInstance, vdecMode) == 304 && offsetof(AvdcInstance, detectStandardMask) == 328);
static_assert(sizeof(AvdcInstance) == 336);

struct AvdcContext {
  uint32_t RefCount;
  uint32_t MonitorThreadOwner;
  uint32_t reserved[2];
  AvdcInstance instance[kAvdcInstances];
};
static_assert(offsetof(AvdcContext, instance) == 16);
static_assert(sizeof(AvdcContext) == kHwlFramexAvdc.record_bytes, "the frame block's room for the context");
static_assert(kHwlFramexAvdc.offset % alignof(AvdcContext) == 0,
              "the context lies on its alignment in the frame block");

inline AvdcContext* Avdc_FrameContext(HWLFramex* frame) {
  return reinterpret_cast<AvdcContext*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexAvdc.offset);
}

// stateInfo bits.
inline constexpr uint32_t kAvdcStateDetectPending = 0x1;
inline constexpr uint32_t kAvdcStateLocked = 0x10;
inline constexpr uint32_t kAvdcStateRunning = 0x20;
inline constexpr uint32_t kAvdcStateAutoDetect = 0x100;
inline constexpr uint32_t kAvdcStateServiceOwned = 0x200;
inline constexpr uint32_t kAvdcStateDecimator0 = 0x400;
inline constexpr uint32_t kAvdcStateDecimator1 = 0x800;
inline constexpr uint32_t kAvdcStateRestartDetect = 0x1000;

inline constexpr uint32_t kAvdcStatusOpened = 32;
inline constexpr uint32_t kAvdcStatusRunning = 64;
inline constexpr uint32_t kAvdcStatusStopped = 128;

inline constexpr uint32_t kAvdcTypeVdec = 1;
inline constexpr uint32_t kAvdcTypeYprpb = 6;

// Events reported directly.
inline constexpr uint32_t kAvdcEventStarted = 0x8;
inline constexpr uint32_t kAvdcEventStopped = 0x10;

// ---- Per-process records -----------------------------------------------------------------

struct AvdcProcessContext;

struct AvdcProcessInstance {
  uint32_t Signature;  // 0x08000000 while open
  uint32_t RefCount;
  uint32_t HwInstance;
  AvdcProcessContext* pProcessContext;
  HwlProcessContext* chip;
  uint32_t InstMutexHandle;
  uint32_t CallbackFreq;  // ms
  VyrCore_TaskId taskCallbackThrdID;
  HwlAvdcEventCallback cBack;
  void* userContext;
  uint32_t Events;
  uint32_t pad;
  uint64_t EventSnapshot[kAvdcEventTimes];
  uint32_t vdecRunning;
  uint32_t reserved;
};
static_assert(offsetof(AvdcProcessInstance, EventSnapshot) == 48 && sizeof(AvdcProcessInstance) == 160);

struct AvdcProcessContext {
  uint32_t RefCount;
  uint32_t reserved;
  AvdcProcessInstance instance[kAvdcInstances];
  AvdcContext* avdcContext;
  uint32_t MutexHandle;
  uint32_t FwMutexID;
  uint32_t FwMutexName;
  uint32_t eventThrdID;
  uint32_t mutexThrdID;
  uint32_t mutexThrdName;
  VyrCore_TaskId taskThrdID;
  uint32_t mThrdStatus;
  uint32_t thrdCommand;  // one character
  uint32_t bMonitorActive;
  uint32_t MonitorThreadOwner;
};
static_assert(offsetof(AvdcProcessContext, avdcContext) == 328 && sizeof(AvdcProcessContext) == 376);

// The decoder's area of the process context: a member of its own.
static_assert(sizeof(AvdcProcessContext) == kHwlAvdcProcessBytes);

inline AvdcProcessContext* Avdc_ProcessData(HwlProcessContext* chip) {
  return reinterpret_cast<AvdcProcessContext*>(chip->avdc);
}

inline constexpr uint32_t kAvdcSignature = HwlTypeWord(HWL_AVDC);
inline constexpr uint32_t kAvdcPrintModule = HWL_AVDC;

constexpr uint32_t AvdcMutexKey(uint32_t chip) { return 0x68776c40u + chip; }
constexpr uint32_t AvdcMonitorMutexKey(uint32_t chip) { return 0x68776c41u + 7 * chip; }
constexpr uint32_t AvdcFwMutexKey(uint32_t chip) { return 0x68776c42u + 7 * chip; }

// The format-detected messages' registration: the component's word.
constexpr uint32_t AvdcCollectWord(uint32_t hw_instance) { return 0x1000000u | hw_instance << 13; }
inline constexpr uint32_t kAvdcCollectMask = 0x7e00000u;

// Kernel commands (command field = hardware instance << 8 | command).
inline constexpr uint32_t kAvdcKernelSetMode = 1;
inline constexpr uint32_t kAvdcKernelFormatDetected = 3;  // received: the detected standard
inline constexpr uint32_t kAvdcKernelAgc = 14;            // AGC code, gain, monitor enable
inline constexpr uint32_t kAvdcKernelSetSampleRate = 12;  // component path's ADC rate; one-word reply
inline constexpr uint32_t kAvdcKernelGetSampleRate = 13;
inline constexpr uint32_t kAvdcKernelInputFormat = 2;
inline constexpr uint32_t kAvdcKernelUserStandard = 15;
inline constexpr uint32_t kAvdcKernelHtotal = 16;
inline constexpr uint32_t kAvdcKernelTriggerFormat = 17;
inline constexpr uint32_t kAvdcKernelPayloadWords = 20;
constexpr uint32_t AvdcKernelWord(uint32_t hw_instance, uint32_t command) {
  return 0x80000000u | HWL_AVDC << 21 | (hw_instance << 8 | command) << 5 | kAvdcKernelPayloadWords;
}
static_assert(AvdcKernelWord(0, 2) == 0x81000054u && AvdcKernelWord(1, 15) == 0x810021f4u);

// Comb and motion buffers.
inline constexpr uint32_t kAvdcCombBytes = 810016;  // 0xC5C20
inline constexpr uint32_t kAvdcCombAlign = 128;
inline constexpr uint32_t kAvdcCombFlags = 33;
inline constexpr uint32_t kAvdcMotionBytes = 160000;
inline constexpr uint32_t kAvdcMotionAlign = 256;
inline constexpr uint32_t kAvdcMotionType = 3;

// ---- Internal calls -------------------------------------------------------------------------

// The open process instance behind a handle, or null (logging
// "<entry>: Invalid handle\r\n" when `entry` is given).
AvdcProcessInstance* Avdc_Handle(HWL_HANDLE handle, const char* entry);
// A handle as the entry traces print it, a decimal number.
inline int Avdc_HandleNumber(HWL_HANDLE handle) { return static_cast<int>(reinterpret_cast<uintptr_t>(handle)); }
AvdcInstance* Avdc_Shared(const AvdcProcessInstance* pi);

// One host command to the engine module of the instance's type, under the
// host-command mutex: 0, 0x08000001 for any engine refusal, 3 or 7.
int AvdcHfwVdec_HostCommand(HWL_HANDLE handle, vdec::HfwVdecHostCmd* frame);
// Sends a zeroed frame with the words; the frame comes back in *out when given.
int Avdc_Command(HWL_HANDLE handle, uint32_t cmd, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0, uint32_t p4 = 0,
                 vdec::HfwVdecHostCmd* out = nullptr);
// The engine context of a handle's instance.
vdec::HfwVdecContext Avdc_EngineContext(const AvdcProcessInstance* pi);
// A kernel message of the decoder (20 payload words, the given ones first).
int Avdc_KernelSend(const AvdcProcessInstance* pi, uint32_t command, const uint32_t* words, uint32_t count);

int Avdc_SetMode(HWL_HANDLE handle, uint32_t mode, uint32_t connector);
int Avdc_HwlConnectorToVdecConnector(uint32_t connector, uint32_t* out, HWL_HANDLE handle);
int Avdc_IsSourceCVBS(HWL_HANDLE handle);
// The process's connector table: the row of a connector, or null.
HwlAvdcConnectorSetup* Avdc_ConnectorRow(uint32_t connector);
// Restores the initial rows (for tests of a fresh process).
void Avdc_ResetConnectorTable();
uint32_t Avdc_PinToAdc(int32_t pin);
uint32_t Avdc_PinToVdecInput(int32_t pin);
int32_t Avdc_VdecInputToPin(uint32_t input);

int Avdc_ReserveAdc(HWL_HANDLE handle, uint32_t reserve);
int Avdc_VdecStart(HWL_HANDLE handle);
int Avdc_VdecStop(HWL_HANDLE handle);
// The records of a running (64, state bit 0x20, the handle's vdecRunning)
// or stopped engine (128, bits 0x20 and 0x10 clear).
void Avdc_SetEngineBooks(AvdcProcessInstance* pi, bool running);
int Avdc_AutoDetectionStart(HWL_HANDLE handle, uint32_t flag);
int Avdc_AutoDetectionStop(HWL_HANDLE handle);
int Avdc_UpdateMotionDetect(HWL_HANDLE handle);
int Avdc_AllocateMemoryBuffer(HWL_HANDLE handle, AvdcMemBuffer* buffer, const char* name);
int Avdc_FreeMemoryBuffer(HWL_HANDLE handle, AvdcMemBuffer* buffer);
int Avdc_UpdateCombFilter(HWL_HANDLE handle);
int Avdc_TriggerFormatDetected(HWL_HANDLE handle);
// The process-wide comb-buffer preset (HwlAvdc_SetCombBuffer without a handle).
struct AvdcCombPreset {
  uint32_t use;
  uint32_t offset[3];
};
AvdcCombPreset& Avdc_CombPreset();
// Frees the comb buffers Open allocated itself (never application blocks),
// logging each with the format when one is given.
void Avdc_FreeOwnCombBuffers(HwlProcessContext* chip, AvdcInstance* in, const char* log_format);

// ---- The monitoring half (avdc_monitor.cpp) -------------------------------------------------

// Avdc_ProcessService's answers.
inline constexpr int kAvdcServiceNone = 0;
inline constexpr int kAvdcServiceLock = 2;      // the lock state may have changed
inline constexpr int kAvdcServiceInput = 3;     // input-signal detection finished
inline constexpr int kAvdcServiceStandard = 4;  // standard detection finished
// The callback thread's period while no caller has set one.
inline constexpr uint32_t kAvdcDefaultCallbackFreqMs = 20;

int Avdc_UpdateAGC(HWL_HANDLE handle);
int AvdcTriggerCallback(HWL_HANDLE handle, uint32_t event);
void AvdcEventCounter(HWL_HANDLE handle, uint32_t event);
int AvdcMonitorThreadEnable(HWL_HANDLE handle, uint32_t enable);
int AvdcCallbackFreqThreadEnable(HWL_HANDLE handle, uint32_t enable);
int Avdc_ProcessService(HWL_HANDLE handle);
int AvdcLockRetry(HWL_HANDLE handle, uint32_t attempts, uint32_t threshold, uint32_t pause_ms);
int AvdcLock(HWL_HANDLE handle);
void Avdc_MsgDispatcher(void* context, uint32_t word, uint32_t* payload);

// ---- SCART fast-blanking routines (avdc_input.cpp) -----------------------------------------

// True on the chip whose SCART fast blanking the engine serves.
bool Avdc_ScartChip();
int Avdc_GetScartFbStatus(HWL_HANDLE handle, uint32_t* first, uint32_t* second);
// absent: 0 when a signal of the type is present, 1 when not.
int Avdc_CheckScartSignal(HWL_HANDLE handle, uint32_t type, uint32_t* absent);
int Avdc_GetScartFbInputState(HWL_HANDLE handle, uint32_t* state);
