// The front-end component's instances and tuning: open and close across
// the processes of the chip, the state machine from opened to started,
// connection, tuning, start and stop with the chip's ADC claimed and
// configured for the demodulator, and the small queries.
#include <cstring>

#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/frontend/fe/fe_internal.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace fe {

// The front end's shared record lies at a fixed offset inside the chip's frame. The pointer is
// worked out from the context on each call and is not kept in the handle.
FeContext* shared_of(HwlProcessContext* context) {
  return reinterpret_cast<FeContext*>(reinterpret_cast<uint8_t*>(context->frame) + kHwlFramexFe.offset);
}
FeProcessContext* process_of(HwlProcessContext* context) { return reinterpret_cast<FeProcessContext*>(context->fe); }

// Turns a handle into the pointers the entries below work with, and refuses one that is not open.
// The handle is a slot in the process context's table, and the last close clears its type word,
// context and process, so a stale handle fails here. The name is checked before it is used as an
// index. On false `out` is left unfilled; no lock is taken.
bool get_contexts(HWL_HANDLE handle, Contexts* out) {
  auto* h = static_cast<FeProcessInstance*>(handle);
  if (!h) {
    Hwl_DebugPrint(kModule, 3, "%s: invalid hFeHandle!\n", "Fe_GetContexts");
    return false;
  }
  if (h->type_word != kFeTypeWord || h->name >= kFeNames || !h->context || !h->process) {
    Hwl_DebugPrint(kModule, 3, "%s: invalid pFeProcessInstance!\n", "Fe_GetContexts");
    return false;
  }
  out->handle = h;
  out->context = h->context;
  out->shared = shared_of(h->context);
  out->instance = &out->shared->instance[h->name];
  out->process = h->process;
  out->chip = h->context->chip_info.chip;
  return true;
}

// A state passes when its bits all lie within `rule.allowed`. Otherwise the answer is
// `rule.other`, unless the rule holds a non-zero code for the state the instance is in; zero there
// means no special code.
int check_state(const char* op, const Contexts& c, const StateRule& rule, const char* message, bool with_code) {
  const uint32_t state = c.instance->state;
  // A free instance is refused separately, so no mask can let it through.
  if (state != FE_STATE_FREE && (state & rule.allowed) == state) return HWL_OK;
  int answer = rule.other;
  if (state == FE_STATE_OPENED && rule.opened) answer = rule.opened;
  if (state == FE_STATE_INITIALISED && rule.initialised) answer = rule.initialised;
  if (state == FE_STATE_CONNECTED && rule.connected) answer = rule.connected;
  if (state == FE_STATE_STARTED && rule.started) answer = rule.started;
  if (message) {
    if (with_code) {
      // Here the format must take a number after the name, as Close's "%s: FE in wrong state
      // %d!\n" does. The other branch passes the name alone.
      Hwl_DebugPrint(kModule, 3, message, op, answer);
    } else {
      Hwl_DebugPrint(kModule, 3, message, op);
    }
  }
  return answer;
}

int enter(HWL_HANDLE handle, const char* op, Contexts* c, const StateRule& rule, const char* message, bool with_code) {
  if (!get_contexts(handle, c)) return HWL_ERROR_INVALID_HANDLE;
  return check_state(op, *c, rule, message, with_code);
}

// Traces before the handle is checked, so a call with a bad handle still shows in the log. Entries
// with more arguments print their own trace and use `enter`.
int enter_traced(HWL_HANDLE handle, const char* op, Contexts* c, const StateRule& rule, const char* message,
                 bool with_code) {
  Hwl_DebugPrint(kModule, 5, "%s: (%08x)\n", op, hex(handle));
  return enter(handle, op, c, rule, message, with_code);
}

}  // namespace fe

using namespace fe;

