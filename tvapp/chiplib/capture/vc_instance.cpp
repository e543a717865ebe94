// Capture instances: open and close across processes with their sharing
// modes, the unit's first programming and last tear-down, connections to
// overlays and displays, and the capture block's power handler.
#include <cstring>
#include <mutex>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// The capture types, in the order they are counted.
struct TypeFields {
  uint32_t type;
  uint32_t VcInstance::* opens;
  uint32_t VcInstance::* open;
  uint32_t VcUnitShare::* count;
  uint32_t VcUnitShare::* held;
  uint32_t VcUnitShare::* mode;
};
constexpr TypeFields kTypes[] = {
    {HWL_VC_VIDEO, &VcInstance::VideoOpens, &VcInstance::VideoOpen, &VcUnitShare::VideoOpenCount,
     &VcUnitShare::VideoOpen, &VcUnitShare::VideoShareMode},
    {HWL_VC_VBI, &VcInstance::VbiOpens, &VcInstance::VbiOpen, &VcUnitShare::VbiOpenCount, &VcUnitShare::VbiOpen,
     &VcUnitShare::VbiShareMode},
    {HWL_VC_ANC, &VcInstance::AncOpens, &VcInstance::AncOpen, &VcUnitShare::AncOpenCount, &VcUnitShare::AncOpen,
     &VcUnitShare::AncShareMode},
};

// The notifications a unit's instance may collect; Close stops them all.
// clang-format off
constexpr uint32_t kCollectedOnClose[] = {
    VC_HKI_CC_DATA,           VC_HKI_XDS_DATA,          VC_HKI_GEM_DATA,           VC_HKI_TELETEXT_DATA,
    VC_HKI_VPS_DATA,          VC_HKI_WSS_DATA,          VC_HKI_VIDEO_BUFFER_READY, VC_HKI_VBI_BUFFER_READY,
    VC_HKI_VGA_PHASE_ANALYSE, VC_HKI_VGA_PHASE_HELD_BUFFER, VC_HKI_VGA_PHASE_DONE, VC_HKI_VGA_PHASE_PROGRESS,
    VC_HKI_VGA_PHASE_FAILED,  VC_HKI_VGA_PHASE_FAILED_2, VC_HKI_VGA_ADJUSTED_ERROR, VC_HKI_HV_DELAY_DATA,
    VC_HKI_MODE_DETECTED,     VC_HKI_MODE_UNMATCHED,    VC_HKI_MODE_LOST,
};
// clang-format on

bool any_instance_open(const VcProcessData* pd) {
  return pd->Instance[0].TypeWord == kVcTypeWord || pd->Instance[1].TypeWord == kVcTypeWord;
}

bool any_unit_open(const VcSharedData* shared) { return shared->Unit[0].OpenCount || shared->Unit[1].OpenCount; }

// Makes a missing lock handle: 0, or 9 when the kernel has none to give.
int make_lock(uint32_t* handle, uint32_t key) {
  std::lock_guard<std::mutex> g(Vc_LockLife());
  if (!*handle) *handle = VyrCore_MutexCreate(key);
  return *handle ? HWL_OK : HWL_ERROR_OUT_OF_RESOURCE;
}

// With the shared lock released: the process lock goes when no instance of
// the component is open in the process, the process's share of the named
// lock when no unit is open in any process.
void delete_idle_locks(VcProcessData* pd) {
  std::lock_guard<std::mutex> g(Vc_LockLife());
  if (pd->LockUsers > 1) return;  // another thread of the process is at work
  if (!any_instance_open(pd) && pd->ProcessLock) {
    VyrCore_MutexDelete(pd->ProcessLock);
    pd->ProcessLock = 0;
  }
  if (pd->Shared && !any_unit_open(pd->Shared) && pd->SharedLockHandle) {
    VyrCore_MutexDelete(pd->SharedLockHandle);
    pd->SharedLockHandle = 0;
  }
}

// The unit's last tear-down: capture off, the sharing modes cleared, the
// VGA mode table freed, the block powered down, the unit marked closed.
void tear_down_unit(uint32_t chip, uint32_t unit, VcUnitShare* us) {
  if (VcGetEnabledTypes(chip, unit)) VcSwitchTypesOff(chip, unit, HWL_VC_VIDEO | HWL_VC_VBI);
  us->VideoShareMode = 0;
  us->VbiShareMode = 0;
  if (us->VgaLutBlock) {
    auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1));
    if (base) VyrCore_VideoMemFree(static_cast<int>(chip), base + us->VgaLutBlock);
    us->VgaLutBlock = 0;
  }
  VyrCore_PmSetBlockPower(chip, 1, kVcPowerBlock, 0);
  us->Closed = 1;
}

