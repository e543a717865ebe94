// The graphics-engine access component: each process's command block in
// video memory, its 256-byte units, the mailbox the kernel side's 2D
// engine handler takes commands from, and the component's messages.
#include "tvapp/chiplib/gfx/hwl_gfx.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_GFX;
// Returned when kGfxWaitMs passes without a free run of units in HwlGfx_AllocCommandSpace, or
// without the mailbox changing in HwlGfx_PostCommand.
constexpr int kTimedOut = 22;
constexpr int kNoBlock = 14;
// Marks a unit's word as taken; the low byte beside it names the first unit of the run, which is
// how HwlGfx_FreeCommandSpace finds the run's end.
constexpr uint32_t kUnitInUse = 0x40000000;
constexpr uint32_t kGraphicsPowerMask = 0x800;
// The 128 bytes ahead of the units are 32 words: words 0 and 1 are the mailbox, words 2 to 31 are
// the use marks of the units with the same numbers, 0 meaning free. Unit n starts at 128 + 256 *
// n, so unit 5 starts at byte 1408.
constexpr uint32_t kUnitsOffset = 128;  // units 0 and 1, then units 2 to 31

// The block's CPU address through the video-memory aperture (0 when it is
// not mapped or no block is allocated).
uint8_t* block_of(const GfxContext* gfx, uint32_t chip) {
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1));
  // block_address, not the offset, tells whether a block exists; Close sets both to 0.
  if (!base || !gfx->block_address) return nullptr;
  return base + gfx->block_offset;
}

// Volatile because the engine handler takes commands from these words outside this program's flow:
// the waiting loops must read memory again on each pass.
volatile uint32_t* word_of(uint8_t* block, uint32_t index) {
  return reinterpret_cast<volatile uint32_t*>(block) + index;
}

// The unit that holds an address of the block (0 up to its first 128 bytes).
uint32_t unit_of(const uint8_t* block, uint32_t address) {
  // Handles carry 32-bit addresses, so the subtraction is done in 32 bits. Byte 1408 of the block
  // gives (1408 - 128) / 256 = unit 5, and so does any other address inside that unit.
  const uint32_t offset = address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  return offset > kUnitsOffset ? (offset - kUnitsOffset) / kGfxUnitBytes : 0;
}

bool usable_address(uint32_t chip, uint32_t address) {
  const auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1));
  return base && address && address >= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
}

bool waited_too_long(uint64_t start) { return VyrCore_GetTimeMs() - start >= kGfxWaitMs; }

// Packs a message header: length in bits 0 to 4, command from bit 5, component from bit 21.
// Command 2 with one word gives 0x41 in the low bits. The payload flag is set only for a non-zero
// length.
uint32_t message_word(uint32_t command, uint32_t length) {
  return (length ? kHkdPayloadFlag | (length & 0x1F) : 0u) | HWL_GFX << 21 | (command & 0xFFFF) << 5;
}

}  // namespace

// The context sits inside the process context and is not allocated, so repeated opens in one
// process yield the same handle, and the memory outlives the last close.
GfxContext* Gfx_Context(HwlProcessContext* context) {
  return reinterpret_cast<GfxContext*>(context->component_state + kHwlGfxProcessOffset);
}

GfxSharedState* Gfx_SharedState(HWLFramex* frame) {
  return reinterpret_cast<GfxSharedState*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexGfx.offset);
}

