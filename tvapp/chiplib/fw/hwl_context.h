// The frame of the user-side chip library `Hwl`: the component codes and
// result codes every chip component shares, the per-process chip context
// `HwlProcessContext`, the chip's shared frame block `HWLFramex` (one per
// chip, shared by up to 8 processes), chip open and close, and the
// per-module print levels with their print routine.
//
// A process opens a chip with Hwl_Open / HwlOpen and passes the context to
// every chip-library call. The first open of a process starts, in order:
// the core services, the audio FIFO defaults (first opener of the chip
// only), the interrupt notification queues, the firmware messaging with
// its loopback echo, the auto-event buffers and the time-stamping timer
// (first opener only), and the notification channel. The last close of the
// process first runs the components' stop hooks, then takes them down in
// reverse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/fw/si_records.h"
#include "tvapp/chiplib/fw/vdc_records.h"

// ---- Component codes ----------------------------------------------------------------
//
// One enumeration for message components, print modules, hardware-resource
// kinds, handle type words and the kernel's per-process clean-up table.
enum HWL_COMPONENT : uint32_t {
  HWL_FRAMEWORK = 0,
  HWL_1394 = 1,
  HWL_AADC = 2,
  HWL_APR = 3,
  HWL_HDMI = 4,
  HWL_ADC = 5,
  HWL_AM = 6,
  HWL_AP = 7,
  HWL_AVDC = 8,
  HWL_DISP = 9,
  HWL_IC = 10,
  HWL_I2SI = 11,
  HWL_I2SO = 12,
  HWL_OVL = 13,
  HWL_SI = 14,
  HWL_SMC = 15,
  HWL_SPDIF = 16,
  HWL_STC = 17,
  HWL_TSPF = 18,
  HWL_TSPI = 19,
  HWL_VC = 20,
  HWL_VDC = 21,
  HWL_GFX = 22,
  HWL_CA = 23,
  HWL_FE = 24,
  HWL_CE = 25,
  // 26 and 27 name no component but have print levels and reply slots.
  HWL_COMPONENT_MAX = 28,
};

// The overlay's instance names, which image correction and the display
// name too: two graphics overlays and three video overlays.
inline constexpr uint32_t HWL_OVL_GR0 = 1;
inline constexpr uint32_t HWL_OVL_GR1 = 2;
inline constexpr uint32_t HWL_OVL_V0SCALE = 3;
inline constexpr uint32_t HWL_OVL_V1SCALE = 4;
inline constexpr uint32_t HWL_OVL_V2SCALE = 5;

// A handle points at a component instance record whose first word is the
// type word: the component code shifted left by 24 bits.
using HWL_HANDLE = void*;
constexpr uint32_t HwlTypeWord(uint32_t component) { return component << 24; }
inline constexpr uint32_t kHwlContextMagic = 0x1C000000;  // type word of component 0

// Sharing modes of a component's Open: an instance opened exclusively
// refuses every further open until its last close.
inline constexpr uint32_t HWL_MODE_SHARED = 0;
inline constexpr uint32_t HWL_MODE_EXCLUSIVE = 1;

// ---- Result codes (0 is success) ------------------------------------------------------

inline constexpr int HWL_OK = 0;
inline constexpr int HWL_ERROR_NULL_POINTER = 1;
inline constexpr int HWL_ERROR_BAD_ARGUMENT = 2;  // outside the supported set
inline constexpr int HWL_ERROR_INVALID_HANDLE = 3;
inline constexpr int HWL_ERROR_BAD_PARAMETER = 7;  // bad value, or an entry that is not there
inline constexpr int HWL_ERROR_INVALID_NAME = 8;
inline constexpr int HWL_ERROR_OUT_OF_RESOURCE = 9;
inline constexpr int HWL_ERROR_CORE_DRIVER = 13;
inline constexpr int HWL_ERROR_NOT_CONNECTED = 15;
inline constexpr int HWL_ERROR_STILL_CONNECTED = 16;  // also a connection that already exists
inline constexpr int HWL_ERROR_STILL_STREAMING = 18;
inline constexpr int HWL_ERROR_NOT_ALLOWED = 19;  // a connection the routing rules refuse
inline constexpr int HWL_ERROR_NOT_SUPPORTED = 21;
inline constexpr int HWL_ERROR_NOT_SHARED = 24;
inline constexpr int HWL_ERROR_START_FAILED = 27;   // audio FIFO defaults; a notification mutex
inline constexpr int HWL_ERROR_EMPTY_PAYLOAD = 32;  // payload flag with length 0
inline constexpr int HWL_ERROR_FW_MESSAGE = 33;
inline constexpr int HWL_ERROR_FW_TIMEOUT = 34;
inline constexpr int HWL_ERROR_FW_BAD_REPLY = 35;

