// The kernel firmware frame: the device state block, lists and log
// services, the firmware device start and its cooperative scheduler, the
// virtual timers and the message dispatcher. The frame has no threads of its
// own: messages run in the ioctl caller's context with local interrupts off,
// periodic jobs in the scheduler driven by the timer-5 interrupt (8 ms),
// work in the high-priority tasklets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_msg.h"
#include "hwaccess/lld/lld_timer_regs.h"

// ---- Chip timers (their registers: lld_timer_regs.h) ------------------------------

// Starts chip timer n with a load value (the fixed sequence of logged writes).
void hkd_timer_start(tag_HKD_DEVICE_INFO* info, int n, uint32_t load);

// ---- Lists ----------------------------------------------------------------------

// An element begins with its next pointer; the list does not own elements.
struct HKI_LIST_ELEMENT {
  HKI_LIST_ELEMENT* next;
};
struct HKI_LIST {
  HKI_LIST_ELEMENT* head;
  HKI_LIST_ELEMENT* tail;
  HKI_LIST_ELEMENT* cursor;
};
static_assert(sizeof(HKI_LIST) == 12);

void HKI_CreateList(HKI_LIST* list);
void HKI_AddToTail(HKI_LIST* list, HKI_LIST_ELEMENT* element);
void HKI_PushBacktoHead(HKI_LIST* list, HKI_LIST_ELEMENT* element);
HKI_LIST_ELEMENT* HKI_RemoveFromHead(HKI_LIST* list);
int HKI_Remove(HKI_LIST* list, HKI_LIST_ELEMENT* element);
HKI_LIST_ELEMENT* HKI_GetHead(HKI_LIST* list);
HKI_LIST_ELEMENT* HKI_GetTail(HKI_LIST* list);
HKI_LIST_ELEMENT* HKI_ReWalk(HKI_LIST* list);
HKI_LIST_ELEMENT* HKI_Walk(HKI_LIST* list);
HKI_LIST_ELEMENT* HKI_NextWalk(HKI_LIST* list);

// ---- Virtual timers -------------------------------------------------------------

using HkiVTimerCallback = void (*)(tag_HKD_DEVICE_INFO* info, uint32_t key, uint32_t index);

struct HkiVTimerCallbackEntry {
  HkiVTimerCallback function;
  uint32_t key;
};

struct HkiVTimer {
  uint32_t index;
  uint32_t physical_timer;
  uint32_t frequency;
  uint32_t period;
  uint32_t active_period;
  uint32_t min_period;
  uint32_t max_period;
  uint32_t status_register;
  uint32_t mask;
  uint32_t load_register;
  uint32_t count_register;
  uint32_t callback_count;
  HkiVTimerCallbackEntry callbacks[3];
  uint32_t interrupt_count;
  uint32_t running;
};
static_assert(sizeof(HkiVTimer) == 20 * 4);

inline constexpr uint32_t HKI_VTIMER_COUNT = 2;