// Checks a handle for the other entries and hands out what they need; an output passed as null is
// skipped. The last close clears the type word, so a handle used after it is refused here before
// its null owner is followed.
int Gfx_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, GfxContext** gfx, GfxSharedState** shared,
                    uint32_t* chip) {
  auto* g = static_cast<GfxContext*>(handle);
  if (!g || g->type_word != kGfxTypeWord) {
    Hwl_DebugPrint(kModule, 3, "Gfx_GetContexts: Invalid process instance\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (g->name != 1) return HWL_ERROR_INVALID_NAME;
  if (context) *context = g->owner;
  if (gfx) *gfx = g;
  if (shared) *shared = Gfx_SharedState(g->owner->frame);
  if (chip) *chip = g->owner->frame->chip;
  return HWL_OK;
}

int GfxHki_Send(GfxContext* instance, uint32_t command, uint32_t length, const uint32_t* payload) {
  return FwHki_Send(instance->owner, message_word(command, length), payload);
}

int GfxHki_SendReceive(GfxContext* instance, uint32_t command, uint32_t length, const uint32_t* payload,
                       uint32_t reply_length, uint32_t* reply) {
  // The expected reply carries the same command but its own length, so it needs a separate header
  // word.
  uint32_t reply_word = message_word(command, reply_length);
  return FwHki_SendReceive(instance->owner, message_word(command, length), payload, &reply_word, reply, kGfxWaitMs);
}

// Opens count on three levels: shared->count in the frame block, user_count for the process's
// block, and open_count for the handle's identity. The first two change under the context mutex,
// the last under the instance mutex. shared_out tells whether the component was already open (1)
// or this open is the first (0).
int HwlGfx_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t, uint32_t* shared_out) {
  if (!context) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != 1) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!handle) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Null process context\n");
    return HWL_ERROR_NULL_POINTER;
  }
  HWLFramex* frame = context->frame;
  if (!frame) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Null context\n");
    return HWL_ERROR_NULL_POINTER;
  }
  GfxContext* g = Gfx_Context(context);
  GfxSharedState* shared = Gfx_SharedState(frame);
  const uint32_t chip = frame->chip;
  if (!g->context_mutex) g->context_mutex = VyrCore_MutexCreate(kGfxMutexKey + chip);
  if (!g->context_mutex) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Invalid process context mutex ID\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  {
    VyrCoreMutexGuard lock(g->context_mutex);
    if (shared->name == name) {
      if (shared->exclusive) {
        lock.release();
        *handle = nullptr;
        Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Cannot open as shared\n");
        return HWL_ERROR_NOT_SHARED;
      }
      ++shared->count;
      if (shared_out) *shared_out = 1;
    } else {
      if (shared_out) *shared_out = 0;
      shared->count = 1;
      shared->name = name;
      shared->exclusive = 0;
    }
    if (g->user_count) {
      ++g->user_count;
    } else {
      // A failed allocation does not fail the open: user_count stays 0, HwlGfx_AllocCommandSpace
      // then answers 14, and the next open tries the allocation again.
      uint32_t offset = 0;
      void* block = VyrCore_VideoMemAlloc(static_cast<int>(chip), &frame->channel, kGfxBlockBytes, 32, &offset, 1);
      if (block) {
        g->block_offset = offset;
        g->block_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
        VyrCore_VideoMemSetName(block, "HWL GFX Memory buffer");
        VyrCore_DebugPrint("VidMem: HWLGfx Comm Offset = 0x%x size = 0x%x\n", offset, kGfxBlockBytes);
        g->user_count = 1;
        // Zero means an empty mailbox and free units, so this must come before the block is
        // announced or used.
        std::memset(block, 0, kGfxBlockBytes);
        VyrCore_PmSetBlockPower(chip, 0, kGraphicsPowerMask, 0);
      }
    }
  }
  if (!g->instance_mutex) g->instance_mutex = VyrCore_MutexCreate(0);
  if (!g->instance_mutex) {
    Hwl_DebugPrint(kModule, 3, "HwlGfx_Open: Invalid process instance mutex ID\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  {
    VyrCoreMutexGuard lock(g->instance_mutex);
    if (g->open_count) {
      ++g->open_count;
    } else {
      g->open_count = 1;
      g->name = name;
      g->owner = context;
      g->type_word = kGfxTypeWord;
    }
  }
  *handle = g;
  {
    VyrCoreMutexGuard lock(g->context_mutex);
    // Only the process's first user announces the block's offset. It is sent this late because
    // GfxHki_Send reads the owner, which the step above fills in.
    if (g->user_count == 1) GfxHki_Send(g, GFX_HKI_SET_COMMAND_BLOCK, 1, &g->block_offset);
  }
  VyrCore_HwResourceAlloc(0, HWL_GFX, 0, 0);
  return HWL_OK;
}

