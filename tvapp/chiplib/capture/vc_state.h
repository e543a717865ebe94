// The video capture component's records: the instance record behind every
// handle (`VcInstance`, one per capture unit and process), the component's
// per-process area of the process context (`VcProcessData`) and its names,
// modes and result codes. The shared record of every chip (`VcSharedData`
// with its two `VcUnitShare` unit records) is laid out in the frame block's
// header, hwaccess/uapi/hwl_framex.h, because the kernel's per-process
// clean-up lowers its counters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_thread.h"

// ---- Names, modes and codes ----------------------------------------------------------

// Bits of the name word of HwlVc_Open: the capture types (0: those the
// unit's capture control has on), the unit and the data bus.
inline constexpr uint32_t HWL_VC_VIDEO = 0x1;
inline constexpr uint32_t HWL_VC_VBI = 0x2;
inline constexpr uint32_t HWL_VC_ANC = 0x4;
inline constexpr uint32_t kVcTypeBits = 0xF;
inline constexpr uint32_t HWL_VC_NAME_0 = 0x10;
inline constexpr uint32_t HWL_VC_NAME_1 = 0x20;
inline constexpr uint32_t kVcNameBits = 0xF0;
inline constexpr uint32_t HWL_VC_PORT_LBUS = 0x100;
inline constexpr uint32_t HWL_VC_PORT_HBUS = 0x200;
inline constexpr uint32_t kVcPortBits = 0xF00;

inline constexpr uint32_t kVcTypeWord = HwlTypeWord(HWL_VC);  // 0x14000000 while the instance holds a type
inline constexpr uint32_t kVcUnits = 2;

// Sharing modes: 0 shared, 1 exclusive; any other value is a private tag
// that later openers must repeat.
inline constexpr uint32_t kVcModeShared = 0;
inline constexpr uint32_t kVcModeExclusive = 1;

// Result codes of the component (component 20 in the top byte).
inline constexpr int HWL_VC_ERROR_PORT_UNAVAILABLE = 0x14000001;
inline constexpr int HWL_VC_ERROR_INVALID_OPEN_MODE = 0x14000002;
inline constexpr int HWL_VC_ERROR_INVALID_SETUP = 0x14000003;
inline constexpr int HWL_VC_ERROR_NOT_ENOUGH_BUFFERS = 0x14000004;
inline constexpr int HWL_VC_ERROR_ALREADY_REGISTERED = 0x14000005;
inline constexpr int HWL_VC_ERROR_BUFFER_NOT_FOUND = 0x14000006;
inline constexpr int HWL_VC_ERROR_INVALID_BUS = 0x14000007;
inline constexpr int HWL_VC_ERROR_BUS_MISMATCH = 0x14000008;
inline constexpr int HWL_VC_ERROR_DATA_LOST = 0x1400000A;
// Plain codes of the component besides the frame's.
inline constexpr int kVcErrorOutOfRange = 10;      // a first-field position above 0x3FFF; a bad unit's one-shot
inline constexpr int kVcErrorStillConnected = 16;  // HWL_ERROR_STILL_CONNECTED
inline constexpr int kVcErrorStreaming = 18;       // the unit captures
inline constexpr int kVcErrorUnsupported = 21;
inline constexpr int kVcErrorNotInitialized = 26;  // HWL_ERROR_NOT_INITIALIZED: colour conversion with the scaler off
inline constexpr int kVcErrorFailed = 27;          // a failed exchange, a unit out of range, no free slot

// The component's named lock, common to every process of the chip: the
// bytes 'h', 'w', 'l', 0xA0.
inline constexpr uint32_t kVcSharedLockKey = 0x68776CA0;

// The capture block's bit in the first power group.
inline constexpr uint32_t kVcPowerBlock = 0x40000;

// Capture states of an instance.
inline constexpr uint32_t kVcStopped = 0;
inline constexpr uint32_t kVcStarted = 1;
inline constexpr uint32_t kVcStartedNoDisplay = 2;

// ---- Callbacks ------------------------------------------------------------------------------

// A capture interrupt of one kind: (the kind's user word).
using VcInterruptCallback = void (*)(void* cookie);
// A notification carrying a data word: (user word, payload word 0, payload).
using VcDataCallback = void (*)(void* cookie, uint32_t value, uint32_t* payload);
// A new input size (both 0: lost).
using VcFormatCallback = void (*)(uint32_t width, uint32_t height, void* cookie);
// An H/V delay report.
using VcHvDelayCallback = void (*)(void* handle, void* cookie, uint32_t value0, uint32_t value1, uint32_t value2);
// A VGA phase-detection report: (user word, the three status words).
using VcVgaCallback = void (*)(void* cookie, uint32_t* status);
// A mode-detection report: (user word, the 12-word report, two values of the report's kind).
using VcModeDetectCallback = void (*)(void* cookie, uint32_t* report, uint32_t a, uint32_t b);
// A held capture buffer: (the capture handle, the buffer's address or 0, user word).
using VcBufferCallback = void (*)(void* handle, uint32_t address, void* cookie);

