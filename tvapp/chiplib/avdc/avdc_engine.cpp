// Driving the decoding engine below the connector and standard calls:
// engine start and stop with the automatic standard detection, the motion
// buffer of the 3D comb filter, comb buffers placed by the application and
// the debug calls of the component/VGA instance's ADC path.
#include <cstdio>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

// Turns calls on an instance handle into engine commands and keeps the shared AvdcInstance record
// in step with them. Start and stop send their command first and then call Avdc_SetEngineBooks,
// which updates the shared state under the process mutex and the handle's own running flag under
// the instance mutex, one lock after the other. The motion and comb calls pair a change of memory
// with a command carrying the new offset, and the comb call puts the record back if the engine
// refuses. The process mutex covers short accesses to the record and is released before a command
// goes out.
void Avdc_SetEngineBooks(AvdcProcessInstance* pi, bool running) {
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    AvdcInstance* in = Avdc_Shared(pi);
    if (running) {
      in->stateInfo |= kAvdcStateRunning;
      in->Status = kAvdcStatusRunning;
    } else {
      in->stateInfo &= ~(kAvdcStateRunning | kAvdcStateLocked);
      in->Status = kAvdcStatusStopped;
    }
  }
  const uint32_t m = pi->InstMutexHandle;
  const bool locked = m && VyrCore_MutexLock(m, -1) == 0;
  pi->vdecRunning = running ? 1 : 0;
  if (locked) VyrCore_MutexUnlock(m);
}

namespace {

// Standards without a motion buffer and with comb setting 5.
bool no_motion_standard(uint32_t standard) { return (standard >= 785 && standard <= 792) || standard == 795; }

}  // namespace

// The function-local static gives one preset for the whole process, made on first use. It belongs
// to no instance, so HwlAvdc_SetCombBuffer can fill it without a handle.
AvdcCombPreset& Avdc_CombPreset() {
  static AvdcCombPreset preset;
  return preset;
}

// ---- Engine start and stop ------------------------------------------------------------------

int Avdc_VdecStart(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_VdecStart");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  uint32_t state = 0;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    state = Avdc_Shared(pi)->stateInfo;
  }
  // Starting a running engine succeeds without a second event or command.
  if (state & kAvdcStateRunning) return HWL_OK;
  // The event is raised before the start command and with the mutex released, so a callback may
  // itself make calls that take that mutex.
  AvdcTriggerCallback(handle, kAvdcEventStarted);
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_START);
  // The books change only when the engine accepted the command, so a refused start does not mark
  // the instance as running.
  if (rc == HWL_OK) Avdc_SetEngineBooks(pi, true);
  if ((state & kAvdcStateAutoDetect) && Avdc_IsSourceCVBS(handle) == 1) return Avdc_AutoDetectionStart(handle, 0);
  return rc;
}

int Avdc_VdecStop(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_VdecStop");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    if (!(Avdc_Shared(pi)->stateInfo & kAvdcStateRunning)) return HWL_OK;
  }
  // Detection ends while the engine still runs. The comparison with 1 matters because
  // Avdc_IsSourceCVBS can also return an error code, which a plain truth test would take for a
  // yes.
  if (Avdc_IsSourceCVBS(handle) == 1) Avdc_AutoDetectionStop(handle);
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_STOP);
  // On failure the running flag stays set, so a later stop gets past the check above and sends the
  // command again.
  if (rc != HWL_OK) return rc;
  Avdc_SetEngineBooks(pi, false);
  return HWL_OK;
}

namespace {
// Shared body of detection start and stop. Connector and mask are copied under the mutex in a
// block of their own, because the connector translation that follows takes the same mutex itself.
int auto_detection(HWL_HANDLE handle, bool start) {
  AvdcProcessInstance* pi = static_cast<AvdcProcessInstance*>(handle);
  uint32_t connector = 0, mask = 0;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    connector = Avdc_Shared(pi)->inputSource.connectorType;
    mask = Avdc_Shared(pi)->detectStandardMask;
  }
  uint32_t kind = 0;
  // The translation also sets the instance's CombBuffs. For an unmapped connector it leaves the
  // output alone, so the kind sent stays 0.
  Avdc_HwlConnectorToVdecConnector(connector, &kind, handle);
  // For connector 9 the kind is 2: a start sends 2, the mask and 1, while a stop sends 2, 0 and 0.
  return Avdc_Command(handle, vdec::HFW_VDEC_CMD_AUTO_DETECTION, kind, start ? mask : 0, start ? 1 : 0);
}
}  // namespace

