// The graphics-engine access component `HwlGfx` (component 22): a command
// block in video memory shared with the kernel side's 2D engine handler.
//
// A process opens it once or more (name 1) and gets a command block of
// 8,320 bytes: a two-word mailbox, the allocation words of units 2 to 31,
// and 32 units of 256 bytes of which units 2 to 31 are handed out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// One per chip, in the frame block.
struct GfxSharedState {
  uint32_t name;       // 0 closed, else 1
  uint32_t exclusive;  // always 0: the component opens shared
  uint32_t count;      // opens in all processes
};
static_assert(sizeof(GfxSharedState) == kHwlFramexGfx.record_bytes);

// One per process, in the process context; the handle is its address.
struct GfxContext {
  uint32_t name;
  uint32_t open_count;
  uint32_t instance_mutex;
  HwlProcessContext* owner;
  uint32_t type_word;      // 0x16000000 while open
  uint32_t user_count;     // this process's users of its command block
  uint32_t context_mutex;  // named, one per chip
  uint32_t block_offset;   // in video memory
  uint32_t block_address;  // CPU address; 0 while none is allocated
};
static_assert(sizeof(GfxContext) == kHwlGfxProcessBytes);
static_assert(offsetof(GfxContext, block_address) == 8 * 4);

inline constexpr uint32_t kGfxTypeWord = 0x16000000;
inline constexpr uint32_t kGfxBlockBytes = 8320;
inline constexpr uint32_t kGfxUnitBytes = 256;
inline constexpr uint32_t kGfxFirstUnit = 2;
inline constexpr uint32_t kGfxUnits = 32;
inline constexpr uint32_t kGfxWaitMs = 2500;
inline constexpr uint32_t kGfxMutexKey = 0x68776CB0;  // plus the chip index
// Kernel commands of the component.
inline constexpr uint32_t GFX_HKI_COMMAND = 5;
inline constexpr uint32_t GFX_HKI_SET_COMMAND_BLOCK = 6;

GfxContext* Gfx_Context(HwlProcessContext* context);
GfxSharedState* Gfx_SharedState(HWLFramex* frame);

// Validates a handle: 0 and the contexts, 3 not a graphics handle, 8 not open.
int Gfx_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, GfxContext** gfx, GfxSharedState** shared,
                    uint32_t* chip);
int GfxHki_Send(GfxContext* instance, uint32_t command, uint32_t length, const uint32_t* payload);
int GfxHki_SendReceive(GfxContext* instance, uint32_t command, uint32_t length, const uint32_t* payload,
                       uint32_t reply_length, uint32_t* reply);

// Name 1 only; the shared flag (may be null) becomes 1 when the component
// was already open on the chip.
int HwlGfx_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* shared);
int HwlGfx_Close(HWL_HANDLE handle);
// Consecutive 256-byte units; *address receives the first unit's CPU
// address (0 on failure).
int HwlGfx_AllocCommandSpace(HWL_HANDLE handle, uint32_t* address, uint32_t size);
int HwlGfx_FreeCommandSpace(HWL_HANDLE handle, uint32_t address);
int HwlGfx_PostCommand(HWL_HANDLE handle, uint32_t address, uint32_t wait, uint32_t parameter, uint32_t tag);
// Mode 0x8000 waits for the one-word reply into *value.
int HwlGfx_SendCommand(HWL_HANDLE handle, uint32_t code, uint32_t mode, uint32_t operand, uint32_t* value);
// Entries without an operation here: each answers 28.
int HwlGfx_Reserved1(...);
int HwlGfx_Reserved2(...);
int HwlGfx_Reserved3(...);
int HwlGfx_Reserved4(...);
int HwlGfx_Reserved5(...);
int HwlGfx_Reserved6(...);
int HwlGfx_Reserved7(...);
int HwlGfx_Reserved8(...);
