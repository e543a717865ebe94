// Kernel semaphores, mutexes and events through ioctls 0x19 and 0x1A, and the
// layer's sleeps.
#include "tvapp/chiplib/os/os_sync.h"

#include <time.h>

#include <atomic>
#include <cerrno>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"

namespace {

// Not a result the kernel gives: a record the kernel did not answer.
constexpr int32_t kNoAnswer = -1;

// The create and wait texts are formats that take the error number; the signal text takes no
// argument.
struct Texts {
  const char* create;
  const char* wait;
  const char* signal;
};
constexpr Texts kSemTexts = {"\n*** Semaphore create error %d ***\n", "\n*** Semaphore lock error %d ***\n",
                             "\n*** Semaphore Signal Received ***\n"};
constexpr Texts kEventTexts = {"\n*** Event create error %d ***\n", "\n*** Event wait error %d ***\n",
                               "\n*** Event Signal Received ***\n"};

// Issues the record once. Answers true when the kernel answered in the
// record (including a wait interrupted by a signal); false, with the ioctl's
// result in *failure, when the call itself failed.
bool issue(uint32_t command, vyrhw_kobj_req* req, int* failure) {
  int r = Os_Ioctl(command, req);
  // An interrupted call is no failure here: the caller goes on to judge the result field of the
  // record.
  if (r >= 0 || r == VYRHW_ERESTARTSYS || r == -EINTR) return true;
  *failure = r;
  return false;
}

// The value field serves both ways: the initial value goes in and the new object's id comes out.
// The result starts as kNoAnswer, so a record left unfilled counts as an error.
uint32_t create(uint32_t command, uint32_t key, int32_t value, const char* error_text) {
  vyrhw_kobj_req req = {VYRHW_KOBJ_CREATE, key, value, kNoAnswer};
  int failure = 0;
  if (!issue(command, &req, &failure)) {
    VyrCore_DebugPrint(error_text, failure);
    return 0;
  }
  // An id of 0 is refused even with a good result, since callers read 0 as failure.
  if (req.result == VYRHW_KOBJ_OK && req.value != 0) return static_cast<uint32_t>(req.value);
  VyrCore_DebugPrint(error_text, req.result);
  return 0;
}

// Delete, unlock, set, reset: 0, or 2 after printing the error.
int simple(uint32_t command, uint32_t op, uint32_t id, const char* error_text) {
  vyrhw_kobj_req req = {op, id, 0, kNoAnswer};
  int failure = 0;
  if (!issue(command, &req, &failure)) {
    VyrCore_DebugPrint(error_text, failure);
    return 2;
  }
  if (req.result == VYRHW_KOBJ_OK) return 0;
  VyrCore_DebugPrint(error_text, req.result);
  return 2;
}

// Lock and wait: repeated after a signal with the remaining time-out the
// kernel wrote back into the record.
int wait_loop(uint32_t command, uint32_t op, uint32_t id, int32_t timeout, bool is_event, int32_t auto_reset,
              const Texts& texts) {
  // Built once, outside the loop, so that the remaining time survives a repeat: if a wait of 50
  // ticks is interrupted after 20, the next pass waits 30 and not 50 again.
  vyrhw_kobj_req req = {op, id, timeout, kNoAnswer};
  for (;;) {
    // Set anew on each pass, because the answer overwrites this field. For an event it carries the
    // auto-reset flag in, and a repeat without it would send the last result as the flag.
    req.result = is_event ? auto_reset : kNoAnswer;
    int failure = 0;
    if (!issue(command, &req, &failure)) {
      VyrCore_DebugPrint(texts.wait, failure);
      return 2;
    }
    switch (req.result) {
      case VYRHW_KOBJ_OK: return 0;
      case VYRHW_KOBJ_TIMEOUT: return 1;
      // The continue belongs to the for loop, so the wait is issued again.
      case VYRHW_KOBJ_SIGNAL: VyrCore_DebugPrint("%s", texts.signal); continue;
      default: VyrCore_DebugPrint(texts.wait, req.result); return 2;
    }
  }
}

// Splits the time because nanosleep takes less than a full second in its nanoseconds field:
// 1,500,000 becomes 1 s and 500,000,000 ns.
void real_sleep(uint32_t microseconds) {
  timespec ts = {static_cast<time_t>(microseconds / 1000000u), static_cast<long>(microseconds % 1000000u) * 1000};
  // The time left is written back into ts, so a signal does not shorten the sleep. As nanosleep is
  // a cancellation point, a timer thread can also be ended here.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Atomic because a test may swap the sleeper while timer threads are reading it.
std::atomic<void (*)(uint32_t)> g_sleeper{real_sleep};

// Loaded for each piece, so a new sleeper takes effect from the next piece of a sleep already
// under way.
void sleep_piece(uint32_t microseconds) { g_sleeper.load()(microseconds); }

}  // namespace

uint32_t VyrCore_SemCreate(uint32_t key, int32_t initial_value) {
  return create(VYRHWIOC_SEM, key, initial_value, kSemTexts.create);
}
int VyrCore_SemLock(uint32_t id, int32_t timeout) {
  return wait_loop(VYRHWIOC_SEM, VYRHW_KOBJ_LOCK, id, timeout, false, 0, kSemTexts);
}
int VyrCore_SemUnlock(uint32_t id) {
  return simple(VYRHWIOC_SEM, VYRHW_KOBJ_UNLOCK, id, "\n*** Semaphore unlock error %d ***\n");
}
int VyrCore_SemDelete(uint32_t id) {
  return simple(VYRHWIOC_SEM, VYRHW_KOBJ_DELETE, id, "\n*** Semaphore delete error %d ***\n");
}

// Only the special initial value makes this a mutex. The calls below share the semaphore path, so
// their errors print the semaphore texts.
uint32_t VyrCore_MutexCreate(uint32_t key) { return VyrCore_SemCreate(key, VYRHW_SEM_MUTEX); }
int VyrCore_MutexLock(uint32_t id, int32_t timeout) { return VyrCore_SemLock(id, timeout); }
int VyrCore_MutexUnlock(uint32_t id) { return VyrCore_SemUnlock(id); }
int VyrCore_MutexDelete(uint32_t id) { return VyrCore_SemDelete(id); }

uint32_t VyrCore_EventCreate(uint32_t key, int32_t initial_state) {
  return create(VYRHWIOC_EVENT, key, initial_state, kEventTexts.create);
}
int VyrCore_EventSet(uint32_t id) {
  return simple(VYRHWIOC_EVENT, VYRHW_KOBJ_SET, id, "\n*** Event set error %d ***\n");
}
// A failing reset reports with the text of a failing set.
int VyrCore_EventReset(uint32_t id) {
  return simple(VYRHWIOC_EVENT, VYRHW_KOBJ_RESET, id, "\n*** Event set error %d ***\n");
}
// With auto_reset set, a successful wait also clears the event. Queue receives use it this way and
// then look at the queue again.
int VyrCore_EventWait(uint32_t id, int32_t auto_reset, int32_t timeout) {
  return wait_loop(VYRHWIOC_EVENT, VYRHW_KOBJ_WAIT, id, timeout, true, auto_reset, kEventTexts);
}
int VyrCore_EventDelete(uint32_t id) {
  return simple(VYRHWIOC_EVENT, VYRHW_KOBJ_DELETE, id, "\n*** Event delete error %d ***\n");
}

// Key 0 makes a new object on each call, so two callers never share one by accident.
uint32_t Os_MutexCreate() { return VyrCore_SemCreate(0, VYRHW_SEM_MUTEX); }
int Os_MutexLock(uint32_t id) { return VyrCore_SemLock(id, -1); }
int Os_MutexUnlock(uint32_t id) { return VyrCore_SemUnlock(id); }
int Os_MutexDelete(uint32_t id) { return VyrCore_SemDelete(id); }

// The remainder comes first, then the whole seconds: 2500 ms gives one piece of 500,000
// microseconds and two of 1,000,000. Splitting also keeps the conversion to microseconds within 32
// bits. A whole number of seconds, or 0, still starts with a piece of length 0.
int VyrCore_Sleep(uint32_t milliseconds) {
  sleep_piece((milliseconds % 1000u) * 1000u);
  for (uint32_t s = milliseconds / 1000u; s > 0; --s) sleep_piece(1000000u);
  return 0;
}

// Split the same way: the 100 microseconds between two posts are a single piece, while 2,300,000
// gives 300,000 and then two full seconds.
int VyrCore_SleepUs(uint32_t microseconds) {
  sleep_piece(microseconds % 1000000u);
  for (uint32_t s = microseconds / 1000000u; s > 0; --s) sleep_piece(1000000u);
  return 0;
}

// Null is replaced before it is stored, so sleep_piece can call the pointer without a check.
void VyrCore_HostSetSleeper(void (*sleeper)(uint32_t microseconds)) { g_sleeper.store(sleeper ? sleeper : real_sleep); }