// ---- Callback forms -----------------------------------------------------------------------

struct HwlProcessContext;

// Unsolicited firmware messages: HwlCollectCallback (hwl_framex.h).
// Firmware trace bytes handed to the application.
using HwlTraceConsumer = void (*)(void* user_data, const uint8_t* bytes, uint32_t count);
// Framework notification: (slot user data, instance id, event bit, event data).
using HwlNotifyCallback = void (*)(void* user_data, uint32_t instance_id, uint32_t event_bit, void* event_data);
// FIFO levels of a throttled bus-master input: (user data, level of handle
// A or -1, level of handle B or -1), in bytes.
using HwlThrottleLevelCallback = void (*)(void* user_data, int32_t level_a, int32_t level_b);

// ---- Component interface table ------------------------------------------------------------
//
// One row per component code: the power-management notifier (handle, 1
// standby / 2 resume), the instance-name query (handle, out name) and the
// component code. Rows of components that are not built hold null
// functions; each component fills its row here when it is built.
using HwlPmNotifier = int (*)(HWL_HANDLE handle, uint32_t event);
using HwlInstanceNameQuery = int (*)(HWL_HANDLE handle, uint32_t* name);
struct HwlComponentInterface {
  HwlPmNotifier notifier;
  HwlInstanceNameQuery name_query;
  uint32_t code;
};
static_assert(sizeof(HwlComponentInterface) == 12);
extern const HwlComponentInterface HwlComponentTable[HWL_COMPONENT_MAX];
// Row `code`, or null for a code above 27.
const HwlComponentInterface* Hwl_GetComponentInterface(uint32_t code);

// ---- Records the components share ----------------------------------------------------------

// A video rectangle, passed by value in two words.
struct HWL_RECT {
  uint16_t top;
  uint16_t left;
  uint16_t height;
  uint16_t width;
};
static_assert(sizeof(HWL_RECT) == 8);

// ---- Records of the process context ---------------------------------------------------------

// A request waiting for its reply (heap, one per waiting caller).
struct HwlPendingRequest {
  uint32_t tag;           // component << 8 | slot
  uint32_t event;         // kernel event the reply thread sets
  uint32_t* reply_word;   // the caller's reply word
  uint8_t* reply_buffer;  // the caller's reply buffer (advanced while copying)
  uint32_t reply_queue;   // the reply queue the entry waits on
  HwlPendingRequest* next;
};
static_assert(sizeof(HwlPendingRequest) == 24);

// Throttle record, one per bus-master input.
struct HwlThrottleRecord {
  void* si_handle_a;  // null or -1: not used
  void* si_handle_b;
  void* pipe_handle;
  VyrCore_TaskId thread;
  HwlThrottleLevelCallback level_callback;
  void* level_user_data;
  uint32_t run;
  uint32_t startup_sem;
  uint16_t input;
  uint16_t chip;
  uint16_t low, high, secondary_low, secondary_high;  // per cent
  uint32_t last_level_a, last_level_b;                // bytes
  uint32_t base_leak_rate;
  uint32_t mode;
  uint16_t device_id;
  uint16_t reserved;
  uint32_t enabled_buffers;
};
static_assert(sizeof(HwlThrottleRecord) == 68);

