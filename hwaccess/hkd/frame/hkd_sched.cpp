// Firmware device start and the cooperative scheduler.
//
// The start initialises the components in a fixed order, programs the chip
// timers the firmware relies on (the 8 ms scheduler tick on timer 5, the
// 64-bit time stamp counter on timers 3 and 4, the latency reference on
// timer 2) and publishes the device state block. The scheduler runs its
// task table from the timer-5 interrupt; task 0 is the idle task, whose
// periodic jobs are switched on and off by reason flags.
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/apr/apr.h"
#include "hwaccess/hkd/fe/fe_hki.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/smc/smc_isr.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/hkd/stc/pvr.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/module/lld_irq_dispatch.h"

// The single state block behind info->dev_state. hkd_init_device zeroes it on each start, so task
// slots, virtual timers and the high-priority counters begin at zero, while the reason flags below
// live outside it and survive.
HkdDeviceState g_hkd_device_state;

namespace {

constexpr uint32_t kTimer5Mask = 0x20;
constexpr uint32_t kHighPriorityTickLoad = 10800;
constexpr int kTasklets = 3;
constexpr uint32_t kReasons = 7;  // reasons 1 to 6; index 0 is the first-run flag

// Module-wide reason flags (not cleared by a firmware start).
uint32_t g_reason[kReasons];
// Reasons 1, 3 and 4 begin set, so any_reason() is already true before the first activation. Index
// 0 exists for that case: hccp_reset_flags sets it, and the next activation then switches the tick
// on although other reasons are present.
constexpr uint32_t kReasonInitial[kReasons] = {0, 1, 0, 1, 1, 0, 0};

hk_tasklet g_tasklets[kTasklets];

// ---- Tables: the one place to add components, tasks and jobs ----

// The services' starts and jobs, reached through their operations.
uint32_t vdc_init(tag_HKD_DEVICE_INFO* info) { return hkd_service_ops()->vdc_init(info); }
uint32_t vc_init(tag_HKD_DEVICE_INFO* info) { return hkd_service_ops()->vc_init(info); }
uint32_t ic_init(tag_HKD_DEVICE_INFO* info) { return hkd_service_ops()->ic_init(info); }
void nm_tasklet_intr(unsigned long data) { hkd_service_ops()->nm_tasklet_intr(data); }
void nm_tasklet_prog(unsigned long data) { hkd_service_ops()->nm_tasklet_prog(data); }

using InitFunction = uint32_t (*)(tag_HKD_DEVICE_INFO*);
// Run in array order by hkd_init_device; the first nonzero result ends the start. The services
// appear through the small wrappers above because this table is a compile-time constant, while
// their operations are registered at run time.
constexpr InitFunction kComponentInit[] = {
    hkd_frame_component_init,  // 1 overlay, then display
    HkiVTimer_Init,            // 2
    HkiAudIsrInit,             // 3
    vdc_init,                  // 4
    HkiPVRIsrInit,             // 5
    fehki_init,                // 6
    vc_init,                   // 7
    HkiClockRecoveryInit,      // 8
    ISR_SMC_Init,              // 9
    ic_init,                   // 10
};

// Only the idle task has a function. A slot with a null function can be neither activated nor
// deactivated: both calls return 6.
constexpr HkdTaskFunction kTaskFunctions[HKD_TASKS] = {hccp_idle_task, nullptr, nullptr};

// Index 2 is HKIAPR_PostProcessTasklet in kTaskletFunctions. The job only schedules it, so the
// post-processing does not run inside the idle task.
void job_apr_tasklet(tag_HKD_DEVICE_INFO*) { lld_hkdtasklet_hi_schedule(2); }
void job_hdmi_timer(tag_HKD_DEVICE_INFO* info) { hkd_service_ops()->hdmi_timer(info, 8); }

// A job runs on each idle pass while g_reason[reason] is nonzero; the flag is a level, not a
// one-shot, and stays set until a deactivation clears it.
struct IdleJob {
  uint32_t reason;
  HkdTaskFunction job;
};
// In the order the idle task runs them.
// clang-format off
constexpr IdleJob kIdleJobs[] = {
    {HCCP_REASON_TRACE_CHECK, hkd_check_trace},
    {HCCP_REASON_HEARTBEAT, lld_heart_beat_handler},
    {HCCP_REASON_APR_PREPROCESS, hkd_apr_preprocess},
    {HCCP_REASON_APR_TASKLET, job_apr_tasklet},
    {HCCP_REASON_FE_MONITOR, hkd_fe_monitor},
    {HCCP_REASON_HDMI_TIMER, job_hdmi_timer},
};
// clang-format on

using TaskletFunction = void (*)(unsigned long);
// The position is the index callers give to lld_hkdtasklet_hi_schedule, so reordering the entries
// changes what existing callers schedule.
constexpr TaskletFunction kTaskletFunctions[kTasklets] = {nm_tasklet_intr, nm_tasklet_prog, HKIAPR_PostProcessTasklet};

// Starts at 1 because index 0 is the first-run flag and must not count as a reason to keep
// ticking.
bool any_reason() {
  for (uint32_t r = 1; r < kReasons; ++r) {
    if (g_reason[r]) return true;
  }
  return false;
}

// Pending interrupts at start: nothing to clear on this chip.
void clear_pending_interrupts(tag_HKD_DEVICE_INFO*) { hki_printf(HKD_PRINT_CHATTER, "clear pending interrupts\n"); }

uint32_t control_b(tag_HKD_DEVICE_INFO* info) { return lld_rd32(info->regbase, HKD_TIMER_CTRL_B); }

}  // namespace

