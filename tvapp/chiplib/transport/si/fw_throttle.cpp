// Stream-interface FIFO throttling: hardware throttling of a bus-master fed
// pipe and its buffers, and the throttling thread of each bus-master input.
#include "tvapp/chiplib/transport/si/fw_throttle.h"

#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Bounds both handshakes with the throttling thread, at start and at stop. A running thread looks
// at its run flag around each 20 ms sleep, so a stop normally needs about one round of this time.
constexpr int32_t kOneSecond = 100;  // kernel ticks
constexpr uint32_t kModule = HWL_FRAMEWORK;
constexpr uint32_t kLeakRateMin = 30;
constexpr uint32_t kLeakRateMax = 1024;
constexpr uint32_t kRound = 20;  // ms

// A handle counts as absent when it is null or -1. Every choice between buffer A and buffer B goes
// through this test.
bool given(HWL_HANDLE h) { return h != nullptr && h != reinterpret_cast<HWL_HANDLE>(static_cast<intptr_t>(-1)); }

// The product is taken in 64 bits because level * 100 passes 32 bits from 42,949,673 bytes on. The
// result is rounded down, and size must not be 0.
uint32_t percent(uint32_t level, uint32_t size) {
  return static_cast<uint32_t>(static_cast<uint64_t>(level) * 100 / size);
}

// The acquire load pairs with the release stores that clear run, so a thread that sees 0 also sees
// what was written to the record before it.
bool running(const HwlThrottleRecord* t) { return __atomic_load_n(&t->run, __ATOMIC_ACQUIRE) != 0; }

// The input (0: bus-master input 1, 1: input 2) that feeds the pipe; 7 for
// another source, or the failing call's result.
int input_of(HWL_HANDLE pipe, uint32_t* input) {
  uint32_t source = 0;
  int r = Tspf_GetPipeDataSource(pipe, &source);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx:  Tspf_GetPipeDataSource() fails\r\n", static_cast<unsigned long>(r));
    return r;
  }
  if (source == kFwThrottleSourceBm1) {
    *input = 0;
  } else if (source == kFwThrottleSourceBm2) {
    *input = 1;
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  return HWL_OK;
}

// One round's leak rate from the FIFO levels (step 4 to 8 of a round).
void leak_rate_step(HwlThrottleRecord* t, bool has_a, bool has_b, uint32_t level_a, uint32_t level_b, uint32_t size_a,
                    uint32_t size_b) {
  // In mode 0 buffer A is the primary level and B the secondary one. Without A, or in another
  // mode, B is the primary, and with no B either there is nothing to work from.
  const bool primary_a = has_a && t->mode == 0;
  if (!primary_a && !has_b) return;
  // The rate starts from the register in every round, not from the previous round's result,
  // because the result below is not written back.
  uint32_t r = FwThrottleGetLeakRate(t->input, t->chip);
  const uint32_t level = primary_a ? level_a : level_b;
  const uint32_t p = percent(level, primary_a ? size_a : size_b);
  const bool secondary = t->mode == 0 && has_b;
  const uint32_t s = secondary ? percent(level_b, size_b) : 0;
  char letter;
  if (p <= t->low) {
    letter = 'L';
    // Nearly empty: the rate is halved, rounding up, and held at 30 or more. A register value of
    // 40 gives 20, which is raised to 30.
    r = r - r / 2;
    if (r < kLeakRateMin) r = kLeakRateMin;
    // This override follows the clamp on purpose of order: a secondary level above 90 per cent
    // yields the base rate 3 even though that lies below the minimum of 30.
    if (secondary && s > t->secondary_high) r = t->base_leak_rate;
  } else if (p >= t->high) {
    letter = 'H';
    // Nearly full: the rate is tripled, apart from rounding, and capped. A register value of 400
    // gives (400 + 200) * 2 = 1200, which is held at 1024.
    r = (r + r / 2) * 2;
    if (r > kLeakRateMax) r = kLeakRateMax;
    if (secondary && s < t->secondary_low) r = t->base_leak_rate;
  } else {
    letter = 'B';
    // Between the two limits mode 0 drops the register value and starts again from the base rate,
    // which the secondary level may then move by a tenth. The 30 to 1024 clamp does not apply
    // here.
    if (t->mode == 0) r = t->base_leak_rate;
    if (secondary && s < t->secondary_low) r = r - r / 10;
    else if (secondary && s > t->secondary_high) r = r + r / 10;
  }
  // The last level is kept per buffer in the record. It feeds the debug line alone and does not
  // enter the rate.
  uint32_t& last = primary_a ? t->last_level_a : t->last_level_b;
  const uint32_t before = last;
  last = level;
  Hwl_DebugPrint(kModule, 5, "HwlThrottle[%c]: LeakRate value of %d (LastFifoLevel = %ld)\r\n", letter,
                 static_cast<int>(r), static_cast<long>(before));
}