// Framework notification record (one per component instance; the display's
// sits in the process context).
inline constexpr int kHwlNotifySlots = 32;
struct HwlNotifySlot {
  HwlNotifyCallback callback;
  void* user_data;
};
struct HwlNotifyRecord {
  uint32_t mutex_a;         // taken while slots change
  uint32_t mutex_b;         // taken while callbacks run; made and deleted on the collecting thread
  uint32_t completion_sem;  // completion of a mutex-B deletion
  uint32_t cleared;         // cleared with the record
  uint32_t instance_id;     // low 16 bits the instance, high 16 bits the sub-kind
  HwlNotifySlot slots[kHwlNotifySlots];
  VyrCore_TaskId registering_thread;  // null: no registration
  uint32_t in_callback;
};
static_assert(sizeof(HwlNotifyRecord) == 71 * 4);
static_assert(offsetof(HwlNotifyRecord, slots) == 20);

// ---- The shared frame block HWLFramex ------------------------------------------------------
//
// Its layout, with the components' regions that the kernel's per-process
// clean-up reads, is that of hwaccess/uapi/hwl_framex.h.
static_assert(kHwlFramexModules == HWL_COMPONENT_MAX);

inline constexpr const char kHwlFrameName[] = "HWLFramex";  // last character: '0' + chip
inline constexpr const char kHwlFirmwareName[] = "HWLFIRMWARE";
inline constexpr uint32_t kHwlFirmwareSize = 5440;

// ---- The process context -----------------------------------------------------------------------

inline constexpr int kHwlContextRecords = 100;
inline constexpr int kHwlContextRecordWords = 93;
inline constexpr uint32_t kHwlComponentProcessBytes = 4096;
// The system time clock's twelve handle records and two words of this
// process (transport/stc/hwl_stc.h).
inline constexpr uint32_t kHwlStcProcessBytes = 12 * 44 + 8;
// The components' per-process areas inside the context's component_state,
// by byte offset: the display's instance records and per-process words
// first.
inline constexpr uint32_t kHwlDispProcessOffset = 0;
inline constexpr uint32_t kHwlDispProcessBytes = 256;
// The video capture component's instance records and per-process words,
// after the display's and up to byte 2048.
inline constexpr uint32_t kHwlVcProcessOffset = kHwlDispProcessOffset + kHwlDispProcessBytes;
inline constexpr uint32_t kHwlVcProcessBytes = 2048 - kHwlVcProcessOffset;
static_assert(kHwlVcProcessOffset + kHwlVcProcessBytes <= kHwlComponentProcessBytes);
// The HDMI receiver's per-process record, then the 1394 link's handle
// record (four words) and its ownership mutex word; the audio components'
// areas fill the last kilobyte (audio/audio_component.h).
inline constexpr uint32_t kHwlHdmiProcessOffset = 2048;
inline constexpr uint32_t kHwlHdmiProcessBytes = 320;
inline constexpr uint32_t kHwl1394ProcessOffset = kHwlHdmiProcessOffset + kHwlHdmiProcessBytes;
inline constexpr uint32_t kHwl1394ProcessBytes = 5 * 4;
static_assert(kHwlVcProcessOffset + kHwlVcProcessBytes <= kHwlHdmiProcessOffset, "after the capture's area");
static_assert(kHwl1394ProcessOffset + kHwl1394ProcessBytes <= 3072, "clear of the audio components' areas");
// The overlay's instance records, process open count and process overlay
// mutex (overlay/ovl_state.h).
inline constexpr uint32_t kHwlOvlProcessOffset = kHwl1394ProcessOffset + kHwl1394ProcessBytes;
inline constexpr uint32_t kHwlOvlProcessBytes = 152 * 4;
static_assert(kHwlOvlProcessOffset + kHwlOvlProcessBytes <= 3072, "clear of the audio components' areas");
// The graphics-engine access component's per-process context (nine words,
// gfx/hwl_gfx.h).
inline constexpr uint32_t kHwlGfxProcessOffset = kHwlOvlProcessOffset + kHwlOvlProcessBytes;
inline constexpr uint32_t kHwlGfxProcessBytes = 9 * 4;
static_assert(kHwlGfxProcessOffset + kHwlGfxProcessBytes <= 3072 - 4, "clear of the audio components' areas");
// The TS input's per-process record (transport/tspi/hwl_tspi.h): a member
// of the context of its own, the components' area being full.
inline constexpr uint32_t kHwlTspiProcessBytes = 12 * 4;
// Image correction's per-process context (ic/ic_state.h): a member of the
// context of its own as well.
inline constexpr uint32_t kHwlIcProcessBytes = 12 * 4;
// The cipher engine's per-process context (transport/ce/hwl_ce.h): a
// member of the context of its own.
inline constexpr uint32_t kHwlCeProcessBytes = 22 * 4;
// The descrambler's per-process context (transport/ca/hwl_ca.h): a member
// of the context of its own.
inline constexpr uint32_t kHwlCaProcessBytes = 374 * 4;
// The front end's per-process context (frontend/fe/hwl_fe.h): a member of
// the context of its own.
inline constexpr uint32_t kHwlFeProcessBytes = 36 * 4;
// The analogue video decoder's per-process context (avdc/avdc_state.h): a
// member of the context of its own (in the components' area it would lie
// over the overlay's instance records).
inline constexpr uint32_t kHwlAvdcProcessBytes = 376;

