// Analogue decoder instances: open and close with their counts, mutexes,
// power and comb buffers; start and stop with the ADC reservation; low
// power and the component table's entries.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr int kNotInitialized = 26;
constexpr int kStillConnected = 16;
constexpr uint32_t kVdecPower = 0x8000000u;
constexpr uint32_t kYprpbPower = 0x10000000u;
constexpr uint32_t kEngineRunning = 2;  // word 2 of the signal status
constexpr uint32_t kIfDemodInput = 7;   // the engine's input kind of the tuner's IF
constexpr uint32_t kResumeStandard = 514;

uint32_t power_mask(uint32_t type) { return type == kAvdcTypeYprpb ? kYprpbPower : kVdecPower; }

void debug(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void debug(int level, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Hwl_DebugPrint(kAvdcPrintModule, level, "%s", text);
}

// Default connector setups of a first open (board versions other than 2).
// clang-format off
const HwlAvdcConnectorSetup kSetupsA[] = {
    {1, {0, -1, -1, -1}, 2, 2},   {2, {1, -1, -1, -1}, 2, 2},    {3, {2, -1, -1, -1}, 2, 2},
    {4, {3, -1, -1, -1}, 2, 2},   {9, {7, 12, -1, -1}, 2, 2},    {10, {8, 13, -1, -1}, 2, 2},
    {11, {5, 10, 15, -1}, 2, 2},  {12, {9, 14, 18, -1}, 2, 2},   {23, {6, 11, 16, -1}, 2, 2},
};
// clang-format on
// clang-format off
const HwlAvdcConnectorSetup kSetupsB[] = {
    {3, {2, -1, -1, -1}, 2, 2},  {9, {9, 14, -1, -1}, 2, 2},   {11, {7, 12, 17, -1}, 2, 2},
    {12, {8, 13, 18, -1}, 2, 2}, {27, {5, 10, 15, 0}, 0, 0},    {13, {6, 11, 16, 1}, 1, 1},
};
// clang-format on

struct CombSlot {
  uint32_t* chan;
  void** address;
  uint32_t* offset;
};
void comb_slots(AvdcInstance* in, CombSlot (&slots)[3]) {
  slots[0] = {&in->Comb1MemChan, &in->pComb1, &in->pComb1offset};
  slots[1] = {&in->Comb2MemChan, &in->pComb2, &in->pComb2offset};
  slots[2] = {&in->Comb3MemChan, &in->pComb3, &in->pComb3offset};
}

void delete_mutex(uint32_t& id) {
  if (id) VyrCore_MutexDelete(id);
  id = 0;
}

}  // namespace

// Frees the comb buffers that Open allocated itself (a memory channel marks
// them; application buffers and preset places have none).
void Avdc_FreeOwnCombBuffers(HwlProcessContext* chip, AvdcInstance* in, const char* log_format) {
  if (in->CombHandledByApplication) return;
  CombSlot slots[3];
  comb_slots(in, slots);
  for (int i = 0; i < 3; ++i) {
    if (*slots[i].chan == 0 || *slots[i].offset == 0 || !*slots[i].address) continue;
    VyrCore_VideoMemSetName(*slots[i].address, nullptr);
    VyrCore_VideoMemFree(static_cast<int>(chip->frame->chip), *slots[i].address);
    if (log_format) debug(6, log_format, i + 1);
    *slots[i].chan = 0;
    *slots[i].address = nullptr;
    *slots[i].offset = 0;
  }
}