int Avdc_AutoDetectionStart(HWL_HANDLE handle, uint32_t) { return auto_detection(handle, true); }
int Avdc_AutoDetectionStop(HWL_HANDLE handle) { return auto_detection(handle, false); }

// ---- The motion buffer --------------------------------------------------------------------------

int Avdc_UpdateMotionDetect(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_UpdateMotionDetect");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcInstance* in = Avdc_Shared(pi);
  bool wanted = false;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // All three conditions must hold: decoder mode 1, as Avdc_SetMode records it, a standard
    // outside the excluded set, and motion detection switched on.
    wanted = in->vdecMode == 1 && !no_motion_standard(in->inputSource.videoStandard) && in->motionDetect == 1;
  }
  bool changed = false;
  int rc = HWL_OK;
  if (wanted) {
    // A buffer that is too small is released and its size set to 0, which makes the next test
    // allocate a new one. A buffer that is large enough passes both tests and is kept.
    if (in->mdBuf[0].size != 0 && in->mdBuf[0].size < kAvdcMotionBytes) {
      rc = Avdc_FreeMemoryBuffer(handle, &in->mdBuf[0]);
      in->mdBuf[0].size = 0;
      changed = true;
    }
    if (in->mdBuf[0].size == 0) {
      AvdcMemBuffer buffer = {kAvdcMotionBytes, kAvdcMotionAlign, 0, kAvdcMotionType, nullptr};
      // The allocation fills a local record and takes the process mutex itself to count the
      // buffer. The guard therefore starts afterwards, and the shared record is replaced in one
      // step.
      if (Avdc_AllocateMemoryBuffer(handle, &buffer, "Motion buffer 0") != HWL_OK) return HWL_ERROR_OUT_OF_RESOURCE;
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      in->mdBuf[0] = buffer;
      changed = true;
    }
  } else if (in->mdBuf[0].size != 0) {
    rc = Avdc_FreeMemoryBuffer(handle, &in->mdBuf[0]);
    in->mdBuf[0].size = 0;
    changed = true;
  }
  // With nothing allocated or freed the engine already has the right setting, so no command is
  // sent.
  if (!changed) return rc;
  return wanted ? Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_MEMORY_BUFFER, 1, in->mdBuf[0].offs)
                : Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_MEMORY_BUFFER, 0, 0);
}

// The caller sets size, align and alloctype; the call fills in pBlock and offs.
// Avdc_FreeMemoryBuffer is the counterpart, and MemBuffCount follows the successful calls of both.
int Avdc_AllocateMemoryBuffer(HWL_HANDLE handle, AvdcMemBuffer* buffer, const char* name) {
  Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_AllocateMemoryBuffer AvdcHandle %d, pBuff 0x%p, sName 0x%p\n",
                 Avdc_HandleNumber(handle), static_cast<void*>(buffer), static_cast<const void*>(name));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_AllocateMemoryBuffer");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!buffer) return HWL_ERROR_NULL_POINTER;
  if (!name) return HWL_ERROR_BAD_PARAMETER;
  AvdcInstance* in = Avdc_Shared(pi);
  // The channel is passed by address, so a local copy keeps the allocator from writing to the
  // instance's memChan.
  uint32_t channel = in->memChan;
  buffer->pBlock = VyrCore_VideoMemAlloc(0, &channel, buffer->size, buffer->align, &buffer->offs, buffer->alloctype);
  int rc = HWL_OK;
  // A null block is the only sign of failure; the count then stays as it was.
  if (!buffer->pBlock) {
    rc = HWL_ERROR_OUT_OF_RESOURCE;
  } else {
    VyrCore_VideoMemSetName(buffer->pBlock, name);
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    ++in->MemBuffCount;
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6,
                 "Avdc_AllocateMemoryBuffer: block-0x%lx, memch-%d, size-0x%lx, align-0x%lx, offs-0x%lx, "
                 "alloctype-%d, rc=%x\n",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer->pBlock)), static_cast<int>(channel),
                 static_cast<unsigned long>(buffer->size), static_cast<unsigned long>(buffer->align),
                 static_cast<unsigned long>(buffer->offs), static_cast<int>(buffer->alloctype),
                 static_cast<unsigned>(rc));
  return rc;
}