// The record's list of the names its opens reserved the hardware with.
void note_open_name(VcInstance* in, uint32_t name) {
  ++in->Opens;
  VcOpenName* free_entry = nullptr;
  for (VcOpenName& n : in->OpenNames) {
    if (n.count && n.name == name) {
      ++n.count;
      return;
    }
    if (!n.count && !free_entry) free_entry = &n;
  }
  if (free_entry) *free_entry = {name, 1};  // a full list leaves the reservation to the process's end
}

// The name of the reservation a close gives back: the latest open's when
// the record still holds it, else one the record's other opens made (0:
// none listed).
uint32_t name_to_give_back(const VcInstance* in) {
  const VcOpenName* any = nullptr;
  for (const VcOpenName& n : in->OpenNames) {
    if (!n.count) continue;
    if (n.name == in->NameWord) return n.name;
    if (!any) any = &n;
  }
  return any ? any->name : 0;
}

void forget_open_name(VcInstance* in, uint32_t name) {
  if (in->Opens) --in->Opens;
  for (VcOpenName& n : in->OpenNames) {
    if (n.count && n.name == name) {
      if (--n.count == 0) n = {};
      return;
    }
  }
}

// The instance's state of a unit it opened as the first opener: port mode
// 1, no colour spaces, buffer modes or scaler, no video or one-shot buffers,
// 10-to-8-bit conversion on.
void reset_instance(VcInstance* in) {
  in->PortMode = 1;
  in->SourceSpace = 0;
  in->ScalerOutSpace = 0;
  in->MultiBufferModeEn = 0;
  in->Planar = 0;
  in->CaptureOptionEn = 0;
  in->ScalerEn = 0;
  in->Plane1Offset = in->Plane2Offset = 0;
  in->Plane1Size = in->Plane2Size = 0;
  in->Plane1Pitch = in->Plane2Pitch = in->Plane1PitchGiven = 0;
  in->BufferHeight = 0;
  std::memset(in->Plane1Buffers, 0, sizeof in->Plane1Buffers);
  std::memset(in->Plane2Buffers, 0, sizeof in->Plane2Buffers);
  in->OneShotPlane1Offset = in->OneShotPlane2Offset = 0;
  in->OneShotPlane1Size = in->OneShotPlane2Size = 0;
  std::memset(in->OneShotPlane1Buffers, 0, sizeof in->OneShotPlane1Buffers);
  std::memset(in->OneShotPlane2Buffers, 0, sizeof in->OneShotPlane2Buffers);
  in->OneShotPitch = 0;
  in->OneShotBufferCount = 0;
  in->Convert10To8 = 1;
}

}  // namespace

void Vc_PrintStoppedError(const char* operation) {
  Hwl_DebugPrint(HWL_VC, 3, "Error: VC must be stopped to call %s.\r\n", operation);
}

// ---- Lookups ----------------------------------------------------------------------------

VcInstance* Vc_Instance(HWL_HANDLE handle) {
  auto* instance = static_cast<VcInstance*>(handle);
  return instance && instance->TypeWord == kVcTypeWord ? instance : nullptr;
}

int Vc_GetContexts(HWL_HANDLE handle, VcInstance** instance, HwlProcessContext** context, VcProcessData** process,
                   VcSharedData** shared, VcUnitShare** unit_share, uint32_t* chip, uint32_t* unit) {
  auto* in = static_cast<VcInstance*>(handle);
  if (!in || !in->Process || !in->ProcessData || !in->ProcessData->Shared) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_GetContexts: Invalid process instance\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  const uint32_t u = in->UnitIndex & 1u;
  if (instance) *instance = in;
  if (context) *context = in->Process;
  if (process) *process = in->ProcessData;
  if (shared) *shared = in->ProcessData->Shared;
  if (unit_share) *unit_share = &in->ProcessData->Shared->Unit[u];
  if (chip) *chip = in->Process->frame ? in->Process->frame->chip : 0;
  if (unit) *unit = u;
  return HWL_OK;
}

// ---- Open ------------------------------------------------------------------------------

int HwlVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed) {
  if (!context) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Open: Null context\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!existed || !handle) return HWL_ERROR_NULL_POINTER;
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;

  const uint32_t unit_bits = name & kVcNameBits;
  if (unit_bits != HWL_VC_NAME_0 && unit_bits != HWL_VC_NAME_1 && unit_bits != 0x40) {
    return HWL_VC_ERROR_PORT_UNAVAILABLE;
  }
  const uint32_t chip = context->frame->chip;
  VcProcessData* pd = Vc_ProcessData(context);
  VcSharedData* shared = HwlFramexVcShared(context->frame);
  pd->Shared = shared;

  // Everything up to the handle runs under the shared lock.
  VcLockUse use(pd);
  if (make_lock(&pd->SharedLockHandle, kVcSharedLockKey) != HWL_OK) return HWL_ERROR_OUT_OF_RESOURCE;
  VyrCoreMutexGuard shared_lock;
  if (shared_lock.take(pd->SharedLockHandle) != 0) return HWL_ERROR_CORE_DRIVER;
  shared->SharedLock = pd->SharedLockHandle;
  // A refusal from here on changes no count and leaves both locks free.
  auto refuse = [&](int result) {
    shared_lock.release();
    delete_idle_locks(pd);
    return result;
  };

  if (unit_bits == 0x40) {
    if (shared->PortOwner == 1) Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Open: Port Unavailable\r\n");
    return refuse(HWL_VC_ERROR_PORT_UNAVAILABLE);
  }
  const uint32_t unit = unit_bits == HWL_VC_NAME_0 ? 0 : 1;

  uint32_t bus_select = 0, bus_mode = 0;
  switch (name & kVcPortBits) {
    case HWL_VC_PORT_LBUS:
      bus_select = unit == 0 ? 0x1 : 0x100;
      bus_mode = 0;
      break;
    case HWL_VC_PORT_HBUS:
      bus_select = unit == 0 ? 0x3 : 0x300;
      bus_mode = 4;
      break;
    case HWL_VC_PORT_LBUS | HWL_VC_PORT_HBUS:
      if (unit == 0) {
        bus_select = 0x3;
        bus_mode = 8;
      }
      break;
    default: break;
  }
  shared->PortOwner = 1;

  VcInstance* in = &pd->Instance[unit];
  in->ProcessData = pd;
  if (make_lock(&pd->ProcessLock, 0) != HWL_OK) return refuse(HWL_ERROR_OUT_OF_RESOURCE);

  uint32_t types = name & kVcTypeBits;
  if (types == 0) types = VcGetEnabledTypes(chip, unit);
  types &= HWL_VC_VIDEO | HWL_VC_VBI | HWL_VC_ANC;
  if (types == 0) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Open: Invalid name\r\n");
    return refuse(HWL_ERROR_INVALID_NAME);
  }

  VcUnitShare* us = &shared->Unit[unit];
  const bool fresh = in->TypeWord != kVcTypeWord;
  for (const TypeFields& t : kTypes) {
    if (!(types & t.type)) continue;
    const uint32_t held_mode = us->*t.mode;
    if ((held_mode != kVcModeShared && held_mode != mode) || held_mode == kVcModeExclusive) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Open: Not shared\r\n");
      return refuse(HWL_ERROR_NOT_SHARED);
    }
  }
  {
    VyrCoreMutexGuard process_lock(pd->ProcessLock);
    for (const TypeFields& t : kTypes) {
      if (!(types & t.type)) continue;
      us->*t.held = 1;
      us->*t.mode = mode;
      ++(us->*t.count);
      const bool first_video = t.type == HWL_VC_VIDEO && in->VideoOpens == 0;
      ++(in->*t.opens);
      in->*t.open = 1;
      if (first_video) {
        VcGetInputSource(chip, unit, &in->CapPortSource);
        VcGetScalerState(chip, unit, &in->ScalerEn);
      }
    }
  }

  ++us->OpenCount;
  {
    VyrCoreMutexGuard process_lock(pd->ProcessLock);
    in->TypeWord = kVcTypeWord;
    in->Unit = unit;
    in->CaptureState = kVcStopped;
    in->Process = context;
  }
  in->TransferCharacteristics = 4;
  in->SurfaceFormat = 12;
  in->UnitIndex = unit;
  in->AspectRatio = 2;

  if (us->OpenCount == 1) {
    us->UnitIndex = unit;
    us->BusMode = bus_mode;
    us->VgaLutBlock = 0;
    VyrCore_PmSetBlockPower(chip, 0, kVcPowerBlock, 0);
    us->Closed = 0;
    shared->BusSelect =
        unit == 0 ? (shared->BusSelect & ~0xFu) | bus_select : (shared->BusSelect & ~0xFF00u) | bus_select;
    Hwl_DebugPrint(HWL_VC, 5, "HwlVc_Open: Initializing\r\n");
    VcFirstProgramming(chip, unit, shared->PortOwner, shared->BusSelect, us->BusMode, in);
    *existed = 0;
    in->ModeDetectArmed = 1;
    if (FwHki_Send(context, VcMessageWord(unit, VC_HKI_RESET_SOURCE), nullptr) != HWL_OK) {
      // The kernel side does not know the unit is open: the open is taken
      // back whole, so that the unit is not left counted with no opener.
      {
        VyrCoreMutexGuard process_lock(pd->ProcessLock);
        for (const TypeFields& t : kTypes) {
          if (!(types & t.type)) continue;
          --(us->*t.count);
          if (us->*t.count == 0) {
            us->*t.held = 0;
            us->*t.mode = 0;
          }
          if (--(in->*t.opens) == 0) in->*t.open = 0;
        }
        if (!in->VideoOpens && !in->VbiOpens && !in->AncOpens) in->TypeWord = 0;
      }
      --us->OpenCount;
      VyrCore_PmSetBlockPower(chip, 1, kVcPowerBlock, 0);
      us->Closed = 1;
      return refuse(kVcErrorFailed);
    }
    VcGetInputSource(chip, unit, &in->CapPortSource);
    reset_instance(in);
  } else {
    *existed = 1;
    // A new handle of this process on a unit that others hold starts from
    // the defaults the first opener's record got, not from zeros.
    if (fresh) {
      VcFirstProgrammingDefaults(in);
      reset_instance(in);
      VcGetInputSource(chip, unit, &in->CapPortSource);
      VcGetScalerState(chip, unit, &in->ScalerEn);  // the unit's, as the others set it
    }
  }

  shared->LastOpenerFrame = context->frame;
  shared_lock.release();
  *handle = in;
  in->NameWord = name;
  note_open_name(in, name);
  VyrCore_HwResourceAlloc(chip, HWL_VC, 0, name << 16);  // the open does not depend on it
  return HWL_OK;
}

