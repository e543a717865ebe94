// Virtual timers: two periodic timers with up to three callbacks each, on
// chip timers 1 and 2. The timer interrupt delivers their expiries.
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr const char kFile[] = "hkd/frame/vtimer";
constexpr int kResetAssertLine = 87;
constexpr int kIrqAssertLine = 429;
// The getters return this code in place of a value, so a caller cannot tell it from a genuine
// reading of 7.
constexpr uint32_t kBadIndex = 7;
constexpr uint32_t kOutOfRange = 12;
constexpr uint32_t kBadArgument = 11;
constexpr uint32_t kMinRefFreq = 2000000;
constexpr uint32_t kDefaultFrequency = 54100000;

// Null for an index out of range, which the public functions turn into kBadIndex. The records live
// in the device state block and are cleared by a device start.
HkiVTimer* timer_of(uint32_t index) { return index < HKI_VTIMER_COUNT ? &g_hkd_device_state.vtimer[index] : nullptr; }

// Puts the timer index in bits 14 and 15 of the logged event: index 1 with 0x3804 gives 0x7804.
uint32_t event_id(const HkiVTimer& t, uint32_t low) { return ((t.index << 14) & 0xC000u) | low; }

// Rounds to the nearest tick and multiplies in 64 bits so long times do not overflow. At 54100000
// Hz, 5 us is 270.5 ticks and becomes 271.
uint32_t us_to_ticks(const HkiVTimer& t, uint32_t us) {
  return static_cast<uint32_t>((static_cast<uint64_t>(us) * t.frequency + 500000) / 1000000);
}

// An entry matches only if both function and key agree, so one function may be registered several
// times with different keys. Returns -1 when absent.
int find_callback(const HkiVTimer& t, HkiVTimerCallback f, uint32_t key) {
  for (uint32_t i = 0; i < t.callback_count && i < 3; ++i) {
    if (t.callbacks[i].function == f && t.callbacks[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Rebuilds the record from nothing: callbacks, counts and the running mark are lost. No timer
// register is written, so a timer that is counting goes on counting.
uint32_t HkiVTimer_Reset(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  std::memset(t, 0, sizeof *t);
  t->index = index;
  // Index 0 uses chip timer 1 and index 1 chip timer 2. The device start also loads timer 2 as the
  // latency reference, and starting index 1 reloads it.
  t->physical_timer = index + 1;
  uint32_t ref = hkd_get_ref_freq(info);
  t->frequency = ref / 2;
  if (ref < kMinRefFreq) {
    hki_assert(
        HKD_PRINT_ASSERT, kFile, kResetAssertLine,
        hki_format("HkiVTimer_Reset: Timer frequency %d is invalid, defaulting to %d to avoid division errors.\n",
                   static_cast<int>(t->frequency), static_cast<int>(kDefaultFrequency)));
    t->frequency = kDefaultFrequency;
  }
  // The added thousandth makes the default rate 60/1.001, about 59.94 Hz. At 54000000 Hz the
  // period is 54054000 / 60 = 900900 ticks, and the limits below are 514285 ticks (105 Hz) and
  // 2700000 ticks (20 Hz).
  t->period = (t->frequency + t->frequency / 1000) / 60;
  t->active_period = t->period;
  t->min_period = t->frequency / 105;
  t->max_period = t->frequency / 20;
  t->status_register = TIMER_INTRR_STATS_REG;
  t->mask = 1u << t->physical_timer;
  t->count_register = HKD_TIMER_COUNT(static_cast<int>(t->physical_timer));
  // The load register lies 32 bytes below the count register of the same timer.
  t->load_register = t->count_register - 32;
  return 0;
}

uint32_t HkiVTimer_Init(tag_HKD_DEVICE_INFO* info) {
  for (uint32_t i = 0; i < HKI_VTIMER_COUNT; ++i) {
    uint32_t r = HkiVTimer_Reset(info, i);
    if (r != 0) return r;
  }
  return 0;
}

// Begins a full period, also on a timer that is already running. The interrupt is enabled only
// after the timer has been programmed.
uint32_t HkiVTimer_Start(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  hkd_timer_start(info, static_cast<int>(t->physical_timer), t->period);
  t->active_period = t->period;
  hkd_irq_set(info, t->status_register, t->mask);
  t->running = 1;
  return 0;
}

// Keeps the period and the callbacks, so HkiVTimer_Start resumes with the same settings.
uint32_t HkiVTimer_Stop(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  t->running = 0;
  hkd_reg_write(info, HKD_TIMER_CTRL_A, lld_rd32(info->regbase, HKD_TIMER_CTRL_A) | t->mask);
  hkd_irq_clear(info, t->status_register, t->mask);
  return 0;
}

// The limits are inclusive. The current countdown is not disturbed, so active_period stays as it
// is until HkiVTimer_IrqHandler copies the new period at the next expiry.
uint32_t HkiVTimer_SetPeriod(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t ticks) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  if (ticks < t->min_period || ticks > t->max_period) return kOutOfRange;
  hkd_log_SwEvent(info, event_id(*t, 0x3804), ticks);
  t->period = ticks;
  hkd_reg_write(info, t->load_register, ticks);  // from the next reload on
  return 0;
}

uint32_t HkiVTimer_SetPeriodUs(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t us) {
  HkiVTimer* t = timer_of(index);
  // Checked here as well because the conversion below needs the timer's frequency.
  if (!t) return kBadIndex;
  return HkiVTimer_SetPeriod(info, index, us_to_ticks(*t, us));
}

// Makes a single interval of another length: the load value is written, the control bits make the
// timer take it, and the normal period is then put back for later reloads. Swapping these steps
// would lose the one-off interval. There is no lower limit; the upper one is 5400000 ticks, or 100
// ms, at 54000000 Hz.
uint32_t HkiVTimer_SetNextEvent(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t ticks) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  if (ticks > 2 * t->max_period) return kOutOfRange;
  hkd_log_SwEvent(info, event_id(*t, 0x3805), ticks);
  hkd_reg_write(info, t->load_register, ticks);
  hkd_reg_write(info, HKD_TIMER_CTRL_A, lld_rd32(info->regbase, HKD_TIMER_CTRL_A) | (t->mask << 16) | (t->mask << 8));
  t->active_period = ticks;
  hkd_reg_write(info, t->load_register, t->period);  // the following periods are normal again
  return 0;
}

uint32_t HkiVTimer_SetNextEventUs(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t us) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  return HkiVTimer_SetNextEvent(info, index, us_to_ticks(*t, us));
}

// Changes only the length that HkiVTimer_GetElapsed measures against; the chip timer is left
// alone.
uint32_t HkiVTimer_SetActivePeriodUs(tag_HKD_DEVICE_INFO*, uint32_t index, uint32_t us) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  t->active_period = us_to_ticks(*t, us);
  return 0;
}