namespace {

constexpr uint32_t kPowerBlock = 0x8000000;
constexpr char kFeWrongState[] = "%s: FE in wrong state!\n";

// Bits `from` to `to`, both included. An upper end of 31 is handled apart because shifting a
// 32-bit word by 32 is undefined. For 12 to 14 it gives 0x7FFF & ~0xFFF = 0x7000.
uint32_t mask_of(uint32_t from, uint32_t to) {
  return (to >= 31 ? 0xFFFFFFFFu : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
}
// Replaces one bit field and keeps the rest of the word. A value too wide for the field is cut by
// the mask and cannot spill into its neighbours.
uint32_t put(uint32_t word, uint32_t from, uint32_t to, uint32_t value) {
  const uint32_t m = mask_of(from, to);
  return (word & ~m) | ((value << from) & m);
}

bool valid_component(uint32_t component) {
  return component == HWL_TSPI || component == HWL_AVDC || component == HWL_AADC;
}

// The opening of Connect and Disconnect: the handle, the component (one the
// front end feeds), the other side's handle (`missing` printed when it is
// null) and the state rule; HWL_OK to go on.
int enter_link(HWL_HANDLE handle, const char* op, uint32_t component, HWL_HANDLE other, const char* missing,
               const StateRule& rule, Contexts* c) {
  // The order of the checks decides the answer: a bad component or a null other side is reported
  // even when the state would have been refused as well.
  if (!get_contexts(handle, c)) return HWL_ERROR_INVALID_HANDLE;
  if (!valid_component(component)) {
    Hwl_DebugPrint(kModule, 3, "%s: invalid destComponent!\n", op);
    return HWL_FE_ERROR_BAD_COMPONENT;
  }
  if (!other) {
    Hwl_DebugPrint(kModule, 3, missing, op);
    return HWL_ERROR_INVALID_HANDLE;
  }
  return check_state(op, *c, rule, kWrongState);
}

// Name 1 opens the out-of-band receiver; the other names open FAT 0. Close has to make the same
// choice by name, since `receiver` does not tell which kind it holds.
uint32_t open_receiver(const char* op, uint32_t name, SCD_HANDLE* receiver) {
  if (name == 1) {
    Hwl_DebugPrint(kModule, 5, "%s: scdOpenFDC(%d, %08x)\n", op, 0, 0u);
    const uint32_t r = scdOpenFDC(0, receiver);
    if (r) Hwl_DebugPrint(kModule, 3, "%s: scdOpenFDC failed with error %d!\n", op, static_cast<int>(r));
    return r;
  }
  Hwl_DebugPrint(kModule, 5, "%s: scdOpenFAT(%d, %08x)\n", op, 0, 0u);
  const uint32_t r = scdOpenFAT(0, receiver);
  if (r) Hwl_DebugPrint(kModule, 3, "%s: scdOpenFAT failed with error %d!\n", op, static_cast<int>(r));
  return r;
}

void print_versions(HwlProcessContext* context) {
  if (context->frame->print_level[kModule] >= 6) return;
  Hwl_DebugPrint(kModule, 5, "==========================\n");
  Hwl_DebugPrint(kModule, 5, "= FE VERSION INFORMATION =\n");
  Hwl_DebugPrint(kModule, 5, "==========================\n");
  ScdVersion v{};
  auto line = [&](uint32_t kind, uint32_t instance, const char* format) {
    // One record serves all the queries, so it is cleared before each one. A query that fails
    // prints nothing, and the listing goes on with the next.
    std::memset(&v, 0, sizeof v);
    if (scdGetVersion(kind, instance, &v) == 0) {
      Hwl_DebugPrint(kModule, 5, format, v.name ? v.name : "", v.major, v.minor, v.build);
    }
  };
  line(SCD_VERSION_FRAMEWORK, 0, "%s %u.%u.%u \n");
  line(SCD_VERSION_CHIP, 0, "%s %u.%u.%u \n");
  for (uint32_t t = 0; t < SCD_MAX_TUNERS; ++t) line(SCD_VERSION_TUNER, t, "%s %u.%u.%u \n");
  line(SCD_VERSION_CHIP_FIRMWARE, 0, "%s %x.%x.%x \n");
  line(SCD_VERSION_FAT, 0, "%s %u.%u.%u \n");
  line(SCD_VERSION_FDC, 0, "%s %u.%u.%u \n");
}

// The chip's ADC set up for the demodulator.
void config_adc(uint32_t chip, uint32_t adc, uint32_t name) {
  const int c = static_cast<int>(chip);
  Hwl_DebugPrint(kModule, 7, "%s: (%u, %u, %u)\n", "Fe_Config_Adc", chip, adc, name);
  // The tables are indexed by the ADC number without a check. It stays in range because Open and
  // Close store 0 and SetADC lets only 0, 1 and 3 through.
  static constexpr uint32_t kSelect[4] = {0xBCC, 0xB68, 0xB6C, 0xB70};
  static constexpr uint32_t kControl[4] = {0xB9C, 0xBA4, 0xBAC, 0xBB4};
  static constexpr uint32_t kLevel[4] = {0xBA0, 0xBA8, 0xBB0, 0xBB8};
  VyrCore_WriteReg32(c, kSelect[adc], VyrCore_ReadReg32(c, kSelect[adc]) & ~7u);
  // Bits 18 and 19 of the constant are clear, so the OR places the ADC number there: ADC 1 gives
  // 0x01868700 and ADC 3 gives 0x018E8700.
  VyrCore_WriteReg32(c, kControl[adc], 0x01828700u | adc << 18);
  VyrCore_WriteReg32(c, kLevel[adc], 0x3F);
  uint32_t pll = VyrCore_ReadPllReg(c, 0x6F);
  // The ADC number goes to bits 12 to 14 and the value 1 to bits 15 to 18; for ADC 3 the two
  // fields together hold 0xB000. Other bits of the register are kept.
  pll = put(pll, 12, 14, adc);
  pll = put(pll, 15, 18, 1);
  VyrCore_WritePllReg(c, 0x6F, pll);
  uint32_t b80 = VyrCore_ReadReg32(c, 0xB80);
  b80 = put(b80, 0, 3, 0);
  // The out-of-band receiver has its own selection field, bits 6 and 7, and the others use bits 4
  // and 5, so starting one leaves the other's selection alone.
  b80 = name == 1 ? put(b80, 6, 7, adc) : put(b80, 4, 5, adc);
  b80 = put(b80, 8, 9, adc);
  // Each ADC has a two-bit field at 16 + 2 x its number, and only the chosen one is set to 2. With
  // ADC 1 and name 0, the fields set to non-zero values add up to 0x80110: 0x10, 0x100 and
  // 0x80000.
  if (adc == 0) b80 = put(b80, 16, 17, 2);
  if (adc == 1) b80 = put(b80, 18, 19, 2);
  if (adc == 3) b80 = put(b80, 22, 23, 2);
  b80 = put(b80, 24, 29, 0);
  // The word is put together in memory and written once, so the chip does not see a half-changed
  // selection.
  VyrCore_WriteReg32(c, 0xB80, b80);
  VyrCore_WriteReg32(c, 0xACC, VyrCore_ReadReg32(c, 0xACC) | 1u << 12);
}

}  // namespace

// ---- Open and close ----------------------------------------------------------------------------

int HwlFe_Open(HWL_HANDLE* pHandle, HwlProcessContext* ctx, uint32_t name, uint32_t mode, uint32_t* pExist) {
  // Three counts work together here. The shared instance counts opens of this name across
  // processes, the process context counts opens of any name in this process, and the handle slot
  // counts this name in this process. The first open on each level does that level's setup, and
  // Close undoes it when the same count returns to zero.
  static constexpr char op[] = "HwlFe_Open";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x, %u, %u, %08x)\n", op, hex(pHandle), hex(ctx), name, mode, hex(pExist));
  if (!pHandle) {
    Hwl_DebugPrint(kModule, 3, "%s: NULL pFeHandle!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  if (!pExist) {
    Hwl_DebugPrint(kModule, 3, "%s: NULL pExist!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  if (!ctx) {
    Hwl_DebugPrint(kModule, 3, "%s: NULL chip!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  if (name >= kFeNames) {
    Hwl_DebugPrint(kModule, 3, "%s: Invalid name!\n", op);
    return HWL_ERROR_INVALID_NAME;
  }
  if (mode > HWL_MODE_EXCLUSIVE) {
    Hwl_DebugPrint(kModule, 3, "%s: Invalid mode!\n", op);
    return HWL_FE_ERROR_RANGE;
  }
  *pHandle = nullptr;
  FeContext* shared = shared_of(ctx);
  FeInstance* inst = &shared->instance[name];
  FeProcessContext* pc = process_of(ctx);
  FeProcessInstance* h = &pc->instance[name];
  const uint32_t chip = ctx->chip_info.chip;

  // Both locks are made on first use and deleted by the Close that brings their count to zero.
  // They have to exist before any count is touched. The process lock gets a key made from the
  // device id, the slot's lock gets 0.
  if (!pc->lock) {
    pc->lock = VyrCore_MutexCreate(FeProcessLockKey(ctx->chip_info.device_id));
    if (!pc->lock) {
      Hwl_DebugPrint(kModule, 3, "%s: failed to create process context mutex!\n", op);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
  }
  if (!h->lock) {
    h->lock = VyrCore_MutexCreate(0);
    if (!h->lock) {
      Hwl_DebugPrint(kModule, 3, "%s: failed to create process instance mutex!\n", op);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
  }
  // Process lock first, then the slot's lock, the order Close uses too; taking them the other way
  // round could deadlock. Every exit from here on must go through `leave`.
  lock(pc->lock);
  lock(h->lock);
  auto leave = [&](int answer) {
    unlock(h->lock);
    unlock(pc->lock);
    return answer;
  };

  if (inst->open_count == 0) {
    *pExist = 0;
    // The first opener's mode decides whether the instance can be shared, and the ADC starts at 0
    // until SetADC changes it.
    inst->open_count = 1;
    inst->name = name;
    inst->mode = mode;
    inst->adc = 0;
  } else {
    if (inst->mode == HWL_MODE_EXCLUSIVE) {
      Hwl_DebugPrint(kModule, 3, "%s: FE HWL instance can not be shared!\n", op);
      return leave(HWL_ERROR_NOT_SHARED);
    }
    ++inst->open_count;
    *pExist = 1;
  }

  // The first open in the process powers the block before it initialises the framework. If that
  // fails only the instance count is taken back, because the other two have not been raised yet.
  if (pc->open_count == 0) {
    Hwl_DebugPrint(kModule, 5, "%s: scdInitialize(0)\n", op);
    VyrCore_PmSetBlockPower(chip, 0, 0, kPowerBlock);
    const uint32_t r = scdInitialize(0);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: scdInitialize failed! error %d\n", op, static_cast<int>(r));
      --inst->open_count;
      return leave(HWL_FE_ERROR_FRAMEWORK);
    }
    pc->open_count = 1;
  } else {
    ++pc->open_count;
  }

  // A second open of the same name in this process gets the same handle and only raises the count,
  // so each open needs its own close.
  if (h->open_count == 0) {
    h->open_count = 1;
    h->type_word = kFeTypeWord;
    h->context = ctx;
    h->name = name;
    h->process = pc;
    h->last_lock = FE_LOCK_NONE;
  } else {
    ++h->open_count;
  }
  *pHandle = h;

  // Only the first opener across the processes opens the receiver and resets the state. Later ones
  // join the instance in whatever state it has reached, which may already be past opened.
  if (inst->open_count == 1) {
    const uint32_t r = open_receiver(op, name, &inst->receiver);
    if (r) {
      // All three counts were raised by now, so all three are taken back.
      --inst->open_count;
      --pc->open_count;
      --h->open_count;
      return leave(HWL_FE_ERROR_FRAMEWORK);
    }
    inst->state = FE_STATE_OPENED;
    shared->power = FE_POWER_ON;
    shared->reset = 0;
    shared->agc_noise = 0;
  }
  print_versions(ctx);
  return leave(HWL_OK);
}

// The initial values are traced and otherwise ignored; the result and the open counts are those of
// a plain HwlFe_Open.
int HwlFe_OpenEx(HWL_HANDLE* pHandle, HwlProcessContext* ctx, uint32_t name, uint32_t mode, const void* init_values,
                 uint32_t* pExist) {
  static constexpr char op[] = "HwlFe_OpenEx";
  Hwl_DebugPrint(kModule, 5, "HwlFe_OpenEx: (%08x, %08x, %08x, %08x, %08x, %08x)\n", hex(pHandle), hex(ctx), name, mode,
                 hex(init_values), hex(pExist));
  Hwl_DebugPrint(kModule, 4,
                 "%s: WARNING: HwlFe_OpenEx is depreciated!\n"
                 "                       Your initialization values have been discarded!\n",
                 op);
  const int r = HwlFe_Open(pHandle, ctx, name, mode, pExist);
  Hwl_DebugPrint(kModule, 5, "%s: returned -> %s\n", op, r == HWL_OK ? "Ok" : "Failed!");
  return r;
}

// Takes back one open, working from the slot to the shared instance to the process. An error from
// the receiver's own close is printed only: the records are cleared and the answer is still
// HWL_OK, so the caller must not close again.
int HwlFe_Close(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_Close";
  Contexts c;
  if (const int refused = enter_traced(handle, op, &c, kNotConnectedRule, "%s: FE in wrong state %d!\n", true))
    return refused;
  FeProcessContext* pc = c.process;
  FeProcessInstance* h = c.handle;
  FeInstance* inst = c.instance;
  FeContext* shared = c.shared;
  const uint32_t name = h->name;

  lock(pc->lock);
  lock(h->lock);
  --pc->open_count;
  --h->open_count;
  --inst->open_count;
  if (h->open_count == 0) {
    // The lock's id is saved because the slot is cleared while the lock is held. Zero in `h->lock`
    // makes the next Open create a new one, and the old lock is released before it is deleted.
    const uint32_t instance_lock = h->lock;
    h->name = 0;
    h->type_word = 0;
    h->context = nullptr;
    h->process = nullptr;
    h->callback = nullptr;
    h->event_mask = 0;
    h->user = nullptr;
    h->last_lock = FE_LOCK_NONE;
    h->lock = 0;
    unlock(instance_lock);
    VyrCore_MutexDelete(instance_lock);
  } else {
    unlock(h->lock);
  }

  if (inst->open_count == 0) {
    if (name == 1) {
      Hwl_DebugPrint(kModule, 5, "%s: scdCloseFDC(%08x)\n", op, hex(inst->receiver));
      const uint32_t r = scdCloseFDC(inst->receiver);
      if (r) Hwl_DebugPrint(kModule, 3, "%s: Error %d in scdCloseFDC!\n", op, static_cast<int>(r));
    } else {
      Hwl_DebugPrint(kModule, 5, "%s: scdCloseFAT(%08x)\n", op, hex(inst->receiver));
      const uint32_t r = scdCloseFAT(inst->receiver);
      if (r) Hwl_DebugPrint(kModule, 3, "%s: Error %d in scdCloseFAT!\n", op, static_cast<int>(r));
    }
    // Back to the values of an unused instance. The free state makes `check_state` refuse any
    // further operation until the name is opened again.
    inst->name = 0;
    inst->frequency = 0;
    inst->adc = 0;
    inst->state = FE_STATE_FREE;
    inst->mode = 0;
    inst->receiver = nullptr;
    inst->format = 0;
    inst->connected = 0;
    // The power and reset words are the chip's, shared by the three
    // names: only the last instance to close powers the front end's
    // record down, so that closing one name leaves another running.
    bool any_open = false;
    // This instance's own count is already zero, so the loop finds only other names that are still
    // open.
    for (const FeInstance& other : shared->instance) any_open = any_open || other.open_count != 0;
    if (!any_open) {
      shared->reset = 0;
      shared->power = FE_POWER_OFF;
    }
  }

  // Another name, or another open of this one, still uses the framework in this process, so it
  // stays up together with the process lock.
  if (pc->open_count != 0) {
    unlock(pc->lock);
    return HWL_OK;
  }
  // The thread is asked to finish and then waited for with the process lock released, since
  // holding it could block a thread that needs the lock on its way out. The task is deleted only
  // once `ended` is set, and the stop hook goes too because it was given `pc`.
  if (pc->thread) {
    pc->running = 0;
    unlock(pc->lock);
    while (!pc->ended) VyrCore_Sleep(1);
    lock(pc->lock);
    VyrCore_TaskDelete(pc->thread);
    pc->thread = nullptr;
    Hwl_RemoveStopHook(c.context, status_stop_hook, pc);
  }
  // The reverse of Open: the framework is cleaned up first and the block's power setting changed
  // after it, so the cleanup runs with the block as it was.
  Hwl_DebugPrint(kModule, 5, "%s: scdCleanup()\n", op);
  scdCleanup();
  VyrCore_PmSetBlockPower(c.chip, 1, 0, kPowerBlock);
  // As with the slot's lock, the id is saved and the field zeroed before the unlock and delete;
  // the next Open then makes a fresh lock.
  const uint32_t process_lock = pc->lock;
  pc->lock = 0;
  unlock(process_lock);
  VyrCore_MutexDelete(process_lock);
  return HWL_OK;
}

// ---- The state machine ----------------------------------------------------------------------------

int HwlFe_Init(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_Init";
  Contexts c;
  if (const int refused = enter_traced(handle, op, &c, kNotConnectedRule, kWrongState)) return refused;
  VyrCoreMutexGuard l(c.process->lock);
  c.instance->state = FE_STATE_INITIALISED;
  return HWL_OK;
}

// Records the component and the format for the later steps. The format given here is the one
// Acquire tunes with and Start passes to the receiver, unless SetModulationFormat changes it in
// between.
int HwlFe_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE destination, uint32_t format) {
  static constexpr char op[] = "HwlFe_Connect";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u, %08x, %u)\n", op, hex(handle), component, hex(destination), format);
  Contexts c;
  if (const int refused =
          enter_link(handle, op, component, destination, "%s: invalid hDestinationInstance!\n", kConnectableRule, &c))
    return refused;
  // Done after the checks have passed and before the state changes, so a refused call writes no
  // register.
  if (component == HWL_TSPI) VyrCore_WriteReg32(static_cast<int>(c.chip), 0x8B40, 0);
  VyrCoreMutexGuard l(c.process->lock);
  c.instance->state = FE_STATE_CONNECTED;
  c.instance->connected = component;
  c.instance->format = format;
  // The video decoder is told about its demodulator input only for names that use an ADC; name 2
  // is also left out of the ADC handling in Start and Stop.
  if (component == HWL_AVDC && c.handle->name != 2) Avdc_SetIfDemodInput(destination);
  return HWL_OK;
}

// Goes back to initialised, not opened, so the instance can be connected again without another
// Init. The stored format stays until the next Connect replaces it.
int HwlFe_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE connected) {
  static constexpr char op[] = "HwlFe_Disconnect";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u, %08x)\n", op, hex(handle), component, hex(connected));
  Contexts c;
  if (const int refused =
          enter_link(handle, op, component, connected, "%s: invalid hConnectedInstance!\n", kConnectedRule, &c))
    return refused;
  VyrCoreMutexGuard l(c.process->lock);
  c.instance->state = FE_STATE_INITIALISED;
  c.instance->connected = 0;
  return HWL_OK;
}