uint32_t HkiVTimer_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiVTimer_Reset(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_Start(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_Stop(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_SetPeriod(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t ticks);
uint32_t HkiVTimer_SetPeriodUs(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t us);
uint32_t HkiVTimer_SetNextEvent(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t ticks);
uint32_t HkiVTimer_SetNextEventUs(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t us);
uint32_t HkiVTimer_SetActivePeriodUs(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t us);
uint32_t HkiVTimer_GetPeriod(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_GetActivePeriod(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_GetMinPeriod(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_GetPhysicalTimer(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_GetFrequency(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_Read(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_GetElapsed(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiVTimer_AddCallback(tag_HKD_DEVICE_INFO* info, uint32_t index, HkiVTimerCallback function, uint32_t key);
uint32_t HkiVTimer_RemoveCallback(tag_HKD_DEVICE_INFO* info, uint32_t index, HkiVTimerCallback function, uint32_t key);
void HkiVTimer_IrqHandler(tag_HKD_DEVICE_INFO* info, uint32_t physical_timer);

// ---- Device state block -----------------------------------------------------------

// Frame control words (the first nine words of the block).
enum : uint32_t {
  HKD_FW_TICK_PERIOD = 0,
  HKD_FW_TICK_MESSAGE = 1,
  HKD_FW_TICK_COUNTDOWN = 2,
  HKD_FW_CONFIG = 3,
  HKD_FW_PRINT_MASK = 4,
  HKD_FW_STACK_MASK = 5,
  HKD_FW_EXEC_MASK = 6,
  HKD_FW_LATENCY = 7,
  HKD_FW_HITMISS = 8,
  HKD_FRAME_WORDS = 9,
};

// Static configuration bits (frame control word 3).
inline constexpr uint32_t HKD_CFG_PRINT_TO_TRACE = 0x80000000;
inline constexpr uint32_t HKD_CFG_TRACE_BUFFER = 0x40000000;
inline constexpr uint32_t HKD_CFG_ISR_TIME = 0x20000000;
inline constexpr uint32_t HKD_CFG_VBLANK_TICK = 0x10000000;
inline constexpr uint32_t HKD_CFG_EVENT_BUFFER = 0x08000000;
inline constexpr uint32_t HKD_CFG_EVENT_MASK = 0x04000000;

using HkdTaskFunction = void (*)(tag_HKD_DEVICE_INFO* info);

struct HkdTaskSlot {
  HkdTaskFunction function;
  uint32_t active;
  uint32_t run_count;
};

// The 64-bit software time of the time stamp counter.
struct HkdTimeBase {
  uint32_t low;
  uint32_t high;
  uint32_t last;  // last raw complement read
};

inline constexpr int HKD_EXEC_DEPTH = 10;
struct HkdExecStack {
  uint32_t start[HKD_EXEC_DEPTH];
  uint32_t depth;
};

inline constexpr int HKD_TASKS = 3;
inline constexpr int HKD_COMPONENTS = 28;
inline constexpr int HKD_PERF_RECORDS = 5;
inline constexpr int HKD_PERF_WORDS = 9;

// The firmware's single state block, zeroed at every firmware start. Each
// component keeps its state in its own region; the frame owns the first.
struct HkdDeviceState {
  uint32_t frame[HKD_FRAME_WORDS];
  HkdTaskSlot tasks[HKD_TASKS];
  HkdTimeBase time;
  uint32_t current_task;
  uint32_t hp_running;
  uint32_t hp_enable_count;
  uintptr_t stack_base;
  HkdExecStack exec[HKD_COMPONENTS];
  HkiVTimer vtimer[HKI_VTIMER_COUNT];
  uint32_t perf[HKD_PERF_RECORDS][HKD_PERF_WORDS];  // interrupt performance records
  uint32_t vblank_substitute_state;                 // 0 idle, 1 armed, 2 running
  uint32_t vblank_substitute_message;
};
static_assert(offsetof(HkdDeviceState, frame) == 0, "frame control words lead the block");

extern HkdDeviceState g_hkd_device_state;

// ---- Device start and scheduler ---------------------------------------------------

// Reasons of the idle task's jobs.
enum : uint32_t {
  HCCP_REASON_FE_MONITOR = 1,
  HCCP_REASON_APR_TASKLET = 2,
  HCCP_REASON_HEARTBEAT = 3,
  HCCP_REASON_TRACE_CHECK = 4,
  HCCP_REASON_HDMI_TIMER = 5,
  HCCP_REASON_APR_PREPROCESS = 6,
};

int hkd_init_device(tag_HKD_DEVICE_INFO* info);  // 1 when the firmware device started, else 0
// Silences printing and tracing; always 1. The argument is not used.
int hkd_deinit_device(tag_HKD_DEVICE_INFO* info = nullptr);
uint32_t hkd_get_ref_freq(tag_HKD_DEVICE_INFO* info);
uint32_t hkd_frame_component_init(tag_HKD_DEVICE_INFO* info);

void hccp_init(tag_HKD_DEVICE_INFO* info);
void hccp_reset_flags();
uint32_t hccp_activate(tag_HKD_DEVICE_INFO* info, uint32_t task, uint32_t reason);
uint32_t hccp_deactivate(tag_HKD_DEVICE_INFO* info, uint32_t task, uint32_t reason);
void hccp_run_next_task(tag_HKD_DEVICE_INFO* info);
void hccp_idle_task(tag_HKD_DEVICE_INFO* info);
uint32_t hccp_enable_high_priority_task(tag_HKD_DEVICE_INFO* info);
uint32_t hccp_disable_high_priority_task(tag_HKD_DEVICE_INFO* info);
uint32_t hccp_start_high_priority_task(tag_HKD_DEVICE_INFO* info);
uint32_t hccp_stop_high_priority_task(tag_HKD_DEVICE_INFO* info);
// The reason flag of an idle-task job (1 to 6), or the first-run flag (0).
uint32_t hccp_reason_flag(uint32_t reason);

void lld_init_hkd_tasklets();
void lld_hkdtasklet_hi_schedule(uint32_t index);

// ---- Log and report services --------------------------------------------------------

void SetDisplayForGetTime(uint32_t display);
uint32_t GetDisplayForGetTime();
uint32_t GetTime();
void LogValue(uint32_t a, uint32_t b);
void Log(uint32_t offset);
void LogEx(uint32_t offset, uint32_t display);
void LogLatency(tag_HKD_DEVICE_INFO* info);
void LogHitMiss(tag_HKD_DEVICE_INFO* info);
void InitStackBase(tag_HKD_DEVICE_INFO* info);
void LogStackp(tag_HKD_DEVICE_INFO* info, uint32_t component);
void LogExecStart(tag_HKD_DEVICE_INFO* info, uint32_t component);
void LogExecEnd(tag_HKD_DEVICE_INFO* info, uint32_t component);
void LogStack(uint32_t flag);
void LogTicks(const void* marker);
void hki_setstarttime(uint32_t level, uint32_t index, uint32_t to_trace, const char* prefix);
void hki_setendtime(uint32_t level, uint32_t index, uint32_t to_trace, const char* prefix);
void hkd_trace_to_fb(const char* text);
// Module load: the report state starts afresh.
void hkd_log_module_init();

// ---- Message dispatch (the words and the frame commands: lld_frame_msg.h) ----------

// The trap record in video memory.
struct HkdTrapRecord {
  uint32_t word;
  uint32_t length;
  uint32_t payload[1];
};
static_assert(offsetof(HkdTrapRecord, payload) == 8);

using HkdParser = uint32_t (*)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
using HkdVblankHandler = void (*)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t display);

// The component entries reached through the global interface table.
struct HkdInterface {
  HkdParser smc_handler;               // 0
  HkdParser parse_vc;                  // 1
  HkdParser gfx_parse;                 // 2
  HkdVblankHandler c3_vblank_handler;  // 3 (not called by the frame)
  HkdParser parse_avdc;                // 4
};
extern const HkdInterface g_Hkd_Interface;

uint32_t hkd_check_message_word(uint32_t word, const uint32_t* payload);
uint32_t hkd_decode_message_word(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload, uint32_t* byte_length,
                                 uint32_t* component, uint32_t* command, uint32_t* trap_word);
int32_t hkd_put_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t hkd_put_lld_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
