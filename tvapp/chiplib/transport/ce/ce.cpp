// The cipher engine's instances (open and close across the chip's
// processes), the binding of its output and input buffers, and the entry
// points that configure, start, stop, query and reset the engine.
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/ce/hwl_ce.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

#define CE_PRINT(level, ...) Hwl_DebugPrint(HWL_CE, level, __VA_ARGS__)

namespace {

constexpr uintptr_t kNoHandle = 0xFFFFFFFFu;

struct CeRecords {
  HwlProcessContext* owner;
  CeProcessInstance* instance;
  CeProcessContext* process;
  HWLFramex* frame;
  CeSystemEntry* entry;
  uint32_t chip;
};

int contexts(HWL_HANDLE ce, CeRecords* r) {
  return Ce_GetContexts(ce, &r->owner, &r->instance, &r->process, &r->frame, &r->entry, &r->chip);
}

bool lock(uint32_t mutex) { return VyrCore_MutexLock(mutex, -1) == 0; }
bool unlock(uint32_t mutex) { return VyrCore_MutexUnlock(mutex) == 0; }

void clear_output(CeSystemEntry* e) {
  e->output_connected = e->output_component = e->output_si = e->output_element = 0;
}

// Takes back a counted open whose reservation the kernel refused.
void undo_open(CeProcessContext* p, CeProcessInstance* in, CeSystemEntry* e) {
  if (lock(p->mutex_id)) {
    if (e->ref_count && --e->ref_count == 0) {
      e->name = e->mode = 0;
      clear_output(e);
    }
    if (p->open_count) --p->open_count;
    unlock(p->mutex_id);
  }
  if (lock(in->mutex_id)) {
    if (in->ref_count && --in->ref_count == 0) {
      in->name = in->type_word = 0;
      in->owner = nullptr;
    }
    unlock(in->mutex_id);
  }
}

}  // namespace