int HwlFe_Acquire(HWL_HANDLE handle, uint32_t frequency_khz) {
  static constexpr char op[] = "HwlFe_Acquire";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u)\n", op, hex(handle), frequency_khz);
  Contexts c;
  if (const int refused = enter(handle, op, &c, kTunableRule, kWrongState)) return refused;
  // The framework wants hertz: 57000 becomes 57,000,000. The product fits in 32 bits up to
  // 4,294,967 kHz.
  const uint32_t hz = frequency_khz * 1000u;
  VyrCoreMutexGuard l(c.process->lock);
  Hwl_DebugPrint(kModule, 5, "%s: scdSetTunerFrequency(%08x, %u, %u)\n", op, hex(c.instance->receiver), hz,
                 c.instance->format);
  const uint32_t r = scdSetTunerFrequency(c.instance->receiver, hz, c.instance->format);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: Error %d in scdSetTunerFrequency!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  // Stored only after the framework accepted it, so a failed tune leaves the last good frequency
  // on record.
  c.instance->frequency = hz;
  return HWL_OK;
}

// Claims the ADC, configures it, and only then starts the receiver, so the demodulator begins with
// its input already routed. The state changes last, after the framework has answered 0.
int HwlFe_Start(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_Start";
  Contexts c;
  if (const int refused = enter_traced(handle, op, &c, kConnectedRule, kWrongState)) return refused;
  BothLocks locks(c);
  FeInstance* inst = c.instance;
  const uint32_t name = c.handle->name;
  if (name != 2) {
    // The claim comes before any register is written: if another owner holds the ADC, the call
    // ends here and that owner's settings stay as they are.
    if (Fw_SetA2DOwner(c.context, HWL_FE, inst->adc, 1) != 0) {
      Hwl_DebugPrint(kModule, 3, "%s: Cannot configure ADC name %d! Already in use!\n", op, static_cast<int>(name));
      return HWL_FE_ERROR_ADC;
    }
    config_adc(c.chip, inst->adc, name);
  }
  Hwl_DebugPrint(kModule, 5, "%s: scdStart(%x, %d)\n", op, hex(inst->receiver), static_cast<int>(inst->format));
  const uint32_t r = scdStart(inst->receiver, inst->format);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdStart returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  inst->state = FE_STATE_STARTED;
  c.handle->last_lock = FE_LOCK_NONE;
  if ((c.handle->event_mask & FE_EVENT_STARTED) && c.handle->callback) {
    // Copied while the locks are held and called with them released, so the callback can use
    // front-end entries that take the same locks. The state is already started at this point, so
    // even a Stop from inside the callback passes the state check.
    HwlFeConfigCallback callback = c.handle->callback;
    void* user = c.handle->user;
    locks.release();
    callback(handle, FE_EVENT_STARTED, user);
    locks.take();
  }
  return HWL_OK;
}

