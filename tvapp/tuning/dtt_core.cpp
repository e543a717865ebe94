// The DTT core: module registry, handle cache, dispatch and the entry points.
#include "tvapp/tuning/dtt_core.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr char kVersion[] = "V2.21 190485 12042007";

DttModule* g_modules[kDttModuleCount];
HwlProcessContext* g_chip;
bool g_registered;
std::atomic<int32_t> g_debug{0};

// Host: the instances the core opened itself (not those callers handed
// it), so that a test's end can close them.
struct Opened {
  DttModule* module;
  HWL_HANDLE handle;
};
constexpr uint32_t kMaxOpened = 256;
Opened g_opened[kMaxOpened];
uint32_t g_opened_count;

// The one lock of the tuning side: every dispatch, and the registration,
// run under it, whichever thread calls (the server's or board control's).
std::recursive_mutex& core_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void vprint(const char* format, va_list args) {
  std::vprintf(format, args);
  std::fflush(stdout);
}

// The values the entry points trace: at most the largest values array a
// caller passes.
uint32_t traced(uint32_t count, const void* values) {
  if (!values) return 0;
  return count < kDttMaxValues ? count : kDttMaxValues;
}

}  // namespace

int32_t DTT_DebugPrint(const char* format, ...) {
  if (g_debug.load() != 1) return 1;
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
  return 0;
}

int32_t DTT_ErrorPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
  return 0;
}

int32_t DTT_DebugFlag() { return g_debug.load(); }

HwlProcessContext* DTT_ChipContext() { return g_chip; }

// ---- Board control's services -------------------------------------------------------------------

namespace {

constexpr DttBoardOps kNoBoard{};
std::atomic<const DttBoardOps*> g_board{nullptr};

}  // namespace

void DTT_SetBoardOps(const DttBoardOps* ops) { g_board.store(ops); }

const DttBoardOps* DTT_BoardOps() {
  const DttBoardOps* ops = g_board.load();
  return ops ? ops : &kNoBoard;
}

// ---- Registry ---------------------------------------------------------------------------------

int32_t DTT_RegisterModule(int32_t id, DttModule* module) {
  if (id < 0 || id >= kDttModuleCount) {
    DTT_ErrorPrint(" Invalid ID \n");
    return -1;
  }
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  g_modules[id] = module;
  return 0;
}

void DTT_ResetModule(DttModule* module, DttOpcodeFn* entries, uint32_t size) {
  for (int32_t s = 0; s < module->slotCount; ++s) module->slots[s] = {kDttFreeSlot, nullptr};
  for (uint32_t k = 0; k < size; ++k) entries[k] = nullptr;
}

int DTT_Initialize() {
  dtt_console("Init Tuning Modules \n");
  std::fflush(stdout);
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  if (!g_chip) {
    HwlProcessContext* context = nullptr;
    if (Hwl_Open(0, &context) != 0 || !context) {
      DTT_ErrorPrint(" Can't get HWL_CHIP\n");
      return 0;
    }
    g_chip = context;
    const uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    DTT_DebugPrint("HWL_Chip: 0x%x(%d) \n", v, static_cast<int>(v));
  }
  if (g_registered) return 0;
  for (DttModule*& m : g_modules) m = nullptr;
  // The order of registration: image correction, analogue video decoder,
  // overlay, display, capture, front end, "other", then the sound modules.
  DttIc_Init();
  DttAvdc_Init();
  DttOvl_Init();
  DttDisp_Init();
  DttVc_Init();
  DttFe_Init();
  DttOther_Init();
  DttApr_Init();
  DttAm_Init();
  DttAadc_Init();
  DttAdc_Init();
  g_registered = true;
  return 0;
}

// ---- Handles ------------------------------------------------------------------------------------

int32_t DTT_StoreHandle(HWL_HANDLE handle, int32_t module, int32_t index) {
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  if (module < 0 || module >= kDttModuleCount || !g_modules[module]) return 0;
  DttModule* m = g_modules[module];
  for (int32_t s = 0; s < m->slotCount; ++s) {
    DttHandleSlot& slot = m->slots[s];
    if (slot.key == index || slot.key == kDttFreeSlot) {
      slot.handle = handle;
      if (slot.key == kDttFreeSlot) slot.key = index;
      break;
    }
  }
  return 0;
}

bool DTT_IsCachedHandle(int32_t module, HWL_HANDLE handle) {
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  if (!handle || module < 0 || module >= kDttModuleCount || !g_modules[module]) return false;
  const DttModule* m = g_modules[module];
  for (int32_t s = 0; s < m->slotCount; ++s)
    if (m->slots[s].handle == handle) return true;
  return false;
}

// ---- Dispatch -----------------------------------------------------------------------------------

int32_t DTT_Dispatch(DttParamRequest* request) {
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  const int32_t id = request->module;
  DTT_DebugPrint(" Demux: %d -> %d %d\n", static_cast<int>(id), static_cast<int>(request->opcode),
                 static_cast<int>(reinterpret_cast<intptr_t>(request->handle)));
  if (id < 0 || id >= kDttModuleCount) {
    DTT_ErrorPrint(" Unknown ID \n");
    return kDttWrongModule;
  }
  DttModule* m = g_modules[id];
  if (!m) {
    DTT_ErrorPrint(" Not Supported Component ( %d) \n", static_cast<int>(id));
    return kDttNotSupported;
  }
  if (request->handle) {
    // A caller that owns an instance makes it the one of this index.
    DTT_StoreHandle(request->handle, id, request->index);
  } else {
    HWL_HANDLE handle = nullptr;
    for (int32_t s = 0; s < m->slotCount; ++s) {
      if (m->slots[s].key == request->index) {
        handle = m->slots[s].handle;
        break;
      }
    }
    if (!handle) {
      if (!m->open || m->open(&handle, g_chip, request->index) != 0) {
        DTT_ErrorPrint(" Cannot get handle for module ( %d ) \n", static_cast<int>(id));
        return kDttNoHandle;
      }
      if (g_opened_count < kMaxOpened) g_opened[g_opened_count++] = {m, handle};
      DTT_StoreHandle(handle, id, request->index);
    }
    const uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    DTT_DebugPrint("Get Handle 0x%x(%d)\n", v, static_cast<int>(v));
    request->handle = handle;
  }
  return m->handler ? m->handler(request) : 0;
}