// The transport-stream processor's handle table of this process
// (transport/tspf/tspf_internal.h).
inline constexpr uint32_t kHwlTspfTableBytes = 6144;

// Stop hooks: what a component still runs in this process (a thread it
// started) is entered here with the routine that stops it, and taken out
// again when the component stops it itself. The process's last close of
// the chip runs the hooks left, newest first, before it takes anything
// down, so that no thread of a component reads the context or the frame
// block after they are gone (a handle the application never closed).
using HwlStopHook = void (*)(void* arg);
struct HwlStopHookSlot {
  HwlStopHook stop;  // null: free
  void* arg;
};
static_assert(sizeof(HwlStopHookSlot) == 8);
inline constexpr int kHwlStopHooks = 16;

struct HwlChipInfo {
  uint32_t chip;
  uint32_t device_id;
  void* firmware;  // the HWLFIRMWARE block
};

struct HwlProcessContext {
  uint32_t open_count;
  HWLFramex* frame;
  uint32_t frame_mutex;
  HwlChipInfo chip_info;
  uint32_t process_index;  // chip x 8 + slot
  uint8_t component_state[kHwlComponentProcessBytes];
  // Firmware messaging.
  uint32_t collect_enable_mutex;
  FILE* print_stream;
  uint32_t msg_sem;
  VyrCore_TaskId reply_thread;
  uint32_t reply_startup_sem;
  volatile uint32_t reply_run;
  uint32_t reply_queue;
  HwlPendingRequest* pending;
  // Interrupt notification queues: interrupt mutex, context mutex, the 10
  // queue records, the own queue and its client count.
  FwIrqContext irq;
  // Collection of unsolicited messages.
  uint32_t collect_sem;
  VyrCore_TaskId collect_thread;
  uint32_t collect_startup_sem;
  volatile uint32_t collect_run;
  uint32_t collect_enable_count;
  uint32_t collect_queue;
  HwlThrottleRecord throttle[2];
  // Trace collection.
  HwlTraceConsumer trace_consumer;
  void* trace_user_data;
  uint32_t trace_end_event;
  uint32_t records[kHwlContextRecords][kHwlContextRecordWords];
  HwlNotifyRecord display_notify;
  // Slots of this process that timed out and wait for their late reply.
  uint32_t late_slots[HWL_COMPONENT_MAX];
  // This process's references to the auto-event and mask buffers.
  void* auto_event_refs[2];
  // The transport-stream processor's handle records of this process.
  alignas(4) uint8_t tspf_table[kHwlTspfTableBytes];
  uint32_t magic;
  // The stream interface's records of this process (its 129 instances do
  // not fit the components' area).
  SiProcessContext si;
  // The MPEG video decoder's handle records and mutex of this process.
  VdcProcessRecords vdc;
  // The TS input's record of this process.
  alignas(4) uint8_t tspi[kHwlTspiProcessBytes];
  // Image correction's record of this process.
  alignas(4) uint8_t ic[kHwlIcProcessBytes];
  // The cipher engine's record of this process.
  alignas(4) uint8_t ce[kHwlCeProcessBytes];
  // The system time clock's records of this process.
  alignas(4) uint8_t stc[kHwlStcProcessBytes];
  // The descrambler's context of this process.
  alignas(4) uint8_t ca[kHwlCaProcessBytes];
  // The front end's record of this process.
  alignas(4) uint8_t fe[kHwlFeProcessBytes];
  // The analogue video decoder's context of this process.
  alignas(8) uint8_t avdc[kHwlAvdcProcessBytes];
  // The stop hooks of this process's components, in the order entered.
  HwlStopHookSlot stop_hooks[kHwlStopHooks];
  uint32_t stop_hook_count;
};
static_assert(offsetof(HwlProcessContext, chip_info) == 12);
static_assert(offsetof(HwlProcessContext, process_index) == 24);
static_assert(offsetof(HwlProcessContext, stop_hooks) == offsetof(HwlProcessContext, avdc) + kHwlAvdcProcessBytes &&
                  offsetof(HwlProcessContext, stop_hook_count) == offsetof(HwlProcessContext, stop_hooks) + 8 * 16,
              "the stop hooks follow the decoder's context");