// Returns to connected, so the next Start needs no new Connect. A failed scdStop leaves the state
// started and the ADC claimed, and Stop can be tried again.
int HwlFe_Stop(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_Stop";
  Contexts c;
  if (const int refused = enter_traced(handle, op, &c, kStartedRule, kFeWrongState)) return refused;
  VyrCoreMutexGuard l(c.process->lock);
  FeInstance* inst = c.instance;
  Hwl_DebugPrint(kModule, 5, "%s: scdStop(%08x)\n", op, hex(inst->receiver));
  const uint32_t r = scdStop(inst->receiver);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdStop returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  // Set before the ADC is released: if the release fails the caller gets an ADC error, but the
  // receiver has stopped and the state says so.
  inst->state = FE_STATE_CONNECTED;
  if (c.handle->name != 2) {
    if (Fw_SetA2DOwner(c.context, HWL_FE, inst->adc, 0) != 0) {
      Hwl_DebugPrint(kModule, 3, "%s: Cannot release ADC %d!\n", op, static_cast<int>(inst->adc));
      return HWL_FE_ERROR_ADC;
    }
    if (c.shared->agc_noise && inst->adc != 0) {
      const int chip = static_cast<int>(c.chip);
      // 0x30 covers bits 4 and 5, the selection `config_adc` writes for name 0. With ADC 0 that
      // field is already zero, hence the test above.
      VyrCore_WriteReg32(chip, 0xB80, VyrCore_ReadReg32(chip, 0xB80) & ~0x30u);
    }
  }
  return HWL_OK;
}