// Reads a handle's FIFO level for the round; false when the handle is not
// streaming or cannot be asked (the round is skipped).
bool level_of(const HwlThrottleRecord* t, HWL_HANDLE h, int32_t* level) {
  uint32_t active = 0;
  int r = HwlSi_IsActive(h, &active);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: FwThrotleProcedure(%d): HwlSi_IsActive() fails\r\n",
                   static_cast<unsigned long>(r), static_cast<int>(t->input));
    return false;
  }
  if (!active) return false;
  uint32_t bytes = 0;
  r = HwlSi_GetFifoDepth(h, &bytes);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: FwThrotleProcedure(%d): HwlSi_GetFifoDepth() fails\r\n",
                   static_cast<unsigned long>(r), static_cast<int>(t->input));
    return false;
  }
  *level = static_cast<int32_t>(bytes);
  return true;
}

void ThrottlingThread(void* arg) {
  auto* t = static_cast<HwlThrottleRecord*>(arg);
  // The creator stores the same id after VyrCore_TaskCreate returns, but this thread may run
  // before that.
  VyrCore_TaskGetId(&t->thread);  // the record names the thread from its first step
  Hwl_DebugPrint(kModule, 5, "ThrottlingThread(%d) started, Synchronization Semaphore released\r\n",
                 static_cast<int>(t->input));
  const bool has_a = given(t->si_handle_a), has_b = given(t->si_handle_b);
  // An absent buffer gets size 1, so that 0 can stand for a failed size query alone and percent
  // never divides by 0.
  const uint32_t size_a = has_a ? hwlGetSIFifoSize(t->si_handle_a) : 1;
  const uint32_t size_b = has_b ? hwlGetSIFifoSize(t->si_handle_b) : 1;
  if (size_a == 0 || size_b == 0) {
    // Returning without releasing the semaphore is what reports the failure: start_input runs into
    // its timeout and answers an error.
    t->thread = nullptr;
    return;
  }
  Hwl_DebugPrint(kModule, 5, "FwThrottleProcedure(%d) initial leak rate %ld\r\n", static_cast<int>(t->input),
                 static_cast<long>(t->base_leak_rate));
  // Lets start_input go on. The sizes are known by now, so a successful start means that the
  // thread has reached its loop.
  VyrCore_SemUnlock(t->startup_sem);
  while (running(t)) {
    VyrCore_Sleep(kRound);
    // A stop may arrive during the sleep. Checking again here keeps a stopped thread from asking
    // the buffers or calling back once more.
    if (!running(t)) break;
    // -1 is what the callback receives for a buffer that is not used.
    int32_t level_a = -1, level_b = -1;
    // Every given buffer must be streaming and answer its depth. If one does not, the whole round
    // is dropped, callback included.
    if ((has_a && !level_of(t, t->si_handle_a, &level_a)) || (has_b && !level_of(t, t->si_handle_b, &level_b)))
      continue;
    if (t->device_id < kFwThrottleLeakRateDeviceLimit && (t->mode == 0 || (has_a && has_b))) {
      // The -1 of an absent buffer turns into a huge unsigned value here, which does no harm
      // because leak_rate_step reads the level of a given buffer only.
      leak_rate_step(t, has_a, has_b, static_cast<uint32_t>(level_a), static_cast<uint32_t>(level_b), size_a, size_b);
    }
    if (t->level_callback) t->level_callback(t->level_user_data, level_a, level_b);
  }
  Hwl_DebugPrint(kModule, 5, "FwThrottleProcedure(%d) thread terminating, Synchronization Semaphore is released\r\n",
                 static_cast<int>(t->input));
  // Answers FwThrottleProcedureStop, which puts a new semaphore into the record before it clears
  // run. The one used at the start is deleted by then.
  VyrCore_SemUnlock(t->startup_sem);
}