namespace {

// Gives back what a failed open took: the counts, the handle's signature
// with its instance mutex, the registration and host-command mutex of the
// process's only open, the component mutex, and the block's power. Called
// with the component mutex held; answers with it released.
void undo_open(AvdcProcessInstance* pi, AvdcProcessContext* pc, AvdcContext* ctx, AvdcInstance* in) {
  HwlProcessContext* chip = pi->chip;
  const uint32_t type = in->Type;
  if (ctx->RefCount) --ctx->RefCount;
  if (in->RefCount) --in->RefCount;
  if (pc->RefCount) --pc->RefCount;
  if (pi->RefCount) --pi->RefCount;
  if (pi->RefCount == 0) {
    pi->Signature = 0;
    delete_mutex(pi->InstMutexHandle);
  }
  const bool last = pc->RefCount == 0;
  VyrCore_MutexUnlock(pc->MutexHandle);
  if (last) {
    delete_mutex(pc->MutexHandle);
    if (pc->FwMutexID && VyrCore_MutexLock(pc->FwMutexID, -1) == 0) VyrCore_MutexUnlock(pc->FwMutexID);
    delete_mutex(pc->FwMutexID);
    FwHki_CollectDisable(chip, AvdcCollectWord(pc->reserved));
  }
  VyrCore_PmSetBlockPower(chip->frame->chip, 1, 0, power_mask(type));
}

}  // namespace

// ---- Open --------------------------------------------------------------------------------------