// ---- Close -----------------------------------------------------------------------------------

int HwlVc_Close(HWL_HANDLE handle) {
  VcInstance* in = Vc_Instance(handle);
  HwlProcessContext* context = nullptr;
  VcProcessData* pd = nullptr;
  VcUnitShare* us = nullptr;
  uint32_t chip = 0, unit = 0;
  if (!in || Vc_GetContexts(in, nullptr, &context, &pd, nullptr, &us, &chip, &unit) != HWL_OK) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Close: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLockUse use(pd);
  VyrCoreMutexGuard shared_lock(pd->SharedLockHandle);
  VyrCoreMutexGuard process_lock(pd->ProcessLock);

  if (in->CaptureBufferCallback) {
    const int r = FwHki_CollectDisable(context, VcNotifyKey(unit, VC_HKI_BUFFER_HELD));
    if (r != HWL_OK) return r;
    in->CaptureBufferCallback = nullptr;
    in->CaptureBufferCookie = nullptr;
  }
  if (in->VideoSinkType || in->VbiSinkType) {
    process_lock.release();
    shared_lock.release();
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Close: Still connected\r\n");
    return kVcErrorStillConnected;
  }
  for (uint32_t id : kCollectedOnClose) FwHki_CollectDisable(context, VcNotifyKey(unit, id));
  const uint32_t given_back = name_to_give_back(in);
  VyrCore_HwResourceFree(chip, HWL_VC, 0, (given_back ? given_back : in->NameWord) << 16);
  forget_open_name(in, given_back);

  bool gave_back = false;
  for (const TypeFields& t : kTypes) {
    if (!(in->*t.open)) continue;
    if (--(in->*t.opens) == 0) in->*t.open = 0;
    if (us->*t.count) --(us->*t.count);
    gave_back = true;
    if (us->*t.count == 0) {
      if (VcGetEnabledTypes(chip, unit) & t.type) {
        if (Vc_StopTypes(in, t.type) != HWL_OK) VcSwitchTypesOff(chip, unit, t.type);
      }
      us->*t.held = 0;
      us->*t.mode = 0;
    }
  }
  if (gave_back && us->OpenCount) --us->OpenCount;
  if (!in->VideoOpen && !in->VbiOpen && !in->AncOpen) {
    // The handle is dead. Opens of other types through the record (an open
    // of video and one of VBI give the record both, and one close gives
    // both back) go with it, so that the unit is not left counted open with
    // nobody able to close it.
    us->OpenCount -= in->Opens < us->OpenCount ? in->Opens : us->OpenCount;
    in->Opens = 0;
    for (VcOpenName& n : in->OpenNames) {
      for (; n.count; --n.count) VyrCore_HwResourceFree(chip, HWL_VC, 0, n.name << 16);
      n = {};
    }
    in->TypeWord = 0;
    // Its phase analysis ends with it (the kernel side's notifications are
    // no longer collected, so nothing starts it again).
    Vc_StopVgaTask(in);
  }
  in->FormatChangeCallback = nullptr;
  in->FormatChangeCookie = nullptr;

  // The last close tears the unit down before the locks go, so that an
  // open of another process cannot slip in between and be undone by it.
  const bool last = us->OpenCount == 0;
  if (last) tear_down_unit(chip, unit, us);
  process_lock.release();
  shared_lock.release();
  if (last) delete_idle_locks(pd);
  return HWL_OK;
}

