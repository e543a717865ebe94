// The graphics-engine access component `HwlGfx` (component 22): a command
// block in video memory shared with the kernel side's 2D engine handler.
//
// This header is the component's interface to the 2D graphics library.
// Until the component is built its entries are empty steps
// (fw/hwl_pending.cpp).
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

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
