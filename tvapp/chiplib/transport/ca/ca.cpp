// The descrambler's instance (open and close), its handle checks, the 32
// CA PID filters with their scrambler and descrambler settings, the PID
// table's register image and the block queries.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/ca/ca_internal.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

namespace {

void free_handle(CaHandle* h, HwlProcessContext* owner) { *h = {kCaFree, 0, kCaTypeWord, owner}; }

// A PID context as a fresh open leaves it (name, count and mode set by the caller).
void open_values(CaPidFilterContext* c, uint32_t slot, uint32_t pipe) {
  *c = {};
  c->pipe = pipe;
  c->slot = slot;
  c->pid = 0x1FFF;
  c->scrambler_type = c->scrambler_mode = 1;
  c->descrambler_type = c->descrambler_mode = 1;
}

void init_system_context(CaSystemContext* s) {
  static constexpr uint32_t kHeader[7] = {kCaFree, 0, 0, 1, 0, 0, 0};
  std::memcpy(s->header, kHeader, sizeof kHeader);
  for (CaIkRecord& ik : s->ik) ik = {kCaFree, 0, 0};
  for (uint32_t i = 0; i < kCaIvSlots; ++i) ca::free_key_context(&s->iv[i], i);
  for (uint32_t i = 0; i < kCaCwSlots; ++i) ca::free_key_context(&s->cw[i], i);
  for (uint32_t i = 0; i < kCaPidSlots; ++i) {
    open_values(&s->pid[i], i, 0);
    s->pid[i].name = kCaFree;
  }
  for (CaPipeCipher& p : s->pipe) {
    p = {};
    p.scrambler_type = p.scrambler_mode = p.descrambler_type = p.descrambler_mode = 1;
  }
}

// The position of `handle` among `n` handle records, or -1.
int position(const CaHandle* handles, uint32_t n, const void* handle) {
  for (uint32_t i = 0; i < n; ++i) {
    if (&handles[i] == handle) return static_cast<int>(i);
  }
  return -1;
}

// The CW slot a key handle names, for settings that leave unknown handles alone.
void take_key(const CaProcessContext* p, HWL_HANDLE key, uint32_t* slot) {
  const int i = position(p->cw, kCaCwSlots, key);
  if (key && i >= 0) *slot = static_cast<uint32_t>(i);
}

// The process's CW handle of a slot when that control word is open, else null.
int give_key(CaProcessContext* p, const CaSystemContext* s, uint32_t slot, HWL_HANDLE* key) {
  if (slot >= kCaCwSlots) return HWL_CA_ERROR;
  *key = (p->cw[slot].ref_count && s->cw[slot].ref_count) ? &p->cw[slot] : nullptr;
  return HWL_OK;
}

// The descrambler word of a setting; 0 with `word` set, or the refusal.
int descrambler_word(const CaPidFilterContext& c, CaCipherWord* word, const char* who) {
  static constexpr uint32_t kCode[7] = {0, 3, 0, 4, 3, 2, 1};
  if (c.descrambler_type == 0 || c.descrambler_type == 5 || c.descrambler_type > 6) {
    CA_PRINT("%s: Invalid CA PID descrambler type.\n", who);
    return HWL_CA_ERROR;
  }
  if (c.descrambler_mode == 0) {
    CA_PRINT("%s: Invalid CA PID descrambler mode.\n", who);
    return HWL_CA_ERROR;
  }
  if (c.descrambler_type == 6 && c.m2_key > 1) {
    CA_PRINT("%s: Invalid CA PID M2 descrambler number.\n", who);
    return HWL_CA_ERROR;
  }
  *word = ca::cipher_word(kCode[c.descrambler_type], c.descrambler_type == 1, c.descrambler_mode,
                          c.descrambler_type == 6 ? c.m2_key : 0, c.descrambler_key, c.descrambler_flag);
  return HWL_OK;
}

int scrambler_word(const CaPidFilterContext& c, CaCipherWord* word, const char* who) {
  if (c.scrambler_type == 0) {
    CA_PRINT("%s: Invalid CA PID scrambler type.\n", who);
    return HWL_CA_ERROR;
  }
  if (c.scrambler_mode == 0) {
    CA_PRINT("%s: Invalid CA PID scrambler mode.\n", who);
    return HWL_CA_ERROR;
  }
  *word = ca::cipher_word(c.scrambler_type == 3 ? 3 : 4, c.scrambler_type == 1, c.scrambler_mode, 0, c.scrambler_key,
                          c.scrambler_flag);
  return HWL_OK;
}

// Writes a changed setting; a refused one is taken back from the context,
// so that the context keeps describing what the hardware holds.
int apply(uint32_t chip, uint32_t device, CaPidFilterContext* c, const CaPidFilterContext& before) {
  const int result = Ca_SetPidFilter(chip, device, c);
  if (result != HWL_OK) {
    const uint32_t count = c->ref_count;
    *c = before;
    c->ref_count = count;
  }
  return result;
}

struct Pid {
  HwlProcessContext* owner;
  CaHandle* handle;
  CaProcessContext* process;
  CaSystemContext* system;
  CaPidFilterContext* context;
  uint32_t chip;
  uint32_t device;
};

int pid_of(HWL_HANDLE h, Pid* r) {
  return Ca_GetPidContext(h, &r->owner, &r->handle, &r->process, &r->system, &r->context, &r->chip, &r->device);
}

struct Sys {
  HwlProcessContext* owner;
  CaProcessContext* process;
  CaSystemContext* system;
  uint32_t chip;
  uint32_t device;
};

int sys_of(HWL_HANDLE h, Sys* r) {
  return Ca_GetSysContext(h, &r->owner, &r->process, &r->system, &r->chip, &r->device);
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------

namespace ca {

void free_key_context(CaKeyContext* c, uint32_t slot) {
  *c = {};
  c->name = kCaFree;
  c->slot = slot;
  c->key_type = 1;
}

CaCipherWord cipher_word(uint32_t code, bool off, uint32_t mode, uint32_t m2, const uint32_t key[3], uint32_t flag) {
  uint32_t w = (code & 7u) | ((mode - 1) & 3u) << 4 | (m2 == 1 ? 1u << 8 : 0u);
  w |= (key[0] & 0x3Fu) << 12 | (key[1] & 0x3Fu) << 18 | (key[2] & 0x3Fu) << 24;
  if (flag) w |= 1u << 30;
  if (off) w |= 1u << 31;
  return CaCipherWord{w};
}

void decode_keys(CaCipherWord word, uint32_t key[3], uint32_t* flag) {
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t v = word.key(k);
    key[k] = v >= 32 ? v - 32 : v;
  }
  *flag = word.flag();
}

bool lock(uint32_t mutex) { return VyrCore_MutexLock(mutex, -1) == 0; }
void unlock(uint32_t mutex) { VyrCore_MutexUnlock(mutex); }

}  // namespace ca

int Ca_CheckMutex(uint32_t mutex) { return mutex != 0 ? HWL_OK : 27; }

// ---- Handle checks --------------------------------------------------------------------------

int Ca_GetSysContext(HWL_HANDLE ca, HwlProcessContext** owner, CaProcessContext** process, CaSystemContext** system,
                     uint32_t* chip, uint32_t* device) {
  auto* p = static_cast<CaProcessContext*>(ca);
  if (!p || p->type_word != kCaTypeWord) {
    CA_PRINT("Ca_GetSysContext: Invalid CA process context.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!p->owner) {
    CA_PRINT("Ca_GetSysContext: Invalid HWL process context.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!p->owner->frame) {
    CA_PRINT("Ca_GetSysContext: Invalid HWL context.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (owner) *owner = p->owner;
  if (process) *process = p;
  if (system) *system = Ca_SystemContext(p->owner->frame);
  if (chip) *chip = p->owner->frame->chip;
  if (device) *device = p->owner->frame->device_id;
  return HWL_OK;
}

namespace ca {

// The checks shared by every slot handle: owner, frame block, the owner's
// process context, the handle's position among `n` of its handles.
int check_slot_handle(HWL_HANDLE h, const SlotKind& kind, Owner* out) {
  auto* handle = static_cast<CaHandle*>(h);
  if (!handle) {
    if (kind.null_text) CA_PRINT("%s", kind.null_text);
    else CA_PRINT("%s: Invalid CA %s handle.\n", kind.who, kind.what);
    return HWL_ERROR_NULL_POINTER;
  }
  if (!handle->owner) {
    CA_PRINT("%s: Invalid HWL process context.\n", kind.who);
    return HWL_ERROR_NULL_POINTER;
  }
  if (!handle->owner->frame) {
    CA_PRINT("%s: Invalid HWL context.\n", kind.who);
    return HWL_ERROR_NULL_POINTER;
  }
  CaProcessContext* p = Ca_ProcessContext(handle->owner);
  if (p->type_word != kCaTypeWord) {
    CA_PRINT("%s: Invalid CA process context.\n", kind.who);
    return HWL_ERROR_INVALID_HANDLE;
  }
  const CaHandle* handles = reinterpret_cast<const CaHandle*>(reinterpret_cast<const uint8_t*>(p) + kind.offset);
  const int i = kind.count ? position(handles, kind.count, handle) : 0;
  if (i < 0) return HWL_ERROR_INVALID_HANDLE;
  out->owner = handle->owner;
  out->handle = handle;
  out->process = p;
  out->system = Ca_SystemContext(handle->owner->frame);
  out->index = static_cast<uint32_t>(i);
  out->chip = handle->owner->frame->chip;
  out->device = handle->owner->frame->device_id;
  return HWL_OK;
}

}  // namespace ca

int Ca_GetPidContext(HWL_HANDLE pidFilter, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                     CaSystemContext** system, CaPidFilterContext** context, uint32_t* chip, uint32_t* device) {
  static constexpr ca::SlotKind kPid = {"Ca_GetPidContext", "PID filter", offsetof(CaProcessContext, pid), kCaPidSlots};
  ca::Owner o;
  const int result = ca::check_slot_handle(pidFilter, kPid, &o);
  if (result != HWL_OK) return result;
  CaPidFilterContext* c = &o.system->pid[o.index];
  if (c->slot != o.index) CA_PRINT("Ca_GetPidContext: CA PID index mismatch, WARNING.\n");
  if (owner) *owner = o.owner;
  if (handle) *handle = o.handle;
  if (process) *process = o.process;
  if (system) *system = o.system;
  if (context) *context = c;
  if (chip) *chip = o.chip;
  if (device) *device = o.device;
  return HWL_OK;
}

// The internal-key, M2 and CSS handles: no operation of the system hands
// them out; their checks are kept for the component's own use.
int Ca_GetIkContext(HWL_HANDLE ik, HwlProcessContext** owner, CaProcessContext** process, CaIkRecord** context,
                    uint32_t* chip) {
  static constexpr ca::SlotKind kIk = {"Ca_GetIkContext", "IK", offsetof(CaProcessContext, ik), kCaIkSlots,
                                       "Ca_GetIkContext: Invalid CA IK internal key handle.\n"};
  ca::Owner o;
  const int result = ca::check_slot_handle(ik, kIk, &o);
  if (result != HWL_OK) return result;
  if (owner) *owner = o.owner;
  if (process) *process = o.process;
  if (context) *context = &o.system->ik[o.index];
  if (chip) *chip = o.chip;
  return HWL_OK;
}

int Ca_GetM2Context(HWL_HANDLE m2, HwlProcessContext** owner, CaProcessContext** process, CaM2KeyContext** context,
                    uint32_t* chip) {
  static constexpr ca::SlotKind kM2 = {"Ca_GetM2Context", "M2", offsetof(CaProcessContext, m2), 2,
                                       "Ca_GetM2Context: Invalid CA IK internal key handle.\n"};
  ca::Owner o;
  const int result = ca::check_slot_handle(m2, kM2, &o);
  if (result != HWL_OK) return result;
  CaM2KeyContext* c = &o.system->m2[o.index];
  if (c->index != o.index) CA_PRINT("Ca_GetM2Context: CA M2 index mismatch, WARNING.\n");
  if (owner) *owner = o.owner;
  if (process) *process = o.process;
  if (context) *context = c;
  if (chip) *chip = o.chip;
  return HWL_OK;
}

int Ca_GetCssContext(HWL_HANDLE css, HwlProcessContext** owner, CaProcessContext** process, uint32_t* chip) {
  static constexpr ca::SlotKind kCss = {"Ca_GetCssContext", "CSS", 0, 0, "Ca_GetCssContext: Invalid CA CSS handle.\n"};
  ca::Owner o;
  const int result = ca::check_slot_handle(css, kCss, &o);
  if (result != HWL_OK) return result;
  if (owner) *owner = o.owner;
  if (process) *process = o.process;
  if (chip) *chip = o.chip;
  return HWL_OK;
}

// ---- Instance -------------------------------------------------------------------------------

int HwlCa_Open(HWL_HANDLE* ca, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exist) {
  if (!ca) {
    CA_PRINT("HwlCa_Open: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *ca = nullptr;
  if (!exist) {
    CA_PRINT("HwlCa_Open: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!chip || !Hwl_ContextValid(chip)) {
    CA_PRINT("HwlCa_Open: Invalid handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != HWL_CA_NAME) {
    CA_PRINT("HwlCa_Open: Invalid name.\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!chip->frame) {
    CA_PRINT("HwlCa_Open: Null CA context.\n");
    return HWL_CA_ERROR;
  }
  CaProcessContext* p = Ca_ProcessContext(chip);
  CaSystemContext* s = Ca_SystemContext(chip->frame);
  const uint32_t index = chip->frame->chip, device = chip->frame->device_id;
  struct Made {
    uint32_t* id;
    uint32_t k;
    const char* failure;
  };
  const Made mutexes[] = {
      {&p->mutex, kCaMutexProcess, "HwlCa_Open: Invalid CA process context mutex.\n"},
      {&p->ik_mutex, kCaMutexIk, "HwlCa_Open: Invalid CA process context IK mutex ID.\n"},
      {&p->iv_mutex, kCaMutexIv, "HwlCa_Open: Invalid CA process context IV mutex ID.\n"},
      {&p->cw_mutex, kCaMutexCw, "HwlCa_Open: Invalid CA process context CW mutex ID.\n"},
      {&p->pid_mutex, kCaMutexPid, "HwlCa_Open: Invalid CA process context PID mutex ID.\n"},
  };
  for (const Made& m : mutexes) {
    if (!*m.id) *m.id = VyrCore_MutexCreate(CaMutexKey(index, m.k));
    if (!*m.id) {
      CA_PRINT("%s", m.failure);
      return HWL_ERROR_CORE_DRIVER;
    }
  }
  if (!ca::lock(p->mutex)) {
    CA_PRINT("HwlCa_Open: Invalid CA process context mutex.\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  int result = HWL_OK;
  if (p->name == name) {
    *exist = 1;
    if (p->mode == HWL_MODE_EXCLUSIVE) {
      CA_PRINT("HwlCa_Open: Cannot open as shared.\n");
      result = HWL_ERROR_NOT_SHARED;
    } else if (mode != HWL_MODE_SHARED) {
      CA_PRINT("HwlCa_Open: Cannot open as shared after being not shared.\n");
      result = HWL_ERROR_NOT_SHARED;
    } else {
      ++p->open_count;
    }
  } else if (mode > HWL_MODE_EXCLUSIVE) {
    CA_PRINT("HwlCa_Open: Invalid sharing mode.\n");
    result = HWL_CA_ERROR_RANGE;
  } else {
    *exist = 0;
    p->name = name;
    p->open_count = 1;
    p->mode = mode;
    p->type_word = kCaTypeWord;
    p->owner = chip;
    init_system_context(s);
    free_handle(&p->css, chip);
    for (CaHandle& h : p->ik) free_handle(&h, chip);
    for (CaHandle& h : p->iv) free_handle(&h, chip);
    for (CaHandle& h : p->cw) free_handle(&h, chip);
    for (CaHandle& h : p->pid) free_handle(&h, chip);
    Ca_Init(index, device, s);
  }
  if (result == HWL_OK) *ca = p;
  ca::unlock(p->mutex);
  return result;
}

int HwlCa_Close(HWL_HANDLE ca) {
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("HwlCa_Close: Invalid handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  CaProcessContext* p = r.process;
  if (p->open_count != 0 && --p->open_count > 0) return HWL_OK;
  if (Ca_CheckMutex(p->mutex) != HWL_OK) {
    CA_PRINT("HwlCa_Close: Invalid CA process context mutex.\n");
    return HWL_CA_ERROR;
  }
  if (!ca::lock(p->mutex)) return HWL_CA_ERROR;
  const char* refusal = nullptr;
  for (uint32_t i = 0; i < kCaPidSlots && !refusal; ++i) {
    if (p->pid[i].ref_count) refusal = "HwlCa_Close: Can not close, CA PID instances still open.\n";
    else if (r.system->pid[i].ref_count) refusal = "HwlCa_Close: Can not close, CA PID resources still open.\n";
  }
  for (uint32_t i = 0; i < kCaIvSlots && !refusal; ++i) {
    if (r.system->iv[i].ref_count) refusal = "HwlCa_Close: Can not close, CA IV resources still open.\n";
  }
  for (uint32_t i = 0; i < kCaCwSlots && !refusal; ++i) {
    if (r.system->cw[i].ref_count) refusal = "HwlCa_Close: Can not close, CA CW resources still open.\n";
  }
  if (refusal) {
    ca::unlock(p->mutex);
    CA_PRINT("%s", refusal);
    return HWL_CA_ERROR_STILL_OPEN;
  }
  Ca_Exit(r.chip, r.device, r.system);
  p->name = kCaFree;
  p->type_word = 0;
  p->mode = 0;
  p->owner = nullptr;
  for (uint32_t* id : {&p->ik_mutex, &p->iv_mutex, &p->cw_mutex, &p->pid_mutex}) {
    if (*id) VyrCore_MutexDelete(*id);
    *id = 0;
  }
  ca::unlock(p->mutex);
  VyrCore_MutexDelete(p->mutex);
  p->mutex = 0;
  return HWL_OK;
}

// ---- CA PID filters -------------------------------------------------------------------------

int HwlCa_OpenPidFilter(HWL_HANDLE ca, HWL_HANDLE tspfPipe, HWL_HANDLE* pidFilter, uint32_t name, uint32_t mode,
                        uint32_t* exist) {
  if (!pidFilter) {
    CA_PRINT("HwlCa_OpenPidFilter: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *pidFilter = nullptr;
  if (!exist) {
    CA_PRINT("HwlCa_OpenPidFilter: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("HwlCa_OpenPidFilter: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint32_t pipe = 0;
  if (Tspf_GetPipeIndex(tspfPipe, &pipe) != HWL_OK) {
    CA_PRINT("HwlCa_OpenPidFilter: Invalid TSPF handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (pipe >= kCaPipes) {
    CA_PRINT("HwlCa_OpenPidFilter: Invalid TSPF index.\n");
    return HWL_CA_ERROR;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK || !ca::lock(p->pid_mutex)) {
    CA_PRINT("HwlCa_OpenPidFilter: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  const ca::Slot slot = ca::choose_slot(p->pid, kCaPidSlots, name);
  if (slot.index < 0) {
    ca::unlock(p->pid_mutex);
    CA_PRINT("HwlCa_OpenPidFilter: Out of CA PID filters.\n");
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  const uint32_t i = static_cast<uint32_t>(slot.index);
  CaPidFilterContext* c = &r.system->pid[i];
  const char* refusal = nullptr;
  int result = HWL_OK;
  if (c->name == name) {
    *exist = 1;
    if (c->mode == HWL_MODE_EXCLUSIVE) {
      refusal = "HwlCa_OpenPidFilter: Cannot open CA PID as shared.\n";
      result = HWL_ERROR_NOT_SHARED;
    } else if (c->mode != 0) {
      refusal = "HwlCa_OpenPidFilter: Invalid sharing mode.\n";
      result = HWL_CA_ERROR_RANGE;
    } else if (mode != HWL_MODE_SHARED) {
      refusal = "HwlCa_OpenPidFilter: Cannot open CA PID as shared.\n";
      result = HWL_ERROR_NOT_SHARED;
    } else {
      ++c->ref_count;
    }
  } else {
    *exist = 0;
    open_values(c, i, pipe);
    c->name = name;
    c->ref_count = 1;
    c->mode = mode;
    Ca_SetPidFilter(r.chip, r.device, c);
  }
  if (refusal) {
    ca::unlock(p->pid_mutex);
    CA_PRINT("%s", refusal);
    return result;
  }
  ++p->open_count;
  ca::take_handle(&p->pid[i], name, r.owner);
  ca::unlock(p->pid_mutex);
  if (VyrCore_HwResourceAlloc(r.chip, HWL_CA, 0, kHwlCaPidHandle + i) != 0) {
    CA_PRINT("HwlCa_OpenPidFilter: VyrCore_HwResourceAlloc() FAILED.\n");
    // Nothing was reserved, so no clean-up will release this open: take it
    // back here.
    if (ca::lock(p->pid_mutex)) {
      ca::drop_handle(p, &p->pid[i]);
      if (c->ref_count && --c->ref_count == 0) {
        open_values(c, i, 0);
        c->name = kCaFree;
      }
      ca::unlock(p->pid_mutex);
    }
    return HWL_ERROR_CORE_DRIVER;
  }
  *pidFilter = &p->pid[i];
  return HWL_OK;
}

int HwlCa_ClosePidFilter(HWL_HANDLE pidFilter) {
  Pid r;
  if (pid_of(pidFilter, &r) != HWL_OK) {
    CA_PRINT("HwlCa_ClosePidFilter: Invalid PID context.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK || !ca::lock(p->pid_mutex)) {
    CA_PRINT("HwlCa_ClosePidFilter: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  const int i = position(p->pid, kCaPidSlots, pidFilter);
  if (i < 0) {
    ca::unlock(p->pid_mutex);
    CA_PRINT("HwlCa_ClosePidFilter: Invalid PID handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  ca::drop_handle(p, &p->pid[i]);
  ca::unlock(p->pid_mutex);
  if (VyrCore_HwResourceFree(r.chip, HWL_CA, 0, kHwlCaPidHandle + static_cast<uint32_t>(i)) != 0) {
    CA_PRINT("HwlCa_ClosePidFilter: VyrCore_HwResourceFree() failed.\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

namespace {

// A setting of one word of the PID context, rewritten into the table.
template <typename Change>
int set_word(HWL_HANDLE h, const char* who, Change change) {
  Pid r;
  if (pid_of(h, &r) != HWL_OK) {
    CA_PRINT("%s: Invalid CA PID handle or context.\n", who);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (Ca_CheckMutex(r.process->pid_mutex) != HWL_OK || !ca::lock(r.process->pid_mutex)) {
    CA_PRINT("%s: Invalid CA PID process context mutex.\n", who);
    return HWL_CA_ERROR;
  }
  const CaPidFilterContext before = *r.context;
  change(r.context);
  const int result = apply(r.chip, r.device, r.context, before);
  ca::unlock(r.process->pid_mutex);
  return result;
}

template <typename Take>
int get_word(HWL_HANDLE h, const char* who, const void* out, Take take) {
  Pid r;
  if (pid_of(h, &r) != HWL_OK) {
    CA_PRINT("%s: Invalid CA PID handle or context.\n", who);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!out) {
    CA_PRINT("%s: Null pointer.\n", who);
    return HWL_ERROR_NULL_POINTER;
  }
  if (Ca_CheckMutex(r.process->pid_mutex) != HWL_OK || !ca::lock(r.process->pid_mutex)) {
    CA_PRINT("%s: Invalid CA PID process context mutex.\n", who);
    return HWL_CA_ERROR;
  }
  const int result = Ca_GetPidFilter(r.chip, r.device, r.context);
  if (result == HWL_OK) take(*r.context);
  ca::unlock(r.process->pid_mutex);
  return result;
}

}  // namespace

int HwlCa_SetPidFilter(HWL_HANDLE pidFilter, uint32_t pid) {
  Pid r;
  if (pid_of(pidFilter, &r) != HWL_OK) {
    CA_PRINT("HwlCa_SetPidFilter: Invalid CA PID handle or context.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (pid > 0x1FFF) {
    CA_PRINT("HwlCa_SetPidFilter: Invalid CA PID value.\n");
    return HWL_CA_ERROR_RANGE;
  }
  return set_word(pidFilter, "HwlCa_SetPidFilter", [&](CaPidFilterContext* c) { c->pid = pid; });
}

int HwlCa_EnablePidFilter(HWL_HANDLE pidFilter, uint32_t enable) {
  return set_word(pidFilter, "HwlCa_EnablePidFilter", [&](CaPidFilterContext* c) { c->enable = enable; });
}

int HwlCa_GetPidFilter(HWL_HANDLE pidFilter, uint32_t* pid) {
  return get_word(pidFilter, "HwlCa_GetPidFilter", pid, [&](const CaPidFilterContext& c) { *pid = c.pid; });
}

int HwlCa_GetPidFilterEnableStatus(HWL_HANDLE pidFilter, uint32_t* enabled) {
  return get_word(pidFilter, "HwlCa_GetPidFilterEnableStatus", enabled,
                  [&](const CaPidFilterContext& c) { *enabled = c.enable ? 1 : 0; });
}

int HwlCa_SetPidDescrambler(HWL_HANDLE pidFilter, const CaDescramblerDescriptor* d) {
  Pid r;
  int result = pid_of(pidFilter, &r);
  if (result != HWL_OK) {
    CA_PRINT("HwlCa_SetPidDescrambler: Invalid CA PID handle or context.\n");
    return result;
  }
  if (!d) {
    CA_PRINT("HwlCa_SetPidDescrambler: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK) {
    CA_PRINT("HwlCa_SetPidDescrambler: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  if (d->type == 0 || d->type == 5 || d->type > 6) {
    CA_PRINT("HwlCa_SetPidDescrambler: Invalid CA descrambler type.\n");
    return HWL_CA_ERROR_RANGE;
  }
  const bool mode_ok = (d->type <= 2) ? d->mode == 1 : (d->type <= 4) ? d->mode != 1 : (d->mode == 3 && d->m2);
  if (!mode_ok) {
    CA_PRINT("HwlCa_SetPidDescrambler: Invalid CA descrambler mode.\n");
    return HWL_CA_ERROR_RANGE;
  }
  if (!ca::lock(p->pid_mutex)) return HWL_CA_ERROR;
  CaPidFilterContext* c = r.context;
  const CaPidFilterContext before = *c;
  c->descrambler_flag = d->flag;
  c->descrambler_mode = d->mode;
  c->descrambler_type = d->type;
  for (int k = 0; k < 3; ++k) take_key(p, d->key[k], &c->descrambler_key[k]);
  if (d->type == 6) {
    const int m2 = position(p->m2, 2, d->m2);
    if (m2 < 0) {
      *c = before;
      ca::unlock(p->pid_mutex);
      CA_PRINT("HwlCa_SetPidDescrambler: Invalid CA M2 system key handle.\n");
      return HWL_CA_ERROR_RANGE;
    }
    c->m2_key = static_cast<uint32_t>(m2);
  }
  if (d->type == 2) Tspf_SetPIDForDVBDecryption(c->pid, 1);
  result = apply(r.chip, r.device, c, before);
  ca::unlock(p->pid_mutex);
  return result;
}

int HwlCa_GetPidDescrambler(HWL_HANDLE pidFilter, CaDescramblerDescriptor* d) {
  Pid r;
  int result = pid_of(pidFilter, &r);
  if (result != HWL_OK) {
    CA_PRINT("HwlCa_GetPidDescrambler: Invalid CA PID handle or context.\n");
    return result;
  }
  if (!d) {
    CA_PRINT("HwlCa_GetPidDescrambler: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK || !ca::lock(p->pid_mutex)) {
    CA_PRINT("HwlCa_GetPidDescrambler: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  const CaPidFilterContext& c = *r.context;
  const char* failure = nullptr;
  if (Ca_GetPidFilter(r.chip, r.device, r.context) != HWL_OK) {
    failure = "HwlCa_GetPidDescrambler: Invalid CA PID read.\n";
    result = HWL_CA_ERROR;
  } else {
    d->mode = c.descrambler_mode;
    d->type = c.descrambler_type;
    d->flag = c.descrambler_flag;
    for (int k = 0; k < 3 && !failure; ++k) {
      if (give_key(p, r.system, c.descrambler_key[k], &d->key[k]) != HWL_OK) {
        failure = "HwlCa_GetPidDescrambler: Invalid CA CW index.\n";
        result = HWL_CA_ERROR;
      }
    }
    d->m2 = nullptr;
    if (!failure && c.descrambler_type == 6) {
      if (Ca_LimitedChip(r.device)) {
        result = HWL_CA_ERROR_NO_HARDWARE;
      } else if (c.m2_key > 1) {
        failure = "HwlCa_GetPidDescrambler: Invalid CA M2 system key index.\n";
        result = HWL_CA_ERROR;
      } else {
        d->m2 = &p->m2[c.m2_key];
      }
    }
  }
  ca::unlock(p->pid_mutex);
  if (failure) CA_PRINT("%s", failure);
  return result;
}

int HwlCa_SetPidScrambler(HWL_HANDLE pidFilter, const CaScramblerDescriptor* d) {
  Pid r;
  int result = pid_of(pidFilter, &r);
  if (result != HWL_OK) {
    CA_PRINT("HwlCa_SetPidScrambler: Invalid CA PID handle or context.\n");
    return result;
  }
  if (!d) {
    CA_PRINT("HwlCa_SetPidScrambler: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (d->type == 0 || d->type > 3) {
    CA_PRINT("HwlCa_SetPidScrambler: Invalid CA scrambler type.\n");
    return HWL_CA_ERROR_RANGE;
  }
  if ((d->type == 1) != (d->mode == 1)) {
    CA_PRINT("HwlCa_SetPidScrambler: Invalid CA scrambler mode.\n");
    return HWL_CA_ERROR_RANGE;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK || !ca::lock(p->pid_mutex)) {
    CA_PRINT("HwlCa_SetPidScrambler: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  CaPidFilterContext* c = r.context;
  const CaPidFilterContext before = *c;
  c->scrambler_flag = d->flag;
  c->scrambler_mode = d->mode;
  c->scrambler_type = d->type;
  for (int k = 0; k < 3; ++k) take_key(p, d->key[k], &c->scrambler_key[k]);
  result = apply(r.chip, r.device, c, before);
  ca::unlock(p->pid_mutex);
  return result;
}

int HwlCa_GetPidScrambler(HWL_HANDLE pidFilter, CaScramblerDescriptor* d) {
  Pid r;
  int result = pid_of(pidFilter, &r);
  if (result != HWL_OK) {
    CA_PRINT("HwlCa_GetPidScrambler: Invalid CA PID handle or context.\n");
    return result;
  }
  if (!d) {
    CA_PRINT("HwlCa_GetPidScrambler: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->pid_mutex) != HWL_OK || !ca::lock(p->pid_mutex)) {
    CA_PRINT("HwlCa_GetPidScrambler: Invalid CA PID process context mutex.\n");
    return HWL_CA_ERROR;
  }
  const CaPidFilterContext& c = *r.context;
  const char* failure = nullptr;
  if (Ca_GetPidFilter(r.chip, r.device, r.context) != HWL_OK) {
    failure = "HwlCa_GetPidScrambler: Invalid CA PID read.\n";
    result = HWL_CA_ERROR;
  } else {
    d->mode = c.scrambler_mode;
    d->type = c.scrambler_type;
    d->flag = c.scrambler_flag;
    for (int k = 0; k < 3 && !failure; ++k) {
      if (give_key(p, r.system, c.scrambler_key[k], &d->key[k]) != HWL_OK) {
        failure = "HwlCa_GetPidScrambler: Invalid CA CW index.\n";
        result = HWL_CA_ERROR;
      }
    }
  }
  ca::unlock(p->pid_mutex);
  if (failure) CA_PRINT("%s", failure);
  return result;
}

int HwlCa_GetPidFilterProperties(HWL_HANDLE pidFilter, CaPidFilterProperties* properties) {
  Pid r;
  if (pid_of(pidFilter, &r) != HWL_OK) {
    CA_PRINT("HwlCa_GetPidFilterProperties: Invalid CA PID handle or context.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!properties) {
    CA_PRINT("HwlCa_GetPidFilterProperties: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->mutex) != HWL_OK || !ca::lock(p->mutex)) {
    CA_PRINT("HwlCa_GetPidFilterProperties: Invalid CA process context mutex.\n");
    return HWL_CA_ERROR;
  }
  CaScramblerDescriptor scrambler{};
  CaDescramblerDescriptor descrambler{};
  const char* failure = nullptr;
  int result = Ca_GetPidFilter(r.chip, r.device, r.context);
  if (result != HWL_OK) {
    failure = "HwlCa_GetPidFilterProperties: Invalid CA PID read.\n";
  } else if ((result = HwlCa_GetPidScrambler(pidFilter, &scrambler)) != HWL_OK) {
    failure = "HwlCa_GetPidFilterProperties: Invalid CA PID scrambler read.\n";
  } else if ((result = HwlCa_GetPidDescrambler(pidFilter, &descrambler)) != HWL_OK) {
    failure = "HwlCa_GetPidFilterProperties: Invalid CA PID descrambler read.\n";
  } else {
    properties->enable = r.context->enable;
    properties->pid = r.context->pid;
    properties->scrambler = scrambler;
    HWL_HANDLE m2 = properties->descrambler.m2;
    properties->descrambler = descrambler;
    properties->descrambler.m2 = m2;
  }
  ca::unlock(p->mutex);
  if (failure) CA_PRINT("%s", failure);
  return result;
}

// ---- The PID table --------------------------------------------------------------------------

int Ca_SetPidFilter(uint32_t chip, uint32_t, const CaPidFilterContext* c) {
  if (!c) {
    CA_PRINT("Ca_SetPidFilter: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const auto key_above = [](const uint32_t key[3]) { return key[0] > 31 || key[1] > 31 || key[2] > 31; };
  const struct {
    bool bad;
    const char* text;
  } checks[] = {
      {c->pipe > 3, "Ca_SetPidFilter: Invalid CA PID TSPF pipe index.\n"},
      {c->slot > 31, "Ca_SetPidFilter: Invalid CA PID index.\n"},
      {c->pid > 0x1FFF, "Ca_SetPidFilter: Invalid CA PID value.\n"},
      {c->scrambler_type > 3, "Ca_SetPidFilter: Invalid CA PID scrambler type.\n"},
      {c->scrambler_mode > 3, "Ca_SetPidFilter: Invalid CA PID scrambler mode.\n"},
      {key_above(c->scrambler_key), "Ca_SetPidFilter: Invalid CA PID scrambler CW index.\n"},
      {c->descrambler_type > 6, "Ca_SetPidFilter: Invalid CA PID descrambler type.\n"},
      {c->descrambler_mode > 3, "Ca_SetPidFilter: Invalid CA PID descrambler mode.\n"},
      {key_above(c->descrambler_key), "Ca_SetPidFilter: Invalid CA PID descrambler CW index.\n"},
      {(c->scrambler_type == 3 && c->descrambler_type == 4) || (c->scrambler_type == 2 && c->descrambler_type == 3),
       "Ca_SetPidFilter: Invalid CA PID scrambler/descrambler setup.\n"},
  };
  for (const auto& check : checks) {
    if (check.bad) {
      CA_PRINT("%s", check.text);
      return HWL_CA_ERROR;
    }
  }
  CaCipherWord descrambler{}, scrambler{};
  if (descrambler_word(*c, &descrambler, "Ca_SetPidFilter") != HWL_OK) return HWL_CA_ERROR;
  if (scrambler_word(*c, &scrambler, "Ca_SetPidFilter") != HWL_OK) return HWL_CA_ERROR;
  const int ch = static_cast<int>(chip);
  VyrCore_WriteReg32(ch, CA_PID_INDEX, c->slot);
  VyrCore_WriteReg32(ch, CA_PID_WORD, c->pid | c->pipe << 13 | (c->enable ? 1u : 0u) << 24);
  VyrCore_WriteReg32(ch, CA_PID_DESCRAMBLER, descrambler.word);
  VyrCore_WriteReg32(ch, CA_PID_SCRAMBLER, scrambler.word);
  return HWL_OK;
}

int Ca_GetPidFilter(uint32_t chip, uint32_t, CaPidFilterContext* c) {
  if (!c) {
    CA_PRINT("Ca_GetPidFilter: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (c->slot > 31) {
    CA_PRINT("Ca_GetPidFilter: Invalid CA PID index.\n");
    return HWL_CA_ERROR;
  }
  const int ch = static_cast<int>(chip);
  VyrCore_WriteReg32(ch, CA_PID_INDEX, c->slot);
  const uint32_t pid = VyrCore_ReadReg32(ch, CA_PID_WORD);
  const CaCipherWord d{VyrCore_ReadReg32(ch, CA_PID_DESCRAMBLER)};
  const CaCipherWord s{VyrCore_ReadReg32(ch, CA_PID_SCRAMBLER)};
  c->pid = pid & 0x1FFFu;
  c->pipe = (pid >> 13) & 3u;
  c->enable = (pid >> 24) & 1u;

  ca::decode_keys(d, c->descrambler_key, &c->descrambler_flag);
  if (d.off()) {
    c->descrambler_type = 1;
  } else {
    static constexpr uint32_t kType[8] = {2, 6, 0, 4, 3, 0, 0, 0};
    c->descrambler_type = kType[d.code()];
    if (c->descrambler_type == 0) CA_PRINT("Ca_GetPidFilter: Illegal CA PID descrambler type, WARNING.\n");
  }
  const uint32_t dmode = d.mode_code();
  c->descrambler_mode = dmode < 3 ? dmode + 1 : 0;
  if (dmode == 3) CA_PRINT("Ca_GetPidFilter: Illegal CA PID descrambler mode, WARNING.\n");
  const uint32_t m2 = d.m2();
  c->m2_key = m2 <= 1 ? m2 : 0;
  if (m2 > 1) CA_PRINT("Ca_GetPidFilter: Illegal CA PID M2 descrambler number, WARNING.\n");

  ca::decode_keys(s, c->scrambler_key, &c->scrambler_flag);
  if (s.off()) {
    c->scrambler_type = 1;
  } else {
    const uint32_t code = s.code();
    c->scrambler_type = code == 3 ? 3 : code == 4 ? 2 : code == 0 ? 1 : 0;
    if (c->scrambler_type == 0) CA_PRINT("Ca_GetPidFilter: Illegal CA PID scrambler type, WARNING.\n");
  }
  const uint32_t smode = s.mode_code();
  c->scrambler_mode = smode < 3 ? smode + 1 : 1;
  if (smode == 3) CA_PRINT("Ca_GetPidFilter: Illegal CA PID scrambler mode, WARNING.\n");
  return HWL_OK;
}

// ---- Block queries --------------------------------------------------------------------------

int Ca_GetNumberOfBlocks(HWL_HANDLE ca, uint32_t kind, uint32_t* a, uint32_t* b, uint32_t* c) {
  if (!a || !b || !c) {
    CA_PRINT("Ca_GetNumberOfBlocks: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (kind > 5) {
    CA_PRINT("Ca_GetNumberOfBlocks: Invalid descrambler type.\n");
    return HWL_CA_ERROR_RANGE;
  }
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("Ca_GetNumberOfBlocks: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (kind == 0) return HWL_OK;
  if ((kind == 1 || kind == 4 || kind == 5) && Ca_LimitedChip(r.device)) {
    CA_PRINT("Ca_GetNumberOfBlocks: No hardware support.\n");
    return HWL_CA_ERROR_NO_HARDWARE;
  }
  const uint32_t w = VyrCore_ReadReg32(static_cast<int>(r.chip), CA_CAPABILITIES);
  const auto bits = [w](uint32_t first, uint32_t width) { return (w >> first) & ((1u << width) - 1); };
  *b = *c = 0;
  switch (kind) {
    case 1: *a = bits(8, 4); break;
    case 2:
      *a = bits(20, 2);
      *b = bits(22, 2);
      *c = bits(24, 2);
      break;
    case 3: *a = bits(18, 2); break;
    case 4: *a = bits(14, 3); break;
    default: *a = bits(12, 2); break;
  }
  return HWL_OK;
}

int Ca_GetFifoDepth(HWL_HANDLE ca, uint32_t* depth) {
  if (!depth) {
    CA_PRINT("Ca_GetFifoDepth: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("Ca_GetFifoDepth: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  *depth = VyrCore_ReadReg32(static_cast<int>(r.chip), CA_CAPABILITIES) & 0x1Fu;
  return HWL_OK;
}

int Ca_ClearCrc(HWL_HANDLE ca) {
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("Ca_ClearCrc: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VyrCore_WriteReg32(static_cast<int>(r.chip), CA_CRC, 0x80000000u);
  VyrCore_WriteReg32(static_cast<int>(r.chip), CA_CRC, 0);
  return HWL_OK;
}

int Ca_GetCrc(HWL_HANDLE ca, uint32_t* crc) {
  if (!crc) {
    CA_PRINT("Ca_GetCrc: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  Sys r;
  if (sys_of(ca, &r) != HWL_OK) {
    CA_PRINT("Ca_GetCrc: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  *crc = VyrCore_ReadReg32(static_cast<int>(r.chip), CA_CRC) & 0xFFu;
  return HWL_OK;
}

void Ca_PMNotifier(HWL_HANDLE ca) {
  if (Ca_GetSysContext(ca, nullptr, nullptr, nullptr, nullptr, nullptr) != HWL_OK) {
    CA_PRINT("Ca_PMNotifier: Invalid handle.\n");
  }
}