// ---- Connect and disconnect -----------------------------------------------------------------

int HwlVc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  VcInstance* in = Vc_Instance(handle);
  HwlProcessContext* context = nullptr;
  VcProcessData* pd = nullptr;
  uint32_t chip = 0, unit = 0;
  if (!in || Vc_GetContexts(in, nullptr, &context, &pd, nullptr, nullptr, &chip, &unit) != HWL_OK) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLockUse use(pd);
  VyrCoreMutexGuard process_lock(pd->ProcessLock);
  if (!sink) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (component != HWL_OVL && component != HWL_DISP) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Invalid component\r\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (VcCheckRunning(chip, unit) != HWL_OK) {
    Vc_PrintStoppedError("HwlVc_Connect");
    return HWL_OK;
  }
  uint32_t type = 0;
  const bool woven = VcGetCaptureType(chip, unit, in->CaptureTypeExt, &type) == HWL_OK && type == 4;

  if (component == HWL_DISP) {
    if (!in->VbiOpen) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Invalid open mode\r\n");
      return HWL_ERROR_BAD_ARGUMENT;
    }
    if (woven) return HWL_VC_ERROR_INVALID_SETUP;
    int r = Disp_connect(sink, HWL_VC, in);
    if (r != HWL_OK) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Connect error\r\n");
      return r;
    }
    uint32_t display = 0;
    r = Disp_GetDisplayIndex(sink, &display);
    if (r != HWL_OK) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Get instance name error\r\n");
      return r;
    }
    uint32_t slot = 0;
    while (slot < kVcDisplaySlots && in->VbiSinkTypes[slot]) ++slot;
    if (slot == kVcDisplaySlots) return kVcErrorFailed;
    in->VbiSinkTypes[slot] = HWL_DISP;
    in->VbiSinks[slot] = sink;
    in->VbiSinkType = HWL_DISP;
    in->VbiSink = sink;
    const uint32_t index = display - 1;
    FwHki_Send(context, VcPayloadWord(unit, VC_HKI_SET_DISP_INDEX, 1), &index);
    return HWL_OK;
  }

  if (!in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Connect: Invalid component\r\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (woven) return HWL_VC_ERROR_INVALID_SETUP;
  uint32_t slot = 0;
  while (slot < kVcOverlaySlots && in->VideoSinkTypes[slot]) ++slot;
  if (slot == kVcOverlaySlots) return kVcErrorFailed;
  const uint32_t before_type = in->VideoSinkType;
  HWL_HANDLE const before_sink = in->VideoSink;
  in->VideoSinkTypes[slot] = HWL_OVL;
  in->VideoSinks[slot] = sink;
  in->VideoSinkType = HWL_OVL;
  in->VideoSink = sink;
  const int r = Ovl_Connect(sink, HWL_VC, in, unit);
  if (r != HWL_OK) {
    // The overlay refused: the slots are as they were.
    in->VideoSinkTypes[slot] = 0;
    in->VideoSinks[slot] = nullptr;
    in->VideoSinkType = before_type;
    in->VideoSink = before_sink;
  }
  return r;
}