int32_t DTT_HandleRequest(const DttOpcodeTable& table, DttParamRequest* request) {
  if (request->module != table.id) {
    DTT_DebugPrint("%s", table.wrong_text);
    return kDttWrongModule;
  }
  const int32_t opcode = request->opcode;
  if (opcode < 0 || static_cast<uint32_t>(opcode) >= table.size) {
    DTT_DebugPrint("%s", table.opcode_text);
    return kDttNotSupported;
  }
  DttOpcodeFn fn = table.entries[opcode];
  if (!fn) {
    if (table.empty_text_always) {
      DTT_ErrorPrint(" Not Supported Opcode (%d) \n", static_cast<int>(opcode));
    } else {
      DTT_DebugPrint(" Not Supported Opcode (%d) \n", static_cast<int>(opcode));
    }
    return kDttNotSupported;
  }
  return fn(request, opcode);
}

int32_t DTT_HandleValuesRequest(const DttOpcodeTable& table, DttParamRequest* request) {
  const int32_t opcode = request->opcode;
  if (!request->values && request->module == table.id && opcode >= 0 && static_cast<uint32_t>(opcode) < table.size &&
      table.entries[opcode]) {
    return kDttOk;
  }
  return DTT_HandleRequest(table, request);
}

void DTT_CallText(const char* text) { DTT_DebugPrint("%s\n", text); }

int32_t DTT_CallFailed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s failed. (code=0x%X)\n", call, static_cast<unsigned>(code));
  DTT_ErrorPrint("!!!!! Line = %d\n", line);
  return code;
}

// ---- Entry points -------------------------------------------------------------------------------

int DTT_SetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     const uint32_t* values) {
  DTT_DebugPrint(" Handle: %d, Module: %d, Opcode = %d \n", static_cast<int>(reinterpret_cast<intptr_t>(instance)),
                 static_cast<int>(module), static_cast<int>(opcode));
  DTT_DebugPrint(" Number of Para: %d \n", static_cast<int>(count));
  for (uint32_t k = 0; k < traced(count, values); ++k)
    DTT_DebugPrint(" %d: %d\n", static_cast<int>(k), static_cast<int>(values[k]));
  // Opcodes that act alike for both directions write into the values of a
  // set too; the callers that use them pass writable arrays.
  DttParamRequest r{instance,
                    static_cast<int32_t>(module),
                    static_cast<int32_t>(index),
                    kDttSet,
                    static_cast<int32_t>(opcode),
                    count,
                    reinterpret_cast<int32_t*>(const_cast<uint32_t*>(values))};
  DTT_Dispatch(&r);
  return 0;
}

int DTT_GetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     uint32_t* values) {
  DTT_DebugPrint(" Handle: %d, Module: %d, Opcode = %d \n", static_cast<int>(reinterpret_cast<intptr_t>(instance)),
                 static_cast<int>(module), static_cast<int>(opcode));
  DttParamRequest r{
      instance, static_cast<int32_t>(module),      static_cast<int32_t>(index), kDttGet, static_cast<int32_t>(opcode),
      count,    reinterpret_cast<int32_t*>(values)};
  const int32_t result = DTT_Dispatch(&r);
  if (result != 0) return result;
  DTT_DebugPrint(" Number of Return Para: %d \n", static_cast<int>(count));
  for (uint32_t k = 0; k < traced(count, values); ++k)
    DTT_DebugPrint(" %d: %d\n", static_cast<int>(k), static_cast<int>(values[k]));
  return 0;
}

int DTT_SetPara256(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                   const uint32_t* values) {
  return DTT_SetParameter(instance, module, index, opcode, count, values);
}
int DTT_GetPara256(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values) {
  return DTT_GetParameter(instance, module, index, opcode, count, values);
}
int DTT_SetPara1024(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    const uint32_t* values) {
  return DTT_SetParameter(instance, module, index, opcode, count, values);
}
int DTT_GetPara1024(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    uint32_t* values) {
  return DTT_GetParameter(instance, module, index, opcode, count, values);
}
int DTT_SetPara4096(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    const uint32_t* values) {
  return DTT_SetParameter(instance, module, index, opcode, count, values);
}
int DTT_GetPara4096(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    uint32_t* values) {
  return DTT_GetParameter(instance, module, index, opcode, count, values);
}

const char* DTT_GetVersion() { return kVersion; }

void DTT_ToggleDebugMsg(int32_t value) { g_debug = value; }

// ---- Host ------------------------------------------------------------------------------------------

void DTT_HostForget() {
  std::lock_guard<std::recursive_mutex> hold(core_lock());
  DttOvl_HostForget();  // its line buffer holds an instance the loop below closes
  while (g_opened_count > 0) {
    const Opened& o = g_opened[--g_opened_count];
    if (o.module->close) o.module->close(o.handle);
  }
  for (DttModule*& m : g_modules) m = nullptr;
  g_chip = nullptr;
  g_registered = false;
  g_debug = 0;
  DttOther_HostForget();
  DttApr_HostForget();
  DttIc_HostForget();
  DttVc_HostForget();
}