// ---- The instance record --------------------------------------------------------------------

inline constexpr uint32_t kVcMaxBuffers = 8;
inline constexpr uint32_t kVcMaxOneShotBuffers = 4;
inline constexpr uint32_t kVcInterruptKinds = 9;
inline constexpr uint32_t kVcOverlaySlots = 3;
inline constexpr uint32_t kVcDisplaySlots = 2;

struct VcProcessData;

inline constexpr uint32_t kVcOpenNames = 4;
struct VcOpenName {
  uint32_t name;  // 0: free
  uint32_t count;
};

// The frames of a VGA phase analysis.
struct VcVgaPhaseFrames {
  uint32_t first_offset;  // video-memory offsets, 0: no frame
  uint32_t second_offset;
  uint8_t phase;
  uint8_t second_phase;  // always 0
  uint16_t width;
  uint16_t height;
  uint16_t reserved;
  uint32_t format;  // 0: 32-bit pixels
};
static_assert(sizeof(VcVgaPhaseFrames) == 20);

// One per capture unit and process; a handle points at it. Words unless
// said; the order is the record's.
struct VcInstance {
  uint32_t Unit;        // what HwlVc_GetInstanceName reports
  uint32_t NameWord;    // the latest Open's name (the hardware-resource value, shifted left 16)
  uint32_t VideoOpens;  // opens of each type through this record in this process
  uint32_t VbiOpens;
  uint32_t AncOpens;
  uint32_t VideoOpen;  // the record holds the type
  uint32_t VbiOpen;
  uint32_t AncOpen;
  uint32_t VideoSinkType;  // 13 while the video goes to an overlay
  uint32_t VideoSinkTypes[kVcOverlaySlots];
  uint32_t VbiSinkType;  // 9 while the VBI output goes to a display
  uint32_t VbiSinkTypes[kVcDisplaySlots];
  HWL_HANDLE VideoSink;  // the overlay connected last
  HWL_HANDLE VideoSinks[kVcOverlaySlots];
  HWL_HANDLE VbiSink;  // the display connected last
  HWL_HANDLE VbiSinks[kVcDisplaySlots];
  uint32_t TypeWord;  // kVcTypeWord while valid
  VcProcessData* ProcessData;
  uint32_t UnitIndex;     // every operation takes the unit from here
  uint8_t* ApertureBase;  // video memory in this process, fetched at every Start
  HwlProcessContext* Process;
  // Buffers.
  uint32_t VideoBufferCount;
  uint32_t VbiBuffers[kVcMaxBuffers];
  uint32_t VbiBufferCount;
  uint32_t Plane1Offset;
  uint32_t Plane2Offset;
  uint32_t Plane1Size;
  uint32_t Plane2Size;
  uint32_t Plane1Pitch;
  uint32_t Plane2Pitch;
  uint32_t BufferHeight;
  uint32_t Plane1Buffers[kVcMaxBuffers];
  uint32_t Plane2Buffers[kVcMaxBuffers];
  uint32_t OneShotPlane1Offset;
  uint32_t OneShotPlane2Offset;
  uint32_t OneShotPlane1Size;
  uint32_t OneShotPlane2Size;
  uint32_t OneShotPlane1Buffers[kVcMaxOneShotBuffers];
  uint32_t OneShotPlane2Buffers[kVcMaxOneShotBuffers];
  uint32_t OneShotPitch;
  uint32_t OneShotBufferCount;
  uint32_t AncBuffers[kVcMaxBuffers];
  uint32_t AncBufferCount;
  uint32_t AncParamB;
  uint32_t AncParamA;
  uint32_t TransferCharacteristics;
  uint32_t Planar;
  uint32_t MultiBufferModeEn;
  uint32_t CaptureOptionEn;
  uint32_t SurfaceFormat;  // 12 packed 4:2:2, 16 planar, 6 RGB 4:4:4
  uint32_t AspectRatio;
  VcInterruptCallback InterruptCallbacks[kVcInterruptKinds];
  void* InterruptCookies[kVcInterruptKinds];
  void* CaptureBufferCookie;
  VcBufferCallback CaptureBufferCallback;
  uint32_t PortModeChannel;  // the video-format index given with the port mode
  VcFormatCallback FormatChangeCallback;
  void* FormatChangeCookie;
  uint32_t VgaActiveWindow[2];
  VcDataCallback VidCallback;
  void* VidCookie;
  VcDataCallback VbiCallback;
  void* VbiCookie;
  VcVgaCallback VgaCallback;
  void* VgaCookie;
  uint32_t FirstFieldRange[kVcUnits][3];  // start, end, enable per unit index
  HWL_RECT HvDelayRect;                   // the saved H/V delay rectangle
  VcHvDelayCallback HvDelayCallback;
  void* HvDelayCookie;
  uint16_t HvDelayResult[3];
  uint16_t HvDelayPending;
  uint8_t HvDelayFill;
  uint8_t reserved0[3];
  VcDataCallback CcCallback;
  void* CcCookie;
  VcDataCallback XdsCallback;
  void* XdsCookie;
  VcDataCallback GemCallback;
  void* GemCookie;
  VcDataCallback TeletextCallback;
  void* TeletextCookie;
  VcDataCallback WssCallback;
  void* WssCookie;
  VcDataCallback VpsCallback;
  void* VpsCookie;
  uint32_t CaptureTypeExt;  // 1 when the capture type is 5
  uint32_t CapPortSource;   // the unit's input source, 1 to 6
  uint32_t ConversionMode;  // 0 to 2
  uint32_t PortMode;
  uint32_t ScalerEn;  // the unit's horizontal scaler is on
  uint32_t SourceSpace;
  uint32_t ScalerOutSpace;
  uint32_t CaptureState;  // kVcStopped, kVcStarted, kVcStartedNoDisplay
  uint32_t ModeDetectArmed;
  // Mode detection.
  VcModeDetectCallback ModeDetectCallback;
  void* ModeDetectCookie;
  uint32_t ModeReport[12];
  uint32_t ModeDetectState[4];
  // VGA phase detection and analysis.
  uint32_t VgaPhaseDetectMode;  // 0: off
  uint32_t VgaPhaseDetectValue;
  uint8_t VgaPhaseConfig[28];  // 25 bytes used
  uint32_t VgaPhaseConfigSet;
  uint32_t VgaStatus[3];
  VcVgaPhaseFrames VgaPhaseFrames;
  VyrCore_TaskId VgaTask;
  uint32_t VgaTaskSem;
  uint32_t VgaTaskStopped;  // 1 while no analysis thread exists
  volatile uint32_t VgaTaskRun;
  uint32_t LinkedDecoderKind;  // 8 while an analogue decoder feeds the unit
  HWL_HANDLE LinkedDecoder;
  uint32_t Convert10To8;  // 1: 10-to-8-bit conversion on
  uint32_t GamutDataLength;
  uint8_t GamutData[28];
  // The memory-protection window's reserved region (0 size: none).
  uint32_t ReservedOffset;
  uint32_t ReservedSize;
  // The pitch the buffer setter gave; Plane1Pitch is twice it while the
  // two fields of a frame are woven into one buffer (capture type 4).
  uint32_t Plane1PitchGiven;
  // The opens through this record not given back yet, and the names they
  // reserved the hardware with (kVcOpenNames distinct names are kept).
  uint32_t Opens;
  VcOpenName OpenNames[kVcOpenNames];
};
static_assert(offsetof(VcInstance, TypeWord) == 22 * 4, "the type word follows the sink slots");
static_assert(offsetof(VcInstance, VideoBufferCount) == 27 * 4);
static_assert(offsetof(VcInstance, InterruptCallbacks) == 91 * 4);
static_assert(offsetof(VcInstance, CaptureTypeExt) == 147 * 4);
static_assert(sizeof(VcInstance) == 219 * 4);

