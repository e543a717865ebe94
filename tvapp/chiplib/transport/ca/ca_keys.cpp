// The descrambler's key side: control words and IVs (open, close, load and
// read back), the control-word and IV tables, the M2 system keys, the
// pipes' default ciphers, and the block's programming at open and reset at
// close.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/ca/ca_internal.h"

namespace {

// Bounds the wait in set_entry: a load that is still busy after this many status reads ends in a
// timeout error.
constexpr uint32_t kLoadPolls = 99;

// What tells the two key tables apart.
struct KeyTable {
  // Name used to prefix the messages of set_entry. get_entry picks its own prefix from
  // control_via_kernel.
  const char* set;       // "Ca_SetCW"
  const char* what;      // "CW" or "IV"
  uint32_t slots;        // 32 or 8
  // Distance between the even and the odd entry of one slot, in the hardware table and in the
  // software image alike. CW slot 5 is entry 5 for even and 5 + 32 = 37 for odd; IV slot 5 is
  // entry 5 and 5 + 8 = 13.
  uint32_t parity_step;  // 32 or 8
  // First of four consecutive registers: the index, key word 0 at +4, key word 1 at +8 and the
  // control word at +12.
  uint32_t index_reg;    // 0x3010 or 0x3030
  // True for the table whose control word goes through Ca_WriteCwControl. The same flag tells
  // set_entry when to update the image and tells get_entry which messages to print.
  bool control_via_kernel;
  const char* timeout;
};
constexpr KeyTable kCw = {
    "Ca_SetCW", "CW", kCaCwSlots, 32, CA_CW_INDEX, true, "Ca_SetCW: Timeout on CW descrambling operation.\n"};
constexpr KeyTable kIv = {
    "Ca_SetIV", "IV", kCaIvSlots, 8, CA_IV_INDEX, false, "Ca_SetIV: Timeout on IV descrambling operation.\n"};

// The code of a key type in a control word: type 1 gives 0, 2 gives 3, 3 gives 4.
constexpr uint32_t kKeyTypeCode[4] = {0, 0, 3, 4};

// Checks a key context, mirrors it in the software image and programs one table entry. The image
// argument points at the slot's even entry. Nothing is locked here: HwlCa_OpenCW and HwlCa_SetCWIV
// hold the table's mutex around the call, because the index write and the writes that follow it
// must stay together. A refusal returns before the image or a register changes.
int set_entry(const KeyTable& t, uint32_t chip, const CaKeyContext* c, uint32_t parity, CaImageEntry* image) {
  if (!c || !image) {
    CA_PRINT("%s: Null pointer.\n", t.set);
    return HWL_ERROR_NULL_POINTER;
  }
  // Internal keys are numbered in the IK table, other keys in the same table as the entry itself,
  // so the upper limit depends on the key source: 31 for CW keys and 7 for IV keys when they are
  // table slots.
  const uint32_t key_limit = c->internal_keys == 1 ? kCaIkSlots - 1 : t.slots - 1;
  const char* failure = nullptr;
  // The first failing check decides the message. Key type 0 passes the range check and is refused
  // last, so a bad key index or parity is reported ahead of it.
  if (c->slot >= t.slots) failure = "Invalid CA %s index.\n";
  else if (c->key_type > 3) failure = "Invalid CA %s descrambler type.\n";
  else if (c->key[0] > key_limit || c->key[1] > key_limit || c->key[2] > key_limit)
    failure = "Invalid CA %s IK index.\n";
  else if (parity > 2) failure = "Invalid CA %s parity.\n";
  else if (c->key_type == 0) failure = "Invalid CA %s descrambler type.\n";
  if (failure) {
    char text[96];
    // The chosen text holds a single %s for the table's name and is expanded first, so that the
    // message can then be printed behind the function's prefix.
    std::snprintf(text, sizeof text, failure, t.what);
    CA_PRINT("%s: %s", t.set, text);
    return HWL_CA_ERROR;
  }
  // Only the odd value selects the odd half; the other accepted parities address the even half.
  const bool odd = parity == HWL_CA_PARITY_ODD;
  const uint32_t entry = c->slot + (odd ? t.parity_step : 0);
  // Keys taken from the table must come from the same parity half as the entry, so their slot
  // numbers are shifted with it: key slot 3 becomes 35 for an odd CW. Internal key indexes have no
  // parity halves and go in unchanged.
  const uint32_t offset = c->internal_keys == 1 ? 0 : (odd ? t.parity_step : 0);
  const uint32_t keys[3] = {c->key[0] + offset, c->key[1] + offset, c->key[2] + offset};
  const CaKeyControlWord control = ca::key_control_word(kKeyTypeCode[c->key_type], c->internal_keys != 1, keys, true);
  const int ch = static_cast<int>(chip);
  // The image therefore needs twice as many entries as there are slots, the odd half following the
  // even one.
  CaImageEntry* e = image + (odd ? t.parity_step : 0);
  const CaImageEntry value = {c->key_word0, c->key_word1, control};
  // The CW image is updated before the registers and the IV image after them. Both updates come
  // before the polling, so after a timeout the image already holds the new values.
  if (t.control_via_kernel) *e = value;
  // The index selects the entry that the next three registers refer to, so it has to be written
  // first. The control word goes last because it carries the load request, and both key words must
  // be in place by then.
  VyrCore_WriteReg32(ch, t.index_reg, entry);
  VyrCore_WriteReg32(ch, t.index_reg + 4, c->key_word0);
  VyrCore_WriteReg32(ch, t.index_reg + 8, c->key_word1);
  if (t.control_via_kernel) Ca_WriteCwControl(chip, t.index_reg + 12, control.word);
  else VyrCore_WriteReg32(ch, t.index_reg + 12, control.word);
  if (!t.control_via_kernel) *e = value;
  // Type 1 loads are not waited for; types 2 and 3 go on to poll the control register.
  if (c->key_type == 1) return HWL_OK;
  for (uint32_t i = 0; i < kLoadPolls; ++i) {
    // The status is read before the first yield, so a load that has already finished costs no
    // sleep. A block that stays busy gets 99 reads with a yield after each, then the timeout.
    if (!CaKeyControlWord{VyrCore_ReadReg32(ch, t.index_reg + 12)}.loading()) return HWL_OK;
    VyrCore_Sleep(0);
  }
  CA_PRINT("%s", t.timeout);
  return HWL_CA_ERROR_TIMEOUT;
}

// Fills a key context from the software image, without touching the hardware. It relies on
// set_entry having mirrored what it wrote, and on c->slot and image naming the same slot. On
// success the context's earlier type, key words, key indexes and key source are overwritten.
int get_entry(const KeyTable& t, CaKeyContext* c, uint32_t parity, const CaImageEntry* image) {
  const char* get = t.control_via_kernel ? "Ca_GetCW" : "Ca_GetIV";
  if (!c || !image) {
    CA_PRINT("%s: Null pointer.\n", get);
    return HWL_ERROR_NULL_POINTER;
  }
  if (c->slot >= t.slots) {
    CA_PRINT("%s: Invalid CA %s index.\n", get, t.what);
    return HWL_CA_ERROR;
  }
  const bool odd = parity == HWL_CA_PARITY_ODD;
  const CaImageEntry& e = image[odd ? t.parity_step : 0];
  c->key_word0 = e.key_word0;
  c->key_word1 = e.key_word1;
  // Reverses kKeyTypeCode: code 0 is type 1, 3 is type 2 and 4 is type 3. An unknown code is
  // reported as type 1 with a warning, and the call still succeeds.
  switch (e.control_word.type_code()) {
    case 3: c->key_type = 2; break;
    case 4: c->key_type = 3; break;
    case 0: c->key_type = 1; break;
    default:
      c->key_type = 1;
      if (t.control_via_kernel) CA_PRINT("Ca_GetCW: Illegal CA CW descrambler type, WARNING.\n");
      else CA_PRINT("Ca_GetIV: Invalid CA IV descrambler type, WARNING.\n");
      break;
  }
  for (uint32_t k = 0; k < 3; ++k) c->key[k] = e.control_word.key(k);
  // Takes the parity shift of set_entry off again, so callers see plain slot numbers: stored key
  // 35 of an odd CW comes back as 3. An odd entry's key below the step cannot have been shifted;
  // it is left as stored and only warned about.
  if (e.control_word.keys_are_slots()) {
    c->internal_keys = 0;
    if (odd) {
      for (int k = 0; k < 3; ++k) {
        if (c->key[k] >= t.parity_step) {
          c->key[k] -= t.parity_step;
        } else {
          CA_PRINT("%s: Invalid CA %s index of key %c, WARNING.\n", get, t.what, 'A' + k);
        }
      }
    }
  } else {
    c->internal_keys = 1;
  }
  return HWL_OK;
}

// What a CW or IV handle resolves to. The pointers refer to the library's own contexts and are not
// copies, so changes through them are seen by the other users of the slot.
struct Key {
  HwlProcessContext* owner;
  CaHandle* handle;
  CaProcessContext* process;
  CaSystemContext* system;
  CaKeyContext* context;
  // The slot's even image entry; set_entry and get_entry add the parity step themselves.
  CaImageEntry* entry;
  uint32_t chip;
  uint32_t device;
};

// The flag, not the handle, decides which table the handle is checked against, so both callers
// with a choice pass on what their own caller claimed.
int key_of(HWL_HANDLE h, bool cw, Key* r) {
  return cw ? Ca_GetCwContext(h, &r->owner, &r->handle, &r->process, &r->system, &r->context, &r->entry, &r->chip,
                              &r->device)
            : Ca_GetIvContext(h, &r->owner, &r->handle, &r->process, &r->system, &r->context, &r->entry, &r->chip,
                              &r->device);
}

// Turns a handle into its slot number by comparing addresses, without reading through the handle.
// A pointer into another table, or null, matches no element and gives -1, which is how a key
// handle of the wrong kind is refused.
int position(const CaHandle* handles, uint32_t n, const void* handle) {
  for (uint32_t i = 0; i < n; ++i) {
    if (&handles[i] == handle) return static_cast<int>(i);
  }
  return -1;
}

// Shared body of the two public handle checks. Each output pointer may be null when the caller has
// no use for it, and the outputs are written only after the handle has passed, so a failure leaves
// them as they were.
int key_context(HWL_HANDLE h, const ca::SlotKind& kind, bool cw, HwlProcessContext** owner, CaHandle** handle,
                CaProcessContext** process, CaSystemContext** system, CaKeyContext** context, CaImageEntry** entry,
                uint32_t* chip, uint32_t* device) {
  ca::Owner o;
  const int result = ca::check_slot_handle(h, kind, &o);
  if (result != HWL_OK) return result;
  CaKeyContext* c = cw ? &o.system->cw[o.index] : &o.system->iv[o.index];
  // The context's slot number should equal its position in the array, since set_entry addresses
  // the hardware by c->slot but the image by the pointer handed out here. A mismatch is only
  // warned about, and the context at the handle's position is still returned.
  if (c->slot != o.index) CA_PRINT("%s: CA %s index mismatch, WARNING.\n", kind.who, cw ? "PID" : "IV");
  if (owner) *owner = o.owner;
  if (handle) *handle = o.handle;
  if (process) *process = o.process;
  if (system) *system = o.system;
  if (context) *context = c;
  if (entry) *entry = cw ? &o.system->cw_image[o.index] : &o.system->iv_image[o.index];
  if (chip) *chip = o.chip;
  if (device) *device = o.device;
  return HWL_OK;
}

}  // namespace