// Only stores the format; nothing reaches the receiver until the next Acquire or Start uses it. A
// caller that changes it on a running receiver has to follow up with one of these.
int HwlFe_SetModulationFormat(HWL_HANDLE handle, uint32_t format) {
  static constexpr char op[] = "HwlFe_SetModulationFormat";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u)\n", op, hex(handle), format);
  Contexts c;
  if (const int refused = enter(handle, op, &c, kTunableRule, kWrongState)) return refused;
  // Refused in both directions, and compared with the stored format, so crossing between analogue
  // and digital takes a new Connect.
  if (is_digital(c.instance->format) != is_digital(format)) {
    Hwl_DebugPrint(kModule, 3,
                   "%s: Transition between analog and digital demodulation                           modes can not be "
                   "done on the fly.\n",
                   op);
    return HWL_FE_ERROR_RANGE;
  }
  c.instance->format = format;
  return HWL_OK;
}

// ---- Small entries ----------------------------------------------------------------------------

int HwlFe_StartScan(HWL_HANDLE handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
  // The handle and the arguments are traced and nothing else, so the answer is the same for a null
  // or closed handle.
  static constexpr char op[] = "HwlFe_StartScan";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x, %08x, %08x, %08x, %08x, %08x)\n", op, hex(handle), a, b, c, d, e, f);
  Hwl_DebugPrint(kModule, 5, "%s: returned -> %s\n", op, "Failed!");
  return HWL_FE_ERROR_NOT_SUPPORTED;
}