namespace {

// What the open's steps hand on: the block asked for, its records and the
// caller's share mode and flags.
struct OpenFigures {
  HwlProcessContext* chip = nullptr;
  uint32_t mode = 0, flags = 0;
  uint32_t hw = 0, type = 0, chip_index = 0;
  uint32_t device = 0;  // the chip's device id
  bool first = false;   // the block's first open
  AvdcContext* ctx = nullptr;
  AvdcInstance* in = nullptr;
  AvdcProcessContext* pc = nullptr;
  AvdcProcessInstance* pi = nullptr;
};

// The handle, context and name checks; HWL_OK or the refusal.
int check_open_arguments(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t* exists) {
  if (!handle) {
    debug(3, "HwlAvdc_Open() HWL_ERROR_INVALID_HANDLE\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!chip || !exists) {
    debug(3, "HwlAvdc_Open() HWL_ERROR_NULL_POINTER\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *handle = nullptr;
  if (!Hwl_ContextValid(chip) || !chip->frame) return HWL_ERROR_INVALID_HANDLE;
  if (name != HWL_AVDC_M430_VDEC && name != HWL_AVDC_M430_YPRPB) {
    debug(3, "HwlAvdc_Open() HWL_ERROR_INVALID_NAME\n");
    return HWL_ERROR_INVALID_NAME;
  }
  return HWL_OK;
}

// The named block's records; the instance takes the block's type.
OpenFigures locate_block(HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t flags) {
  OpenFigures f;
  f.chip = chip;
  f.mode = mode;
  f.flags = flags;
  f.hw = name == HWL_AVDC_M430_VDEC ? 0 : 1;
  f.type = f.hw == 0 ? kAvdcTypeVdec : kAvdcTypeYprpb;
  f.chip_index = chip->frame->chip;
  f.ctx = Avdc_FrameContext(chip->frame);
  f.in = &f.ctx->instance[f.hw];
  f.pc = Avdc_ProcessData(chip);
  f.pi = &f.pc->instance[f.hw];
  f.in->Type = f.type;
  return f;
}

// A refusal once the component mutex is held: released, and deleted when
// the process has no open.
int refuse(AvdcProcessContext* pc, int rc) {
  VyrCore_MutexUnlock(pc->MutexHandle);
  if (pc->RefCount == 0) delete_mutex(pc->MutexHandle);
  return rc;
}

// A further open shares the block, a first needs a chip that has it; tells
// the caller which. HWL_OK or the refusal.
int check_sharing(const OpenFigures& f, uint32_t* exists) {
  if (!f.first) {
    if (f.in->ShareMode != HWL_MODE_SHARED || f.mode != HWL_MODE_SHARED) {
      debug(3, "HwlAvdc_Open() HWL_ERROR_NOT_SHARED\n");
      return HWL_ERROR_NOT_SHARED;
    }
    *exists = 1;
  } else {
    if (f.device != 0x4884 && f.device != 0x4872) {
      debug(3, "HwlAvdc_Open() HWL_ERROR_NOT_SUPPORTED (device id 0x%x)\n", static_cast<unsigned>(f.device));
      return HWL_ERROR_NOT_SUPPORTED;
    }
    *exists = 0;
  }
  return HWL_OK;
}

// The frame's, the process's and the process instance's first opens: the
// monitor owners, the firmware mutex and message registration, the
// instance mutex. False when the instance mutex cannot be made.
bool prepare_contexts(const OpenFigures& f) {
  AvdcProcessContext* pc = f.pc;
  AvdcProcessInstance* pi = f.pi;
  if (f.ctx->RefCount == 0) {
    debug(6, "HwlAvdc_Open: AvdcContext RefCount == 0\n");
    f.ctx->MonitorThreadOwner = 0;
  }
  if (pc->RefCount == 0) {
    pc->mThrdStatus = 0;
    pc->taskThrdID = nullptr;
    pc->MonitorThreadOwner = 0;
    pc->FwMutexName = AvdcFwMutexKey(f.chip_index);
    pc->FwMutexID = VyrCore_MutexCreate(pc->FwMutexName);
    // The registration's word, so that the last close removes what was made.
    pc->reserved = f.hw;
    FwHki_CollectEnable(f.chip, AvdcCollectWord(f.hw), kAvdcCollectMask, Avdc_MsgDispatcher, pi);
    debug(6, "HwlAvdc_Open: AvdcProcessContext RefCount == 0\n");
    debug(6, " ========>> pAvdcProcessContext->FwMutexID   = %lu, pAvdcProcessContext->FwMutexName = 0x%lx\n",
          static_cast<unsigned long>(pc->FwMutexID), static_cast<unsigned long>(pc->FwMutexName));
  }
  if (pi->RefCount == 0) {
    pi->InstMutexHandle = VyrCore_MutexCreate(0);
    debug(6, "HwlAvdc_Open: AvdcProcessInstance RefCount == 0, InstMutex %x\n",
          static_cast<unsigned>(pi->InstMutexHandle));
    if (!pi->InstMutexHandle) {
      debug(3, "HwlAvdc_Open() HWL_ERROR_OUT_OF_RESOURCE\n");
      return false;
    }
    pi->taskCallbackThrdID = nullptr;
    pi->Events = 0;
    pi->vdecRunning = 0;
  }
  return true;
}

// The open counted: the counts, the share mode of a first open, the
// handle signed and handed out, the block powered.
void count_open(const OpenFigures& f, HWL_HANDLE* handle) {
  AvdcContext* ctx = f.ctx;
  AvdcInstance* in = f.in;
  AvdcProcessContext* pc = f.pc;
  AvdcProcessInstance* pi = f.pi;
  ++ctx->RefCount;
  ++in->RefCount;
  ++pc->RefCount;
  in->ShareMode = f.first ? f.mode : in->ShareMode;
  pc->avdcContext = ctx;
  pi->Signature = kAvdcSignature;
  ++pi->RefCount;
  pi->HwInstance = f.hw;
  pi->pProcessContext = pc;
  pi->chip = f.chip;
  debug(6, "HwlAvdc_Open: RefCounts AvdcCon %d, AvdcInst %d Process %d, Instance %d\n", static_cast<int>(ctx->RefCount),
        static_cast<int>(in->RefCount), static_cast<int>(in->RefCount), static_cast<int>(pi->RefCount));
  *handle = pi;
  VyrCore_PmSetBlockPower(f.chip_index, 0, 0, power_mask(f.type));
}

// The board's default connectors (board versions other than 2) and the
// block's mode, with the component mutex released around them.
void set_up_connectors(const OpenFigures& f) {
  AvdcProcessContext* pc = f.pc;
  if (VyrCore_GetBoardVersion() != 2) {
    VyrCore_MutexUnlock(pc->MutexHandle);
    if (f.device == 0x4872) {
      for (const HwlAvdcConnectorSetup& s : kSetupsB) HwlAvdc_SetupConnector(f.pi, &s);
    } else {
      for (const HwlAvdcConnectorSetup& s : kSetupsA) HwlAvdc_SetupConnector(f.pi, &s);
    }
    VyrCore_MutexLock(pc->MutexHandle, -1);
  }
  VyrCore_MutexUnlock(pc->MutexHandle);
  if (f.type == kAvdcTypeYprpb) {
    Avdc_SetMode(f.pi, 2, 11);
  } else {
    Avdc_SetMode(f.pi, 1, 1);
  }
  VyrCore_MutexLock(pc->MutexHandle, -1);
}

// The comb buffers at the preset places of the video aperture; handed to
// the application when all three are set.
void use_preset_comb_buffers(const OpenFigures& f, AvdcCombPreset& preset) {
  AvdcInstance* in = f.in;
  CombSlot slots[3];
  comb_slots(in, slots);
  debug(6, "HwlAvdc_Open() : UsePresetCombBuffs\n");
  uint8_t* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(f.chip_index), 1));
  for (int i = 0; i < 3; ++i) {
    *slots[i].chan = 0;
    *slots[i].offset = preset.offset[i];
    *slots[i].address = preset.offset[i] && base ? base + preset.offset[i] : nullptr;
  }
  in->CombHandledByApplication = 0;
  if (preset.offset[0] && preset.offset[1] && preset.offset[2]) {
    preset = {};
    in->CombHandledByApplication = 1;
  }
}

// The three comb buffers allocated in video memory, named; stops at the
// first that fails. HWL_OK or HWL_ERROR_OUT_OF_RESOURCE.
int allocate_comb_buffers(const OpenFigures& f) {
  AvdcInstance* in = f.in;
  CombSlot slots[3];
  comb_slots(in, slots);
  debug(6, "HwlAvdc_Open() : No UsePresetCombBuffs\n");
  static const char* const kNames[3] = {"Comb Filter 1 buffer", "Comb Filter 2 buffer", "Comb Filter 3 buffer"};
  static const char* const kLogs[3] = {"HwlAvdc_Open CombBuff 1, Offset = 0x%lx\n", " CombBuff 2, Offset = 0x%lx\n",
                                       "HwlAvdc_Open CombBuff 3, Offset = 0x%lx\n"};
  static const char* const kFails[3] = {"HwlAvdc_Open() HWL_ERROR_OUT_OF_RESOURCE 1\n",
                                        "HwlAvdc_Open() HWL_ERROR_OUT_OF_RESOURCE 2\n",
                                        "HwlAvdc_Open() HWL_ERROR_OUT_OF_RESOURCE 3\n"};
  in->CombHandledByApplication = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t channel = f.flags & kAvdcInitMemChannel2 ? 2 : 1;
    uint32_t offset = 0;
    void* block = VyrCore_VideoMemAlloc(static_cast<int>(f.chip_index), &channel, kAvdcCombBytes, kAvdcCombAlign,
                                        &offset, kAvdcCombFlags);
    if (!block) {
      debug(3, "%s", kFails[i]);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
    *slots[i].chan = channel;
    *slots[i].address = block;
    *slots[i].offset = offset;
    VyrCore_VideoMemSetName(block, kNames[i]);
    debug(6, kLogs[i], static_cast<unsigned long>(offset));
  }
  return HWL_OK;
}

// The video decoder's comb buffers, preset or allocated, handed to the
// engine. HWL_OK or the failure.
int set_up_comb_buffers(const OpenFigures& f) {
  AvdcInstance* in = f.in;
  AvdcCombPreset& preset = Avdc_CombPreset();
  int comb_rc = HWL_OK;
  if (preset.use) {
    use_preset_comb_buffers(f, preset);
  } else {
    comb_rc = allocate_comb_buffers(f);
  }
  if (comb_rc == HWL_OK) {
    comb_rc =
        Avdc_Command(f.pi, vdec::HFW_VDEC_CMD_SET_COMB_BUFFER, in->pComb1offset, in->pComb2offset, in->pComb3offset);
    debug(6, "HwlAvdc_Open() : SET_COMB_BUFFER ret = %d\n", comb_rc);
  }
  return comb_rc;
}

// The instance's settings of a first open, from the caller's flags.
void set_open_defaults(AvdcInstance* in, uint32_t flags) {
  in->connectorChanged = 0;
  in->IsConnected = 0;
  in->inputSource.connectorType = 0;
  in->inputSource.connectorNum = 0;
  in->mdBuf[0].size = 0;
  in->motionDetect = flags & kAvdcInitNoMotionDetect ? 0 : 1;
  in->configFlags &= ~7u;
  in->memChan = flags & kAvdcInitMemChannel2 ? 2 : 1;
  in->snrThresholdHigh = 120;
  in->snrThresholdLow = 65;
  in->configAutoGain = 3;
  std::memset(in->noiseReduction, 0, sizeof in->noiseReduction);
  in->combFilter = 0;
  in->stateInfo = flags & kAvdcInitNoAutoDetect ? 0 : kAvdcStateAutoDetect;
  in->detectStandardMask = 31;
}

// A block's first open: connectors and mode, the engine's INIT, the comb
// buffers and the settings. On a failure what the open took is given back
// (the component mutex then released) and the failure answered.
int open_first(const OpenFigures& f, HWL_HANDLE* handle) {
  AvdcInstance* in = f.in;
  set_up_connectors(f);
  debug(6, "HwlAvdc_Open: bOpenInit is TRUE\n");
  in->CombBuffs = 1;
  const int init_rc = Avdc_Command(f.pi, vdec::HFW_VDEC_CMD_INIT);
  debug(6, " HwlAvdc_Open() VDEC Init ret = 0x%x\n", static_cast<unsigned>(init_rc));
  if (init_rc != HWL_OK) {
    undo_open(f.pi, f.pc, f.ctx, in);
    *handle = nullptr;
    debug(3, "HwlAvdc_Open() HWL_ERROR_NOT_INITIALIZED\n");
    return kNotInitialized;
  }
  in->Status = kAvdcStatusOpened;
  if (f.type == kAvdcTypeVdec) {
    const int comb_rc = set_up_comb_buffers(f);
    if (comb_rc != HWL_OK) {
      Avdc_FreeOwnCombBuffers(f.chip, in, nullptr);
      Avdc_Command(f.pi, vdec::HFW_VDEC_CMD_CLOSE);
      undo_open(f.pi, f.pc, f.ctx, in);
      *handle = nullptr;
      return comb_rc;
    }
  }
  set_open_defaults(in, f.flags);
  return HWL_OK;
}

}  // namespace

int HwlAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
                 const HwlAvdcInitParams* init) {
  debug(6, "HwlAvdc_Open()\n");
  debug(6, "HwlAvdc_Open pAvdcHandle 0x%p, chip 0x%x, name %d, mode %d, pExist 0x%p, pInitParams 0x%p\n",
        static_cast<void*>(handle), static_cast<unsigned>(reinterpret_cast<uintptr_t>(chip)), static_cast<int>(name),
        static_cast<int>(mode), static_cast<void*>(exists), static_cast<const void*>(init));
  const uint32_t flags = init ? init->flags : 0;
  int rc = check_open_arguments(handle, chip, name, exists);
  if (rc != HWL_OK) return rc;
  OpenFigures f = locate_block(chip, name, mode, flags);
  AvdcProcessContext* pc = f.pc;

  if (!pc->MutexHandle) pc->MutexHandle = VyrCore_MutexCreate(AvdcMutexKey(f.chip_index));
  if (!pc->MutexHandle) {
    debug(3, "HwlAvdc_Open() HWL_ERROR_OUT_OF_RESOURCE\n");
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  debug(6, "HwlAvdc_Open:  Type %d, Mutex %x\n", static_cast<int>(f.type), static_cast<unsigned>(pc->MutexHandle));
  VyrCore_MutexLock(pc->MutexHandle, -1);
  f.first = f.in->RefCount == 0;
  f.device = VyrCore_GetDeviceId(static_cast<int>(f.chip_index)) & 0xFFFF;
  rc = check_sharing(f, exists);
  if (rc != HWL_OK) return refuse(pc, rc);
  if (!prepare_contexts(f)) return refuse(pc, HWL_ERROR_OUT_OF_RESOURCE);
  count_open(f, handle);
  if (f.first) {
    rc = open_first(f, handle);
    if (rc != HWL_OK) return rc;
  }

  VyrCore_MutexUnlock(pc->MutexHandle);
  VyrCore_HwResourceAlloc(f.chip_index, HWL_AVDC, 0, 0);  // the open does not depend on it
  debug(6, "HwlAvdc_Open ret = 0x%x\n", 0u);
  return HWL_OK;
}

// ---- Close ---------------------------------------------------------------------------------------

int HwlAvdc_Close(HWL_HANDLE handle) {
  debug(6, "HwlAvdc_Close()\n");
  debug(6, "HwlAvdc_Close AvdcHandle %d\n", Avdc_HandleNumber(handle));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Close");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcProcessContext* pc = pi->pProcessContext;
  AvdcContext* ctx = pc->avdcContext;
  AvdcInstance* in = Avdc_Shared(pi);
  HwlProcessContext* chip = pi->chip;
  const uint32_t chip_index = chip->frame->chip;
  VyrCore_MutexLock(pc->MutexHandle, -1);
  if (in->IsConnected) {
    VyrCore_MutexUnlock(pc->MutexHandle);
    debug(3, "HwlAvdc_Close: Still connected\r\n");
    return kStillConnected;
  }
  int rc = HWL_OK;
  if (in->RefCount == 1) {
    debug(6, "HwlAvdc_Close: pAvdcInstance->RefCount == 1. Closing\n");
    Avdc_FreeOwnCombBuffers(chip, in, "HwlAvdc_Close VyrCore_VideoMemFree( Comb%d )\n");
    Avdc_CombPreset() = {};
    rc = Avdc_Command(pi, vdec::HFW_VDEC_CMD_CLOSE);
    debug(6, "HwlAvdc_Close() : VDEC close ret = 0x%x\n", static_cast<unsigned>(rc));
    VyrCore_MutexUnlock(pc->MutexHandle);
    if (in->mdBuf[0].size) {
      rc = Avdc_FreeMemoryBuffer(pi, &in->mdBuf[0]);
      in->mdBuf[0].size = 0;
    }
    Avdc_SetMode(pi, 0, 1);
    VyrCore_MutexLock(pc->MutexHandle, -1);
  }
  if (pi->RefCount == 1) {
    debug(6, "HwlAvdc_Close: pAvdcProcessInstance->RefCount == 1. Closing\n");
    AvdcCallbackFreqThreadEnable(pi, 0);
    delete_mutex(pi->InstMutexHandle);
    pi->vdecRunning = 0;
  }
  if (pc->RefCount == 1) {
    debug(6, "HwlAvdc_Close: pAvdcProcessContext->RefCount == 1. Closing\n");
    VyrCore_MutexUnlock(pc->MutexHandle);
    AvdcMonitorThreadEnable(pi, 0);
    VyrCore_MutexLock(pc->MutexHandle, -1);
    if (pc->FwMutexID && VyrCore_MutexLock(pc->FwMutexID, -1) == 0) VyrCore_MutexUnlock(pc->FwMutexID);
    delete_mutex(pc->FwMutexID);
    FwHki_CollectDisable(chip, AvdcCollectWord(pc->reserved));
  }
  const uint32_t type = in->Type;
  if (ctx->RefCount) --ctx->RefCount;
  if (in->RefCount) --in->RefCount;
  if (pi->RefCount) --pi->RefCount;
  if (pc->RefCount) --pc->RefCount;
  // Every open of the instance in this process shares this handle: it
  // stays valid until its last reference goes.
  if (pi->RefCount == 0) pi->Signature = 0;
  VyrCore_MutexUnlock(pc->MutexHandle);
  if (pc->RefCount == 0) {
    debug(6, "HwlAvdc_Close: pAvdcInstance->RefCount == 0. Closing\n");
    delete_mutex(pc->MutexHandle);
  }
  VyrCore_PmSetBlockPower(chip_index, 1, 0, power_mask(type));
  VyrCore_HwResourceFree(chip_index, HWL_AVDC, 0, 0);
  debug(6, "HwlAvdc_Close rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

// ---- Start and stop ------------------------------------------------------------------------------

int HwlAvdc_Start(HWL_HANDLE handle) {
  debug(6, "HwlAvdc_Start()\n");
  debug(6, "HwlAvdc_Start AvdcHandle %d\n", Avdc_HandleNumber(handle));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Start");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  int rc = Avdc_ReserveAdc(handle, 1);
  if (rc != HWL_OK) return rc;
  vdec::HfwVdecHostCmd input{};
  rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &input);
  if (rc != HWL_OK) return rc;
  if (input.param1 != kIfDemodInput) {
    uint32_t connector = 0;
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      connector = Avdc_Shared(pi)->inputSource.connectorType;
    }
    rc = HwlAvdc_SetConnector(handle, connector);
    if (rc != HWL_OK) return rc;
  }
  rc = Avdc_VdecStart(handle);
  if (pi->Events & kAvdcEventStarted) AvdcTriggerCallback(handle, kAvdcEventStarted);
  debug(6, "HwlAvdc_Start, rc=0x%x \n", static_cast<unsigned>(rc));
  return rc;
}

int HwlAvdc_StreamEnable(HWL_HANDLE handle) {
  debug(6, "HwlAvdc_StreamEnable AvdcHandle %d, about to call HwlAvdc_Start()\n",
        static_cast<int>(reinterpret_cast<uintptr_t>(handle)));
  return HwlAvdc_Start(handle);
}

int HwlAvdc_Stop(HWL_HANDLE handle) {
  debug(6, "HwlAvdc_Stop()\n");
  debug(6, "HwlAvdc_Stop AvdcHandle %d\n", Avdc_HandleNumber(handle));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Stop");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  int rc = HWL_OK;
  if (pi->vdecRunning == 1) {
    Avdc_VdecStop(handle);
    if (pi->Events & kAvdcEventStopped) AvdcTriggerCallback(handle, kAvdcEventStopped);
    rc = Avdc_ReserveAdc(handle, 0);
  }
  debug(6, "HwlAvdc_Stop, rc=0x%x \n", static_cast<unsigned>(rc));
  return rc;
}

int Avdc_ReserveAdc(HWL_HANDLE handle, uint32_t reserve) {
  debug(6, "%s: %08x %d\n", "Avdc_ReserveAdc", static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)),
        static_cast<int>(reserve));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_ReserveAdc");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  vdec::HfwVdecHostCmd input{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &input);
  if (rc != HWL_OK) return rc;
  if (input.param1 == kIfDemodInput) return HWL_OK;
  uint32_t connector = 0;
  rc = HwlAvdc_GetConnector(handle, &connector);
  if (rc != HWL_OK) return rc;
  if (connector == 0) return HWL_OK;
  const HwlAvdcConnectorSetup* row = Avdc_ConnectorRow(connector);
  if (!row) return HWL_OK;
  // Pins of one connector may share an ADC: each is taken or given back once.
  bool done[4] = {};
  for (int32_t pin : row->pin) {
    if (pin == -1) continue;
    const uint32_t adc = Avdc_PinToAdc(pin);
    if (done[adc]) continue;
    done[adc] = true;
    rc = Fw_SetA2DOwner(pi->chip, HWL_AVDC, adc, reserve ? 1 : 0);
    if (rc != HWL_OK) {
      debug(3, "%s: Unable to reserve/release ADCs!\n", "Avdc_ReserveAdc");
      return rc;
    }
  }
  return HWL_OK;
}