int HwlVc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  VcInstance* in = Vc_Instance(handle);
  HwlProcessContext* context = nullptr;
  VcProcessData* pd = nullptr;
  uint32_t chip = 0, unit = 0;
  if (!in || Vc_GetContexts(in, nullptr, &context, &pd, nullptr, nullptr, &chip, &unit) != HWL_OK) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Disconnect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLockUse use(pd);
  VyrCoreMutexGuard process_lock(pd->ProcessLock);
  if (!sink) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Disconnect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (component != HWL_OVL && component != HWL_DISP) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Disconnect: Invalid component\r\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (VcCheckRunning(chip, unit) != HWL_OK) {
    Vc_PrintStoppedError("HwlVc_Disconnect");
    return HWL_OK;
  }

  if (component == HWL_DISP) {
    if (!in->VbiOpen) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Disconnect: Invalid open mode\r\n");
      return HWL_ERROR_BAD_ARGUMENT;
    }
    // The slots as they were, should the display refuse.
    uint32_t types[kVcDisplaySlots];
    HWL_HANDLE sinks[kVcDisplaySlots];
    std::memcpy(types, in->VbiSinkTypes, sizeof types);
    std::memcpy(sinks, in->VbiSinks, sizeof sinks);
    const uint32_t before_type = in->VbiSinkType;
    HWL_HANDLE const before_sink = in->VbiSink;
    for (uint32_t s = 0; s < kVcDisplaySlots; ++s) {
      if (in->VbiSinkTypes[s] && in->VbiSinks[s] == sink) {
        in->VbiSinkTypes[s] = 0;
        in->VbiSinks[s] = nullptr;
        break;
      }
    }
    if (!in->VbiSinkTypes[0] && !in->VbiSinkTypes[1]) {
      in->VbiSinkType = 0;
      in->VbiSink = nullptr;
    }
    int r = Disp_disconnect(sink, HWL_VC, in);
    if (r != HWL_OK) {
      std::memcpy(in->VbiSinkTypes, types, sizeof types);
      std::memcpy(in->VbiSinks, sinks, sizeof sinks);
      in->VbiSinkType = before_type;
      in->VbiSink = before_sink;
      return r;
    }
    uint32_t display = 0;
    r = Disp_GetDisplayIndex(sink, &display);
    if (r != HWL_OK) return r;
    const uint32_t index = (display - 1) | 0x10;
    FwHki_Send(context, VcPayloadWord(unit, VC_HKI_SET_DISP_INDEX, 1), &index);
    return HWL_OK;
  }

  if (!in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Disconnect: Invalid component\r\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  const int r = Ovl_Disconnect(sink, HWL_VC, in);
  if (r != HWL_OK) return r;
  for (uint32_t s = 0; s < kVcOverlaySlots; ++s) {
    if (in->VideoSinkTypes[s] && in->VideoSinks[s] == sink) {
      in->VideoSinkTypes[s] = 0;
      in->VideoSinks[s] = nullptr;
      break;
    }
  }
  if (!in->VideoSinkTypes[0] && !in->VideoSinkTypes[1] && !in->VideoSinkTypes[2]) {
    in->VideoSink = nullptr;
    in->VideoSinkType = 0;
  }
  return HWL_OK;
}

// ---- Name and power ---------------------------------------------------------------------------

int HwlVc_GetInstanceName(HWL_HANDLE handle, uint32_t* unit) {
  VcInstance* in = Vc_Instance(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!unit) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetInstanceName: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *unit = in->Unit;
  return HWL_OK;
}

int Vc_PMNotifier(HWL_HANDLE handle, uint32_t request) {
  VcInstance* in = Vc_Instance(handle);
  VcSharedData* shared = nullptr;
  uint32_t chip = 0, unit = 0;
  if (!in || Vc_GetContexts(in, nullptr, nullptr, nullptr, &shared, nullptr, &chip, &unit) != HWL_OK) {
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint8_t& powered = shared->Unit[unit].Powered;
  switch (request) {
    case 1:
      if (powered) return static_cast<int>(powered);
      VyrCore_PmSetBlockPower(chip, 0, kVcPowerBlock, 0);
      powered = 1;
      return HWL_OK;
    case 2:
      if (powered) {
        VyrCore_PmSetBlockPower(chip, 1, kVcPowerBlock, 0);
        powered = 0;
      }
      return HWL_OK;
    default: return HWL_ERROR_BAD_ARGUMENT;
  }
}
