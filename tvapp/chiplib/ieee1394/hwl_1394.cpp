// IEEE 1394 link interface control (see hwl_1394.h).
#include "tvapp/chiplib/ieee1394/hwl_1394.h"

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int kNotSupported = 21;
constexpr int kAlreadyOpen = 23;
constexpr uint32_t kTypeWord = HwlTypeWord(HWL_1394);
constexpr uint32_t kLinkStrap = 0x101;  // status register 0, bit 0 set: the chip has the link block
constexpr uint32_t kTimingSlow = 0xA01;
constexpr uint32_t kTimingFast = 0xFFF;

// Processes naming the same chip get the same key and so the same mutex; chip 1 gives 0x68776C09.
constexpr uint32_t OwnerMutexKey(uint32_t chip) { return 0x68776C08u + chip; }

// The link's part of the process's chip context: the handle record, then
// the ownership mutex.
struct Hwl1394ProcessData {
  Hwl1394Handle handle;
  uint32_t owner_mutex;
};
// The struct is laid over a byte range of the context, so its size has to match that range
// exactly.
static_assert(sizeof(Hwl1394ProcessData) == kHwl1394ProcessBytes);
static_assert(offsetof(Hwl1394ProcessData, handle) == 0, "a handle leads back to its process data");

Hwl1394ProcessData* process_data(HwlProcessContext* context) {
  // The context is zeroed when it is made, so both mutex fields start at 0, which Hwl1394_Open
  // takes as not made yet.
  return reinterpret_cast<Hwl1394ProcessData*>(context->component_state + kHwl1394ProcessOffset);
}

Hwl1394Handle* open_handle(HWL_HANDLE handle) {
  auto* h = static_cast<Hwl1394Handle*>(handle);
  // Close clears these fields but the record stays in the context, so a closed handle is
  // recognised here and refused.
  if (!h || h->kind != HWL_1394_KIND || h->typeWord != kTypeWord || !h->context || !h->context->frame) return nullptr;
  return h;
}

// Gives the chip's ownership record back (both words cleared).
void release_owner(const Hwl1394ProcessData* pd, HWLFramex* frame) {
  // A failed lock does not stop the clearing, since a record left set would refuse later opens
  // with 23; only the unlock depends on it.
  const bool locked = VyrCore_MutexLock(pd->owner_mutex, -1) == 0;
  uint32_t* owner = HwlFramex1394Owner(frame);
  owner[0] = owner[1] = 0;
  if (locked) VyrCore_MutexUnlock(pd->owner_mutex);
}

}  // namespace

void Hwl1394_SetRegField(uint32_t chip, uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) {
  const int c = static_cast<int>(chip);
  const uint32_t old = VyrCore_ReadReg32(c, reg);
  // Bits outside the mask go back as read. Value 0x1FF with shift 20 and mask 0x00F00000 sets just
  // those four bits.
  VyrCore_WriteReg32(c, reg, (old & ~mask) | ((value << shift) & mask));
}

int Hwl1394_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t kind) {
  if (!handle) return HWL_ERROR_NULL_POINTER;
  *handle = nullptr;
  if (kind != HWL_1394_KIND) return HWL_ERROR_INVALID_NAME;
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = context->frame->chip;
  // Tested before a mutex is made or a register written, so a chip without the block is left
  // untouched.
  if (!VyrCore_TestStrapField(static_cast<int>(chip), kLinkStrap)) return kNotSupported;
  Hwl1394ProcessData* pd = process_data(context);
  if (!pd->owner_mutex) {
    pd->owner_mutex = VyrCore_MutexCreate(OwnerMutexKey(chip));
    if (!pd->owner_mutex) return HWL_ERROR_CORE_DRIVER;
  }
  // Ownership first: a refused open leaves the link of the process that
  // has it open as it is.
  if (VyrCore_MutexLock(pd->owner_mutex, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  uint32_t* owner = HwlFramex1394Owner(context->frame);
  // Test and claim happen under one lock, so two processes cannot both find the link free. A
  // second open in the owning process is refused too.
  if (owner[0] == kind && owner[1] == 1) {
    VyrCore_MutexUnlock(pd->owner_mutex);
    return kAlreadyOpen;
  }
  owner[0] = kind;
  owner[1] = 1;
  VyrCore_MutexUnlock(pd->owner_mutex);
  Hwl1394_SetRegField(chip, kHwl1394TimingReg, kTimingSlow, kHwl1394TimingMask, 0);
  Hwl1394Handle* h = &pd->handle;
  // Close keeps this mutex, so a reopen finds it made.
  if (!h->mutex) h->mutex = VyrCore_MutexCreate(0);
  if (!h->mutex || VyrCore_MutexLock(h->mutex, -1) != 0) {
    release_owner(pd, context->frame);  // no handle holds the interface
    return HWL_ERROR_CORE_DRIVER;
  }
  h->kind = HWL_1394_KIND;
  h->context = context;
  h->typeWord = kTypeWord;
  VyrCore_MutexUnlock(h->mutex);
  *handle = h;
  // The order decides the end state: selector 0 with value 1 sets the fast timing and bit 24, then
  // selector 1 with value 0 clears the bit alone. Swapped, the last two would leave bit 24 set.
  Hwl1394_Control(h, 2, 0);
  Hwl1394_Control(h, 0, 1);
  Hwl1394_Control(h, 1, 0);
  return HWL_OK;
}

int Hwl1394_Close(HWL_HANDLE handle) {
  Hwl1394Handle* h = open_handle(handle);
  if (!h) return HWL_ERROR_INVALID_HANDLE;
  Hwl1394_Control(h, 2, 0);
  // Fetched before the record is cleared, because releasing the ownership needs the context and
  // its frame. The link registers keep their last values after a close.
  HwlProcessContext* context = h->context;
  Hwl1394ProcessData* pd = process_data(context);
  release_owner(pd, context->frame);
  const bool held = VyrCore_MutexLock(h->mutex, -1) == 0;
  h->kind = 0;
  h->context = nullptr;
  h->typeWord = 0;
  if (held) VyrCore_MutexUnlock(h->mutex);
  return HWL_OK;
}

int Hwl1394_Control(HWL_HANDLE handle, uint32_t selector, uint32_t value) {
  const Hwl1394Handle* h = open_handle(handle);
  if (!h) return HWL_ERROR_INVALID_HANDLE;
  // The selector is judged before the value, so selector 5 with value 2 gives 21 and not 7.
  if (selector > 2) return kNotSupported;
  if (value > 1) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = h->context->frame->chip;
  switch (selector) {
    case 0:
      // Selector 0 moves both fields together; value 0 gives 0xA01 and a clear bit, value 1 gives
      // 0xFFF and a set bit.
      Hwl1394_SetRegField(chip, kHwl1394TimingReg, value ? kTimingFast : kTimingSlow, kHwl1394TimingMask, 0);
      Hwl1394_SetRegField(chip, kHwl1394LinkReg, value, 1u << kHwl1394LinkShift, kHwl1394LinkShift);
      break;
    case 1: Hwl1394_SetRegField(chip, kHwl1394LinkReg, value, 1u << kHwl1394LinkShift, kHwl1394LinkShift); break;
    default:  // selector 2 changes no register
      break;
  }
  return HWL_OK;
}