// ---- Low power and the component table ------------------------------------------------------------

int HwlAvdc_SetLowPowerState(HWL_HANDLE handle, uint32_t state) {
  static const char kName[] = "HwlAvdc_SetLowPowerState";
  debug(6, "%s: %08x %d\n", kName, static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)), static_cast<int>(state));
  AvdcProcessInstance* pi = Avdc_Handle(handle, kName);
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcInstance* in = Avdc_Shared(pi);
  const uint32_t chip_index = pi->chip->frame->chip;
  int rc = HWL_OK;
  if (state == 1) {
    debug(5, "%s: AVDC Power Save\n", kName);
    rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_STOP);
    // A stopped engine is recorded as stopped, so that the Start after the
    // resume starts it again.
    if (rc == HWL_OK) Avdc_SetEngineBooks(pi, false);
    Avdc_ReserveAdc(handle, 0);
    if (in->Type == kAvdcTypeVdec) {
      VyrCore_PmSetBlockPower(chip_index, 1, 0, kVdecPower);
    } else if (in->Type == kAvdcTypeYprpb) {
      // PLL 7 parked at the crystal's frequency.
      uint32_t description[53] = {};
      uint32_t settings[20] = {};
      uint32_t result[29] = {};
      settings[0] = 54100000;
      settings[1] = 7;
      settings[2] = 54100000;
      settings[14] = 1;
      VyrCore_PllSet(static_cast<int>(chip_index), description, settings, result);
      VyrCore_PmSetBlockPower(chip_index, 1, 0, kYprpbPower);
    } else {
      debug(3, "%s: Invalid AVDC instance type!\n", kName);
    }
  } else if (state == 2) {
    vdec::HfwVdecHostCmd status{};
    rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &status);
    if (rc == HWL_OK && status.param2 == kEngineRunning) return HWL_OK;
    uint32_t connector = 0, standard = 0;
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      connector = in->inputSource.connectorType;
      standard = in->inputSource.videoStandard;
    }
    if (connector == 0) {
      debug(3, "%s: AVDC Connector is not selected!\n", kName);
      return 5;
    }
    debug(5, "%s: AVDC Power Resume\n", kName);
    if (in->Type == kAvdcTypeVdec) {
      VyrCore_PmSetBlockPower(chip_index, 0, 0, kVdecPower);
    } else if (in->Type == kAvdcTypeYprpb) {
      VyrCore_PmSetBlockPower(chip_index, 0, 0, kYprpbPower);
      HwlAvdc_SetStandardEx(handle, standard ? standard : kResumeStandard);
    } else {
      debug(3, "%s: Invalid AVDC instance type!\n", kName);
    }
    Avdc_ReserveAdc(handle, 1);
  } else {
    debug(3, "%s: Invalid State parameter!\n", kName);
    return 5;
  }
  debug(6, "%s rc = 0x%x\n", kName, static_cast<unsigned>(rc));
  return rc;
}