// Steps 3 to 6 of a start, with the throttle-active bit set.
int start_input(HwlProcessContext* ctx, uint32_t input, HWL_HANDLE pipe, HWL_HANDLE a, HWL_HANDLE b,
                HwlThrottleLevelCallback callback, void* user_data) {
  const uint32_t sem = VyrCore_SemCreate(0, 1);
  if (!sem) return HWL_ERROR_CORE_DRIVER;
  // Takes the semaphore's one count at once, so that the second lock further down has to wait for
  // the thread's unlock.
  if (VyrCore_SemLock(sem, kOneSecond) != 0) {
    VyrCore_SemDelete(sem);
    return HWL_ERROR_CORE_DRIVER;
  }
  HwlThrottleRecord& t = ctx->throttle[input];
  // Clears everything left from an earlier run, such as the buffer mask, the last levels and the
  // thread id.
  t = HwlThrottleRecord{};
  t.si_handle_a = a;
  t.si_handle_b = b;
  t.pipe_handle = pipe;
  t.level_callback = callback;
  t.level_user_data = user_data;
  t.run = 1;
  t.startup_sem = sem;
  t.input = static_cast<uint16_t>(input);
  t.chip = static_cast<uint16_t>(ctx->chip_info.chip);
  // All four limits are per cent of FIFO size. The first pair is compared with the primary level,
  // the secondary pair with buffer B's.
  t.low = 30;
  t.high = 70;
  t.secondary_low = 10;
  t.secondary_high = 90;
  t.base_leak_rate = 3;
  t.mode = 0;
  t.device_id = static_cast<uint16_t>(ctx->chip_info.device_id);
  // The hardware is armed before the thread exists, so a failure here needs no thread to be
  // stopped.
  for (HWL_HANDLE h : {a, b}) {
    if (!given(h)) continue;
    uint32_t index = 0;
    int r = FwHdwThrottleEnable(t.device_id, h, pipe, &index);
    if (r != 0) {
      VyrCore_SemDelete(sem);
      t.startup_sem = 0;
      return r;
    }
    // Collects the indexes as a mask for the stop to hand back: index 2 sets 0x4. The range check
    // keeps the shift within 32 bits.
    if (index < 32) t.enabled_buffers |= 1u << index;
  }
  // The record must be complete before this call, since the thread reads it from its first step.
  VyrCore_TaskId id = VyrCore_TaskCreate(ThrottlingThread, &t, VYRCORE_PRIO_CREATOR);
  if (!id) {
    VyrCore_SemDelete(sem);
    t.startup_sem = 0;
    return HWL_ERROR_CORE_DRIVER;
  }
  t.thread = id;
  int result = HWL_OK;
  // Waits for the thread's unlock, at most one second.
  if (VyrCore_SemLock(sem, kOneSecond) != 0) {
    // The thread did not come up: it goes.
    __atomic_store_n(&t.run, 0u, __ATOMIC_RELEASE);
    VyrCore_TaskDelete(id);
    t.thread = nullptr;
    result = HWL_ERROR_CORE_DRIVER;
  } else {
    Hwl_DebugPrint(kModule, 5, "FwThrottleProcedure: Thread Synchronization Semaphore %d passed\r\n",
                   static_cast<int>(sem));
  }
  VyrCore_SemDelete(sem);
  t.startup_sem = 0;
  return result;
}

}  // namespace