// Bit n of each control field belongs to timer n. For n = 5 this sets bit 5 of control A, bit 19
// of control B, writes the load value, sets bits 13 and 21 of A, clears bit 15 of B and finally
// sets bit 9 of B. The first bit is the one HkiVTimer_Stop uses, so a running timer is halted
// before its load value changes.
void hkd_timer_start(tag_HKD_DEVICE_INFO* info, int n, uint32_t load) {
  uint32_t m = 1u << n;
  volatile uint8_t* r = info->regbase;
  hkd_reg_write(info, HKD_TIMER_CTRL_A, lld_rd32(r, HKD_TIMER_CTRL_A) | m);
  hkd_reg_write(info, HKD_TIMER_CTRL_B, lld_rd32(r, HKD_TIMER_CTRL_B) | (m << 14));
  hkd_reg_write(info, HKD_TIMER_LOAD(n), load);
  hkd_reg_write(info, HKD_TIMER_CTRL_A, lld_rd32(r, HKD_TIMER_CTRL_A) | (m << 8) | (m << 16));
  hkd_reg_write(info, HKD_TIMER_CTRL_B, lld_rd32(r, HKD_TIMER_CTRL_B) & ~(m << 10));
  hkd_reg_write(info, HKD_TIMER_CTRL_B, lld_rd32(r, HKD_TIMER_CTRL_B) | (m << 4));
}

// Only an overlay failure is reported, and it skips the display start. The display's own result is
// ignored.
uint32_t hkd_frame_component_init(tag_HKD_DEVICE_INFO* info) {
  const HkdServiceOps* s = hkd_service_ops();
  uint32_t r = s->ovl_init(info);
  if (r == 0) s->disp_init(info);
  return r;
}

uint32_t hkd_get_ref_freq(tag_HKD_DEVICE_INFO* info) { return info->ref_freq; }

// Returns 1 on success and 0 for a null device or a failed component. Interrupts are off for the
// whole start, including the component starts. A failure returns at once and does not undo the
// components that already ran.
int hkd_init_device(tag_HKD_DEVICE_INFO* info) {
  if (!info) return 0;
  IntsOff off;
  clear_pending_interrupts(info);
  // Must come before the component starts and hccp_init, since both write into this block:
  // HkiVTimer_Init fills the timer records and hccp_init the task functions.
  std::memset(&g_hkd_device_state, 0, sizeof g_hkd_device_state);
  hkd_apr_device_start();
  info->dev_state = &g_hkd_device_state;
  hkd_set_dbg_pdevice(info);
  g_hkd_device_state.frame[HKD_FW_PRINT_MASK] = HKD_PRINT_CLASSES;
  hki_dlevel(31);
  hki_printf(HKD_PRINT_CHATTER, "isr init\n");
  for (InitFunction init : kComponentInit) {
    if (init(info) != 0) {
      hki_printf(HKD_PRINT_ERROR, "init error\n");
      return 0;
    }
  }
  hkd_service_ops()->dlm_init(info);
  hkd_init_interrupt_data();
  hkd_irq_reset_device_int(info);
  hkd_irq_sync_setregs_config(info);
  // Converts each pointer to unsigned long, the type that the %lx conversions expect.
  auto word = [](const volatile void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); };
  hki_printf(HKD_PRINT_CHATTER,
             "reserved=%lx\ncontext=%lx\nregbase=%lx\nhbregbase=%lx\nfb_base=%lx\nmodbase=%lx\naudbase=%lx\n",
             word(info->current_client), word(info->dev_state), word(info->regbase), word(info->hbregbase),
             word(info->fb_base), word(info->window8), word(info->window7));
  hccp_init(info);
  hkd_timer_start(info, 2, HKD_LATENCY_LOAD);
  // Timers 3 and 4 are the time stamp counter: a repeated start keeps it.
  if (!(control_b(info) & (1u << 7))) hkd_timer_start(info, 3, 0xFFFFFFFFu);
  // Bits 7 and 8 are the n + 4 bits that hkd_timer_start sets last, for timers 3 and 4. A set bit
  // therefore means an earlier start has already programmed that timer.
  if (!(control_b(info) & (1u << 8))) {
    hkd_reg_write(info, HKD_TIMER_CTRL_B, control_b(info) | (1u << 30));
    hkd_timer_start(info, 4, 0xFFFFFFFFu);
  }
  InitStackBase(info);
  hki_printf(HKD_PRINT_CHATTER, "init ok\n");
  return 1;
}