// ---- The component's per-process area --------------------------------------------------------

struct VcProcessData {
  VcInstance Instance[kVcUnits];  // unit 0 and unit 1
  VcSharedData* Shared;           // the chip's shared record
  uint32_t ProcessLock;           // unnamed, private to the process
  uint32_t ModeDetectThreshold;
  // This process's membership of the named shared lock (the kernel counts
  // a named lock's users per process).
  uint32_t SharedLockHandle;
  // Threads of the process inside an operation that uses the lock handles.
  uint32_t LockUsers;
};
static_assert(sizeof(VcProcessData) <= kHwlVcProcessBytes);

inline VcProcessData* Vc_ProcessData(HwlProcessContext* context) {
  return reinterpret_cast<VcProcessData*>(context->component_state + kHwlVcProcessOffset);
}

// The common entry step of the operations that need the shared records:
// fills what the out pointers ask for (each may be null) and answers 0;
// a null handle prints "Vc_GetContexts: Invalid process instance\n" and
// answers 3. The type word is not checked.
int Vc_GetContexts(HWL_HANDLE handle, VcInstance** instance, HwlProcessContext** context, VcProcessData** process,
                   VcSharedData** shared, VcUnitShare** unit_share, uint32_t* chip, uint32_t* unit);

// The instance behind a handle when it is non-null and carries the type
// word, else null.
VcInstance* Vc_Instance(HWL_HANDLE handle);