uint32_t FwThrottleGetLeakRate(uint32_t input, uint32_t chip) {
  return VyrCore_ReadReg32(static_cast<int>(chip), input ? 0x7014 : 0x7010) >> 16;
}

// Replaces bits 16 to 31 and keeps the low half: 0x0011C234 with rate 0x5A becomes 0x005AC234.
// Rate bits above 16 are shifted out. The chip comes first here, whereas FwThrottleGetLeakRate
// takes the input first, and the compiler cannot tell the two apart.
void FwThrottleSetLeakRate(uint32_t chip, uint32_t input, uint32_t rate) {
  const uint32_t reg = input ? 0x7014 : 0x7010;
  const int c = static_cast<int>(chip);
  VyrCore_WriteReg32(c, reg, (VyrCore_ReadReg32(c, reg) & 0xFFFFu) | (rate << 16));
}

uint32_t hwlGetSIFifoSize(HWL_HANDLE handle) {
  uint32_t type = 0;
  int r = HwlSi_GetBufferType(handle, &type);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: hwlGetSIFifoSize(): HwlSi_GetBufferType() fails\r\n",
                   static_cast<unsigned long>(r));
    return 0;
  }
  if (type != 3) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: hwlGetSIFifoSize(): wrong buffer type %d\r\n",
                   static_cast<unsigned long>(r), static_cast<int>(type));
    return 0;
  }
  uint32_t count = 0;
  // A null array asks for the number of buffers alone; the second call below then fetches one
  // descriptor.
  r = HwlSi_GetBufferChain(handle, &count, nullptr);
  if (r == 0 && count == 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: hwlGetSIFifoSize(): wrong number of buffers %d\r\n",
                   static_cast<unsigned long>(r), static_cast<int>(count));
    return 0;
  }
  HWL_SI_BUFFER_INFO first{};
  uint32_t one = 1;
  if (r == 0) r = HwlSi_GetBufferChain(handle, &one, &first);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx: hwlGetSIFifoSize(): HwlSi_GetBufferChain() fails\r\n",
                   static_cast<unsigned long>(r));
    return 0;
  }
  // Takes every buffer to be as long as the first: 10 buffers of 100 bytes give 1000. A total
  // beyond 32 bits is answered as 0, which callers treat as a failure.
  const uint64_t size = static_cast<uint64_t>(first.length) * count;
  return size > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(size);
}

int FwHdwThrottleEnable(uint32_t, HWL_HANDLE handle, HWL_HANDLE pipe, uint32_t* buffer_index) {
  uint32_t index = 0;
  // The pipe comes first because it hands out the buffer index that Si_EnableThrottling needs.
  int r = Tspf_SetThrottleOption(pipe, handle, 1, &index);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx:  Tspf_SetThrottleOptions() fails\r\n", static_cast<unsigned long>(r));
    return r;
  }
  if (given(handle)) {
    const uint32_t size = hwlGetSIFifoSize(handle);
    if (size == 0) {
      Hwl_DebugPrint(kModule, 3, "!!!Error FwThrotleProcedure(): FwGetSIFifoSize fails Fifo Size = %d\r\n",
                     static_cast<int>(size));
      return HWL_ERROR_BAD_PARAMETER;
    }
    // Takes a tenth, rounded down, off the size: 1000 gives 900, and 15 gives 14.
    const uint32_t threshold = size - static_cast<uint32_t>(static_cast<uint64_t>(size) * 10 / 100);
    r = Si_EnableThrottling(handle, index, threshold, 0);
    if (r != 0) return r;
    Hwl_DebugPrint(kModule, 5, "********** FwHdwThrottleEnable(): %s = %d, FifoSize = %ld **********)\r\n",
                   "BufferIndex", static_cast<int>(index), static_cast<long>(threshold));
  }
  if (buffer_index) *buffer_index = index;
  return HWL_OK;
}