// Leaves the timers and interrupt enables as they are; only the debug output's device pointer is
// dropped.
int hkd_deinit_device(tag_HKD_DEVICE_INFO*) {
  hki_printf(HKD_PRINT_CHATTER, "de-init ok\n");
  hkd_set_dbg_pdevice(nullptr);
  return 1;
}

// Fills in the functions only. The slots' active marks stay 0 from the cleared state block until
// hccp_activate sets them.
void hccp_init(tag_HKD_DEVICE_INFO* info) {
  for (int t = 0; t < HKD_TASKS; ++t) g_hkd_device_state.tasks[t].function = kTaskFunctions[t];
  // The tick: integer steps, divide by 2000 then multiply by 8 (8 ms at
  // half the reference frequency). Its interrupt stays off until an
  // activation switches it on.
  hkd_timer_start(info, 5, hkd_get_ref_freq(info) / 2000 * 8);
}

void hccp_reset_flags() {
  IntsOff off;
  for (uint32_t r = 0; r < kReasons; ++r) g_reason[r] = kReasonInitial[r];
  g_reason[0] = 1;  // the next activation switches the tick on
}

// An unknown reason reads as 0, the same as a reason that is off. Reason 0 reads the first-run
// flag.
uint32_t hccp_reason_flag(uint32_t reason) { return reason < kReasons ? g_reason[reason] : 0; }

// Returns 11 for a task above 2, 6 for a slot without a function, and 0 otherwise. For task 0 the
// tick interrupt is switched on only when the first reason arrives or the first-run flag is set;
// later reasons just add their flag.
uint32_t hccp_activate(tag_HKD_DEVICE_INFO* info, uint32_t task, uint32_t reason) {
  if (task > 2) return 11;
  bool start = false;
  {
    IntsOff off;
    HkdTaskSlot& slot = g_hkd_device_state.tasks[task];
    if (!slot.function) return 6;
    slot.active = 1;
    if (task == 0) {
      // Has to be read before the flags are set below, or the new reason would hide that none was
      // active.
      start = !any_reason();
      if (g_reason[0]) {
        g_reason[0] = 0;
        start = true;
      }
      // Reason 0, or one out of range, stands for the default group of three jobs.
      if (reason == 0 || reason >= kReasons) {
        g_reason[HCCP_REASON_TRACE_CHECK] = g_reason[HCCP_REASON_HEARTBEAT] = g_reason[HCCP_REASON_FE_MONITOR] = 1;
      } else {
        g_reason[reason] = 1;
      }
    }
  }
  if (start) hkd_irq_set(info, TIMER_INTRR_STATS_REG, kTimer5Mask);
  return 0;
}

// The reverse of hccp_activate, with the same return codes. Task 0 keeps its active mark; what
// ends its work is a cleared flag or the tick interrupt going off.
uint32_t hccp_deactivate(tag_HKD_DEVICE_INFO* info, uint32_t task, uint32_t reason) {
  if (task > 2) return 11;
  bool stop = false;
  {
    IntsOff off;
    HkdTaskSlot& slot = g_hkd_device_state.tasks[task];
    if (!slot.function) return 6;
    if (task != 0) {
      slot.active = 0;
      stop = true;
    } else {
      if (reason == 0 || reason >= kReasons) {
        g_reason[HCCP_REASON_FE_MONITOR] = g_reason[HCCP_REASON_HEARTBEAT] = g_reason[HCCP_REASON_TRACE_CHECK] = 0;
      } else {
        g_reason[reason] = 0;
      }
      // Reason 0 stops the tick even if another reason, such as the HDMI timer, is still set. A
      // single reason stops it only when it was the last one.
      stop = !any_reason() || reason == 0;
    }
  }
  if (stop) hkd_irq_clear(info, TIMER_INTRR_STATS_REG, kTimer5Mask);
  return 0;
}