// Undoes one open. The context and the shared state are fetched first, since the owner they are
// reached through is cleared at the end.
int HwlGfx_Close(HWL_HANDLE handle) {
  HwlProcessContext* context = nullptr;
  GfxContext* g = nullptr;
  GfxSharedState* shared = nullptr;
  uint32_t chip = 0;
  const int r = Gfx_GetContexts(handle, &context, &g, &shared, &chip);
  if (r != HWL_OK) return r;
  {
    VyrCoreMutexGuard lock(g->context_mutex);
    if (shared->count) --shared->count;
    if (g->user_count) --g->user_count;
    // Power follows the chip-wide count, so one process's last close leaves the engine alone while
    // another still has it open.
    if (shared->count == 0) {
      shared->name = 0;
      shared->exclusive = 0;
      VyrCore_PmSetBlockPower(chip, 1, kGraphicsPowerMask, 0);
    }
    // The process's own block goes with its last user, whatever other
    // processes still hold the component open.
    if (g->user_count == 0 && g->block_address) {
      void* block = reinterpret_cast<void*>(g->block_address);
      VyrCore_VideoMemSetName(block, nullptr);
      VyrCore_VideoMemFree(static_cast<int>(chip), block);
      g->block_address = 0;
      g->block_offset = 0;
      // The guard has to let go before its mutex is deleted, or it would release a deleted mutex
      // at the end of the scope. The id is then zeroed so that the next open creates a new one.
      lock.release();
      VyrCore_MutexDelete(g->context_mutex);
      g->context_mutex = 0;
    }
  }
  {
    VyrCoreMutexGuard lock(g->instance_mutex);
    if (g->open_count) --g->open_count;
    // Clearing the type word makes the handle invalid for later calls, until an open fills it in
    // again.
    if (g->open_count == 0) {
      g->name = 0;
      g->owner = nullptr;
      g->type_word = 0;
      lock.release();
      VyrCore_MutexDelete(g->instance_mutex);
      g->instance_mutex = 0;
    }
  }
  VyrCore_HwResourceFree(0, HWL_GFX, 0, 0);
  return HWL_OK;
}

// Finds the lowest run of free units that fits, retrying until kGfxWaitMs has passed. With units 2
// and 3 taken, 600 bytes need 3 units: words 4 to 6 become 0x40000004 and the address is byte 1152
// of the block.
int HwlGfx_AllocCommandSpace(HWL_HANDLE handle, uint32_t* address, uint32_t size) {
  GfxContext* g = nullptr;
  uint32_t chip = 0;
  int r = Gfx_GetContexts(handle, nullptr, &g, nullptr, &chip);
  if (r != HWL_OK) return r;
  if (!address) return HWL_ERROR_NULL_POINTER;
  *address = 0;
  const uint32_t units = size / kGfxUnitBytes + (size % kGfxUnitBytes ? 1 : 0);
  if (units >= kGfxUnits || !g->block_address) return kNoBlock;
  const uint64_t start = VyrCore_GetTimeMs();
  for (;;) {
    {
      // The lock is held for one search only and dropped before the sleep, so that
      // HwlGfx_FreeCommandSpace can get in and release units.
      VyrCoreMutexGuard lock(g->context_mutex);
      if (uint8_t* block = block_of(g, chip)) {
        for (uint32_t first = kGfxFirstUnit; first + units <= kGfxUnits; ++first) {
          bool free_run = true;
          for (uint32_t u = first; u < first + units && free_run; ++u) free_run = *word_of(block, u) == 0;
          if (!free_run) continue;
          for (uint32_t u = first; u < first + units; ++u) *word_of(block, u) = kUnitInUse | first;
          *address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) + kUnitsOffset + 2 * kGfxUnitBytes +
                     kGfxUnitBytes * (first - kGfxFirstUnit);
          return HWL_OK;
        }
      }
    }
    if (waited_too_long(start)) return kTimedOut;
    VyrCore_Sleep(1);
  }
}