// Neither the handle nor the buffer is looked at. Nothing is written to the buffer, so callers
// must not read a result from it.
int HwlFe_GetStatus(HWL_HANDLE, uint32_t, void*) {
  static constexpr char op[] = "HwlFe_GetStatus";
  Hwl_DebugPrint(kModule, 4,
                 "%s: WARNING: HwlFe_GetStatus is obsolete!\n"
                 "                       Use HwlFe_GetExtendedStatus instead.\n"
                 "                       Your request has been ignored.\n",
                 op);
  Hwl_DebugPrint(kModule, 5, "%s: returned -> %s\n", op, "Failed!");
  return HWL_FE_ERROR_NOT_SUPPORTED;
}

// Chooses the ADC for the next Start and touches no hardware. It is refused once started because
// Stop releases whatever number is stored: changing 0 to 1 in between would release ADC 1 and
// leave 0 claimed.
int HwlFe_SetADC(HWL_HANDLE handle, uint32_t adc) {
  static constexpr char op[] = "HwlFe_SetADC";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u)\n", op, hex(handle), adc);
  Contexts c;
  if (const int refused = enter(handle, op, &c, kNotStartedRule, "%s: invalid feState!\n")) return refused;
  // 2 is refused although the register tables in `config_adc` have an entry for it; that function
  // has no case for its field in bits 20 and 21.
  if (adc != 0 && adc != 1 && adc != 3) {
    Hwl_DebugPrint(kModule, 3, "%s: adc out of range!", op);
    return HWL_FE_ERROR_RANGE;
  }
  VyrCoreMutexGuard l(c.process->lock);
  c.instance->adc = adc;
  return HWL_OK;
}