// ---- Handle checks --------------------------------------------------------------------------

int Ca_GetCwContext(HWL_HANDLE cw, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                    CaSystemContext** system, CaKeyContext** context, CaImageEntry** entry, uint32_t* chip,
                    uint32_t* device) {
  // The offset tells the shared check which handle array of the process context the handle has to
  // lie in, and the count how long that array is.
  static constexpr ca::SlotKind kKind = {"Ca_GetCwContext", "CW", offsetof(CaProcessContext, cw), kCaCwSlots};
  return key_context(cw, kKind, true, owner, handle, process, system, context, entry, chip, device);
}

int Ca_GetIvContext(HWL_HANDLE iv, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                    CaSystemContext** system, CaKeyContext** context, CaImageEntry** entry, uint32_t* chip,
                    uint32_t* device) {
  static constexpr ca::SlotKind kKind = {"Ca_GetIvContext", "IV", offsetof(CaProcessContext, iv), kCaIvSlots};
  return key_context(iv, kKind, false, owner, handle, process, system, context, entry, chip, device);
}

// ---- Control words --------------------------------------------------------------------------

int HwlCa_OpenCW(HWL_HANDLE ca, HWL_HANDLE* cw, uint32_t name, uint32_t mode, uint32_t* exist) {
  // Opens a control-word slot by name. The process mutex covers the choice of slot, the sharing
  // decision and the handle bookkeeping; the kernel reservation follows after it is released, and
  // the handle is handed out only once that has succeeded. The output is cleared early, so a later
  // failure leaves the caller with null and not an old handle.
  if (!cw) {
    CA_PRINT("HwlCa_OpenCW: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *cw = nullptr;
  if (!exist) {
    CA_PRINT("HwlCa_OpenCW: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  HwlProcessContext* owner = nullptr;
  CaProcessContext* p = nullptr;
  CaSystemContext* s = nullptr;
  uint32_t chip = 0, device = 0;
  if (Ca_GetSysContext(ca, &owner, &p, &s, &chip, &device) != HWL_OK) {
    CA_PRINT("HwlCa_OpenCW: Invalid CA handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (Ca_CheckMutex(p->cw_mutex) != HWL_OK || !ca::lock(p->cw_mutex)) {
    CA_PRINT("HwlCa_OpenCW: Invalid CA CW process context mutex.\n");
    return HWL_CA_ERROR;
  }
  // A negative index means that no slot could be chosen, which is reported as running out of
  // resources.
  const ca::Slot slot = ca::choose_slot(p->cw, kCaCwSlots, name);
  if (slot.index < 0) {
    ca::unlock(p->cw_mutex);
    CA_PRINT("HwlCa_OpenCW: Out of CA CW resources.\n");
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  const uint32_t i = static_cast<uint32_t>(slot.index);
  CaKeyContext* c = &s->cw[i];
  const char* refusal = nullptr;
  int result = HWL_OK;
  // The chosen slot either already carries this name, which makes this a further open of an
  // existing control word, or it is taken afresh in the other branch.
  if (c->name == name) {
    *exist = 1;
    // Joining needs consent from both sides: the stored mode must be 0 and the caller must ask for
    // shared access. The reference count rises only after these checks, so a refused open has
    // nothing to take back.
    if (c->mode == HWL_MODE_EXCLUSIVE) {
      refusal = "HwlCa_OpenCW: Cannot open CA CW as shared.\n";
      result = HWL_ERROR_NOT_SHARED;
    } else if (c->mode != 0) {
      refusal = "HwlCa_OpenCW: Invalid sharing mode.\n";
      result = HWL_CA_ERROR_RANGE;
    } else if (mode != HWL_MODE_SHARED) {
      refusal = "HwlCa_Open: Cannot open as shared after being not shared.\n";
      result = HWL_ERROR_NOT_SHARED;
    } else {
      ++c->ref_count;
    }
  } else {
    *exist = 0;
    // Resets the context before the new name, count and mode go in, then programs both parity
    // halves, so that neither entry keeps keys from the slot's previous use.
    ca::free_key_context(c, i);
    c->name = name;
    c->ref_count = 1;
    c->mode = mode;
    Ca_SetCW(chip, device, c, HWL_CA_PARITY_ODD, &s->cw_image[i]);
    Ca_SetCW(chip, device, c, HWL_CA_PARITY_EVEN, &s->cw_image[i]);
  }
  if (refusal) {
    ca::unlock(p->cw_mutex);
    CA_PRINT("%s", refusal);
    return result;
  }
  ++p->open_count;
  // The open count and the handle are updated under the same lock as the slot choice, so another
  // thread of the process cannot see one without the other.
  ca::take_handle(&p->cw[i], name, owner);
  ca::unlock(p->cw_mutex);
  // The resource id is the CW base plus the slot number. HwlCa_CloseCW frees the same id, so the
  // two calculations must stay alike.
  if (VyrCore_HwResourceAlloc(chip, HWL_CA, 0, kHwlCaCwHandle + i) != 0) {
    CA_PRINT("HwlCa_OpenCW: VyrCore_HwResourceAlloc() FAILED.\n");
    // Nothing was reserved, so no clean-up will release this open: take it
    // back here (the table entries keep their zero keys).
    if (ca::lock(p->cw_mutex)) {
      ca::drop_handle(p, &p->cw[i]);
      // Other holders of a shared control word keep it: the context is freed only when this was
      // the last reference. The test for a nonzero count keeps the decrement from wrapping.
      if (c->ref_count && --c->ref_count == 0) ca::free_key_context(c, i);
      ca::unlock(p->cw_mutex);
    }
    return HWL_ERROR_CORE_DRIVER;
  }
  *cw = &p->cw[i];
  return HWL_OK;
}

// Gives up one open of a control word. It drops the process's handle itself, while the shared
// context's reference count is not lowered here; that is left to the clean-up that follows from
// freeing the kernel's reservation.
int HwlCa_CloseCW(HWL_HANDLE cw) {
  Key r;
  if (key_of(cw, true, &r) != HWL_OK) {
    CA_PRINT("HwlCa_CloseCW: Invalid CW context.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  CaProcessContext* p = r.process;
  if (Ca_CheckMutex(p->cw_mutex) != HWL_OK || !ca::lock(p->cw_mutex)) {
    CA_PRINT("HwlCa_CloseCW: Invalid CA CW process context mutex.\n");
    return HWL_CA_ERROR;
  }
  const int i = position(p->cw, kCaCwSlots, cw);
  if (i < 0) {
    ca::unlock(p->cw_mutex);
    CA_PRINT("HwlCa_CloseCW: Invalid CW handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The handle is dropped before the reservation is freed, so it is gone even when the driver call
  // then fails and an error is returned.
  ca::drop_handle(p, &p->cw[i]);
  ca::unlock(p->cw_mutex);
  if (VyrCore_HwResourceFree(r.chip, HWL_CA, 0, kHwlCaCwHandle + static_cast<uint32_t>(i)) != 0) {
    CA_PRINT("HwlCa_CloseCW: VyrCore_HwResourceFree() failed.\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// Loads a key into an open CW or IV slot: the descriptor is checked, stored in the slot's context
// and then programmed by set_entry. The parity, key source and key type checks come before the
// lock and before the context is touched.
int HwlCa_SetCWIV(HWL_HANDLE cwOrIv, uint32_t isControlWord, const CaCwIvDescriptor* d) {
  if (!d) {
    CA_PRINT("Ca_SetCWIV: Nul pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Only the value 1 means a control word; other values are taken as IV.
  const bool cw = isControlWord == 1;
  Key r;
  if (key_of(cwOrIv, cw, &r) != HWL_OK) {
    CA_PRINT("Ca_SetCWIV: Invalid CA CW/IV handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  CaProcessContext* p = r.process;
  const uint32_t mutex = cw ? p->cw_mutex : p->iv_mutex;
  const char* what = cw ? "CW" : "IV";
  if (Ca_CheckMutex(mutex) != HWL_OK) {
    CA_PRINT("HwlCa_SetCWIV: Invalid CA %s process context mutex.\n", what);
    return HWL_CA_ERROR;
  }
  // An IV's parity is not checked here. set_entry refuses values above 2 and treats those other
  // than odd as even.
  if (cw && d->parity != HWL_CA_PARITY_ODD && d->parity != HWL_CA_PARITY_EVEN) {
    CA_PRINT("Ca_SetCWIV: Invalid CW parity.\n");
    return HWL_CA_ERROR_RANGE;
  }
  if (d->key_source != HWL_CA_KEYS_INTERNAL && d->key_source != HWL_CA_KEYS_TABLE) {
    CA_PRINT("Ca_SetCWIV: Invalid %s key source.\n", what);
    return HWL_CA_ERROR_RANGE;
  }
  if (d->key_type < 1 || d->key_type > 3) {
    CA_PRINT("Ca_SetCWIV: Invalid %s key type.\n", what);
    return HWL_CA_ERROR_RANGE;
  }
  if (!ca::lock(mutex)) return HWL_CA_ERROR;
  CaKeyContext* c = r.context;
  c->key_type = d->key_type;
  c->key_word1 = d->key_word1;
  c->key_word0 = d->key_word0;
  // Key handles are looked up in the process's IK array for internal keys, and otherwise in the
  // array of the same kind as the target: a CW is processed with CWs, an IV with IVs.
  const bool internal = d->key_source == HWL_CA_KEYS_INTERNAL;
  c->internal_keys = internal ? 1 : 0;
  const CaHandle* handles = internal ? p->ik : cw ? p->cw : p->iv;
  const uint32_t n = internal ? kCaIkSlots : cw ? kCaCwSlots : kCaIvSlots;
  for (int k = 0; k < 3; ++k) {
    // A null key handle keeps the index the context already holds, which need not be 0. After a
    // load with slot 3 as key A, a following load with a null key A still names slot 3.
    if (!d->key[k]) continue;
    const int at = position(handles, n, d->key[k]);
    if (at < 0) {
      ca::unlock(mutex);
      CA_PRINT("Ca_SetCWIV: Invalid %s key %c handle.\n", what, 'A' + k);
      return HWL_CA_ERROR;
    }
    c->key[k] = static_cast<uint32_t>(at);
  }
  // The mutex stays held through the register sequence and the polling, so another locked load
  // cannot move the index register in between.
  const int result =
      cw ? Ca_SetCW(r.chip, r.device, c, d->parity, r.entry) : Ca_SetIV(r.chip, r.device, c, d->parity, r.entry);
  ca::unlock(mutex);
  return result;
}

// Reads back what was last loaded for one parity. d->parity is an input and must be set by the
// caller; the other fields are filled in.
int HwlCa_GetCWIV(HWL_HANDLE cwOrIv, uint32_t isControlWord, CaCwIvDescriptor* d) {
  if (!d) {
    CA_PRINT("Ca_GetCWIV: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const bool cw = isControlWord == 1;
  Key r;
  int result = key_of(cwOrIv, cw, &r);
  if (result != HWL_OK) {
    CA_PRINT("Ca_GetCWIV: Invalid CW/IV handle.\n");
    return result;
  }
  if (d->parity != HWL_CA_PARITY_ODD && d->parity != HWL_CA_PARITY_EVEN) {
    CA_PRINT("Ca_GetCWIV: Invalid CW parity.\n");
    return HWL_CA_ERROR_RANGE;
  }
  CaProcessContext* p = r.process;
  const uint32_t mutex = cw ? p->cw_mutex : p->iv_mutex;
  if (Ca_CheckMutex(mutex) != HWL_OK || !ca::lock(mutex)) {
    CA_PRINT("HwlCa_GetCWIV: Invalid CA %s process context mutex.\n", cw ? "CW" : "IV");
    return HWL_CA_ERROR;
  }
  CaKeyContext* c = r.context;
  // The read also rewrites the slot's context from the image. That matters to a later
  // HwlCa_SetCWIV, whose null key handles stand for the indexes kept there.
  result = cw ? Ca_GetCW(r.chip, r.device, c, d->parity, r.entry) : Ca_GetIV(r.chip, r.device, c, d->parity, r.entry);
  const char* failure = nullptr;
  if (result != HWL_OK) {
    failure = cw ? "Ca_GetCWIV: Invalid CW read.\n" : "Ca_GetCWIV: Invalid IV read.\n";
  } else {
    d->key_source = c->internal_keys == 1 ? HWL_CA_KEYS_INTERNAL : HWL_CA_KEYS_TABLE;
    d->key_type = c->key_type;
    d->key_word1 = c->key_word1;
    d->key_word0 = c->key_word0;
    // Turns stored indexes back into handles of the calling process, the reverse of position().
    // The range check comes before the array access, and the loop ends at the first bad index with
    // an error.
    for (int k = 0; k < 3 && !failure; ++k) {
      if (c->internal_keys == 1) {
        if (c->key[k] >= kCaIkSlots) failure = "Ca_GetCWIV: Invalid internal IK index.\n";
        else d->key[k] = &p->ik[c->key[k]];
      } else if (cw) {
        if (c->key[k] >= kCaCwSlots) failure = "Ca_GetCWIV: Invalid internal CW index.\n";
        else d->key[k] = &p->cw[c->key[k]];
      } else {
        if (c->key[k] >= kCaIvSlots) failure = "Ca_GetCWIV: Invalid internal IV index.\n";
        else d->key[k] = &p->iv[c->key[k]];
      }
      if (failure) result = HWL_CA_ERROR;
    }
  }
  ca::unlock(mutex);
  // The message is printed after the unlock, so the mutex is not held during console output.
  if (failure) CA_PRINT("%s", failure);
  return result;
}

// ---- The key tables -------------------------------------------------------------------------

int Ca_SetCW(uint32_t chip, uint32_t, const CaKeyContext* context, uint32_t parity, CaImageEntry* entry) {
  // The device number is accepted for the signature's sake and plays no part: the chip number
  // alone selects the registers.
  return set_entry(kCw, chip, context, parity, entry);
}

int Ca_SetIV(uint32_t chip, uint32_t, const CaKeyContext* context, uint32_t parity, CaImageEntry* entry) {
  return set_entry(kIv, chip, context, parity, entry);
}

// Neither chip nor device is needed, because the values come from the image and not from
// registers.
int Ca_GetCW(uint32_t, uint32_t, CaKeyContext* context, uint32_t parity, const CaImageEntry* entry) {
  return get_entry(kCw, context, parity, entry);
}

int Ca_GetIV(uint32_t, uint32_t, CaKeyContext* context, uint32_t parity, const CaImageEntry* entry) {
  return get_entry(kIv, context, parity, entry);
}

// The microcode engine reads the control-word table too: a load is written
// by the kernel with interrupts off while the engine holds off.
void Ca_WriteCwControl(uint32_t chip, uint32_t reg, uint32_t value) {
  // Both conditions must hold for the kernel path: the register is the CW control register and the
  // value requests a load. Other writes go straight to the register.
  if (reg == CA_CW_CONTROL && CaKeyControlWord{value}.loading()) {
    // The request is a header announcing one operation, followed by that operation; the count in
    // the header has to match the entries after it.
    VyrCoreRegOp request[2] = {VyrCore_RegOpHeader(1), VyrCore_RegOp(reg, kRegOpMceWrite, value)};
    VyrCore_AtomicRegAccess(static_cast<int>(chip), request);
    return;
  }
  VyrCore_WriteReg32(static_cast<int>(chip), reg, value);
}

// Writes the eight key words in reverse: key_word[7] goes to the base register and key_word[0] to
// base + 28. Ca_GetM2Key undoes the same order, so the two must change together. An index above 1
// is refused before a register is written.
int Ca_SetM2Key(uint32_t chip, uint32_t, const CaM2KeyContext* c) {
  if (!c) {
    CA_PRINT("Ca_SetM2Key: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (c->index > 1) {
    CA_PRINT("Ca_SetM2Key: Invalid CA M2 index.\n");
    return HWL_CA_ERROR;
  }
  const uint32_t base = c->index == 0 ? CA_M2_KEY0 : CA_M2_KEY1;
  for (uint32_t k = 0; k < 8; ++k) VyrCore_WriteReg32(static_cast<int>(chip), base + 4 * k, c->key_word[7 - k]);
  return HWL_OK;
}

// Reads the key from the registers, unlike the CW and IV read-back, which uses the image. The
// caller must set c->index first, since it selects the register bank.
int Ca_GetM2Key(uint32_t chip, uint32_t, CaM2KeyContext* c) {
  if (!c) {
    CA_PRINT("Ca_GetM2Key: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (c->index > 1) {
    CA_PRINT("Ca_GetM2Key: Invalid CA M2 index.\n");
    return HWL_CA_ERROR;
  }
  const uint32_t base = c->index == 0 ? CA_M2_KEY0 : CA_M2_KEY1;
  for (uint32_t k = 0; k < 8; ++k) c->key_word[7 - k] = VyrCore_ReadReg32(static_cast<int>(chip), base + 4 * k);
  return HWL_OK;
}

// ---- Default pipe ciphers -------------------------------------------------------------------

int Ca_SetDefaultPipeCipher(uint32_t chip, uint32_t, const CaPipeCipher* r) {
  // Programs the parts of one pipe's defaults that r->select asks for: bit 0 the PID mask, bit 1
  // the two flags, bit 2 the scrambler, bit 3 the descrambler. Fields of parts that are not
  // selected are neither checked nor written, so a caller may leave them unset.
  if (!r) {
    CA_PRINT("Ca_SetDefaultPipeCipher: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const auto keys_above = [](const uint32_t key[3]) { return key[0] > 31 || key[1] > 31 || key[2] > 31; };
  const bool pid_mask = r->select & 1u, flags = r->select & 2u, scr = r->select & 4u, des = r->select & 8u;
  const struct {
    bool bad;
    const char* text;
  } checks[] = {
      {r->pipe > 3, "Invalid CA pipe index"},
      {pid_mask && r->pid_mask > 0x1FFF, "Invalid CA pipe PID mask"},
      {scr && r->scrambler_type > 3, "Invalid CA default scrambler type"},
      {scr && r->scrambler_mode > 3, "Invalid CA default scrambler mode"},
      {scr && keys_above(r->scrambler_key), "Invalid CA default scrambler CW index"},
      {des && r->descrambler_type > 6, "Invalid CA default descrambler type"},
      {des && r->descrambler_mode > 3, "Invalid CA default descrambler mode"},
      {des && keys_above(r->descrambler_key), "Invalid CA default descrambler CW index"},
  };
  // The conditions have all been evaluated by now; the first bad one in table order supplies the
  // message, ahead of the first register write.
  for (const auto& check : checks) {
    if (check.bad) {
      CA_PRINT("Ca_SetDefaultPipeCipher: %s.\n", check.text);
      return HWL_CA_ERROR;
    }
  }
  const int ch = static_cast<int>(chip);
  if (pid_mask) VyrCore_WriteReg32(ch, CaPipeMaskRegister(r->pipe), r->pid_mask);
  if (flags) {
    // Flag A in bit 5 + 2 x pipe, flag B in bit 4 + 2 x pipe; the other
    // pipes' bits stay.
    const uint32_t a = 1u << (5 + 2 * r->pipe), b = 1u << (4 + 2 * r->pipe);
    // The control register is shared by the pipes, hence the read, change and write. For pipe 2
    // flag A is bit 9 and flag B bit 8; both are cleared first, so a flag given as 0 is switched
    // off.
    uint32_t control = VyrCore_ReadReg32(ch, CA_CONTROL) & ~(a | b);
    if (r->flag_a) control |= a;
    if (r->flag_b) control |= b;
    VyrCore_WriteReg32(ch, CA_CONTROL, control);
  }
  CaCipherWord scrambler{}, descrambler{};
  if (scr) {
    // Type 0 and mode 0 pass the upper limits in the table above and are caught here, where valid
    // values start at 1.
    if (r->scrambler_type == 0) {
      CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA default scrambler type.\n");
      return HWL_CA_ERROR;
    }
    if (r->scrambler_mode == 0) {
      CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA default scrambler mode.\n");
      return HWL_CA_ERROR;
    }
    // Type 3 gives algorithm code 3, types 1 and 2 give code 4. Type 1 means off, which
    // Ca_GetDefaultPipeCipher recovers from the off state and not from the code.
    scrambler = ca::cipher_word(r->scrambler_type == 3 ? 3 : 4, r->scrambler_type == 1, r->scrambler_mode, 0,
                                r->scrambler_key, r->scrambler_flag);
  } else {
    // An unselected scrambler is read from the chip, so the comparison further down works against
    // the setting that is really in force.
    scrambler = CaCipherWord{VyrCore_ReadReg32(ch, CaPipeScramblerRegister(r->pipe))};
  }
  if (des) {
    // Algorithm code by descrambler type. Type 4 gives code 3, the same as scrambler type 3; type
    // 1, off, also carries code 3, which is why off has to be tested separately.
    static constexpr uint32_t kCode[7] = {0, 3, 0, 4, 3, 2, 1};
    if (r->descrambler_type == 0) {
      CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA default descrambler type.\n");
      return HWL_CA_ERROR;
    }
    if (r->descrambler_mode == 0) {
      CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA default descrambler mode.\n");
      return HWL_CA_ERROR;
    }
    if (r->descrambler_type == 6 && r->m2_key > 1) {
      CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA default M2 descrambler number.\n");
      return HWL_CA_ERROR;
    }
    // The M2 key number goes in for type 6 alone; for the other types the field is 0, so a
    // leftover m2_key does no harm.
    descrambler = ca::cipher_word(kCode[r->descrambler_type], r->descrambler_type == 1, r->descrambler_mode,
                                  r->descrambler_type == 6 ? r->m2_key : 0, r->descrambler_key, r->descrambler_flag);
  } else {
    descrambler = CaCipherWord{VyrCore_ReadReg32(ch, CaPipeDescramblerRegister(r->pipe))};
  }
  CA_PRINT("scrambler is %x\n", static_cast<unsigned>(scrambler.word));
  // A pipe may not use one algorithm in both directions: scrambler type 3 with descrambler type 4
  // means code 3 twice and is refused. A direction that is off does not count. The test stands
  // before both cipher writes, so neither cipher register changes on refusal.
  if (!scrambler.off() && !descrambler.off() && scrambler.code() == descrambler.code()) {
    CA_PRINT("Ca_SetDefaultPipeCipher: Invalid CA PIPE default scrambler/descrambler setup.\n");
    return HWL_CA_ERROR;
  }
  if (scr) VyrCore_WriteReg32(ch, CaPipeScramblerRegister(r->pipe), scrambler.word);
  if (des) VyrCore_WriteReg32(ch, CaPipeDescramblerRegister(r->pipe), descrambler.word);
  return HWL_OK;
}

// Reads one pipe's defaults from the registers. The caller sets r->pipe and r->select; the PID
// mask and the flags are read regardless, while the cipher fields are filled only when their
// select bits are set.
int Ca_GetDefaultPipeCipher(uint32_t chip, uint32_t, CaPipeCipher* r) {
  if (!r) {
    CA_PRINT("Ca_GetDefaultPipeCipher: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (r->pipe > 3) {
    CA_PRINT("Ca_GetDefaultPipeCipher: Invalid CA pipe index.\n");
    return HWL_CA_ERROR;
  }
  const int ch = static_cast<int>(chip);
  r->pid_mask = VyrCore_ReadReg32(ch, CaPipeMaskRegister(r->pipe));
  const uint32_t control = VyrCore_ReadReg32(ch, CA_CONTROL);
  r->flag_a = (control >> (5 + 2 * r->pipe)) & 1u;
  r->flag_b = (control >> (4 + 2 * r->pipe)) & 1u;
  const CaCipherWord s{VyrCore_ReadReg32(ch, CaPipeScramblerRegister(r->pipe))};
  const CaCipherWord d{VyrCore_ReadReg32(ch, CaPipeDescramblerRegister(r->pipe))};
  if (r->select & 4u) {
    // Off is tested before the code, because an off word still carries one: 0x80000004 would
    // otherwise read as type 2.
    r->scrambler_type = s.off() ? 1 : s.code() == 4 ? 2 : 3;
    const uint32_t mode = s.mode_code();
    // Codes 0, 1 and 2 are modes 1, 2 and 3; the remaining code 3 is reported as mode 1.
    r->scrambler_mode = mode == 1 ? 2 : mode == 2 ? 3 : 1;
    ca::decode_keys(s, r->scrambler_key, &r->scrambler_flag);
  }
  if (r->select & 8u) {
    if (d.off()) {
      r->descrambler_type = 1;
    } else {
      // The reverse of kCode in Ca_SetDefaultPipeCipher: code 2 is type 5, code 1 is type 6. Codes
      // 5 to 7 have no type and give 0 with a warning, while the call still succeeds.
      static constexpr uint32_t kType[8] = {2, 6, 5, 4, 3, 0, 0, 0};
      r->descrambler_type = kType[d.code()];
      if (r->descrambler_type == 0) CA_PRINT("Ca_GetDefaultPipeCipher: Invalid default descrambler type, WARNING\n");
    }
    const uint32_t mode = d.mode_code();
    // Mode codes count from 0 and modes from 1; code 3 has no mode and falls back to 1 with a
    // warning.
    r->descrambler_mode = mode == 3 ? 1 : mode + 1;
    if (mode == 3) CA_PRINT("Ca_GetDefaultPipeCipher: Invalid default descrambler mode, WARNING\n");
    const uint32_t m2 = d.m2();
    r->m2_key = m2 <= 1 ? m2 : 0;
    if (m2 > 1) CA_PRINT("Ca_GetDefaultPipeCipher: Invalid default M2 descrambler number, WARNING\n");
    ca::decode_keys(d, r->descrambler_key, &r->descrambler_flag);
  }
  return HWL_OK;
}

// ---- Block programming and reset -------------------------------------------------------------

int Ca_Init(uint32_t chip, uint32_t device, CaSystemContext* s) {
  // Programs the block from the system context, which must already be filled in: key tables first,
  // then M2 keys, PID filters and pipe defaults. The results of the single steps are not
  // collected, so HWL_OK says only that the context was not null.
  if (!s) {
    CA_PRINT("Ca_Init: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Both parity halves of a slot are loaded from the same context, so they start out with the same
  // key words.
  for (uint32_t i = 0; i < kCaIvSlots; ++i) {
    Ca_SetIV(chip, device, &s->iv[i], HWL_CA_PARITY_ODD, &s->iv_image[i]);
    Ca_SetIV(chip, device, &s->iv[i], HWL_CA_PARITY_EVEN, &s->iv_image[i]);
  }
  for (uint32_t i = 0; i < kCaCwSlots; ++i) {
    Ca_SetCW(chip, device, &s->cw[i], HWL_CA_PARITY_ODD, &s->cw_image[i]);
    Ca_SetCW(chip, device, &s->cw[i], HWL_CA_PARITY_EVEN, &s->cw_image[i]);
  }
  for (const CaM2KeyContext& m2 : s->m2) Ca_SetM2Key(chip, device, &m2);
  for (const CaPidFilterContext& pid : s->pid) Ca_SetPidFilter(chip, device, &pid);
  for (const CaPipeCipher& pipe : s->pipe) Ca_SetDefaultPipeCipher(chip, device, &pipe);
  const int ch = static_cast<int>(chip);
  // These writes come after the pipe loop on purpose of order: whatever cipher that loop set, the
  // pipes end up with scrambler and descrambler off. The PID masks and flags it wrote remain.
  for (uint32_t p = 0; p < kCaPipes; ++p) VyrCore_WriteReg32(ch, CaPipeScramblerRegister(p), 0x80000004u);
  for (uint32_t p = 0; p < kCaPipes; ++p) VyrCore_WriteReg32(ch, CaPipeDescramblerRegister(p), 0x80000003u);
  return HWL_OK;
}

// Clears the block's registers directly, without going through the contexts. The system context is
// only checked for null; its contents and the key images stay as they are.
int Ca_Exit(uint32_t chip, uint32_t, CaSystemContext* s) {
  if (!s) {
    CA_PRINT("Ca_Exit: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const int ch = static_cast<int>(chip);
  const auto wr = [ch](uint32_t reg, uint32_t value) { VyrCore_WriteReg32(ch, reg, value); };
  wr(CA_CONTROL, 0);
  // Twice the slot count, because even and odd entries are cleared: 16 for the IVs and 64 for the
  // CWs.
  for (uint32_t e = 0; e < 2 * kCaIvSlots; ++e) {
    wr(CA_IV_INDEX, e);
    for (uint32_t r = CA_IV_KEY0; r <= CA_IV_CONTROL; r += 4) wr(r, 0);
  }
  for (uint32_t e = 0; e < 2 * kCaCwSlots; ++e) {
    wr(CA_CW_INDEX, e);
    // The two key words and the control word of the selected entry. These are plain writes that
    // wait for nothing, not loads through Ca_WriteCwControl.
    for (uint32_t r = CA_CW_KEY0; r <= CA_CW_CONTROL; r += 4) wr(r, 0);
  }
  for (uint32_t k = 0; k < 8; ++k) wr(CA_M2_KEY0 + 4 * k, 0);
  for (uint32_t k = 0; k < 8; ++k) wr(CA_M2_KEY1 + 4 * k, 0);
  for (uint32_t k = 0; k < 9; ++k) wr(CA_EXIT_CLEAR + 4 * k, 0);
  for (uint32_t i = 0; i < kCaPidSlots; ++i) {
    // The index has to precede the three data writes, since it selects the PID entry they reach.
    wr(CA_PID_INDEX, i);
    wr(CA_PID_WORD, 0);
    wr(CA_PID_DESCRAMBLER, 0x80000000u);
    wr(CA_PID_SCRAMBLER, 0x80000000u);
  }
  for (uint32_t p = 0; p < kCaPipes; ++p) wr(CaPipeMaskRegister(p), 0);
  // The pipes are left with the same off words that Ca_Init finishes with.
  for (uint32_t p = 0; p < kCaPipes; ++p) wr(CaPipeScramblerRegister(p), 0x80000004u);
  for (uint32_t p = 0; p < kCaPipes; ++p) wr(CaPipeDescramblerRegister(p), 0x80000003u);
  wr(CA_CRC, 0x80000000u);
  wr(CA_CRC, 0);
  return HWL_OK;
}
