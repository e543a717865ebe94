// What the front end's files share: the handle check, the locks and the
// chip-wide records behind a handle.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace fe {

inline constexpr uint32_t kModule = HWL_FE;

// What a valid handle yields.
struct Contexts {
  FeProcessInstance* handle = nullptr;
  HwlProcessContext* context = nullptr;
  FeContext* shared = nullptr;
  FeInstance* instance = nullptr;
  FeProcessContext* process = nullptr;
  uint32_t chip = 0;
};

FeContext* shared_of(HwlProcessContext* context);
FeProcessContext* process_of(HwlProcessContext* context);

// Fe_GetContexts: false (after its message) for a null handle or a record
// that is not a front-end handle.
bool get_contexts(HWL_HANDLE handle, Contexts* out);

// The stop hook of the process's status thread (its argument the
// process's front-end context), entered when the thread starts: the chip's
// last close in the process ends a thread that open handles left running.
void status_stop_hook(void* process);

// The state rule of an operation: 0 when `state` is allowed, else the
// refusal (printed with `message`, which takes the operation's name, and
// the answer when `with_code`).
struct StateRule {
  uint32_t allowed;  // bits of the allowed states (FE_STATE_* are bits)
  int opened;        // refusal in state 1 (0: use `other`)
  int initialised;   // state 2
  int connected;     // state 4
  int started;       // state 8
  int other;
};
int check_state(const char* op, const Contexts& c, const StateRule& rule, const char* message, bool with_code = false);

// The state rules the entries share.
// Opened or initialised, not connected yet (close, init).
inline constexpr StateRule kNotConnectedRule = {FE_STATE_OPENED | FE_STATE_INITIALISED,
                                                0,
                                                0,
                                                HWL_FE_ERROR_STILL_CONNECTED,
                                                HWL_FE_ERROR_STILL_STARTED,
                                                HWL_FE_ERROR_WRONG_STATE};
// Initialised only (connect).
inline constexpr StateRule kConnectableRule = {
    FE_STATE_INITIALISED,         HWL_FE_ERROR_NOT_INITIALIZED, 0,
    HWL_FE_ERROR_STILL_CONNECTED, HWL_FE_ERROR_STILL_STARTED,   HWL_FE_ERROR_WRONG_STATE};
// Connected, not started (disconnect, start).
inline constexpr StateRule kConnectedRule = {FE_STATE_CONNECTED,         HWL_FE_ERROR_NOT_INITIALIZED,
                                             HWL_FE_ERROR_NOT_CONNECTED, 0,
                                             HWL_FE_ERROR_STILL_STARTED, HWL_FE_ERROR_WRONG_STATE};
// Connected or started (acquire, modulation format).
inline constexpr StateRule kTunableRule = {FE_STATE_CONNECTED | FE_STATE_STARTED,
                                           HWL_FE_ERROR_NOT_INITIALIZED,
                                           HWL_FE_ERROR_NOT_CONNECTED,
                                           0,
                                           0,
                                           HWL_FE_ERROR_WRONG_STATE};
// Started (stop).
inline constexpr StateRule kStartedRule = {
    FE_STATE_STARTED,        HWL_FE_ERROR_NOT_INITIALIZED, HWL_FE_ERROR_NOT_CONNECTED, HWL_FE_ERROR_NOT_STARTED, 0,
    HWL_FE_ERROR_WRONG_STATE};
// Any state but started (ADC, AGC noise).
inline constexpr StateRule kNotStartedRule = {FE_STATE_OPENED | FE_STATE_INITIALISED | FE_STATE_CONNECTED,
                                              0,
                                              0,
                                              0,
                                              HWL_FE_ERROR_STILL_STARTED,
                                              HWL_FE_ERROR_WRONG_STATE};
// Initialised, connected or started (power, driver items, callbacks).
inline constexpr StateRule kInitialisedRule = {FE_STATE_INITIALISED | FE_STATE_CONNECTED | FE_STATE_STARTED,
                                               HWL_FE_ERROR_NOT_INITIALIZED,
                                               0,
                                               0,
                                               0,
                                               HWL_FE_ERROR_WRONG_STATE};
// Any open state (version).
inline constexpr StateRule kAnyStateRule = {
    FE_STATE_OPENED | FE_STATE_INITIALISED | FE_STATE_CONNECTED | FE_STATE_STARTED,
    0,
    0,
    0,
    0,
    HWL_FE_ERROR_WRONG_STATE};
inline constexpr char kWrongState[] = "%s: component in wrong state!\n";

// The opening of an entry on a handle: the handle's contexts into `c`
// (HWL_ERROR_INVALID_HANDLE for a handle that is not one), then the
// operation's state rule (its refusal, as check_state); HWL_OK to go on.
int enter(HWL_HANDLE handle, const char* op, Contexts* c, const StateRule& rule, const char* message,
          bool with_code = false);
// The same opening of an entry whose only argument is the handle, after
// the entry's trace ("<op>: (<handle>)").
int enter_traced(HWL_HANDLE handle, const char* op, Contexts* c, const StateRule& rule, const char* message,
                 bool with_code = false);

// A pointer as the word the traces print.
inline uint32_t hex(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

inline void lock(uint32_t id) { VyrCore_MutexLock(id, -1); }
inline void unlock(uint32_t id) { VyrCore_MutexUnlock(id); }

// Both locks of a handle for a scope, process lock first; either can be
// released and taken again around a callback.
class BothLocks {
 public:
  explicit BothLocks(const Contexts& c) : process_id_(c.process->lock), instance_id_(c.handle->lock) { take(); }
  ~BothLocks() { release(); }
  void release() {
    instance_.release();
    process_.release();
  }
  void take() {
    if (process_.held() || instance_.held()) return;
    process_.take(process_id_);
    instance_.take(instance_id_);
  }

 private:
  uint32_t process_id_, instance_id_;
  VyrCoreMutexGuard process_;
  VyrCoreMutexGuard instance_;
};

// Formats 2 to 5 and 30 to 33 are digital.
constexpr bool is_digital(uint32_t format) { return (format >= 2 && format <= 5) || (format >= 30 && format <= 33); }

}  // namespace fe