// The record's fields stay unchanged after the free, so callers that test the size, such as
// Avdc_UpdateMotionDetect, set it to 0 themselves.
int Avdc_FreeMemoryBuffer(HWL_HANDLE handle, AvdcMemBuffer* buffer) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_FreeMemoryBuffer");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!buffer) return HWL_ERROR_NULL_POINTER;
  const int rc = VyrCore_VideoMemFree(0, buffer->pBlock);
  if (rc == HWL_OK) {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    AvdcInstance* in = Avdc_Shared(pi);
    // The test stops the unsigned count at 0 instead of letting it wrap round.
    if (in->MemBuffCount) --in->MemBuffCount;
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_FreeMemoryBuffer: block-0x%lx, rc=%x\n",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer->pBlock)), static_cast<unsigned>(rc));
  return rc;
}

// ---- Comb buffers placed by the application ---------------------------------------------------------

int HwlAvdc_SetCombBuffer(HWL_HANDLE handle, uint32_t offset1, uint32_t offset2, uint32_t offset3) {
  // Without a handle the offsets are only stored in the process-wide preset; no engine is
  // contacted.
  if (!handle) {
    Avdc_CombPreset() = {1, {offset1, offset2, offset3}};
    return HWL_OK;
  }
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetCombBuffer");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcInstance* in = Avdc_Shared(pi);
  if (in->Status != kAvdcStatusOpened && in->Status != kAvdcStatusRunning && in->Status != kAvdcStatusStopped) {
    return 26;
  }
  // The decoder leaves Open's own buffers only with command 6: they are
  // freed after it (and kept, with the record as it was, when it fails).
  uint8_t* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(pi->chip->frame->chip), 1));
  // This snapshot serves both outcomes: on success it still names the old buffers to free, on
  // failure it supplies the values to restore.
  AvdcInstance before;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    before = *in;
    in->CombHandledByApplication = 1;
    in->Comb1MemChan = in->Comb2MemChan = in->Comb3MemChan = 0;
    in->pComb1offset = offset1;
    in->pComb2offset = offset2;
    in->pComb3offset = offset3;
    // Without a mapped base the pointers become null, while the offsets, which are what the engine
    // receives, remain valid.
    in->pComb1 = base ? base + offset1 : nullptr;
    in->pComb2 = base ? base + offset2 : nullptr;
    in->pComb3 = base ? base + offset3 : nullptr;
  }
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_COMB_BUFFER, offset1, offset2, offset3);
  if (rc == HWL_OK) {
    AvdcInstance old = before;
    Avdc_FreeOwnCombBuffers(pi->chip, &old, nullptr);
  } else {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // The comb fields are restored one by one. Copying the whole snapshot back would undo changes
    // made to other fields while the mutex was free during the command.
    in->CombHandledByApplication = before.CombHandledByApplication;
    in->Comb1MemChan = before.Comb1MemChan;
    in->Comb2MemChan = before.Comb2MemChan;
    in->Comb3MemChan = before.Comb3MemChan;
    in->pComb1 = before.pComb1;
    in->pComb2 = before.pComb2;
    in->pComb3 = before.pComb3;
    in->pComb1offset = before.pComb1offset;
    in->pComb2offset = before.pComb2offset;
    in->pComb3offset = before.pComb3offset;
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetCombBuffer rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

int HwlAvdc_GetCombBuffer(HWL_HANDLE handle, uint32_t* offset1, uint32_t* offset2, uint32_t* offset3) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetCombBuffer");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!offset1 || !offset2 || !offset3) return HWL_ERROR_BAD_PARAMETER;
  // With Status 16 no command is sent and the three outputs keep the values the caller gave them.
  if (Avdc_Shared(pi)->Status == 16) return HWL_OK;
  vdec::HfwVdecHostCmd f{};
  // The engine answers in the command frame, which Avdc_Command copies to f. After a failure the
  // outputs are set to 0 instead of the frame's words.
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_COMB_BUFFER, 0, 0, 0, 0, &f);
  *offset1 = rc == HWL_OK ? f.param1 : 0;
  *offset2 = rc == HWL_OK ? f.param2 : 0;
  *offset3 = rc == HWL_OK ? f.param3 : 0;
  return rc;
}