// Runs at most one task per call, round robin from current_task, and none while high-priority mode
// is on. With three slots and only task 0 active, a run leaves current_task at 1; the next call
// passes 1 and 2 and finds 0 again.
void hccp_run_next_task(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  hki_printf(HKD_PRINT_CHATTER, "+-+- HKD task scheduler\n");
  if (s.hp_running) return;
  uint32_t t = s.current_task % HKD_TASKS;
  bool found = s.tasks[t].active && s.tasks[t].function;
  // Enough steps to visit each slot and come back to the first, so the search ends even when
  // nothing is active.
  for (int step = 0; !found && step < HKD_TASKS; ++step) {
    t = (t + 1) % HKD_TASKS;
    found = s.tasks[t].active && s.tasks[t].function;
  }
  if (!found) {
    s.current_task = t;
    hki_printf(HKD_PRINT_CHATTER, "+-+- No active taks\n");
    hki_printf(HKD_PRINT_CHATTER, "+-+- Restart scheduler\n");
    return;
  }
  HkdTaskSlot& slot = s.tasks[t];
  ++slot.run_count;
  hki_printf(HKD_PRINT_CHATTER, "+-+- Task %ld active %ld\n", static_cast<long>(t), static_cast<long>(slot.run_count));
  slot.function(info);
  s.current_task = (t + 1) % HKD_TASKS;
  hki_printf(HKD_PRINT_CHATTER, "+-+- Restart scheduler\n");
}

void hccp_idle_task(tag_HKD_DEVICE_INFO* info) {
  // Counting the time base on every tick keeps a 32-bit-only counter's
  // wraps counted.
  hkd_timestamp64_of(info);
  for (const IdleJob& j : kIdleJobs) {
    // The flag is tested just before its job, so a job that changes a later reason takes effect in
    // the same pass.
    if (g_reason[j.reason]) j.job(info);
  }
}

// Counts nested users; only the first one starts the mode. The count is raised beforehand because
// hccp_start_high_priority_task does nothing at zero, and it returns to 0 if the start fails.
uint32_t hccp_enable_high_priority_task(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  if (s.hp_enable_count++ == 0) {
    s.hp_enable_count = 1;
    uint32_t r = hccp_start_high_priority_task(info);
    if (r != 0) {
      s.hp_enable_count = 0;
      return r;
    }
  }
  return 0;
}

uint32_t hccp_disable_high_priority_task(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  if (s.hp_enable_count == 0) return 0;
  uint32_t r = 0;
  // The last user stops the mode while the count is still 1, since hccp_stop_high_priority_task
  // returns early at zero.
  if (s.hp_enable_count == 1) r = hccp_stop_high_priority_task(info);
  --s.hp_enable_count;
  return r;
}

uint32_t hccp_start_high_priority_task(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  if (s.hp_enable_count == 0) return 0;
  uint32_t r = hccp_activate(info, 0, 0);
  if (r != 0) return r;
  IntsOff off;
  // From here hccp_run_next_task returns without running a task.
  s.hp_running = 1;
  // Bit 19 of control B and bits 13 and 21 of control A are timer 5's bits from hkd_timer_start,
  // here applied with the high-priority load value.
  hkd_reg_write(info, HKD_TIMER_CTRL_B, control_b(info) | 0x80000);
  hkd_reg_write(info, HKD_TIMER_LOAD(5), kHighPriorityTickLoad);
  hkd_reg_write(info, HKD_TIMER_CTRL_A, lld_rd32(info->regbase, HKD_TIMER_CTRL_A) | 0x202000);
  return 0;
}

uint32_t hccp_stop_high_priority_task(tag_HKD_DEVICE_INFO* info) {
  HkdDeviceState& s = g_hkd_device_state;
  if (s.hp_enable_count == 0) return 0;
  // Reason 0 switches the tick interrupt off whichever other reasons remain.
  uint32_t r = hccp_deactivate(info, 0, 0);
  s.hp_running = 0;
  return r;
}

// The service operations must already be registered, because hdmi_module_init is called through
// them.
void lld_init_hkd_tasklets() {
  // Module load: the frame's module-wide data starts afresh.
  hkd_dbg_module_init();
  hkd_log_module_init();
  hkd_irq_module_init();
  hkd_service_ops()->hdmi_module_init();
  for (uint32_t r = 0; r < kReasons; ++r) g_reason[r] = kReasonInitial[r];
  for (int i = 0; i < kTasklets; ++i) hk_tasklet_init(&g_tasklets[i], kTaskletFunctions[i], 0);
}

void lld_hkdtasklet_hi_schedule(uint32_t index) {
  // An unknown index is dropped silently.
  if (index >= static_cast<uint32_t>(kTasklets)) return;
  hk_tasklet_hi_schedule(&g_tasklets[index]);
}