int FwThrottleProcedure(HwlProcessContext* context, HWL_HANDLE pipe, HWL_HANDLE handle_a, HWL_HANDLE handle_b, uint32_t,
                        HwlThrottleLevelCallback callback, void* user_data) {
  if (!Hwl_ContextValid(context) || !context->frame || !pipe) return HWL_ERROR_INVALID_HANDLE;
  uint32_t input = 0;
  int r = input_of(pipe, &input);
  if (r != 0) return r;
  // Checked after the pipe's source, so a pipe with another source answers 7 even when no handle
  // is given.
  if (!given(handle_a) && !given(handle_b)) return HWL_ERROR_INVALID_HANDLE;
  HWLFramex* f = context->frame;
  const uint32_t bit = 1u << input;
  if (f->throttle_active & bit)
    Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx:  GlobalState has not been cleaned\r\n", 0ul);
  // Set before the start and taken back if it fails, so the bit stays set only for an input whose
  // thread came up.
  f->throttle_active |= bit;
  r = start_input(context, input, pipe, handle_a, handle_b, callback, user_data);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "FwThrottleProcedure(%d) starting fails with error 0x%x\r\n", static_cast<int>(input),
                   static_cast<unsigned>(r));
    f->throttle_active &= ~bit;
  }
  return r;
}

int FwThrottleProcedureStop(HwlProcessContext* context, HWL_HANDLE pipe) {
  if (!Hwl_ContextValid(context) || !context->frame || !pipe) return HWL_ERROR_INVALID_HANDLE;
  uint32_t input = 0;
  int r = input_of(pipe, &input);
  if (r != 0) return r;
  HWLFramex* f = context->frame;
  const uint32_t bit = 1u << input;
  if (!(f->throttle_active & bit)) return HWL_OK;
  HwlThrottleRecord& t = context->throttle[input];
  // From this device id on, the pipe gets its buffers back through the mask gathered at the start.
  // A failure is kept in r and does not end the stop.
  if (t.device_id >= kFwThrottleLeakRateDeviceLimit) {
    uint32_t mask = t.enabled_buffers;
    r = Tspf_SetThrottleOption(pipe, nullptr, 0, &mask);
    if (r != 0)
      Hwl_DebugPrint(kModule, 3, "!!!Error 0x%lx:  Tspf_SetThrottleOptions() fails\r\n", static_cast<unsigned long>(r));
  }
  // The thread stops whatever the pipe answered: it must not outlive its record.
  const uint32_t sem = VyrCore_SemCreate(0, 1);
  // Counts as failed until the thread has answered, so a semaphore that cannot be had is reported
  // too.
  int stopped = HWL_ERROR_CORE_DRIVER;
  if (sem && VyrCore_SemLock(sem, kOneSecond) == 0) {
    // Must be stored before run is cleared: the thread unlocks whatever semaphore the record names
    // as it leaves.
    t.startup_sem = sem;
    __atomic_store_n(&t.run, 0u, __ATOMIC_RELEASE);
    stopped = VyrCore_SemLock(sem, kOneSecond) == 0 ? HWL_OK : HWL_ERROR_CORE_DRIVER;
  }
  // Runs even when the wait timed out. The id is null if the thread gave up by itself or was
  // already removed.
  if (t.thread) {
    if (VyrCore_TaskDelete(t.thread) != 0)
      Hwl_DebugPrint(kModule, 6, "FwThrottleProcedure(%d) stopping fails \r\n", static_cast<int>(input));
    t.thread = nullptr;
  }
  // The pipe's error takes precedence over the result of stopping the thread.
  if (r == 0) r = stopped;
  // Cleared whatever the result, so a second stop of this input returns 0 at once.
  f->throttle_active &= ~bit;
  if (sem) VyrCore_SemDelete(sem);
  t.startup_sem = 0;
  if (r != 0)
    Hwl_DebugPrint(kModule, 3, "FwThrottleProcedure(%d) stopping fails with error 0x%x\r\n", static_cast<int>(input),
                   static_cast<unsigned>(r));
  return r;
}