// Has no state rule, so it answers in any state as long as the handle is open. It reads the shared
// instance, so a number set through another process's handle shows here too.
int HwlFe_GetADC(HWL_HANDLE handle, uint32_t* adc) {
  static constexpr char op[] = "HwlFe_GetADC";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x)\n", op, hex(handle), hex(adc));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!adc) {
    Hwl_DebugPrint(kModule, 3, "%s: NULL adc!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  *adc = c.instance->adc;
  return HWL_OK;
}

int HwlFe_GetVersion(HWL_HANDLE handle, uint32_t kind, ScdVersion* version) {
  static constexpr char op[] = "HwlFe_GetVersion";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u, %08x)\n", op, hex(handle), kind, hex(version));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!version) {
    Hwl_DebugPrint(kModule, 3, "%s: version is NULL!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  const int refused = check_state(op, c, kAnyStateRule, kWrongState);
  if (refused) return refused;
  // For a tuner, `extra` is an input that says which one is meant, so the caller must fill it in
  // before the call. It is read before the record is handed over to be filled; other kinds use
  // instance 0.
  const uint32_t instance = kind == SCD_VERSION_TUNER ? version->extra : 0;
  return scdGetVersion(kind, instance, version) == 0 ? HWL_OK : HWL_FE_ERROR_FRAMEWORK;
}

// Reads the name from the handle's own slot, so it needs neither a lock nor a state rule.
int Fe_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  static constexpr char op[] = "Fe_GetInstanceName";
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!name) {
    Hwl_DebugPrint(kModule, 3, "%s: Null pointer\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  *name = c.handle->name;
  return HWL_OK;
}