// The process-wide table of contexts, by chip.
extern HwlProcessContext* HwlProcessContextTable[kVyrChips];

// True for a context pointer with the right magic word.
bool Hwl_ContextValid(const HwlProcessContext* context);

// Kernel object names of the frame.
constexpr uint32_t HwlOpenLockKey(uint32_t chip) { return 0x73797300u | (chip * 8 + 28); }
constexpr uint32_t HwlFrameMutexKey(uint32_t chip) { return 0x68776CE0u + chip; }
constexpr uint32_t HwlChipSemKey(uint32_t chip) { return 0x68776C06u | chip; }

// ---- Open and close ----------------------------------------------------------------------------

int Hwl_Open(uint32_t chip, HwlProcessContext** context);
int HwlOpen(uint32_t chip, HwlProcessContext** context, uint32_t channel);
int HwlClose(HwlProcessContext* context);

// A stop hook entered (HWL_OK; also when the pair is there already),
// HWL_ERROR_INVALID_HANDLE for a context that is not open,
// HWL_ERROR_NULL_POINTER for a null routine, HWL_ERROR_OUT_OF_RESOURCE
// when the table is full.
int Hwl_AddStopHook(HwlProcessContext* context, HwlStopHook stop, void* arg);
// The pair taken out (HWL_OK), or HWL_ERROR_BAD_PARAMETER when it is not
// there (the last close has run it already).
int Hwl_RemoveStopHook(HwlProcessContext* context, HwlStopHook stop, void* arg);

// The firmware block, attached once per process; null on failure.
void* HwlFwOpen();
void HwlFwClose();

// Board control clears the chip-0 entry at start-up (nothing is freed).
void Hwl_ClearProcessContext();

uint32_t Hwl_GetVersion();  // 0x36FF0003

// Host: a process forked from one that had chips open forgets the inherited
// contexts and firmware block (without closing anything), so that it can
// open the chips as its own.
void Hwl_HostForgetContexts();

// ---- Print levels --------------------------------------------------------------------------------

inline constexpr int32_t kHwlMaxPrintLevel = 6;
int Hwl_SetDebugLevel(HwlProcessContext* context, uint32_t module, int32_t level, uint32_t unused);
// Prints when the module is below 28 and the level is at most the module's
// level in chip 0's frame block; without an open chip 0 in the process
// nothing is printed.
void Hwl_DebugPrint(uint32_t module, int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Whether a line of `module` at `level` shows (Hwl_DebugPrint prints it).
bool Hwl_DebugPrintShows(uint32_t module, uint32_t level);