// ---- Debug calls of the component/VGA ADC path ---------------------------------------------------

int DbgAvdc_SetAlignCoef(HWL_HANDLE handle, uint32_t filter_type, uint32_t size, uint16_t* coefficients) {
  AvdcProcessInstance* pi = static_cast<AvdcProcessInstance*>(handle);
  int rc = 22;
  if (pi && pi->pProcessContext && pi->chip) {
    const uint32_t fw_mutex = pi->pProcessContext->FwMutexID;
    // This call enters the engine directly and not through AvdcHfwVdec_HostCommand, so it has to
    // take the firmware mutex itself to stay in turn with host commands.
    const bool locked = fw_mutex && VyrCore_MutexLock(fw_mutex, -1) == 0;
    vdec::HfwVdecContext context = Avdc_EngineContext(pi);
    rc = vdec::HfwEngine_SetAlignCoef(&context, filter_type, coefficients, size) == 0 ? HWL_OK : 22;
    if (locked) VyrCore_MutexUnlock(fw_mutex);
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "DbgAvdc_SetAlignCoef rc=0x%x \n", static_cast<unsigned>(rc));
  return rc;
}

int DbgAvdc_YPrPbDecimatorEnable(HWL_HANDLE handle, uint32_t decimator, uint32_t value) {
  auto* pi = static_cast<AvdcProcessInstance*>(handle);
  // Only the shared state is touched here, so the check does not ask for a chip, as Avdc_Handle
  // would.
  if (!pi || pi->Signature != kAvdcSignature || !pi->pProcessContext) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "DbgAvdc_YPrPbDecimatorEnable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    AvdcInstance* in = Avdc_Shared(pi);
    // A decimator other than 0 or 1 gives bit 0, and setting or clearing that changes nothing:
    // with decimator 2 the state word stays as it is.
    const uint32_t bit = decimator == 0 ? kAvdcStateDecimator0 : decimator == 1 ? kAvdcStateDecimator1 : 0;
    if (value) {
      in->stateInfo |= bit;
    } else {
      in->stateInfo &= ~bit;
    }
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "DbgAvdc_AdcDecimatorEnable: decimator %d %s\n", static_cast<int>(decimator),
                 value ? "ENABLED" : "DISABLED");
  return HWL_OK;
}

int DbgAvdc_GetYPrPbDecimatorEnable(HWL_HANDLE handle, uint32_t decimator, uint32_t* value) {
  auto* pi = static_cast<AvdcProcessInstance*>(handle);
  if (!pi || pi->Signature != kAvdcSignature || !pi->pProcessContext) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "DbgAvdc_GetYPrPbDecimatorEnable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!value) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "DbgAvdc_GetYPrPbDecimatorEnable: Null Pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Unlike the setter, the query refuses numbers above 1, so the choice below has just two cases.
  if (decimator > 1) {
    Hwl_DebugPrint(kAvdcPrintModule, 3, "DbgAvdc_GetYPrPbDecimatorEnable: Bad Parameter\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t bit = decimator == 0 ? kAvdcStateDecimator0 : kAvdcStateDecimator1;
  *value = Avdc_Shared(pi)->stateInfo & bit ? 1 : 0;
  return HWL_OK;
}