int Avdc_PMNotifier(HWL_HANDLE handle, uint32_t command) {
  static const char kName[] = "Avdc_PMNotifier";
  debug(6, "%s: %08x %d\n", kName, static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)),
        static_cast<int>(command));
  int rc = HWL_OK;
  if (command == 1) {
    debug(5, "%s: AVDC Power Down\n", kName);
    rc = HwlAvdc_SetLowPowerState(handle, 1);
  } else if (command == 2) {
    debug(5, "%s: AVDC Power Up\n", kName);
    rc = HwlAvdc_SetLowPowerState(handle, 2);
  } else {
    debug(3, "%s: Invalid PM command!\n", kName);
    return HWL_OK;
  }
  if (rc != HWL_OK) debug(3, "%s: HwlAvdc_SetLowPowerState returned error %x!\n", kName, static_cast<unsigned>(rc));
  return HWL_OK;
}

int Avdc_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  static const char kName[] = "Avdc_GetInstanceName";
  debug(6, "%s: %08x 0x%p\n", kName, static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)),
        static_cast<void*>(name));
  if (!name) {
    debug(3, "%s: Null pointer\n", kName);
    return HWL_ERROR_NULL_POINTER;
  }
  AvdcProcessInstance* pi = Avdc_Handle(handle, kName);
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  *name = Avdc_Shared(pi)->Type;
  return HWL_OK;
}
