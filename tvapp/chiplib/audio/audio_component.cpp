// The audio components' mutexes (the component mutex shared by every
// process of the chip and the handles' private mutexes, each made on first
// use and taken without a time-out), the kernel's reservations of their
// instances, and the FIFO interrupts and counts of the outputs.
#include "tvapp/chiplib/audio/audio_component.h"

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

void HwlAudioMutexForget(uint32_t* slot) {
  if (*slot) VyrCore_MutexDelete(*slot);
  *slot = 0;
}

void HwlAudioReserve(uint32_t chip, uint32_t component, uint32_t name) {
  VyrCore_HwResourceAlloc(chip, component, 0, name);
}

void HwlAudioFreeReservation(uint32_t chip, uint32_t component, uint32_t name) {
  VyrCore_HwResourceFree(chip, component, 0, name);
}

int HwlAudioResetCount(uint32_t* mutex, uint32_t key, uint32_t* count) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(mutex, key));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  *count = 0;
  return HWL_OK;
}

int HwlAudioEnableUnderflowInt(const HwlAudioUnderflowInt& irq, HWL_HANDLE handle, uint32_t enable) {
  const FwAfoPair request{irq.component, irq.name};
  int r = HWL_OK;
  if (enable) {
    if (*irq.fifo_index >= kHwlAudioNoFifo) r = FwAfo_AcquireFifoInt(irq.context, request, irq.fifo_index);
  } else {
    r = FwAfo_ReleaseFifoInt(irq.context, request, *irq.fifo_index);
  }
  if (r != HWL_OK && r != HWL_ERROR_FIFO_INT_TAKEN) {
    Hwl_DebugPrint(irq.component, 3, "%s", irq.failed);
    return r;
  }
  const uint32_t bit = HwlAudioFifoStatusBit(*irq.fifo_index);
  if (!bit) {
    *irq.fifo_index = kHwlAudioNoFifo;
    return HWL_OK;
  }
  VyrCore_WriteReg32(static_cast<int>(irq.chip), kHwlAudioFifoStatusReg, bit);
  if (enable) return FwIrq_NotifyEnable(irq.context, 0, kHwlAudioFifoStatusReg, bit, irq.callback, handle);
  r = HWL_OK;
  if (*irq.notify_enabled) r = FwIrq_NotifyDisablePrivate(irq.context, 0, kHwlAudioFifoStatusReg, bit);
  *irq.fifo_index = kHwlAudioNoFifo;
  return r;
}