int Ce_GetContexts(HWL_HANDLE ce, HwlProcessContext** owner, CeProcessInstance** instance, CeProcessContext** process,
                   HWLFramex** frame, CeSystemEntry** entry, uint32_t* chip) {
  if (!ce || reinterpret_cast<uintptr_t>(ce) == kNoHandle) {
    CE_PRINT(3, "Ce_GetContexts: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  auto* in = static_cast<CeProcessInstance*>(ce);
  if (in->type_word != kCeTypeWord || !in->owner || !in->owner->frame || in->name < 1 || in->name > kHwlCeEntries) {
    CE_PRINT(3, "Ce_GetContexts: Invalid process instance\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  HwlProcessContext* c = in->owner;
  if (owner) *owner = c;
  if (instance) *instance = in;
  if (process) *process = Ce_ProcessContext(c);
  if (frame) *frame = c->frame;
  if (entry) *entry = Ce_SystemEntry(c->frame, in->name);
  if (chip) *chip = c->frame->chip;
  return HWL_OK;
}

// ---- Instances -----------------------------------------------------------------------------

int HwlCe_Open(HWL_HANDLE* ce, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist) {
  if (!Hwl_ContextValid(context)) {
    CE_PRINT(3, "HwlCe_Open: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!context->frame) {
    CE_PRINT(3, "HwlCe_Open: Context not initialized\n");
    return HWL_CE_ERROR_NOT_INITIALIZED;
  }
  if (!ce || !exist) return HWL_ERROR_NULL_POINTER;
  *ce = nullptr;
  if (name < 1 || name > kHwlCeEntries) {
    CE_PRINT(3, "HwlCe_Open: Invalid instance name %u\n", static_cast<unsigned>(name));
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t chip = context->frame->chip;
  CeProcessContext* p = Ce_ProcessContext(context);
  CeSystemEntry* e = Ce_SystemEntry(context->frame, name);
  if (!p->mutex_id) p->mutex_id = VyrCore_MutexCreate(CeMutexKey(chip));
  if (!p->mutex_id) {
    CE_PRINT(3, "HwlCe_Open: Invalid process context mutex ID\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (!lock(p->mutex_id)) {
    CE_PRINT(3, "HwlCe_Open: VyrCore_MutexLock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (e->name == name) {
    if (e->mode == HWL_MODE_EXCLUSIVE) {
      unlock(p->mutex_id);
      CE_PRINT(3, "HwlCe_Open: Cannot open as shared\n");
      return HWL_ERROR_NOT_SHARED;
    }
    ++e->ref_count;
    *exist = 1;
  } else {
    *exist = 0;
    e->name = name;
    e->mode = mode;
    e->ref_count = 1;
    clear_output(e);
  }
  ++p->open_count;
  if (!unlock(p->mutex_id)) return HWL_ERROR_CORE_DRIVER;

  CeProcessInstance* in = &p->instance[name - 1];
  if (!in->mutex_id) in->mutex_id = VyrCore_MutexCreate(0);
  if (!in->mutex_id) {
    CE_PRINT(3, "HwlCe_Open: Invalid process instance mutex ID\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (!lock(in->mutex_id)) return HWL_ERROR_CORE_DRIVER;
  if (in->ref_count == 0) {
    in->name = name;
    in->ref_count = 1;
    in->type_word = kCeTypeWord;
    in->owner = context;
  } else {
    ++in->ref_count;
  }
  if (!unlock(in->mutex_id)) return HWL_ERROR_CORE_DRIVER;

  if (VyrCore_HwResourceAlloc(chip, HWL_CE, 0, name) != 0) {
    CE_PRINT(3, "HwlCe_Open: VyrCore_HwResourceAlloc() failed\n");
    undo_open(p, in, e);
    return HWL_ERROR_CORE_DRIVER;
  }
  *ce = in;
  if (int r = Ce_Init(chip)) {
    CE_PRINT(3, "HwlCe_Open: Ce_Init FAILED, retval=0x%x\n", static_cast<unsigned>(r));
    return r;
  }
  return HWL_OK;
}

int HwlCe_Close(HWL_HANDLE ce) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Close: Ce_GetContexts FAILED\n");
    return e;
  }
  CeProcessContext* p = r.process;
  CeProcessInstance* in = r.instance;
  CeSystemEntry* e = r.entry;
  if (!p->mutex_id) {
    CE_PRINT(3, "HwlCe_Close: Not initialized, ERROR!\n");
    return HWL_CE_ERROR_NOT_INITIALIZED;
  }
  if (!lock(p->mutex_id)) {
    CE_PRINT(3, "HwlCe_Close: VyrCore_MutexLock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (e->output_connected) {
    if (!unlock(p->mutex_id)) {
      CE_PRINT(3, "HwlCe_Close: VyrCore_MutexUnlock() failed, ERROR!\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    CE_PRINT(3, "HwlCe_Close: Still connected, ERROR!\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  if (VyrCore_HwResourceFree(r.chip, HWL_CE, 0, in->name) != 0) {
    unlock(p->mutex_id);
    CE_PRINT(3, "HwlCe_Close: VyrCore_HwResourceFree() failed\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (e->ref_count && --e->ref_count == 0) {
    e->name = e->mode = 0;
    clear_output(e);
  }
  if (!unlock(p->mutex_id)) {
    CE_PRINT(3, "HwlCe_Close: VyrCore_MutexUnlock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }

  if (!lock(in->mutex_id)) return HWL_ERROR_CORE_DRIVER;
  if (p->open_count) --p->open_count;
  if (in->ref_count && --in->ref_count == 0) {
    in->name = in->type_word = 0;
    in->owner = nullptr;
  }
  const uint32_t left = in->ref_count;
  if (!unlock(in->mutex_id)) return HWL_ERROR_CORE_DRIVER;
  if (left == 0) {
    if (VyrCore_MutexDelete(in->mutex_id) != 0) {
      CE_PRINT(3, "HwlCe_Close: VyrCore_MutexDelete(pCeProcessInstance->MutexId) failed, ERROR!\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    in->mutex_id = 0;
    CE_PRINT(6, "HwlCe_Close: VyrCore_MutexDelete(pCeProcessInstance->MutexId) successful\n");
  }
  // The process's last handle is gone: its hold on the chip's process
  // mutex goes with it.
  if (p->open_count == 0) {
    if (VyrCore_MutexDelete(p->mutex_id) != 0) {
      CE_PRINT(3, "HwlCe_Close: VyrCore_MutexDelete(pCeProcessContext->MutexId) failed, ERROR!\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    p->mutex_id = 0;
    CE_PRINT(6, "HwlCe_Close: VyrCore_MutexDelete(pCeProcessContext->MutexId) successful\n");
  }
  return HWL_OK;
}

// ---- The output and input buffers ----------------------------------------------------------

int HwlCe_Connect(HWL_HANDLE ce, uint32_t component, HWL_HANDLE si) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Connect: Ce_GetContexts FAILED\n");
    return e;
  }
  if (component != HWL_SI) {
    CE_PRINT(3, "HwlCe_Connect: Invalid component, ERROR!\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (!si) {
    CE_PRINT(3, "HwlCe_Connect: Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint32_t index = 0, element = 0;
  if (int e = Si_GetStreamBufferIndexFromHandle(si, &index)) return e;
  if (int e = Si_SourceConnect(si, HWL_CE, r.instance->name, &element)) return e;
  if (!r.process->mutex_id) {
    CE_PRINT(3, "HwlCe_Connect: Not initialized, ERROR!\n");
    return HWL_CE_ERROR_NOT_INITIALIZED;
  }
  if (!lock(r.process->mutex_id)) {
    CE_PRINT(3, "HwlCe_Connect: VyrCore_MutexLock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  CeSystemEntry* e = r.entry;
  if (!e->output_connected) {
    e->output_connected = 1;
    e->output_component = HWL_SI;
    e->output_si = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(si));
    e->output_element = element;
  }
  if (!unlock(r.process->mutex_id)) {
    CE_PRINT(3, "HwlCe_Connect: VyrCore_MutexUnlock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

int HwlCe_Disconnect(HWL_HANDLE ce, uint32_t component, HWL_HANDLE si) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Disconnect: Ce_GetContexts FAILED\n");
    return e;
  }
  if (component != HWL_SI) {
    CE_PRINT(3, "HwlCe_Disconnect: Invalid component, ERROR!\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (!si) {
    CE_PRINT(3, "HwlCe_Disconnect: Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint32_t index = 0;
  if (int e = Si_GetStreamBufferIndexFromHandle(si, &index)) return e;
  if (int e = Si_SourceDisconnect(si)) return e;
  if (!r.process->mutex_id) {
    CE_PRINT(3, "HwlCe_Disconnect: Not initialized, ERROR!\n");
    return HWL_CE_ERROR_NOT_INITIALIZED;
  }
  if (!lock(r.process->mutex_id)) return HWL_ERROR_CORE_DRIVER;
  int result = HWL_OK;
  if (r.entry->output_connected) {
    clear_output(r.entry);
  } else {
    CE_PRINT(3, "HwlCe_Disconnect: Not connected, ERROR!\n");
    result = HWL_ERROR_NOT_CONNECTED;
  }
  if (!unlock(r.process->mutex_id)) return HWL_ERROR_CORE_DRIVER;
  return result;
}

int IccCe_SetConnect(HWL_HANDLE ce, HWL_HANDLE si, uint32_t component) {
  CeRecords r;
  if (int e = contexts(ce, &r)) return e;
  if (!lock(r.process->mutex_id)) {
    CE_PRINT(3, "IccCe_SetConnect: VyrCore_MutexLock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  r.entry->input_component = component;
  r.entry->input_si = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(si));
  if (!unlock(r.process->mutex_id)) {
    CE_PRINT(3, "IccCe_SetConnect: VyrCore_MutexUnlock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// ---- Configuration and running -------------------------------------------------------------

int HwlCe_Config(HWL_HANDLE ce, CeConfig* config) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Config: Ce_GetContexts FAILED\n");
    return e;
  }
  if (!config) return HWL_ERROR_NULL_POINTER;
  const CeSystemEntry* e = r.entry;
  if (!e->output_connected) {
    CE_PRINT(3, "HwlCe_Config: Not connected\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (e->output_component != HWL_SI || e->input_component != HWL_SI) {
    CE_PRINT(3, "HwlCe_Config: Invalid component\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (config->cipher_type == HWL_CE_CIPHER_AES128 && config->mode == HWL_CE_MODE_CTR &&
      config->operation == HWL_CE_DESCRAMBLE) {
    CE_PRINT(4, "HwlCe_Config: CTR mode: substituting Descramble operation by Scramble\n");
    config->operation = HWL_CE_SCRAMBLE;
  }
  uint32_t input_element = 0;
  Si_GetStreamBufferIndexFromHandle(reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(e->input_si)), &input_element);
  if (int result = Ce_Config(r.instance->name, r.chip, config, e->output_element, input_element)) {
    CE_PRINT(3, "HwlCe_Config: Ce_Config failed, retval=0x%x\n", static_cast<unsigned>(result));
    return result;
  }
  return HWL_OK;
}

int HwlCe_Start(HWL_HANDLE ce, CeStartParams* params) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Start: Ce_GetContexts FAILED\n");
    return e;
  }
  if (!params) return HWL_ERROR_NULL_POINTER;
  if (int result = Ce_Start(r.instance->name, r.chip, params)) {
    CE_PRINT(3, "HwlCe_Start: Ce_Start failed, retval=0x%x\n", static_cast<unsigned>(result));
    return result;
  }
  return HWL_OK;
}

int HwlCe_Stop(HWL_HANDLE ce) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Stop: Ce_GetContexts FAILED\n");
    return e;
  }
  if (int result = Ce_Stop(r.chip)) {
    CE_PRINT(3, "HwlCe_Stop: Ce_Stop failed, retval=0x%x\n", static_cast<unsigned>(result));
    return result;
  }
  return HWL_OK;
}

int HwlCe_IsCipherBusy(HWL_HANDLE ce, CeStatus* status, uint32_t* busy) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_IsCipherBusy: Ce_GetContexts FAILED\n");
    return e;
  }
  if (!status || !busy) return HWL_ERROR_NULL_POINTER;
  if (int result = Ce_IsStreaming(r.chip, status, busy)) {
    CE_PRINT(3, "HwlCe_IsCipherBusy: Ce_IsStreaming failed, retval=0x%x\n", static_cast<unsigned>(result));
    return result;
  }
  return HWL_OK;
}

int HwlCe_Reset(HWL_HANDLE ce) {
  CeRecords r;
  if (int e = contexts(ce, &r)) {
    CE_PRINT(3, "HwlCe_Reset: Ce_GetContexts FAILED\n");
    return e;
  }
  if (int result = Ce_Reset(r.chip)) {
    CE_PRINT(3, "HwlCe_Reset: Ce_Reset failed, retval=0x%x\n", static_cast<unsigned>(result));
    return result;
  }
  return HWL_OK;
}