// Expects an address in the run's first unit. For a run at units 4 to 6, unit 4 frees all three,
// while an address in unit 5 frees nothing, because its mark names 4. The walk ends at the first
// mark that belongs to another run or is 0.
int HwlGfx_FreeCommandSpace(HWL_HANDLE handle, uint32_t address) {
  GfxContext* g = nullptr;
  uint32_t chip = 0;
  const int r = Gfx_GetContexts(handle, nullptr, &g, nullptr, &chip);
  if (r != HWL_OK) return r;
  VyrCoreMutexGuard lock(g->context_mutex);
  uint8_t* block = block_of(g, chip);
  if (!block || !usable_address(chip, address)) return HWL_OK;
  const uint32_t first = unit_of(block, address);
  for (uint32_t u = first; u < kGfxUnits; ++u) {
    const uint32_t w = *word_of(block, u);
    if ((w & 0xFF) != first || !(w & kUnitInUse)) break;
    *word_of(block, u) = 0;
  }
  return HWL_OK;
}

// Posts one unit through the mailbox, and with wait set stays until it is taken. The context mutex
// is held throughout, so allocating and freeing in this process stand still meanwhile. An unmapped
// block or unusable address answers HWL_OK with nothing posted.
int HwlGfx_PostCommand(HWL_HANDLE handle, uint32_t address, uint32_t wait, uint32_t parameter, uint32_t tag) {
  GfxContext* g = nullptr;
  uint32_t chip = 0;
  const int r = Gfx_GetContexts(handle, nullptr, &g, nullptr, &chip);
  if (r != HWL_OK) return r;
  VyrCoreMutexGuard lock(g->context_mutex);
  uint8_t* block = block_of(g, chip);
  if (!block || !usable_address(chip, address)) return HWL_OK;
  const uint32_t unit = unit_of(block, address);
  const uint64_t start = VyrCore_GetTimeMs();
  // A non-zero word 0 is a command not yet taken. Word 1 is written before word 0 below, because
  // word 0 is what fills the mailbox and its parameters must already be in place.
  while (*word_of(block, 0) != 0) {
    if (waited_too_long(start)) return kTimedOut;
  }
  *word_of(block, 1) = (wait << 16) | (parameter & 0xFFFF);
  *word_of(block, 0) = (tag << 16) | (unit & 0xFFFF);
  if (!wait) return HWL_OK;
  const uint64_t posted = VyrCore_GetTimeMs();
  // Only the low half is compared, as the tag fills the upper half. Running out of time here
  // leaves the command in the mailbox.
  while ((*word_of(block, 0) & 0xFFFF) == unit) {
    if (waited_too_long(posted)) return kTimedOut;
  }
  return HWL_OK;
}

int HwlGfx_SendCommand(HWL_HANDLE handle, uint32_t code, uint32_t mode, uint32_t operand, uint32_t* value) {
  GfxContext* g = nullptr;
  const int r = Gfx_GetContexts(handle, nullptr, &g, nullptr, nullptr);
  if (r != HWL_OK) return r;
  if (!value) return HWL_ERROR_NULL_POINTER;
  VyrCoreMutexGuard lock(g->context_mutex);
  // Code 3, mode 0x8000 and operand 5 make 0x00038005. Mode 0x8000 waits for a one-word reply that
  // overwrites *value; other modes send *value and leave it unchanged.
  const uint32_t payload[2] = {code << 16 | mode | operand, *value};
  if (mode == 0x8000) return GfxHki_SendReceive(g, GFX_HKI_COMMAND, 2, payload, 1, value);
  return GfxHki_Send(g, GFX_HKI_COMMAND, 2, payload);
}

// Accepts any arguments, reads none and answers 28, like the seven entries after it.
int HwlGfx_Reserved1(...) { return 28; }
int HwlGfx_Reserved2(...) { return 28; }
int HwlGfx_Reserved3(...) { return 28; }
int HwlGfx_Reserved4(...) { return 28; }
int HwlGfx_Reserved5(...) { return 28; }
int HwlGfx_Reserved6(...) { return 28; }
int HwlGfx_Reserved7(...) { return 28; }
int HwlGfx_Reserved8(...) { return 28; }