uint32_t HkiVTimer_GetPeriod(tag_HKD_DEVICE_INFO*, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->period : kBadIndex;
}
uint32_t HkiVTimer_GetActivePeriod(tag_HKD_DEVICE_INFO*, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->active_period : kBadIndex;
}
uint32_t HkiVTimer_GetMinPeriod(tag_HKD_DEVICE_INFO*, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->min_period : kBadIndex;
}
uint32_t HkiVTimer_GetPhysicalTimer(tag_HKD_DEVICE_INFO*, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->physical_timer : kBadIndex;
}
uint32_t HkiVTimer_GetFrequency(tag_HKD_DEVICE_INFO*, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->frequency : kBadIndex;
}

uint32_t HkiVTimer_Read(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? lld_rd32(info->regbase, t->count_register) : kBadIndex;
}

// The timer counts down, so elapsed time is the interval's length minus the count: 900900 - 900000
// gives 900 ticks.
uint32_t HkiVTimer_GetElapsed(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  HkiVTimer* t = timer_of(index);
  return t ? t->active_period - lld_rd32(info->regbase, t->count_register) : kBadIndex;
}

// Adding a pair that is already present succeeds without a second entry; a fourth distinct pair
// returns kBadArgument. A running timer is stopped while the list changes and then restarted,
// which begins a new full period.
uint32_t HkiVTimer_AddCallback(tag_HKD_DEVICE_INFO* info, uint32_t index, HkiVTimerCallback function, uint32_t key) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  if (!function) return kBadArgument;
  bool was_running = t->running != 0;
  if (was_running) {
    uint32_t r = HkiVTimer_Stop(info, index);
    if (r != 0) return r;
  }
  uint32_t result = 0;
  if (find_callback(*t, function, key) < 0) {
    if (t->callback_count >= 3) {
      result = kBadArgument;
    } else {
      t->callbacks[t->callback_count++] = {function, key};
    }
  }
  if (was_running) HkiVTimer_Start(info, index);
  return result;
}

// Removing a pair that is not registered also returns 0. As with adding, a running timer begins a
// new full period.
uint32_t HkiVTimer_RemoveCallback(tag_HKD_DEVICE_INFO* info, uint32_t index, HkiVTimerCallback function, uint32_t key) {
  HkiVTimer* t = timer_of(index);
  if (!t) return kBadIndex;
  if (!function) return kBadArgument;
  bool was_running = t->running != 0;
  if (was_running) {
    uint32_t r = HkiVTimer_Stop(info, index);
    if (r != 0) return r;
  }
  int i = find_callback(*t, function, key);
  if (i >= 0) {
    // Closes the gap so the remaining callbacks keep their order: removing the first of three
    // moves the second and third down one place.
    for (uint32_t j = static_cast<uint32_t>(i); j + 1 < t->callback_count; ++j) t->callbacks[j] = t->callbacks[j + 1];
    --t->callback_count;
    t->callbacks[t->callback_count] = {nullptr, 0};
  }
  if (was_running) HkiVTimer_Start(info, index);
  return 0;
}

void HkiVTimer_IrqHandler(tag_HKD_DEVICE_INFO* info, uint32_t physical_timer) {
  HkiVTimer* t = nullptr;
  for (uint32_t i = 0; i < HKI_VTIMER_COUNT; ++i) {
    HkiVTimer& v = g_hkd_device_state.vtimer[i];
    // A zero mask marks a record that HkiVTimer_Reset has not yet filled in.
    if (v.mask && v.physical_timer == physical_timer) t = &v;
  }
  if (!t) {
    hki_assert(HKD_PRINT_ASSERT, kFile, kIrqAssertLine,
               hki_format("HkiVTimer_IrqHandler: Timer(%d) is out of range.\n", static_cast<int>(physical_timer)));
    return;
  }
  // The expired interval may have been a one-off; the timer has by now reloaded the normal period.
  t->active_period = t->period;
  ++t->interrupt_count;
  hkd_log_SwEvent(info, event_id(*t, 0x3803), t->interrupt_count);
  // The count is read afresh after each call: a callback may remove itself.
  for (uint32_t i = 0; i < t->callback_count && i < 3; ++i) {
    HkiVTimerCallback f = t->callbacks[i].function;
    if (f) f(info, t->callbacks[i].key, t->index);
  }
}
